#!/usr/bin/env bash
# Times the GPI reader and writer against GPSBabel on the same files, whole processes,
# in paired runs (the order alternating from pair to pair), and prints medians of wall
# time (date +%s%N around the run, in ms), peak memory and CPU time (/usr/bin/time -v),
# and the median of the pairs' speed ratios. Also reads the crafted files (256 KB and
# 1 MB) and prints their cost.
#
#   scripts/compare-peers-gpi.sh [build-dir] [pairs]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/measure-run.sh"
source "$root/scripts/bench-tree.sh"
build=${1:-$root/build/release-bench}
pairs=${2:-7}
build_bench "$build" bench_gpi bench_gpi_read
bin=$build/bench/gpi
[ -x "$bin/bench_gpi_read" ] || bin=$build/bin

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen HOME=$work/home
mkdir -p "$HOME" "$work/crafted"
"$bin/bench_gpi_read" --write-gpi="$work/points.gpi" --write-crafted="$work/crafted" --benchmark_filter=none >/dev/null
"$bin/bench_gpi" --points-csv="$work/points.csv" --benchmark_filter=none >/dev/null

# Wall milliseconds, peak kilobytes and CPU milliseconds (user and system) of one run of
# the command.
measure_ms() {
    measure "$work/time.txt" "$@" | awk '{ printf "%.3f %d %d\n", $1 / 1e6, $2, $3 }'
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
    : >"$work/ours" && : >"$work/peer" && : >"$work/ratios"
    # Once each first, so that neither pays for a cold page cache.
    "${ours[@]}" >/dev/null
    "${peer[@]}" >/dev/null
    for i in $(seq "$pairs"); do
        if ((i % 2)); then
            measure_ms "${ours[@]}" >>"$work/ours"
            measure_ms "${peer[@]}" >>"$work/peer"
        else
            measure_ms "${peer[@]}" >>"$work/peer"
            measure_ms "${ours[@]}" >>"$work/ours"
        fi
        paste -d ' ' <(tail -n 1 "$work/peer") <(tail -n 1 "$work/ours") | awk '{ print $1 / $4 }' >>"$work/ratios"
    done
    local ot om oc pt pm pc ratio
    ot=$(awk '{print $1}' "$work/ours" | median)
    om=$(awk '{print $2}' "$work/ours" | median)
    oc=$(awk '{print $3}' "$work/ours" | median)
    pt=$(awk '{print $1}' "$work/peer" | median)
    pm=$(awk '{print $2}' "$work/peer" | median)
    pc=$(awk '{print $3}' "$work/peer" | median)
    ratio=$(median <"$work/ratios")
    awk -v l="$label" -v ot="$ot" -v om="$om" -v oc="$oc" -v pt="$pt" -v pm="$pm" -v pc="$pc" -v r="$ratio" 'BEGIN {
        printf "%-26s ours %7.1f ms %6.1f MB %4d ms CPU | gpsbabel %7.1f ms %6.1f MB %4d ms CPU | %.2fx faster, memory %.2f of gpsbabel\n",
            l, ot, om / 1024, oc, pt, pm / 1024, pc, r, om / pm }'
}

printf 'Machine load before the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "median of $pairs pairs, whole processes; faster = median of the pairs' wall-time ratios"
pair "GPI read, 50,000 points" -- "$bin/bench_gpi_read" --read="$work/points.gpi" -- \
    gpsbabel -i garmin_gpi -f "$work/points.gpi" -o unicsv -F /dev/null
pair "GPI write, 10,000 points" -- "$bin/bench_gpi" --write-once="$work/ours.gpi" -- \
    gpsbabel -i unicsv -f "$work/points.csv" -o garmin_gpi -F "$work/peer.gpi"

echo "crafted files, our reader (median of $pairs runs; whole process, start-up included)"
for f in "$work"/crafted/*.gpi; do
    : >"$work/ours"
    for _ in $(seq "$pairs"); do measure_ms "$bin/bench_gpi_read" --read="$f" >>"$work/ours"; done
    size=$(stat -c %s "$f")
    awk -v n="$(basename "$f")" -v s="$size" -v t="$(awk '{print $1}' "$work/ours" | median)" \
        -v m="$(awk '{print $2}' "$work/ours" | median)" \
        'BEGIN { printf "%-24s %8d bytes  %7.1f ms  %5.2f MB/s  %6.1f MB peak\n", n, s, t, s / 1e3 / t, m / 1024 }'
done
printf 'Machine load after the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
