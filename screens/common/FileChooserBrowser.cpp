/*
 * Lists one folder for a file panel and keeps what the user has selected or named there. Each
 * change of folder goes through show(), which empties the model and starts list(); that reads the
 * folder in a concurrent job and hands the entries to applyFilter(), which fills the rows. Clicks
 * and typed names change the selection or the file name, and canChoose() and chosen() derive the
 * panel's answer from them. The selection is held as paths and must stay within the rows shown,
 * since chosen() collects its answer from those rows.
 */
#include "screens/common/FileChooserBrowser.h"

#include "platform/ConcurrentTask.h"
#include "platform/FinderOrder.h"
#include "platform/GuardedFileRead.h"
#include "platform/ReasonText.h"
#include "platform/SafePath.h"
#include "screens/common/RowSelection.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <limits>
#include <stdexcept>

namespace wl {

namespace {

// The patterns of name filters as a file panel writes them: "Trip files (*.trip *.TRP)" or
// "*.gpx"; "*" and an empty list allow every file.
QList<QRegularExpression> patternsOf(const QStringList& nameFilters)
{
    QList<QRegularExpression> patterns;
    for (const QString& filter : nameFilters) {
        QString text = filter;
        // The last pair of brackets counts, so "Maps (old) (*.gpx)" yields "*.gpx". Text without
        // brackets is taken as patterns as it stands.
        const qsizetype open = text.lastIndexOf(u'(');
        const qsizetype close = text.lastIndexOf(u')');
        if (open >= 0 && close > open)
            text = text.mid(open + 1, close - open - 1);
        for (const QString& pattern : text.split(u' ', Qt::SkipEmptyParts)) {
            // One catch-all pattern makes the others pointless; the empty list returned means no
            // restriction to matchesFilter().
            if (pattern == u"*" || pattern == u"*.*")
                return {};
            // The expression is anchored at both ends: "*.gpx" takes "A.GPX" but not "a.gpx.bak".
            patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption));
        }
    }
    return patterns;
}

// The folder to show for `folder`: itself, or the nearest folder above it that exists, or
// the home folder.
QString existingFolder(const QString& folder)
{
    // An empty request skips the loop and gets the home folder. For "/a/b/c" where just "/a"
    // exists, the loop tries c, then b, and returns "/a".
    QString at = folder.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!at.isEmpty()) {
        if (QFileInfo(at).isDir())
            return at;
        const QString parent = QFileInfo(at).path();
        // The root is its own parent, so without this test the loop could run forever.
        if (parent == at)
            break;
        at = parent;
    }
    return QDir::homePath();
}

// Runs inside the job list() starts, so it works from its argument alone and touches no member of
// the browser. It reports failure by throwing; list() turns the exception's text into the listing
// error.
std::vector<FileChooserBrowser::Entry> readFolder(const QString& folder)
{
    const QDir dir(folder);
    // Checked first because entryInfoList() gives an empty list on failure, which would look like
    // an empty folder.
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        throw std::runtime_error("The folder cannot be read.");
    std::vector<FileChooserBrowser::Entry> entries;
    // Hidden entries are read too, so that setShowsHidden() can filter again without reading the
    // disk. System adds entries such as broken links. Sorting is left to the step below.
    const QFileInfoList infos
        = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos) {
        FileChooserBrowser::Entry entry;
        entry.name = info.fileName();
        entry.path = info.absoluteFilePath();
        entry.isDirectory = info.isDir();
        entry.isRegularFile = info.isFile();
        entry.isHidden = info.isHidden() || entry.name.startsWith(u'.');
        entry.size = entry.isDirectory ? 0 : info.size();
        entry.modified = info.lastModified();
        entries.push_back(std::move(entry));
    }
    const FinderOrder order;
    // Folders come before files, and each group follows FinderOrder. Being stable, the sort leaves
    // entries that compare equal in the order they were read.
    std::stable_sort(entries.begin(), entries.end(),
        [&order](const FileChooserBrowser::Entry& a, const FileChooserBrowser::Entry& b) {
            if (a.isDirectory != b.isDirectory)
                return a.isDirectory;
            return order.lessThan(a.name, b.name);
        });
    return entries;
}

} // namespace

FileChooserBrowser::FileChooserBrowser(QObject* parent)
    : QAbstractListModel(parent)
{
}

