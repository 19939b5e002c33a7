#!/usr/bin/env bash
# Every raw read of a file by its path in the product's code (an open for reading, a read of a
# whole device, a copy, a hash, an image decoded from a path, a QML image given a file's URL)
# must either go through the guarded read of platform/GuardedFileRead (and GuardedImageRead),
# which refuses FIFOs, sockets, devices and folders unopened and keeps a size limit while it
# reads, or be named in scripts/file-reads-allowed.txt with the reason it needs no guard (our
# own data folder, a file we have just written, a Qt resource). A new reader then cannot pass
# by the door without saying why.
#
# The allow-list gives, for each file, how many such reads it holds and why; a file with more
# reads than it is allowed fails the check, and so does one with fewer (lower its count, so
# that the count does not leave room for a new read). Line numbers play no part: edits that
# move the reads around do not touch the list.
#
# Usage: scripts/check-file-reads.sh [--list] [--root <tree>]
#   --list   prints every read found, by file, and checks nothing;
#   --root   checks another tree (with its own scripts/file-reads-allowed.txt), as its tests do.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list=false
while [ $# -gt 0 ]; do
    case "$1" in
    --list) list=true ;;
    --root) root=$(cd "$2" && pwd); shift ;;
    *) echo "Unknown argument: $1" >&2; exit 2 ;;
    esac
    shift
done
allowed="$root/scripts/file-reads-allowed.txt"
cd "$root"

folders=()
for folder in app device engine explore formats import model mtp platform screens symbols themes vehicles; do
    [ -d "$folder" ] && folders+=("$folder")
done
# The door itself: the only place that opens a rider's file by its path.
door='^platform/Guarded(File|Image)Read\.(h|cpp):'

# Raw reads in C++: an open for reading (QFile, QSaveFile's siblings, std streams, C stdio),
# a read of everything a device gives, a copy by path, a hash fed from a device, an image or
# pixmap decoded from a path.
cpp_pattern='open\([^)]*(QIODevice|QIODeviceBase|QFile|QFileDevice)::(ReadOnly|ReadWrite)|\.readAll\(\)|QFile::copy\(|std::filesystem::copy|std::ifstream|std::fstream|\bfopen\(|QImageReader [A-Za-z_]+\([^&)]|QImageReader\([^&)]|QImage( [A-Za-z_]+)?\([A-Za-z_.>*-]*([Pp]ath|[Ff]ile|[Nn]ame)[A-Za-z_.()>-]*\)|\.load\([^)]*([Pp]ath|[Ff]ile|[Nn]ame)|QPixmap( [A-Za-z_]+)?\([A-Za-z_.>*-]*([Pp]ath|[Ff]ile|[Nn]ame)[A-Za-z_.()>-]*\)|QMovie\(|addData\(&'
# QML images given a file's URL (an image URL, a file URL) other than through RiderPictures:
# a file URL makes the image open the file itself, on the GUI thread unless asynchronous.
qml_pattern='^\s*source:.*([Ii]mageURL|[Ff]ileURL|[Ll]ocalFile|"file:|fromLocalFile)'
qml_safe='RiderPictures\.url'

found=$(mktemp)
trap 'rm -f "$found"' EXIT
{
    grep -rnE --include='*.cpp' --include='*.h' "$cpp_pattern" "${folders[@]}" | grep -vE "$door" \
        | grep -vE '^[^:]+:[0-9]+:\s*//' | grep -vE '[Bb]uffer\.open\(' || true
    grep -rnE --include='*.qml' "$qml_pattern" "${folders[@]}" | grep -vE "$qml_safe" || true
} | sort -t: -k1,1 -k2,2n >"$found"

if $list; then
    cat "$found"
    exit 0
fi

status=0
# file → count of reads found
declare -A counts=()
while IFS=: read -r file _; do
    counts[$file]=$((${counts[$file]:-0} + 1))
done <"$found"
# file → count allowed
declare -A allowances=()
while read -r file count _; do
    case "$file" in '' | '#'*) continue ;; esac
    allowances[$file]=$count
done < <([ -f "$allowed" ] && cat "$allowed")

for file in "${!counts[@]}"; do
    allowance=${allowances[$file]:-0}
    if [ "${counts[$file]}" -gt "$allowance" ]; then
        echo "Raw file reads in $file: ${counts[$file]}, allowed $allowance. Read a rider's file through"
        echo "platform/GuardedFileRead (images: GuardedImageRead, QML: RiderPictures), or add the file to"
        echo "scripts/file-reads-allowed.txt with the reason it needs no guard. The reads:"
        grep -E "^$file:" "$found" | sed 's/^/  /'
        status=1
    fi
done
for file in "${!allowances[@]}"; do
    if [ "${allowances[$file]}" -gt "${counts[$file]:-0}" ]; then
        echo "scripts/file-reads-allowed.txt allows $file ${allowances[$file]} raw reads, it holds ${counts[$file]:-0}:"
        echo "lower its count (or remove the entry) so that no new read can slip in."
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "Raw file reads: every one is in the allow-list ($(wc -l <"$found") in ${#counts[@]} files)."
fi
exit "$status"
