#!/usr/bin/env bash
# Checks that every project source also compiles with clang: a syntax-only pass (warnings as
# errors, the flags of the given build tree's compile_commands.json), in parallel, without
# code generation. Sources generated into the build tree are left out; a source built for
# several targets is checked once. Usage: clang-check.sh <build-dir> [clang++ [clang]];
# CLANG_CHECK_JOBS sets how many checks run at once (default: one per core).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
cxx=${2:-clang++-19}
cc=${3:-${cxx/clang++/clang}}
database="$build/compile_commands.json"
[[ -f "$database" ]] || { echo "clang-check: $database is missing" >&2; exit 1; }

# compile_commands.json as CMake writes it: one key per line inside each entry.
commands=$(awk -v root="$root/" -v build="$build/" -v cxx="$cxx" -v cc="$cc" '
    function value(line) {
        sub(/^[ \t]*"[a-z]+": "/, "", line)
        sub(/",?[ \t\r]*$/, "", line)
        gsub(/\\\\/, "\001", line)
        gsub(/\\"/, "\"", line)
        gsub(/\001/, "\\", line)
        return line
    }
    /^[ \t]*"directory": / { directory = value($0) }
    /^[ \t]*"command": / { command = value($0) }
    /^[ \t]*"file": / { file = value($0) }
    /^[ \t]*}/ {
        if (index(file, root) == 1 && index(file, build) != 1 && !(file in seen)) {
            seen[file] = 1
            sub(/^[^ ]+ /, "", command)
            gsub(/ -o [^ ]+/, "", command)
            gsub(/ -c /, " ", command)
            compiler = file ~ /\.c$/ ? cc : cxx " -include " root "cmake/ClangStdlibQuirks.h"
            printf "cd %c%s%c && %s -fsyntax-only %s\n", 39, directory, 39, compiler, command
        }
        directory = command = file = ""
    }' "$database")
count=$(grep -c . <<<"$commands" || true)
((count > 0)) || { echo "clang-check: no sources found in $database" >&2; exit 1; }
echo "clang-check: $count sources with $cxx"
# xargs exits non-zero when any check fails; every failing source prints its diagnostics.
tr '\n' '\0' <<<"$commands" | xargs -0 -P "${CLANG_CHECK_JOBS:-$(nproc)}" -n 1 bash -c