int FileChooserBrowser::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant FileChooserBrowser::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_shown.size())
        return {};
    const Entry& entry = m_shown[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case nameRole:
        return entry.name;
    case isDirectoryRole:
        return entry.isDirectory;
    case isEnabledRole:
        // Folders can always be opened; files only where the panel takes them.
        return entry.isDirectory || isChoosable(entry);
    case isSelectedRole:
        return m_selected.contains(entry.path);
    case sizeTextRole:
        return entry.isDirectory ? QStringLiteral("\u2013") : QLocale().formattedDataSize(entry.size);
    case dateTextRole:
        return entry.modified.isValid() ? QLocale().toString(entry.modified, QLocale::ShortFormat) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> FileChooserBrowser::roleNames() const
{
    return {
        { nameRole, "name" },
        { isDirectoryRole, "isDirectory" },
        { isEnabledRole, "isChoosable" },
        { isSelectedRole, "isSelected" },
        { sizeTextRole, "sizeText" },
        { dateTextRole, "dateText" },
    };
}

// The kind and the patterns are set before show(), because they decide which rows can be chosen. A
// panel that doesn't save clears the name left by an earlier one.
void FileChooserBrowser::start(FileChooserRequest::Kind kind, const QString& folder, const QStringList& nameFilters,
    const QString& proposedName)
{
    m_kind = kind;
    m_patterns = patternsOf(nameFilters);
    setFileName(kind == FileChooserRequest::Kind::saveFile ? proposedName : QString());
    show(existingFolder(folder));
}

bool FileChooserBrowser::canGoUp() const
{
    return !m_folder.isEmpty() && !QDir(m_folder).isRoot();
}

void FileChooserBrowser::setShowsHidden(bool shows)
{
    if (m_showsHidden == shows)
        return;
    m_showsHidden = shows;
    emit showsHiddenChanged();
    // Works on the entries already read. During a listing there are none yet, and list() applies
    // the new setting when it ends.
    applyFilter();
}

void FileChooserBrowser::setFileName(const QString& name)
{
    if (m_fileName == name)
        return;
    m_fileName = name;
    emit fileNameChanged();
    emit choiceChanged();
}

bool FileChooserBrowser::canChoose() const
{
    // While a folder is being read, or when it could not be, no kind of panel can answer, not even
    // a save panel with a good name.
    if (m_isListing || !m_listingError.isEmpty())
        return false;
    switch (m_kind) {
    case FileChooserRequest::Kind::openFolder:
        return true; // the selected folder, or the shown one
    case FileChooserRequest::Kind::openFile:
        return m_selected.size() == 1;
    case FileChooserRequest::Kind::openFiles:
        return !m_selected.isEmpty();
    case FileChooserRequest::Kind::saveFile:
        // The name is trimmed here just as in chosen() and existingSaveTarget(), so all three
        // judge the same file: " trip.gpx " counts as "trip.gpx". The name of an existing folder
        // is refused, as a file cannot replace it.
        return safeComponent(m_fileName.trimmed()).has_value()
            && !QFileInfo(QDir(m_folder).filePath(m_fileName.trimmed())).isDir();
    }
    return false;
}

QList<QUrl> FileChooserBrowser::chosen() const
{
    if (!canChoose())
        return {};
    if (m_kind == FileChooserRequest::Kind::saveFile)
        return { QUrl::fromLocalFile(QDir(m_folder).filePath(m_fileName.trimmed())) };
    QList<QUrl> urls;
    // Walking the rows gives the files in the order shown; the selection is a set and has no order
    // of its own.
    for (const Entry& entry : m_shown) {
        if (m_selected.contains(entry.path))
            urls.append(QUrl::fromLocalFile(entry.path));
    }
    // With no folder selected, a folder panel answers with the one it is showing.
    if (m_kind == FileChooserRequest::Kind::openFolder && urls.isEmpty())
        urls.append(QUrl::fromLocalFile(m_folder));
    return urls;
}

// An empty result means there is nothing to replace, or that the panel cannot answer yet.
QString FileChooserBrowser::existingSaveTarget() const
{
    if (m_kind != FileChooserRequest::Kind::saveFile || !canChoose())
        return {};
    const QString target = QDir(m_folder).filePath(m_fileName.trimmed());
    return QFileInfo::exists(target) ? target : QString();
}

QStringList FileChooserBrowser::names() const
{
    QStringList result;
    for (const Entry& entry : m_shown)
        result.append(entry.name);
    return result;
}

QString FileChooserBrowser::expandedPath(const QString& typed)
{
    QString target = typed.trimmed();
    // "~/Trips" becomes the home folder plus "/Trips". A form such as "~name" is left alone and
    // later fails the test for an absolute path.
    if (target == u"~" || target.startsWith(QStringLiteral("~/")))
        target = QDir::homePath() + target.mid(1);
    return target;
}

QString FileChooserBrowser::fileOfTypedPath(const QString& path) const
{
    return takeTypedPath(path).first;
}

QString FileChooserBrowser::refusalOfTypedPath(const QString& path) const
{
    return takeTypedPath(path).second;
}

// Returns the file and an empty reason, or an empty file and the reason. It expects a path goTo()
// has turned down: an existing folder typed with a final slash would be answered here with "There
// is no folder". It changes no state, and looks at the disk anew on each call.
std::pair<QString, QString> FileChooserBrowser::takeTypedPath(const QString& path) const
{
    const auto refused = [](const QString& why) { return std::pair<QString, QString> { QString(), why }; };
    const QString target = expandedPath(path);
    if (target.isEmpty() || !QDir::isAbsolutePath(target))
        return refused(tr("Type a full path, starting with / or ~."));
    const QFileInfo info(QDir::cleanPath(target));
    // exists() follows a link and is false when its target is gone; the second test lets such a
    // link still count as present.
    const bool there = info.exists() || info.isSymLink();
    // A final slash asks for a folder. It is looked for in `target`, because cleanPath() has
    // removed it from `info`.
    if (target.endsWith(u'/') || m_kind == FileChooserRequest::Kind::openFolder)
        return refused(there && !info.isDir() ? tr("\u201C%1\u201D is not a folder.").arg(info.fileName())
                                              : tr("There is no folder at %1.").arg(QDir::cleanPath(target)));
    // Filled by hand, since the file may lie outside the folder shown; isChoosable() needs the
    // name and the regular-file flag for a file to open.
    Entry entry;
    entry.name = info.fileName();
    entry.path = info.absoluteFilePath();
    entry.isRegularFile = info.isFile();
    // The same check as the read that follows: what it would refuse is refused here, and why.
    const auto notRegular = [&]() -> std::optional<QString> {
        const std::optional<QString> why
            = regularFileRefusal(GuardedPath(entry.path), std::numeric_limits<qint64>::max());
        return why ? std::optional(reasonWithinSentence(*why)) : std::nullopt;
    };
    if (m_kind == FileChooserRequest::Kind::saveFile) {
        if (!safeComponent(entry.name))
            return refused(tr("\u201C%1\u201D cannot be used as a file name.").arg(entry.name));
        if (!QFileInfo(info.absolutePath()).isDir())
            return refused(tr("There is no folder at %1.").arg(info.absolutePath()));
        // A new name needs no further check; something already there must be a regular file before
        // it may be replaced.
        if (there) {
            if (const std::optional<QString> why = notRegular())
                return refused(tr("\u201C%1\u201D cannot be replaced: %2").arg(entry.name, *why));
        }
        // The name filters are not applied when saving, so "notes.txt" passes in a panel for
        // "*.trip".
        return { entry.path, QString() };
    }
    if (!there)
        return refused(tr("There is no file at %1.").arg(entry.path));
    if (const std::optional<QString> why = notRegular())
        return refused(tr("\u201C%1\u201D cannot be opened: %2").arg(entry.name, *why));
    if (!isChoosable(entry))
        return refused(tr("\u201C%1\u201D is not a kind of file this panel opens.").arg(entry.name));
    return { entry.path, QString() };
}

// On false the folder shown and its selection stay as they were.
bool FileChooserBrowser::goTo(const QString& path)
{
    const QString target = expandedPath(path);
    if (target.isEmpty() || !QDir::isAbsolutePath(target) || !QFileInfo(target).isDir())
        return false;
    show(QDir::cleanPath(target));
    return true;
}

void FileChooserBrowser::goUp()
{
    if (canGoUp())
        show(QFileInfo(m_folder).path());
}

void FileChooserBrowser::goHome()
{
    show(QDir::homePath());
}

void FileChooserBrowser::reload()
{
    show(m_folder);
}

void FileChooserBrowser::clickRow(int row, int modifiers)
{
    if (row < 0 || size_t(row) >= m_shown.size())
        return;
    const Entry& entry = m_shown[size_t(row)];
    if (m_kind == FileChooserRequest::Kind::saveFile) {
        // Clicking a file proposes its name for saving, whether or not it matches the filters;
        // clicking a folder leaves the name alone.
        if (!entry.isDirectory)
            setFileName(entry.name);
        return;
    }
    // Several rows only where several files are asked for.
    const Qt::KeyboardModifiers taken = m_kind == FileChooserRequest::Kind::openFiles
        ? Qt::KeyboardModifiers::fromInt(modifiers)
        : Qt::NoModifier;
    RowSelection selection { m_selected, m_anchor };
    // The selection works on copies that are stored back afterwards. A row this panel cannot take
    // is given an empty id.
    selection.click(row, int(m_shown.size()), taken, [this](int at) {
        const Entry& candidate = m_shown[size_t(at)];
        return isChoosable(candidate) ? candidate.path : QString();
    });
    m_selected = std::move(selection.ids);
    m_anchor = selection.anchor;
    // All rows are announced, as one click can also change the mark on others.
    if (!m_shown.empty())
        emit dataChanged(index(0), index(int(m_shown.size()) - 1), { isSelectedRole });
    emit choiceChanged();
}

// True means the row was taken as the choice; false means that a folder was opened or nothing
// could be taken.
bool FileChooserBrowser::activateRow(int row)
{
    if (row < 0 || size_t(row) >= m_shown.size())
        return false;
    // A copy, not a reference: show() clears the rows and still uses the path afterwards.
    const Entry entry = m_shown[size_t(row)];
    if (entry.isDirectory) {
        show(entry.path);
        return false;
    }
    if (m_kind == FileChooserRequest::Kind::saveFile) {
        setFileName(entry.name);
        return true;
    }
    if (!isChoosable(entry))
        return false;
    // A double click chooses that file, whatever else was selected.
    m_selected = { entry.path };
    m_anchor = row;
    emit dataChanged(index(0), index(int(m_shown.size()) - 1), { isSelectedRole });
    emit choiceChanged();
    return canChoose();
}

// The match is exact, and -1 also covers a hidden entry or a folder still being read.
int FileChooserBrowser::rowOfName(const QString& name) const
{
    for (size_t i = 0; i < m_shown.size(); ++i) {
        if (m_shown[i].name == name)
            return int(i);
    }
    return -1;
}

void FileChooserBrowser::show(const QString& folder)
{
    // The new number makes earlier listings stale. If folder A was started as 4 and B as 5, A's
    // late result compares 4 with 5 and is dropped.
    const quint64 generation = ++m_generation;
    beginResetModel();
    m_folder = folder;
    m_entries.clear();
    m_shown.clear();
    m_selected.clear();
    m_anchor = -1;
    m_isListing = true;
    m_listingError.clear();
    endResetModel();
    emit folderChanged();
    emit listingChanged();
    emit choiceChanged();
    list(folder, generation);
}

// Both arguments are taken by value, because the coroutine goes on after show() has returned and a
// reference could dangle.
QCoro::Task<> FileChooserBrowser::list(QString folder, quint64 generation)
{
    // The browser may be destroyed while the folder is read, so after the wait `self` is tested
    // before a member is touched.
    QPointer<FileChooserBrowser> self(this);
    std::vector<Entry> entries;
    QString failure;
    try {
        auto job = [folder] { return readFolder(folder); };
        entries = co_await runConcurrently(std::move(job));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || generation != m_generation)
        co_return;
    m_entries = std::move(entries);
    m_isListing = false;
    // An empty text, after a successful read, means no error. It is set before applyFilter(),
    // whose signals make the panel read the new state.
    m_listingError = failure;
    applyFilter();
}

void FileChooserBrowser::applyFilter()
{
    beginResetModel();
    m_shown.clear();
    for (const Entry& entry : m_entries) {
        if (m_showsHidden || !entry.isHidden)
            m_shown.push_back(entry);
    }
    // A selection that is no longer shown is no longer chosen.
    QSet<QString> selected;
    for (const Entry& entry : m_shown) {
        if (m_selected.contains(entry.path))
            selected.insert(entry.path);
    }
    // Without this, canChoose() could count a hidden path as the one selected file while chosen()
    // found no row for it.
    m_selected = std::move(selected);
    // The anchor is a row number, and rows move when the filter changes: with one hidden entry
    // gone from the top, row 3 becomes row 2.
    m_anchor = -1;
    endResetModel();
    emit listingChanged();
    emit choiceChanged();
}

bool FileChooserBrowser::isChoosable(const Entry& entry) const
{
    switch (m_kind) {
    case FileChooserRequest::Kind::openFolder:
        return entry.isDirectory;
    case FileChooserRequest::Kind::openFile:
    case FileChooserRequest::Kind::openFiles:
        return entry.isRegularFile && matchesFilter(entry.name);
    case FileChooserRequest::Kind::saveFile:
        // Looser than for opening: whatever is not a folder counts, if its name matches. For a
        // save panel this decides which rows are shown as enabled.
        return !entry.isDirectory && matchesFilter(entry.name);
    }
    return false;
}

bool FileChooserBrowser::matchesFilter(const QString& name) const
{
    // No patterns means no restriction; otherwise one matching pattern is enough.
    if (m_patterns.isEmpty())
        return true;
    for (const QRegularExpression& pattern : m_patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

} // namespace wl
