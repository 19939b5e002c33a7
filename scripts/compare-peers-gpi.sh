#!/usr/bin/env bash
# Times the GPI reader and writer against GPSBabel on the same files, whole processes,
# in paired runs, and prints medians of wall time and peak memory (/usr/bin/time -v), and
# the ratios. Also reads the crafted files (256 KB and 1 MB) and prints their cost.
#
#   scripts/compare-peers-gpi.sh [build-dir] [pairs]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release-bench}
pairs=${2:-7}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel 3 --target bench_gpi bench_gpi_read >/dev/null
bin=$build/bench/gpi
[ -x "$bin/bench_gpi_read" ] || bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work/home
mkdir -p "$HOME" "$work/crafted"
"$bin/bench_gpi_read" --write-gpi="$work/points.gpi" --write-crafted="$work/crafted" --benchmark_filter=none >/dev/null
"$bin/bench_gpi" --points-csv="$work/points.csv" --benchmark_filter=none >/dev/null

# Wall seconds and peak kilobytes of one run of the command.
measure() {
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt"
    local wall rss
    wall=$(grep 'Elapsed (wall clock)' "$work/time.txt" | awk '{print $NF}' | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    rss=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')
    echo "$wall $rss"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# pair <label> -- <our command...> -- <peer command...>
pair() {
    local label=$1
    shift 2
    local ours=() peer=()
    while [ "$1" != "--" ]; do ours+=("$1"); shift; done
    shift
    peer=("$@")
    : >"$work/ours" && : >"$work/peer"
    for _ in $(seq "$pairs"); do
        measure "${ours[@]}" >>"$work/ours"
        measure "${peer[@]}" >>"$work/peer"
    done
    local ot om pt pm
    ot=$(awk '{print $1}' "$work/ours" | median)
    om=$(awk '{print $2}' "$work/ours" | median)
    pt=$(awk '{print $1}' "$work/peer" | median)
    pm=$(awk '{print $2}' "$work/peer" | median)
    awk -v l="$label" -v ot="$ot" -v om="$om" -v pt="$pt" -v pm="$pm" 'BEGIN {
        printf "%-28s ours %.3f s %6.1f MB | gpsbabel %.3f s %6.1f MB | %.2fx faster, memory %.2f of gpsbabel\n",
            l, ot, om / 1024, pt, pm / 1024, pt / ot, om / pm }'
}

printf 'Machine load before the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "median of $pairs pairs, whole processes"
pair "GPI read, 50,000 points" -- "$bin/bench_gpi_read" --read="$work/points.gpi" -- \
    gpsbabel -i garmin_gpi -f "$work/points.gpi" -o unicsv -F /dev/null
pair "GPI write, 10,000 points" -- "$bin/bench_gpi" --write-once="$work/ours.gpi" -- \
    gpsbabel -i unicsv -f "$work/points.csv" -o garmin_gpi -F "$work/peer.gpi"

echo "crafted files, our reader (median of $pairs runs; whole process, start-up included)"
for f in "$work"/crafted/*.gpi; do
    : >"$work/ours"
    for _ in $(seq "$pairs"); do measure "$bin/bench_gpi_read" --read="$f" >>"$work/ours"; done
    size=$(stat -c %s "$f")
    awk -v n="$(basename "$f")" -v s="$size" -v t="$(awk '{print $1}' "$work/ours" | median)" \
        -v m="$(awk '{print $2}' "$work/ours" | median)" \
        'BEGIN { printf "%-24s %8d bytes  %.3f s  %5.2f MB/s  %6.1f MB peak\n", n, s, t, s / 1e6 / t, m / 1024 }'
done
printf 'Machine load after the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
