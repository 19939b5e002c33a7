#!/usr/bin/env bash
# The check of calls that open a file by its path must see each call however it is spelled:
# every form below is compiled alone into a scratch build tree, and the check must fail on it
# and name the call. A tree whose only open lies in platform/ passes, and so does one whose
# call the allow-list names; an allow-list entry that no object needs fails.
# Usage: check-finds-every-form.sh <C++ compiler> <scripts/check-file-opens.sh>
set -uo pipefail
compiler=$1
check=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags=$(pkg-config --cflags Qt6Gui Qt6Multimedia sqlite3 libmpg123 sndfile libmtp) || { echo "pkg-config found no Qt or library"; exit 1; }
failures=0

# The header each form needs besides <QFile> (only that one, so that each compiles quickly).
header_of() {
    case "$1" in
    saveFileOpen) echo QSaveFile ;;
    posixOpen | posixOpenAt) echo fcntl.h ;;
    stdioOpen) echo cstdio ;;
    posixMap) echo sys/mman.h ;;
    inputStreamWithBraces | outputStream | fileBufferOpen) echo fstream ;;
    copyFile | copyTree) echo filesystem ;;
    imageReader*) echo QImageReader ;;
    image*) echo QImage ;;
        pixmap*) echo QPixmap ;;
    icon) echo QIcon ;;
    movie) echo QMovie ;;
    settings) echo QSettings ;;
    sqlite) echo sqlite3.h ;;
    mediaPlayer) echo QMediaPlayer ;;
    font) echo QFontDatabase ;;
    mimeType) echo QMimeDatabase ;;
    mpg123Open) echo mpg123.h ;;
    soundFileOpen) echo sndfile.h ;;
    mtpDownload | mtpUpload) echo libmtp.h ;;
    NoOpen) echo QFileInfo ;;
    *) echo QFile ;;
    esac
}

# compile <tree> <folder> <name> <body>: <folder>/<name>.cpp holding <body>, built as CMake does.
compile() {
    local tree=$1 folder=$2 name=$3 body=$4
    local objects="$tree/$folder/CMakeFiles/scratch.dir"
    mkdir -p "$objects"
    cat >"$scratch/$name.cpp" <<SOURCE
#include <QFile>
#include <$(header_of "$name")>
int use(const QString& path, const QString& picture, const QString& to, const char* name, int fd)
{
    (void)path; (void)picture; (void)to; (void)name; (void)fd;
$body
    return 0;
}
SOURCE
    "$compiler" -std=c++20 -fPIC $flags -c "$scratch/$name.cpp" -o "$objects/$name.cpp.o" 2>"$scratch/$name.log" || {
        echo "FAIL: the form $name does not compile:"; cat "$scratch/$name.log"; failures=$((failures + 1)); return 1; }
}

# expect_found <short name> <form name> <body>
expect_found() {
    local symbol=$1 name=$2 body=$3 tree="$scratch/tree-$2"
    compile "$tree" screens "$name" "$body" || return
    local output
    if output=$("$check" --allowed /dev/null "$tree" 2>&1); then
        echo "FAIL: the check passed the form $name"; failures=$((failures + 1))
    elif ! grep -qF "screens/$name.cpp calls $symbol outside platform/" <<<"$output"; then
        echo "FAIL: the check did not name $symbol in the form $name:"; echo "$output"; failures=$((failures + 1))
    else
        echo "ok: $name → $symbol"
    fi
}

expect_found QFile::open memberOpen '    QFile file(path); return file.open(QIODevice::ReadOnly);'
expect_found QFile::open openBrokenByTheFormatter '    QFile file(path);
    return file
        .open(
            QIODevice::ReadOnly);'
