#!/usr/bin/env bash
# Builds and runs every test headless, the way CI does (installing missing packages first):
#  1. build/test, a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer: every test;
#  2. build/release, an optimised tree (RelWithDebInfo, no sanitizers): every test, and the
#     tests labelled "coroutine" once more under valgrind memcheck (<name>_memcheck, label
#     "memcheck"), which sees use-after-free inside Qt that the sanitizers miss.
#  3. a syntax-only pass of clang over every project source with the flags of build/test, so
#     that the sources keep compiling with clang too (scripts/clang-check.sh).
# Extra arguments go to both ctest runs (for example -R <pattern>). All runs happen even when
# one fails; the exit status is non-zero when any did.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
status=0

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DWL_SANITIZE=ON -DWL_BUILD_TESTS=ON \
    -DWL_MEMCHECK=OFF
(cd "$root/build/test" && ctest --output-on-failure --parallel "$jobs" "$@") || status=1
"$root/scripts/clang-check.sh" "$root/build/test" || status=1

"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWL_SANITIZE=OFF \
    -DWL_BUILD_TESTS=ON -DWL_MEMCHECK=ON
# One run for the suite and its memcheck twins, so the short tests fill the gaps beside the long ones.
(cd "$root/build/release" && ctest --output-on-failure --parallel "$jobs" "$@") || status=1

exit "$status"
