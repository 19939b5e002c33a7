#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer (installing
# missing packages first) and runs them all headless through ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DWL_SANITIZE=ON -DWL_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
cd "$root/build/test"
ctest --output-on-failure --parallel "$(nproc)" "$@"
