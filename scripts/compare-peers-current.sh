#!/usr/bin/env bash
# Times the read of the navigator's Current.gpx (the listing the Waypoints area and the
# import's duplicate checks take) and the import's save of a new one against GPSBabel and
# xmllint on the same generated files, whole process each, pinned to one core (taskset -c),
# in pairs (ours, peer, then peer, ours in the next pair, and so on), and prints the median
# wall and CPU times, peak memory and the median of the pairs' ratios (ours / peer: below 1,
# we are faster).
#
#   scripts/compare-peers-current.sh [pairs]
#
# Default 7 pairs. The files are shaped as a navigator keeps its Current.gpx (see
# bench_current_gpx --write-navigator): 5,000 waypoints and 100 routes of 40 points (about
# 5 MB), and 20,000 waypoints and 400 routes (about 20 MB). The save reads a file of the
# same waypoints and one route of as many points as the import reads it and writes its
# waypoints and route as a new Current.gpx.
#
# Peers: the read against `gpsbabel -i gpx -f FILE -o gpx -F /dev/null` (GPSBabel must write
# some format; GPX to /dev/null costs it no more than its lighter text formats) and against
# `xmllint --stream --noout FILE` (a streaming parse and nothing else); the save against
# `gpsbabel -i gpx -f FILE -o gpx -F OUT`.
#
# WL_BENCH_CORE picks the core (default: the last one). WL_BASELINE_BENCH=<path of another
# bench_current_gpx> adds rows of that build ("before") to each comparison.
#
# Builds the Release tree build/bench (bench_current_gpx only) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/bench-tree.sh"
pairs=${1:-7}
core=${WL_BENCH_CORE:-$(($(nproc) - 1))}
build="$root/build/bench"
build_bench "$build" bench_current_gpx
bench="$build/bin/bench_current_gpx"
[[ -x $bench ]] || bench=$(find "$build" -name bench_current_gpx -type f -perm -u+x | head -n 1)
baseline=${WL_BASELINE_BENCH:-}
for tool in gpsbabel xmllint python3 /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=(taskset -c "$core")

"$bench" --write-navigator="$work/current-5.gpx:5000:100"
"$bench" --write-navigator="$work/current-20.gpx:20000:400"
"$bench" --write-navigator="$work/import-5.gpx:5000:1:5000"
"$bench" --write-navigator="$work/import-20.gpx:20000:1:20000"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"></gpx>\n' \
    >"$work/empty.gpx"

