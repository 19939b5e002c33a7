#!/usr/bin/env bash
# What the import wizard keeps after it closes: runs BM_OpenCancelRounds (ten rounds of
# opening the wizard on the 13 MB route-heavy file and cancelling, in one process) once per
# place of the Cancel, each in a process of its own, and prints the resident memory after
# every round with the machine's load beside it.
#
#   scripts/wizard-memory.sh [data_step|file_step ...]
#
# Default both. Builds the Release tree build/bench (bench_wizard_memory only) first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/bench-tree.sh"
build="$root/build/bench"
build_bench "$build" bench_wizard_memory
places=("$@")
[ ${#places[@]} -gt 0 ] || places=(data_step file_step)
for place in "${places[@]}"; do
    printf 'Cancel on the %s; load (1, 5, 15 min): %s\n' "${place/_/ }" "$(cut -d ' ' -f 1-3 /proc/loadavg)"
    "$build/bin/bench_wizard_memory" --benchmark_filter="BM_OpenCancelRounds/$place/" 2>&1 \
        | grep -E '^round|^BM_' | sed -E 's/^BM_[^ ]+ +[0-9.]+ ms +[0-9.]+ ms +[0-9]+ +/  /'
done
