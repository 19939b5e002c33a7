# Sourced by the peer comparisons. measure <time file> <command...> runs the command once
# (its output dropped) and prints "<wall nanoseconds> <peak KiB> <CPU milliseconds>": wall
# time from the clock around the run (/usr/bin/time's own has a resolution of 10 ms, too
# coarse for runs of a few tens of them), peak memory and user plus system time of all
# threads from /usr/bin/time -v.
measure() {
    local times=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -v -o "$times" "$@" >/dev/null
    end=$(date +%s%N)
    local peak cpu
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$times")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.0f", s * 1000 }' "$times")
    echo "$((end - start)) $peak $cpu"
}
