#!/usr/bin/env bash
# Times the GPX readers against GPSBabel and xmllint on the same generated file, whole
# process each, in paired runs (the order within a pair alternates), and prints each
# median ratio (peer time / our time; above 1 means we are faster) and peak memory.
#
#   scripts/compare-peers.sh [pairs] [one-track]
#
# Default 7 pairs per reader and peer, on the ride of 8 tracks; with "one-track", on the
# generated ride of one 200,000-point track instead.
#
# Builds the Release tree build/bench (bench_gpx only) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/measure-run.sh"
source "$root/scripts/bench-tree.sh"
pairs=${1:-7}
build="$root/build/bench"
build_bench "$build" bench_gpx
bench="$build/bin/bench_gpx"
[[ -x $bench ]] || bench=$(find "$build" -name bench_gpx -type f -perm -u+x | head -n 1)
for tool in gpsbabel xmllint /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file="$work/ride.gpx"
if [[ ${2:-} == one-track ]]; then
    "$bench" --write-gpx="$file"
    printf 'Input: %s bytes (a 500-point route, one track of 200,000 timed points)\n' "$(stat -c %s "$file")"
else
    "$bench" --write-ride-file="$file"
    printf 'Input: %s bytes (300 waypoints, a 500-point route, 200,000 timed track points in 8 tracks)\n' \
        "$(stat -c %s "$file")"
fi

# run <name> <command...>: appends "<microseconds> <peak KiB> <CPU milliseconds>" to $work/<name>
# (CPU: user and system time of all threads, less noisy than wall time on a busy machine).
run() {
    local name=$1
    shift
    measure "$work/time.txt" "$@" | awk '{ printf "%d %d %d\n", $1 / 1000, $2, $3 }' >>"$work/$name"
}

# median <name> <column>: the median of one column of $work/<name>.
median() {
    sort -n -k "$2" "$work/$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

gpsbabel_cmd=(gpsbabel -i gpx -f "$file" -o unicsv -F /dev/null)
xmllint_cmd=(xmllint --stream --noout "$file")

# Warm the page cache and the binaries once.
"$bench" --read=import:"$file" >/dev/null
"${gpsbabel_cmd[@]}" >/dev/null
"${xmllint_cmd[@]}" >/dev/null

printf 'Machine load before the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
printf '\n%-10s %-9s %10s %10s %8s %12s %12s %8s %8s\n' reader peer "ours ms" "peer ms" ratio "ours peak" "peer peak" \
    "ours CPU" "peer CPU"
for reader in import analysis track-log; do
    for peer in gpsbabel xmllint; do
        rm -f "$work/ours" "$work/peer" "$work/ratios"
        for ((i = 0; i < pairs; ++i)); do
            if [[ $peer == gpsbabel ]]; then peer_cmd=("${gpsbabel_cmd[@]}"); else peer_cmd=("${xmllint_cmd[@]}"); fi
            if ((i % 2 == 0)); then
                run ours "$bench" --read="$reader:$file"
                run peer "${peer_cmd[@]}"
            else
                run peer "${peer_cmd[@]}"
                run ours "$bench" --read="$reader:$file"
            fi
            paste -d ' ' <(tail -n 1 "$work/peer" | cut -d ' ' -f 1) <(tail -n 1 "$work/ours" | cut -d ' ' -f 1) \
                | awk '{ printf "%.4f\n", $1 / $2 }' >>"$work/ratios"
        done
        printf '%-10s %-9s %10.1f %10.1f %7.2fx %9d KiB %9d KiB %8d %8d\n' "$reader" "$peer" \
            "$(awk -v us="$(median ours 1)" 'BEGIN { print us / 1000 }')" \
            "$(awk -v us="$(median peer 1)" 'BEGIN { print us / 1000 }')" \
            "$(median ratios 1)" "$(median ours 2)" "$(median peer 2)" "$(median ours 3)" "$(median peer 3)"
    done
done
echo
echo "ratio = median over ${pairs} pairs of (peer wall time / our wall time); above 1: we are faster."
echo "CPU = median milliseconds of user and system time (all threads; ours reads a large file on two)."
printf 'Machine load after the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