# run <file> <command...>: appends "<wall ms> <peak KiB> <CPU ms>" to <file>: the wall time
# around the command's process and its user and system time to the microsecond, from
# wait4() (/usr/bin/time prints CPU time in hundredths of a second, too coarse for runs of a
# few tens of milliseconds; the CPU time includes the fraction of a millisecond its own
# start takes, for ours and the peer's alike), and its peak resident memory from
# /usr/bin/time (whose small process is the one the command's starts from: a peak counted
# from wait4() here would count the Python process that forked it).
run() {
    local out=$1
    shift
    python3 -c '
import os, sys, time
peak_file = sys.argv[1]
command = ["/usr/bin/time", "-f", "%M", "-o", peak_file] + sys.argv[2:]
start = time.perf_counter_ns()
pid = os.fork()
if pid == 0:
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.execv(command[0], command)
_, status, usage = os.wait4(pid, 0)
end = time.perf_counter_ns()
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    sys.exit("failed: " + " ".join(sys.argv[2:]))
with open(peak_file) as f:
    peak = int(f.read().split()[-1])
print("%.3f %d %.3f" % ((end - start) / 1e6, peak, (usage.ru_utime + usage.ru_stime) * 1000))
' "$work/peak.txt" "$@" >>"$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$2" '{ print $c }' "$1" | median; }

# The process's own start: an empty document read, whose peak is what the process holds
# before any file (the libraries, mostly).
: >"$work/empty"
for _ in 1 2 3; do run "$work/empty" "${pin[@]}" "$bench" --read="$work/empty.gpx"; done
empty_peak=$(column "$work/empty" 2)

printf 'Machine load before the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
printf 'One core: taskset -c %s; %s pairs; medians. An empty read peaks at %d KiB (the process itself).\n' \
    "$core" "$pairs" "$empty_peak"
printf '\n%-7s %-11s %-13s %9s %8s %9s %8s %8s %8s %9s %9s %8s\n' file ours peer "ours ms" "ours CPU" "peer ms" \
    "peer CPU" "wall ×" "CPU ×" "ours KiB" "peer KiB" "÷file"

# pair <label> <file> <ours: read|save|before-read|before-save> <peer: gpsbabel|xmllint|gpsbabel-save>
pair() {
    local label=$1 file=$2 ours=$3 peer=$4
    local ours_cmd peer_cmd
    local bin=$bench
    [[ $ours == before-* ]] && bin=$baseline
    case $ours in
    *read) ours_cmd=("$bin" --read="$file") ;;
    *save) ours_cmd=("$bin" --save="$file:$work/ours-out.gpx") ;;
    esac
    case $peer in
    gpsbabel) peer_cmd=(gpsbabel -i gpx -f "$file" -o gpx -F /dev/null) ;;
    gpsbabel-save) peer_cmd=(gpsbabel -i gpx -f "$file" -o gpx -F "$work/peer-out.gpx") ;;
    xmllint) peer_cmd=(xmllint --stream --noout "$file") ;;
    esac
    rm -f "$work/o" "$work/p" "$work/r"
    # Once each first, so that neither pays for a cold page cache.
    "${ours_cmd[@]}" >/dev/null
    "${peer_cmd[@]}" >/dev/null
    for ((i = 0; i < pairs; ++i)); do
        if ((i % 2 == 0)); then
            run "$work/o" "${pin[@]}" "${ours_cmd[@]}"
            run "$work/p" "${pin[@]}" "${peer_cmd[@]}"
        else
            run "$work/p" "${pin[@]}" "${peer_cmd[@]}"
            run "$work/o" "${pin[@]}" "${ours_cmd[@]}"
        fi
        paste -d ' ' <(tail -n 1 "$work/o") <(tail -n 1 "$work/p") \
            | awk '{ printf "%.4f %.4f\n", $1 / $4, $3 / ($6 > 0 ? $6 : 1) }' >>"$work/r"
    done
    local size ours_peak
    size=$(stat -c %s "$file")
    ours_peak=$(column "$work/o" 2)
    # Peak above the empty read, in file sizes: the file's own bytes count once.
    printf '%-7s %-11s %-13s %9.1f %8.1f %9.1f %8.1f %7.2fx %7.2fx %9d %9d %7.2fx\n' "$label" "$ours" "$peer" \
        "$(column "$work/o" 1)" "$(column "$work/o" 3)" "$(column "$work/p" 1)" "$(column "$work/p" 3)" \
        "$(column "$work/r" 1)" "$(column "$work/r" 2)" "$ours_peak" "$(column "$work/p" 2)" \
        "$(awk -v p="$ours_peak" -v e="$empty_peak" -v s="$size" 'BEGIN { print (p - e) * 1024 / s }')"
}

for size in 5 20; do
    file="$work/current-$size.gpx"
    for peer in gpsbabel xmllint; do
        [[ -n $baseline ]] && pair "${size} MB" "$file" before-read "$peer"
        pair "${size} MB" "$file" read "$peer"
    done
done
for size in 5 20; do
    file="$work/import-$size.gpx"
    [[ -n $baseline ]] && pair "${size} MB" "$file" before-save gpsbabel-save
    pair "${size} MB" "$file" save gpsbabel-save
done

echo
for size in 5 20; do
    printf '%2s MB: current-%s.gpx %d bytes, import-%s.gpx %d bytes\n' "$size" "$size" \
        "$(stat -c %s "$work/current-$size.gpx")" "$size" "$(stat -c %s "$work/import-$size.gpx")"
done
echo "ms = median wall milliseconds; CPU = median milliseconds of user and system time (both from wait4);"
echo "KiB = median peak resident."
echo "wall ×, CPU × = median over the pairs of ours / peer (below 1: we are faster)."
echo "÷file = (our peak - the empty read's peak) / the file's size: what the read holds, the file's bytes included."
echo "read = bench_current_gpx --read (the listing, the file read in pieces straight into the parser); save = --save (the import's read of the"
echo "file, then its waypoints and route written as a new Current.gpx, checked, and saved)."
printf 'Machine load after the runs (1, 5, 15 min): %s\n' "$(cut -d ' ' -f 1-3 /proc/loadavg)"
