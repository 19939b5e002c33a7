/*
 * Makes a text dump of a trip file in a concurrent job, offers it line by line to a view and lets
 * it be copied or saved. setFileURL clears the old dump and starts makeDump, which fills m_lines
 * for display and m_content for copy and saveTo. Until that finishes m_content is empty, and
 * copying and saving do nothing. chooseSaveLocation asks for a target and passes it to saveTo.
 */
#include "screens/trips/TripDumpViewModel.h"

#include "formats/trip/TripFileDumper.h"
#include "platform/AtomicFileWrite.h"
#include "platform/ConcurrentTask.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QThreadPool>

#include <exception>

namespace wl {

TripDumpLineModel::TripDumpLineModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int TripDumpLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TripDumpLineModel::data(const QModelIndex& index, int role) const
{
    // Must come before at(), which needs a row in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    return m_lines.at(index.row());
}

QHash<int, QByteArray> TripDumpLineModel::roleNames() const
{
    return { { Qt::DisplayRole, "line" } };
}

void TripDumpLineModel::setText(const QString& text)
{
    beginResetModel();
    // Splitting "a\nb\n" gives "a", "b" and an empty part, which is dropped below. Empty text
    // keeps its single empty part, so the model then has one row.
    m_lines = text.split(QLatin1Char('\n'));
    // A trailing line feed ends the last line; it does not start an empty one.
    if (m_lines.size() > 1 && m_lines.constLast().isEmpty())
        m_lines.removeLast();
    m_longestLine = 0;
    for (const QString& line : std::as_const(m_lines))
        m_longestLine = std::max(m_longestLine, int(line.size()));
    endResetModel();
    emit countChanged();
}

TripDumpViewModel::TripDumpViewModel(QObject* parent)
    : QObject(parent)
    , m_lines(new TripDumpLineModel(this))
{
}

QString TripDumpViewModel::proposedName(const QString& fileName)
{
    // A dot at position 0 does not start a suffix: "Tour.trip" gives "Tour-dump.txt", but ".trip"
    // gives ".trip-dump.txt".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return base + QStringLiteral("-dump.txt");
}

void TripDumpViewModel::setFileURL(const QUrl& url)
{
    // Every request dumps the file anew, also for the same file.
    m_fileURL = url;
    // Makes a dump still running stale, so makeDump drops its late result.
    ++m_generation;
    m_content.reset();
    m_lines->setText(QString());
    emit fileChanged();
    emit contentChanged();
    if (!url.isEmpty())
        makeDump(QPointer<TripDumpViewModel>(this), url.toLocalFile(), m_generation);
}

// The parameters are copies because the coroutine can outlive the caller's temporaries and the
// view model.
QCoro::Task<> TripDumpViewModel::makeDump(QPointer<TripDumpViewModel> self, QString path, quint64 generation)
{
    auto job = [path]() -> QString {
        // A failure becomes the text itself, so the reason appears where the dump would be.
        try {
            return TripFileDumper::dump(path);
        } catch (const std::exception& e) {
            return QStringLiteral("Error reading file: ") + QString::fromUtf8(e.what());
        }
    };
    QString text = co_await runConcurrently(std::move(job));
    // During the wait the view model may have been destroyed or given another file; self must be
    // tested before it is used.
    if (!self || self->m_generation != generation)
        co_return;
    // Must run before the move below, which takes the text away.
    self->m_lines->setText(text);
    self->m_content = std::move(text);
    emit self->contentChanged();
}

void TripDumpViewModel::copy() const
{
    if (m_content)
        QGuiApplication::clipboard()->setText(*m_content);
}

bool TripDumpViewModel::saveTo(const QUrl& url)
{
    if (!m_content)
        return false;
    const QString path = url.toLocalFile();
    std::optional<QString> error;
    if (path.isEmpty())
        error = QStringLiteral("The chosen place is not a file.");
    else
        error = writeFileAtomically(path, m_content->toUtf8());
    // Success clears an earlier error.
    m_saveError = error ? QStringLiteral("The dump could not be saved: ") + *error : QString();
    emit saveErrorChanged();
    return !error;
}

void TripDumpViewModel::chooseSaveLocation()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser || !m_content)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::saveFile;
    request.title = QStringLiteral("Save Dump");
    request.nameFilters = { QStringLiteral("Text files (*.txt)") };
    request.proposedName = proposedFileName();
    QPointer<TripDumpViewModel> self(this);
    // The guarded pointer covers a view model destroyed before the answer comes. The result of
    // saveTo is not needed here, since a failure is reported through m_saveError.
    chooser->choose(request, [self](std::optional<QUrl> chosen) {
        if (self && chosen)
            self->saveTo(*chosen);
    });
}

} // namespace wl
