#!/usr/bin/env bash
# Every call in the product's code that opens, maps, copies or decodes a file by its path must go
# through platform/ (the guarded read of GuardedFileRead and GuardedImageRead, which refuses
# FIFOs, sockets, devices and folders unopened and keeps a size limit while it reads, and the
# atomic write), or be named in scripts/file-opens-allowed.txt with the reason it needs no door.
#
# The check reads what the compiler built, not how the source spells it: each such call resolves
# to a symbol the object file leaves undefined (QFile::open, QFile::copy, std::filesystem::copy_file,
# open, mmap, QImage(const QString &), ...), whatever the spelling, braces or line breaks. It runs
# `nm -C --undefined-only` over every object file of the build tree except the tests' and the
# benchmarks', and fails on any listed symbol outside platform/ that the allow-list does not name
# for that source file, and on any entry of the list that no object needs any more.
#
# Usage: scripts/check-file-opens.sh [--list] [--allowed <file>] <build tree>
#   --list     prints every call found (source file and symbol) and checks nothing;
#   --allowed  another allow-list (the check's own test uses an empty one).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
allowed="$root/scripts/file-opens-allowed.txt"
list=false
tree=
while [ $# -gt 0 ]; do
    case "$1" in
    --list) list=true ;;
    --allowed) allowed=$2; shift ;;
    -*) echo "Unknown argument: $1" >&2; exit 2 ;;
    *) tree=$1 ;;
    esac
    shift
done
if [ -z "$tree" ] || [ ! -d "$tree" ]; then
    echo "Usage: $0 [--list] [--allowed <file>] <build tree>" >&2
    exit 2
fi
tree=$(cd "$tree" && pwd)

objects=$(mktemp)
found=$(mktemp)
trap 'rm -f "$objects" "$found"' EXIT
(cd "$tree" && find . -name '*.o' -not -path './tests/*' -not -path './bench/*' -printf '%P\n' | sort) >"$objects"
if [ ! -s "$objects" ]; then
    echo "No object files under $tree: build it first." >&2
    exit 2
fi

# The symbols that open, map, copy or decode a file by its path, as nm -C prints them; the
# first field is the short name the allow-list uses. A family shares one name, so that a tree
# built with optimisation (which calls a stream's buffer or a QSaveFile's own open directly
# where an unoptimised one goes through the virtual call or the stream) needs the same list. Writes count too: they go through the
# atomic write in platform/, so that an open anywhere else is always a finding.
# A QFile given a path belongs to its open: an open through a QIODevice pointer or reference is a
# virtual call, which leaves no symbol of its own, but the file had to be named first. The
# libraries' own opens by path (sound files, MP3 streams, the MTP engine's transfers) count too.
symbols='
open            ^(open|open64|__open_2|__open64_2)$
openat          ^(openat|openat64|__openat_2|__openat64_2|openat2)$
creat           ^(creat|creat64)$
fopen           ^(fopen|fopen64|freopen|freopen64)$
mmap            ^(mmap|mmap64)$
QFile::open     ^((QFile|QSaveFile)::open\(|QFile::QFile\(QString const&|QSaveFile::QSaveFile\(QString const&|(QFile|QSaveFile)::setFileName\()
QFile::copy     ^QFile::copy\(
QFileDevice::map ^QFileDevice::map\(
std::fstream    ^((typeinfo for |vtable for |VTT for )?std::basic_[io]?fstream<|std::basic_filebuf<.*>::open\()
std::filesystem::copy ^std::filesystem::(copy|copy_file)\(
QImage(path)    ^QImage::QImage\((QString|char) const
QImage::load    ^QImage::load\(QString const&
QImageReader(path) ^QImageReader::(QImageReader\(QString const&|setFileName\()
QPixmap(path)   ^QPixmap::(QPixmap\(QString const&|load\(QString const&)
QIcon(path)     ^QIcon::(QIcon\(QString const&|addFile\()
QMovie(path)    ^QMovie::(QMovie\(QString const&|setFileName\()
QSvgRenderer(path) ^QSvgRenderer::(QSvgRenderer\(QString const&|load\(QString const&)
QSettings(path) ^QSettings::QSettings\(QString const&
sqlite3_open    ^sqlite3_open
QMediaPlayer::setSource ^QMediaPlayer::setSource\(
QFontDatabase::addApplicationFont ^QFontDatabase::addApplicationFont\(
QMimeDatabase::mimeTypeForFile ^QMimeDatabase::mimeTypeForFile\((QString|QFileInfo)
mpg123_open     ^mpg123_(open|open_64|open_fixed|open_fixed_64)$
sf_open         ^sf_open$
LIBMTP_File     ^LIBMTP_(Get_File_To_File|Send_File_From_File|Get_Track_To_File|Send_Track_From_File)$
'

# "<source> <short name>" for every call found, one line each; the source is the object's path
# without CMake's target folder (app/CMakeFiles/wl_app.dir/InstanceLock.cpp.o → app/InstanceLock.cpp).
(cd "$tree" && xargs -a "$objects" -d '\n' nm -C --undefined-only -A 2>/dev/null) \
    | awk -v table="$symbols" '
        BEGIN {
            n = split(table, rows, "\n")
            for (i = 1; i <= n; i++) {
                if (rows[i] ~ /^[ \t]*$/) continue
                row = rows[i]
                sub(/^[ \t]+/, "", row)
                match(row, /[ \t]+/)
                count++
                names[count] = substr(row, 1, RSTART - 1)
                patterns[count] = substr(row, RSTART + RLENGTH)
            }
        }
        {
            colon = index($0, ":")
            object = substr($0, 1, colon - 1)
            symbol = substr($0, colon + 1)
            sub(/^[ \t]*U[ \t]+/, "", symbol)
            sub(/@.*$/, "", symbol)
            source = object
            sub(/CMakeFiles\/[^\/]+\.dir\//, "", source)
            sub(/\.o$/, "", source)
            if (source ~ /^platform\//) next
            for (i = 1; i <= count; i++)
                if (symbol ~ patterns[i]) { print source " " names[i]; break }
        }' | sort -u >"$found"

if $list; then
    cat "$found"
    exit 0
fi

status=0
declare -A allowance=()
while read -r file name _; do
    case "$file" in '' | '#'*) continue ;; esac
    allowance["$file $name"]=1
done < <([ -f "$allowed" ] && cat "$allowed")

while read -r file name; do
    if [ -z "${allowance["$file $name"]:-}" ]; then
        echo "$file calls $name outside platform/: open, copy or decode a rider's file through"
        echo "  platform/GuardedFileRead (pictures: GuardedImageRead, writes: AtomicFileWrite), or name"
        echo "  \"$file $name\" in scripts/file-opens-allowed.txt with the reason it needs no door."
        status=1
    fi
done <"$found"
for entry in "${!allowance[@]}"; do
    if ! grep -qxF "$entry" "$found"; then
        echo "scripts/file-opens-allowed.txt names \"$entry\", which no object needs any more: remove it,"
        echo "  so that no new call can slip in under it."
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "Calls that open a file by its path: each is platform/'s or allowed ($(wc -l <"$found") outside platform/)."
fi
exit "$status"
