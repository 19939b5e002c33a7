#!/usr/bin/env bash
# Builds the application (installing missing packages first) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" "$root/build/app" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWL_BUILD_TESTS=OFF
exec "$root/build/app/bin/wanderloom" "$@"