expect_found QFile::open openThroughAFlagVariable '    QFile file(path); const auto mode = QIODevice::ReadWrite; return file.open(mode);'
expect_found QFile::open openForWriting '    QFile file(path); return file.open(QIODevice::WriteOnly);'
expect_found QFile::open openThroughTheDevice '    QFile file(path); QIODevice& device = file; return device.open(QIODevice::ReadOnly);'
expect_found QFile::open namedLaterOpenedThroughAPointer '    QFile file; file.setFileName(path); QIODevice* device = &file; return device->open(QIODevice::ReadOnly);'
expect_found QFile::open saveFileOpen '    QSaveFile file(path); return file.open(QIODevice::WriteOnly);'
expect_found QFile::copy staticCopy '    return QFile::copy(path, to);'
expect_found QFile::copy memberCopy '    QFile file(path); return file.copy(to);'
expect_found QFileDevice::map memberMap '    QFile file(path); return file.map(0, 10) != nullptr;'
expect_found open posixOpen '    return ::open(name, O_RDONLY);'
expect_found openat posixOpenAt '    return ::openat(fd, name, O_RDONLY);'
expect_found fopen stdioOpen '    return std::fopen(name, "rb") != nullptr;'
expect_found mmap posixMap '    return mmap(nullptr, 10, PROT_READ, MAP_PRIVATE, fd, 0) != nullptr;'
expect_found std::fstream inputStreamWithBraces '    std::ifstream in{name}; return in.good();'
expect_found std::fstream outputStream '    std::ofstream out(name); return out.good();'
expect_found std::fstream fileBufferOpen '    std::filebuf buffer; return buffer.open(name, std::ios::in) != nullptr;'
expect_found std::filesystem::copy copyFile '    return std::filesystem::copy_file(name, "b");'
expect_found std::filesystem::copy copyTree '    std::filesystem::copy(name, "b"); return 0;'
expect_found 'QImage(path)' imageFromAnyName '    QImage image(picture); return image.width();'
expect_found 'QImage(path)' imageWithBraces '    QImage image{path}; return image.width();'
expect_found 'QImage(path)' imageFromATemporary '    return QImage(to).width();'
expect_found QImage::load imageLoad '    QImage image; return image.load(picture);'
expect_found 'QImageReader(path)' imageReader '    QImageReader reader(picture); return reader.read().width();'
expect_found 'QImageReader(path)' imageReaderSetFileName '    QImageReader reader; reader.setFileName(picture); return 0;'
expect_found 'QPixmap(path)' pixmap '    QPixmap pixmap{picture}; return pixmap.width();'
expect_found 'QPixmap(path)' pixmapLoad '    QPixmap pixmap; return pixmap.load(picture);'
expect_found 'QIcon(path)' icon '    QIcon icon(picture); return icon.isNull();'
expect_found 'QMovie(path)' movie '    QMovie movie(picture); return movie.frameCount();'
expect_found 'QSettings(path)' settings '    QSettings settings(path, QSettings::IniFormat); return 0;'
expect_found sqlite3_open sqlite '    sqlite3* db = nullptr; return sqlite3_open_v2(name, &db, SQLITE_OPEN_READONLY, nullptr);'
expect_found QMediaPlayer::setSource mediaPlayer '    QMediaPlayer player; player.setSource(QUrl::fromLocalFile(path)); return 0;'
expect_found QFontDatabase::addApplicationFont font '    return QFontDatabase::addApplicationFont(path);'
expect_found QMimeDatabase::mimeTypeForFile mimeType '    return QMimeDatabase().mimeTypeForFile(path).isValid();'
expect_found mpg123_open mpg123Open '    return mpg123_open(nullptr, name);'
expect_found sf_open soundFileOpen '    SF_INFO info {}; return sf_open(name, SFM_READ, &info) != nullptr;'
expect_found LIBMTP_File mtpDownload '    return LIBMTP_Get_File_To_File(nullptr, 1, name, nullptr, nullptr);'
expect_found LIBMTP_File mtpUpload '    return LIBMTP_Send_File_From_File(nullptr, name, nullptr, nullptr, nullptr);'

# A tree with no such call, and one whose only open lies in platform/, pass.
compile "$scratch/clean" screens NoOpen '    return QFileInfo(path).isFile();'
compile "$scratch/clean" platform Door '    QFile file(path); return file.open(QIODevice::ReadOnly);'
if ! output=$("$check" --allowed /dev/null "$scratch/clean" 2>&1); then
    echo "FAIL: the check refused a tree that opens files in platform/ only:"; echo "$output"; failures=$((failures + 1))
else
    echo "ok: platform/ is the door"
fi

# A call the allow-list names passes; an entry no object needs fails.
compile "$scratch/allowed" screens Allowed '    QFile file(path); return file.open(QIODevice::ReadOnly);'
printf '# scratch\nscreens/Allowed.cpp QFile::open the scratch form'"'"'s own file\n' >"$scratch/allowed.txt"
if ! output=$("$check" --allowed "$scratch/allowed.txt" "$scratch/allowed" 2>&1); then
    echo "FAIL: the check refused an allowed call:"; echo "$output"; failures=$((failures + 1))
else
    echo "ok: an allowed call passes"
fi
printf 'screens/Gone.cpp QFile::copy a call that went\n' >>"$scratch/allowed.txt"
if output=$("$check" --allowed "$scratch/allowed.txt" "$scratch/allowed" 2>&1) \
    || ! grep -qF 'names "screens/Gone.cpp QFile::copy", which no object needs any more' <<<"$output"; then
    echo "FAIL: the check kept a stale entry:"; echo "$output"; failures=$((failures + 1))
else
    echo "ok: a stale entry fails"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
