#include "screens/librarysymbols/SymbolImportViewModel.h"

#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/ReasonText.h"
#include "platform/UuidText.h"
#include "screens/customsymbols/LibrarySymbolsViewModel.h"
#include "symbols/CustomSymbolConversionError.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <limits>

namespace wl {

namespace {

const QString unreadableImage = QStringLiteral("The selected file could not be read as an image.");

// A file the guarded read refuses (a FIFO, a socket, a device or a link to one, one that is
// gone or cannot be opened) is no picture at all: the rider is told why, and what to do.
QString refusedFileText(const QString& path, QString reason)
{
    return QStringLiteral("\u201C%1\u201D cannot be read: %2 Choose a PNG file.")
        .arg(QFileInfo(path).fileName(), reasonEndingSentence(std::move(reason)));
}

} // namespace

SymbolImportViewModel::SymbolImportViewModel(LibrarySymbolsViewModel* library, QObject* parent)
    : QObject(parent)
    , m_library(library)
    , m_destination(CustomSymbolStore::rootFolderId())
{
}

SymbolImportViewModel::~SymbolImportViewModel() = default;

void SymbolImportViewModel::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit changed();
}

void SymbolImportViewModel::setUseOutline(bool on)
{
    if (m_useOutline == on)
        return;
    m_useOutline = on;
    emit changed();
    updatePreview();
}

QString SymbolImportViewModel::destinationFolderId() const
{
    return uuidText(m_destination);
}

void SymbolImportViewModel::setDestinationFolderId(const QString& id)
{
    const std::optional<QUuid> parsed = parseUuid(id);
    if (!parsed || *parsed == m_destination)
        return;
    m_destination = *parsed;
    emit changed();
}

void SymbolImportViewModel::setConversionError(const QString& text)
{
    if (m_conversionError == text)
        return;
    m_conversionError = text;
    emit changed();
}

void SymbolImportViewModel::setSaveError(const QString& text)
{
    if (m_saveError == text)
        return;
    m_saveError = text;
    emit changed();
}

bool SymbolImportViewModel::canAdd() const
{
    return !m_isSaving && !m_isConverting && hasImage() && !m_name.isEmpty();
}

void SymbolImportViewModel::reset()
{
    ++m_sheet;
    ++m_run;
    ++m_decodeRun;
    m_isDecoding = false;
    m_fileURL.clear();
    m_fileName.clear();
    m_image = QImage();
    m_originalSource.clear();
    m_previewSource.clear();
    m_name.clear();
    m_useOutline = false;
    m_isConverting = false;
    m_isSaving = false;
    m_conversionError.clear();
    m_saveError.clear();
    m_result.reset();
    m_destination = m_library ? m_library->selectedFolderId() : CustomSymbolStore::rootFolderId();
    emit changed();
}

void SymbolImportViewModel::browseForFile()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Import Symbol");
    request.nameFilters = { QStringLiteral("PNG images (*.png *.PNG)") };
    QPointer<SymbolImportViewModel> self(this);
    chooser->choose(request, [self](std::optional<QUrl> chosen) {
        if (self && chosen)
            self->selectFile(*chosen);
    });
}

bool SymbolImportViewModel::dropFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    const QUrl& first = urls.first();
    if (!first.isLocalFile() || !first.fileName().toLower().endsWith(QLatin1String(".png")))
        return false;
    selectFile(first);
    return true;
}

SymbolImportViewModel::Decoded SymbolImportViewModel::decode(const QString& path)
{
    const QFileInfo info(path);
    if (const std::optional<QString> refusal
        = regularFileRefusal(GuardedPath(path), std::numeric_limits<qint64>::max()))
        return { {}, refusedFileText(path, *refusal) };
    if (info.size() > maximumFileBytes)
        return { {}, QStringLiteral("The file is too large (%1 MB). Choose a picture of at most %2 MB.")
                         .arg((info.size() + 1024 * 1024 - 1) / (1024 * 1024))
                         .arg(maximumFileBytes / (1024 * 1024)) };
    // Decoded from guarded bytes: the entry could become a FIFO or a device after the look
    // above, and the file is never read past the limit.
    QString refusal;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maximumFileBytes, refusal);
    if (!bytes)
        return { {}, refusedFileText(path, refusal) };
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The header tells the size before a single pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return { {}, unreadableImage };
    if (size.width() > maximumSide || size.height() > maximumSide)
        return { {}, QStringLiteral("The picture is too large (%1 × %2 pixels). Choose one of at most %3 × %3 pixels.")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(maximumSide) };
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return { {}, unreadableImage };
    return { image, {} };
}

void SymbolImportViewModel::selectFile(const QUrl& url)
{
    m_fileURL = url;
    m_fileName = url.fileName();
    m_image = QImage();
    m_name = QFileInfo(m_fileName).completeBaseName();
    m_result.reset();
    m_conversionError.clear();
    m_originalSource.clear();
    m_previewSource.clear();
    // The picture is read and decoded on the work pool; the sheet shows it converting
    // meanwhile, and a file chosen after this one wins.
    ++m_run;
    const quint64 run = ++m_decodeRun;
    m_isDecoding = true;
    m_isConverting = true;
    emit changed();
    decodeChosen(run, url.toLocalFile());
}

