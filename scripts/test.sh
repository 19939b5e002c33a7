#!/usr/bin/env bash
# Builds and runs every test headless, the way CI does (installing missing packages first):
#  1. build/test, a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer: every test;
#  2. build/release, an optimised tree (RelWithDebInfo, no sanitizers): every test, and the
#     tests labelled "coroutine" once more under valgrind memcheck (<name>_memcheck, label
#     "memcheck"), which sees use-after-free inside Qt that the sanitizers miss.
#  3. a syntax-only pass of clang over every project source with the flags of build/test, so
#     that the sources keep compiling with clang too (scripts/clang-check.sh), the check that
#     every call that opens, copies or decodes a file by its path in the objects built is
#     platform/'s or allowed with its reason (scripts/check-file-opens.sh), and the check that
#     no QML source is given a file's URL (scripts/check-qml-file-urls.py).
# Extra arguments go to both ctest runs (for example -R <pattern>). All runs happen even when
# one fails; the exit status is non-zero when any did. Each ctest run gets a temporary folder of
# its own, removed afterwards, so that nothing a test leaves behind piles up on the machine.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
status=0
failures=()
failedOutput=$(mktemp /tmp/wt-failed.XXXXXX)
trap 'rm -f "$failedOutput"' EXIT

# run_suite <build tree> [ctest arguments...]
run_suite() {
    local tree=$1 scratch rc=0
    shift
    scratch=$(mktemp -d /tmp/wt.XXXXXX)
    (cd "$tree" && TMPDIR="$scratch" ctest --output-on-failure --parallel "$jobs" "$@") || rc=1
    if [ "$rc" -ne 0 ]; then
        local failed="$tree/Testing/Temporary/LastTestsFailed.log"
        if [ -s "$failed" ]; then
            failures+=("tests of $tree: $(cut -d: -f2 "$failed" | tr '\n' ' ')")
            # The end of each failed test's output, to be repeated at the log's end.
            cut -d: -f2 "$failed" | while read -r name; do
                echo "----- the end of $name's output ($tree)"
                awk -v name="$name" '
                    $0 ~ "^[0-9]+/[0-9]+ Testing: " && $3 == name { on = 1; next }
                    on && /^<end of output>/ { exit }
                    on { print }' "$tree/Testing/Temporary/LastTest.log" | tail -n 40
            done >>"$failedOutput"
        else
            failures+=("tests of $tree: ctest itself failed")
        fi
    fi
    # Qt's fallback runtime folder and the sound server client's are expected; anything else is
    # a test that did not clean up.
    local left
    left=$(find "$scratch" -mindepth 1 -maxdepth 1 ! -name runtime-root ! -name 'pulse-*' -printf '%f\n' | sort)
    if [ -n "$left" ]; then
        echo "Left behind in the temporary folder by the tests of $tree:"
        echo "$left" | sed 's/^/  /'
    fi
    rm -rf "$scratch"
    return "$rc"
}

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DWL_SANITIZE=ON -DWL_BUILD_TESTS=ON \
    -DWL_MEMCHECK=OFF
run_suite "$root/build/test" "$@" || status=1
"$root/scripts/clang-check.sh" "$root/build/test" || { status=1; failures+=("the clang syntax pass"); }
"$root/scripts/check-file-opens.sh" "$root/build/test" || { status=1; failures+=("the check of calls that open files"); }
python3 "$root/scripts/check-qml-file-urls.py" || { status=1; failures+=("the check of QML file URLs"); }

"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWL_SANITIZE=OFF \
    -DWL_BUILD_TESTS=ON -DWL_MEMCHECK=ON
# One run for the suite and its memcheck twins, so the short tests fill the gaps beside the long ones.
run_suite "$root/build/release" "$@" || status=1

# The log's end is what a reader sees first: say there what failed, whichever run it was.
if [ "$status" -ne 0 ]; then
    cat "$failedOutput"
    echo "Failed:"
    printf '  %s\n' "${failures[@]}"
fi
exit "$status"
