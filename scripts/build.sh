#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh <build-dir> [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dir=$1
shift
"$root/scripts/install-deps.sh"
# Let clones in other folders (CI works in a fresh clone) share the compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$dir" -G Ninja "$@"
if ! cmake --build "$dir" --parallel "$(nproc)"; then
    # A step that failed without a word from the compiler (one killed for want of memory or disk) is
    # told by the machine's state; the second pass, one step at a time, builds only what is left and
    # prints a real compile error alone, where the log's reader finds it.
    echo "The build of $dir failed; the machine at that moment:"
    df -h "$dir" /tmp || true
    free -m || true
    echo "Building what is left one step at a time:"
    cmake --build "$dir" --parallel 1
fi