QCoro::Task<> SymbolImportViewModel::decodeChosen(quint64 run, QString path)
{
    QPointer<SymbolImportViewModel> self(this);
    auto job = [path] { return decode(path); };
    const Decoded decoded = co_await runConcurrently(std::move(job));
    if (!self || run != m_decodeRun)
        co_return;
    m_isDecoding = false;
    m_image = decoded.image;
    // A file that cannot be taken says why, where the conversion would have said it.
    m_conversionError = decoded.refusal;
    if (!m_image.isNull()) {
        const QImage shown = m_image.width() > 160 || m_image.height() > 160
            ? m_image.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : m_image;
        setPreviewImage(shown);
        m_originalSource = m_previewSource;
        m_previewSource.clear();
    }
    emit changed();
    updatePreview();
    if (m_image.isNull())
        emit conversionFinished();
}

void SymbolImportViewModel::setPreviewImage(const QImage& image)
{
    // Each picture gets a file name of its own, so the view never shows a cached older one.
    if (!m_previewFolder)
        m_previewFolder = std::make_unique<QTemporaryDir>();
    const QString path = m_previewFolder->filePath(QStringLiteral("preview-%1.png").arg(++m_previewFile));
    m_previewSource = image.save(path, "PNG") ? QUrl::fromLocalFile(path) : QUrl();
}

void SymbolImportViewModel::updatePreview()
{
    // The picture being decoded is converted as the sheet then asks, once it is there.
    if (m_isDecoding)
        return;
    const quint64 run = ++m_run;
    if (m_image.isNull()) {
        m_result.reset();
        m_isConverting = false;
        emit changed();
        return;
    }
    m_isConverting = true;
    emit changed();
    runConversion(run, m_image, m_useOutline);
}

QCoro::Task<> SymbolImportViewModel::runConversion(quint64 run, QImage image, bool outline)
{
    QPointer<SymbolImportViewModel> self(this);
    std::optional<CustomSymbolConverter::ConversionResult> result;
    QString conversionFailure;
    QString otherFailure;
    try {
        auto job = [image, outline] { return CustomSymbolConverter::convert(image, outline, 80); };
        result = co_await runConcurrently(std::move(job));
    } catch (const CustomSymbolConversionError& error) {
        conversionFailure = QString::fromStdString(error.what());
    } catch (const std::exception& error) {
        otherFailure = QStringLiteral("Conversion failed: ") + QString::fromStdString(error.what());
    }
    if (!self)
        co_return;
    if (run != m_run) {
        emit conversionFinished();
        co_return;
    }
    m_isConverting = false;
    if (result) {
        m_result = std::move(result);
        m_conversionError.clear();
        setPreviewImage(m_result->generatedImage);
    } else {
        m_result.reset();
        m_previewSource.clear();
        if (!conversionFailure.isEmpty())
            m_conversionError = conversionFailure;
        else
            m_saveError = otherFailure;
    }
    emit changed();
    emit conversionFinished();
}

void SymbolImportViewModel::add()
{
    save();
}

QCoro::Task<> SymbolImportViewModel::save()
{
    QPointer<SymbolImportViewModel> self(this);
    if (!m_result) {
        setSaveError(QStringLiteral("Preview not ready. Please wait for conversion to complete."));
        emit saveFinished();
        co_return;
    }
    if (const std::optional<QString> refusal = LibrarySymbolsViewModel::nameRefusal(m_name)) {
        setSaveError(*refusal);
        emit saveFinished();
        co_return;
    }
    m_isSaving = true;
    emit changed();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (m_result->scaledPNG.isNull() || !m_result->scaledPNG.save(&buffer, "PNG")) {
            m_isSaving = false;
            m_saveError = QStringLiteral("Could not encode PNG.");
            emit changed();
            emit saveFinished();
            co_return;
        }
    }
    QPointer<LibrarySymbolsViewModel> library(m_library);
    if (!library)
        co_return;
    std::shared_ptr<CustomSymbolStore> store = library->sharedStore();
    const QString name = m_name;
    const QUuid destination = m_destination;
    const bool outline = m_useOutline;
    const QByteArray bmp = m_result->bmpFile;
    // The sheet this save was started from: once it is cancelled and opened again, the save
    // still ends in the library, but neither closes the new sheet nor says anything there.
    const quint64 sheet = m_sheet;
    std::optional<QString> failure;
    try {
        // The store checks the folder and the name, writes both files and the index in one
        // step; should any part fail, it leaves neither new file nor entry behind.
        co_await store->addEntry(name, destination, outline, png, bmp);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    const auto ownSheet = [&self, sheet] { return self && self->m_sheet == sheet; };
    if (failure) {
        if (ownSheet()) {
            m_isSaving = false;
            m_saveError = *failure;
            emit changed();
        }
        if (self)
            emit saveFinished();
        co_return;
    }
    if (library)
        co_await library->reload();
    if (library && ownSheet())
        library->setShowImportSheet(false);
    if (!self)
        co_return;
    if (ownSheet()) {
        m_isSaving = false;
        emit changed();
    }
    emit saveFinished();
}

void SymbolImportViewModel::cancel()
{
    if (m_library)
        m_library->setShowImportSheet(false);
}

} // namespace wl
