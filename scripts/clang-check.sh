#!/usr/bin/env bash
# Checks that every project source also compiles with clang: a syntax-only pass (warnings as
# errors, the flags of the given build tree's compile_commands.json), in parallel, without
# code generation. Sources generated into the build tree are left out; a source built for
# several targets is checked once. Usage: clang-check.sh <build-dir> [clang++ [clang]];
# CLANG_CHECK_JOBS sets how many checks run at once (default: one per core).
#
# Most of the time would go into reading the Qt and standard headers again for every source, so
# they are read once into a precompiled header that each check loads. A source the precompiled
# header does not suit (other language options) is checked again without it, and only that
# second check's result and diagnostics count.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" && pwd)
cxx=${2:-clang++-19}
cc=${3:-${cxx/clang++/clang}}
jobs=${CLANG_CHECK_JOBS:-$(nproc)}
database="$build/compile_commands.json"
[[ -f "$database" ]] || { echo "clang-check: $database is missing" >&2; exit 1; }
work="$build/clang-check"
mkdir -p "$work"
quirks="$root/cmake/ClangStdlibQuirks.h"
pch="$work/prefix.h.pch"

# compile_commands.json as CMake writes it: one key per line inside each entry. Prints first
# the flags for the precompiled header (language options of the first C++ source, every
# system include folder), then one check per source.
awk -v root="$root/" -v build="$build/" -v cxx="$cxx" -v cc="$cc" -v quirks="$quirks" -v pch="$pch" \
    -v out="$work/commands" -v flags="$work/prefix-flags" '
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
        words = split(command, word, " ")
        for (i = 2; i < words; ++i) {
            if (word[i] == "-isystem" && !(word[i + 1] in systemDirs)) {
                systemDirs[word[i + 1]] = 1
                prefixFlags = prefixFlags " -isystem " word[i + 1]
            }
        }
        if (index(file, root) == 1 && index(file, build) != 1 && !(file in seen)) {
            seen[file] = 1
            sub(/^[^ ]+ /, "", command)
            gsub(/ -o [^ ]+/, "", command)
            gsub(/ -c /, " ", command)
            if (file ~ /\.c$/) {
                printf "cd %c%s%c && %s -fsyntax-only %s\n", 39, directory, 39, cc, command > out
            } else {
                if (language == "") {
                    for (i = 1; i <= words; ++i) {
                        if (word[i] ~ /^-(std=|fsanitize|fno-sanitize|fno-omit-frame-pointer|fPIC$)/)
                            language = language " " word[i]
                    }
                }
                printf "cd %c%s%c && { %s -include-pch %s -fsyntax-only %s >/dev/null 2>&1 || %s -include %s -fsyntax-only %s; }\n",
                    39, directory, 39, cxx, pch, command, cxx, quirks, command > out
            }
        }
        directory = command = file = ""
    }
    END { print language prefixFlags > flags }' "$database"
count=$(grep -c . "$work/commands" || true)
((count > 0)) || { echo "clang-check: no sources found in $database" >&2; exit 1; }

# The headers nearly every source reads. More Qt modules make a larger file that costs more to
# load than it saves.
{
    echo "#include \"$quirks\""
    echo "#include <QtCore/QtCore>"
    for header in algorithm array chrono cmath functional map memory optional set string string_view \
        unordered_map utility variant vector; do
        echo "#include <$header>"
    done
} >"$work/prefix.h"
# shellcheck disable=SC2046 # the flags are words
"$cxx" -x c++-header $(cat "$work/prefix-flags") "$work/prefix.h" -o "$pch" ||
    { echo "clang-check: the precompiled header cannot be made" >&2; exit 1; }

echo "clang-check: $count sources with $cxx, $jobs at a time"
# xargs exits non-zero when any check fails; every failing source prints its diagnostics.
tr '\n' '\0' <"$work/commands" | xargs -0 -P "$jobs" -n 1 bash -c
