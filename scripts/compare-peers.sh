#!/usr/bin/env bash
# Times the GPX readers against GPSBabel and xmllint on the same generated file, whole
# process each, in pairs run one after the other (ours, peer, ours, peer ...), on all cores
# and pinned to one core (taskset -c), and prints the median wall and CPU times, their
# ratios (peer / ours; above 1 means we are faster) and peak memory, and how our times on
# all cores compare with ours on one. Then the peak memory of each reader on a large file
# that is mostly blanks between elements.
#
#   scripts/compare-peers.sh [pairs] [one-track]
#
# Default 7 pairs per reader and peer, on the ride of 8 tracks; with "one-track", on the
# generated ride of one 200,000-point track instead. WL_BENCH_CORE picks the core of the
# one-core rows (default: the last one).
#
# Builds the Release tree build/bench (bench_gpx only) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/measure-run.sh"
source "$root/scripts/bench-tree.sh"
pairs=${1:-7}
core=${WL_BENCH_CORE:-$(($(nproc) - 1))}
build="$root/build/bench"
build_bench "$build" bench_gpx
bench="$build/bin/bench_gpx"
[[ -x $bench ]] || bench=$(find "$build" -name bench_gpx -type f -perm -u+x | head -n 1)
for tool in gpsbabel xmllint /usr/bin/time taskset; do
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
# (CPU: user and system time of all threads).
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
declare -A ours_wall ours_cpu peer_wall peer_cpu
printf '\n%-6s %-10s %-9s %9s %9s %7s %9s %9s %7s %12s %12s\n' cores reader peer "ours ms" "peer ms" ratio \
    "ours CPU" "peer CPU" "CPU rat" "ours peak" "peer peak"
# Each pair runs on all cores and then on the one core before the next pair, so that a machine
# that gets slower or faster during the runs moves both rows alike.
declare -A table
for reader in import analysis track-log; do
    for peer in gpsbabel xmllint; do
        rm -f "$work"/ours.* "$work"/peer.* "$work"/ratios.*
        if [[ $peer == gpsbabel ]]; then peer_cmd=("${gpsbabel_cmd[@]}"); else peer_cmd=("${xmllint_cmd[@]}"); fi
        for ((i = 0; i < pairs; ++i)); do
            for cores in all one; do
                pin=()
                [[ $cores == one ]] && pin=(taskset -c "$core")
                run "ours.$cores" "${pin[@]}" "$bench" --read="$reader:$file"
                run "peer.$cores" "${pin[@]}" "${peer_cmd[@]}"
                paste -d ' ' <(tail -n 1 "$work/peer.$cores") <(tail -n 1 "$work/ours.$cores") \
                    | awk '{ printf "%.4f %.4f\n", $1 / $4, $3 / ($6 > 0 ? $6 : 1) }' >>"$work/ratios.$cores"
            done
        done
        for cores in all one; do
            table[$cores]+=$(printf '%-6s %-10s %-9s %9.1f %9.1f %6.2fx %9d %9d %6.2fx %8d KiB %8d KiB' "$cores" "$reader" \
                "$peer" "$(awk -v us="$(median "ours.$cores" 1)" 'BEGIN { print us / 1000 }')" \
                "$(awk -v us="$(median "peer.$cores" 1)" 'BEGIN { print us / 1000 }')" \
                "$(median "ratios.$cores" 1)" "$(median "ours.$cores" 3)" "$(median "peer.$cores" 3)" \
                "$(median "ratios.$cores" 2)" "$(median "ours.$cores" 2)" "$(median "peer.$cores" 2)")$'\n'
            if [[ $peer == gpsbabel ]]; then
                ours_wall[$cores,$reader]=$(median "ours.$cores" 1)
                ours_cpu[$cores,$reader]=$(median "ours.$cores" 3)
                peer_wall[$cores,$reader]=$(median "peer.$cores" 1)
                peer_cpu[$cores,$reader]=$(median "peer.$cores" 3)
            fi
        done
    done
done
printf '%s%s' "${table[all]}" "${table[one]}"
echo
echo "Ours on all cores / ours on one core, median times of the runs paired with gpsbabel (at most 1: no slower on all cores),"
echo "and GPSBabel's own all / one beside them (both above 1: the cores the system chose ran slower than the one core):"
ratio() { awk -v a="$1" -v o="$2" 'BEGIN { print a / (o > 0 ? o : 1) }'; }
for reader in import analysis track-log; do
    printf '%-10s wall %6.2fx  CPU %6.2fx    gpsbabel wall %6.2fx  CPU %6.2fx\n' "$reader" \
        "$(ratio "${ours_wall[all,$reader]}" "${ours_wall[one,$reader]}")" \
        "$(ratio "${ours_cpu[all,$reader]}" "${ours_cpu[one,$reader]}")" \
        "$(ratio "${peer_wall[all,$reader]}" "${peer_wall[one,$reader]}")" \
        "$(ratio "${peer_cpu[all,$reader]}" "${peer_cpu[one,$reader]}")"
done
echo
echo "ms = median wall milliseconds; CPU = median milliseconds of user and system time, all threads."
echo "ratio, CPU rat = median over ${pairs} pairs of peer / ours (wall, CPU); above 1: we are faster."
echo "cores: all = as the system schedules it; one = both pinned to core ${core} (taskset -c ${core}); each pair runs both ways in turn."
printf 'Machine load after the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"

# peak_memory <name> <file>: each reader once on the file, its peak memory and times.
peak_memory() {
    local reader
    for reader in import analysis track-log; do
        rm -f "$work/$1"
        run "$1" "$bench" --read="$reader:$2"
        printf '%-10s %9d KiB %9.1f ms %9d CPU ms\n' "$reader" "$(median "$1" 2)" \
            "$(awk -v us="$(median "$1" 1)" 'BEGIN { print us / 1000 }')" "$(median "$1" 3)"
    done
}

# Text between elements is not kept: peak memory on a file that is mostly blanks.
blank="$work/blanks.gpx"
rm -f "$file"
"$bench" --write-blank-file="$blank"
printf '\nPeak memory on %s bytes, two runs of 128 MB of blanks around 64 tracks of 1,000 points:\n' \
    "$(stat -c %s "$blank")"
peak_memory blank "$blank"

# Comments are passed over as they arrive: peak memory on a file that is one long comment.
comment="$work/comment.gpx"
rm -f "$blank"
"$bench" --write-comment-file="$comment"
printf '\nPeak memory on %s bytes, one comment of about 275 MB between two waypoints:\n' "$(stat -c %s "$comment")"
peak_memory comment "$comment"
rm -f "$comment"
