# Sourced by the benchmark scripts. build_bench <tree> <target...> configures <tree> as an
# optimised tree with the benchmarks (and without the tests) and builds those targets in it,
# quietly, through the compiler cache.
build_bench() {
    local tree=$1
    shift
    local source
    source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    export CCACHE_BASEDIR="$source" CCACHE_NOHASHDIR=1
    cmake -S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWL_BUILD_BENCH=ON -DWL_BUILD_TESTS=OFF >/dev/null
    cmake --build "$tree" --parallel 3 --target "$@" >/dev/null
}
