#!/usr/bin/env bash
# How much slower the first opening of the import wizard's data step in a process is than the
# later ones: runs BM_DropToDataStep for one file in several processes of its own (only the
# first opening in a process pays for what a process does once) and prints, per process and
# as the median over them, the first opening against the median of the later ones, the whole
# wait and the part from Next on. One process alone says little: on a shared machine a single
# opening can be 100 ms faster or slower than the next for no reason of its own.
#
#   scripts/first-opening.sh [processes] [large_ride|route_heavy]
#
# Default 10 processes of large_ride. Builds the Release tree build/bench (bench_wizard
# only) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/bench-tree.sh"
processes=${1:-10}
file=${2:-large_ride}
build="$root/build/bench"
build_bench "$build" bench_wizard
bench="$build/bin/bench_wizard"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'Machine load before the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '%-8s %-29s %s\n' "" "   the whole wait (ms)" "   from Next on (ms)"
printf '%-8s %9s %9s %9s %11s %11s %11s\n' process first later extra first later extra
for ((i = 1; i <= processes; i++)); do
    "$bench" --benchmark_filter="BM_DropToDataStep/$file/" --benchmark_format=json 2>/dev/null >"$work/run.json"
    # The counters of the one benchmark run, as numbers (the JSON writes some in e-notation).
    awk -F'[:,]' '
        function value(s) { gsub(/[ "]/, "", s); return s + 0 }
        /"firstOpeningMs"/     { first = value($2) }
        /"laterOpeningsMs"/    { later = value($2) }
        /"firstNextToShownMs"/ { firstNext = value($2) }
        /"laterNextToShownMs"/ { laterNext = value($2) }
        END {
            if (first == "") { print "no result" > "/dev/stderr"; exit 1 }
            printf "%.1f %.1f %.1f %.1f %.1f %.1f\n", first, later, first - later, firstNext, laterNext, firstNext - laterNext
        }' "$work/run.json" >>"$work/rows"
    tail -n 1 "$work/rows" | awk -v p="$i" '{ printf "%-8s %9.0f %9.0f %9.0f %11.0f %11.0f %11.0f\n", p, $1, $2, $3, $4, $5, $6 }'
done

# median <column>: the median of one column over the processes.
median() {
    sort -g -k "$1" "$work/rows" | awk -v c="$1" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
printf '%-8s %9.0f %9.0f %9.0f %11.0f %11.0f %11.0f\n' median "$(median 1)" "$(median 2)" "$(median 3)" \
    "$(median 4)" "$(median 5)" "$(median 6)"
echo "Goal: the median extra of the whole wait at most 50 ms."
