/*
 * Reads a vehicle icon file, decodes its images for display, exports its sprite sheet as PNG and
 * builds a new icon file from a PNG the user picks. Loading reads the bytes, parses them on a
 * worker and then starts separate image jobs, which report through imagesChanged. Importing
 * decodes the picked PNG, takes metadata from an existing file or defaults, builds the new bytes
 * on a worker and delivers them to the navigator or a folder. Two generation counters, for loads
 * and for frames, let late results be dropped. Export and import return quietly until a file
 * chooser is set.
 */
#include "screens/vehicles/VehicleDetailViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "platform/AtomicFileWrite.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/GuiThreadResult.h"
#include "platform/ReasonText.h"
#include "platform/StandardOutput.h"
#include "screens/vehicles/VehicleFileDelivery.h"
#include "vehicles/SRFParser.h"
#include "vehicles/SRFWriter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace wl {

namespace {

// A sheet is accepted on an exact match with one of these two sizes, and the match also decides
// the variant that is written.
constexpr QSize smallSheet { 2880, 150 };
constexpr QSize largeSheet { 7920, 440 };
// Far beyond any PNG of a sheet of these sizes; a larger file is refused unread.
constexpr qint64 maxSheetFileSize = qint64(64) << 20;

} // namespace

// Returns either a sheet or an error text, with the other one empty, and callers rely on that. It
// runs on a worker thread, so it must not touch the view model's members.
VehicleDetailViewModel::DecodedSheet VehicleDetailViewModel::decodeSheet(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // What went wrong with the rider's file follows the failure, with what to do.
    const auto failedRead = [&name](QString why) {
        // Both values go into one arg call, which fills the two places in a single pass. With
        // chained calls, a file name containing %2 would itself be taken for a placeholder.
        return DecodedSheet { std::nullopt,
            QStringLiteral("Failed to read the selected PNG file. \u201C%1\u201D %2").arg(name, why) };
    };
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, maxSheetFileSize, error);
    if (!bytes) {
        return failedRead(
            QStringLiteral("cannot be read: %1 Choose a PNG file.").arg(reasonEndingSentence(error)));
    }
    const QString notAPicture
        = QStringLiteral("is not a PNG picture that can be read. Choose a sprite sheet saved as PNG.");
    // The buffer reads the byte array in place without copying it, so bytes has to outlive both
    // the buffer and the reader.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is checked from the header before anything is decoded, so a sheet of the
    // wrong size is refused without decoding it.
    if (!reader.canRead())
        return failedRead(notAPicture);
    const QSize size = reader.size();
    // An invalid size means the header did not tell, which is no reason to refuse the file yet.
    // Such a picture is decoded and measured afterwards.
    if (size.isValid() && !variantForSheetSize(size))
        return { std::nullopt, invalidSizeMessage(size) };
    QImage image = reader.read();
    if (image.isNull())
        return failedRead(notAPicture);
    // Measured again on the decoded image, which covers pictures whose header gave no size and
    // yields the variant for the result.
    const std::optional<SRFVariant> variant = variantForSheetSize(image.size());
    if (!variant)
        return { std::nullopt, invalidSizeMessage(image.size()) };
    // Only the last suffix is replaced: "my.car.png" becomes "my.car.srf".
    return { ChosenSheet { std::move(image), *variant, QFileInfo(path).completeBaseName() + QStringLiteral(".srf") },
        std::nullopt };
}

VehicleDetailViewModel::VehicleDetailViewModel(QObject* parent)
    : QObject(parent)
{
}

VehicleDetailViewModel::~VehicleDetailViewModel() = default;

void VehicleDetailViewModel::setFileChooser(QObject* chooser)
{
    m_fileChooser.set(chooser);
    emit fileChooserChanged();
}

void VehicleDetailViewModel::setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory)
{
    m_deviceService = std::move(service);
    m_downloadDirectory = std::move(downloadDirectory);
}

// Fills in the application's service and download folder on first use, each one separately, so a
// service set with an empty folder keeps the service and gets the default folder. Call this before
// reading m_downloadDirectory, which may still be empty until then.
std::shared_ptr<GarminDeviceService> VehicleDetailViewModel::deviceService()
{
    if (!m_deviceService)
        m_deviceService = VehicleFileDelivery::applicationDeviceService();
    if (m_downloadDirectory.isEmpty())
        m_downloadDirectory = VehicleFileDelivery::applicationDownloadDirectory();
    return m_deviceService;
}

int VehicleDetailViewModel::frameSide() const
{
    // The side is capped at 220: a frame 440 wide gives 220, one 80 wide stays 80, and without a
    // file the result is 0.
    return m_srfFile ? std::min(m_srfFile->section3D.frameWidth, 220) : 0;
}

void VehicleDetailViewModel::setFrameIndex(int index)
{
    if (m_frameIndex == index)
        return;
    // The new index is announced before its images exist. The old images stay in place until the
    // frame job lands and emits imagesChanged.
    m_frameIndex = index;
    emit frameIndexChanged();
    updateFrameImages();
}

void VehicleDetailViewModel::setImportError(const QString& text)
{
    // An empty text clears the error, so the UI can dismiss a message by writing an empty string.
    m_importError = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit importStateChanged();
}

void VehicleDetailViewModel::setImportSuccess(bool success)
{
    m_importSuccess = success;
    emit importStateChanged();
}

void VehicleDetailViewModel::setExportError(const QString& text)
{
    m_exportError = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit exportStateChanged();
}

// The arguments are taken by value because the coroutine runs on after the caller has returned. A
// second load, or a reset, overtakes the first at its next check, and the overtaken one ends
// without emitting loadFinished.
QCoro::Task<> VehicleDetailViewModel::load(VehicleFileItem vehicleFile, std::optional<QString> deviceSerial)
{
    // The view model can be destroyed while an await is pending, so this pointer is tested after
    // each one before a member is touched.
    QPointer self(this);
    const quint64 generation = ++m_loadGeneration;
    // Without this, a frame job of the previous file could still land and put its images back
    // after they are cleared below.
    ++m_frameGeneration;
    m_isLoading = true;
    m_loadError.reset();
    m_srfFile.reset();
    m_rawData.reset();
    m_frame3D = QImage();
    m_frame2D = QImage();
    m_spriteSheet = QImage();
    const bool indexChanged = m_frameIndex != 0;
    m_frameIndex = 0;
    emit fileChanged();
    emit imagesChanged();
    if (indexChanged)
        emit frameIndexChanged();

    std::optional<QString> failure;
    QByteArray bytes;
    try {
        // The local shared pointer keeps the service alive across the await even if
        // setDeviceService replaces the member meanwhile.
        std::shared_ptr<GarminDeviceService> service = deviceService();
        bytes = co_await VehicleFileDelivery::readVehicleFile(vehicleFile, service, m_downloadDirectory, deviceSerial);
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    // The order matters: the generation is a member and can be read only once the object is known
    // to exist. An overtaken load leaves the state alone, as it now belongs to the newer load or
    // the reset.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (failure) {
        m_loadError = failure;
        m_isLoading = false;
        emit fileChanged();
        emit loadFinished();
        co_return;
    }
    // Kept before parsing, so the raw bytes remain available even when the file turns out not to
    // parse.
    m_rawData = bytes;

    struct Parsed {
        std::optional<SRFFile> file;
        std::optional<QString> error;
    };
    // Exceptions are turned into text inside the job, so a parse failure comes back as an ordinary
    // value. The job works on its own copy of the bytes handle and needs no member.
    auto parse = [bytes]() -> Parsed {
        try {
            return { SRFParser::parse(bytes), std::nullopt };
        } catch (...) {
            return { std::nullopt, errorDescription(std::current_exception()) };
        }
    };
    Parsed parsed = co_await runConcurrently(std::move(parse));
    if (!self || generation != m_loadGeneration)
        co_return;
    if (parsed.error) {
        m_loadError = parsed.error;
    } else {
        // The file has to be stored before the two updates, which return at once without one.
        // Neither is awaited, so loadFinished means the file is parsed, not that its images are
        // there.
        m_srfFile = std::move(parsed.file);
        updateFrameImages();
        updateSpriteSheetImage();
    }
    m_isLoading = false;
    emit fileChanged();
    emit loadFinished();
}

void VehicleDetailViewModel::reset()
{
    // Raising both counters makes a load or image job still running drop its result, which would
    // otherwise refill the cleared state.
    ++m_loadGeneration;
    ++m_frameGeneration;
    m_srfFile.reset();
    m_rawData.reset();
    m_isLoading = false;
    m_loadError.reset();
    const bool indexChanged = m_frameIndex != 0;
    m_frameIndex = 0;
    m_frame3D = QImage();
    m_frame2D = QImage();
    m_spriteSheet = QImage();
    m_importError.reset();
    m_importSuccess = false;
    m_isImporting = false;
    emit fileChanged();
    emit imagesChanged();
    emit importStateChanged();
    if (indexChanged)
        emit frameIndexChanged();
}

void VehicleDetailViewModel::updateFrameImages()
{
    if (!m_srfFile)
        return;
    struct Frames {
        QImage image3D;
        QImage image2D;
    };
    // The job gets copies of the file and index, so the worker never reads members that the GUI
    // thread may change. A frame the parser cannot supply becomes a null image.
    auto job = [file = *m_srfFile, index = m_frameIndex]() -> Frames {
        return { SRFParser::frameImage(file.section3D, index).value_or(QImage()),
            SRFParser::frame2DImage(file, index).value_or(QImage()) };
    };
    // Frames of an older heading or file never replace newer ones.
    const quint64 generation = ++m_frameGeneration;
    runThenOnGuiThread(this, std::move(job), [this, generation](Frames frames) {
        if (generation != m_frameGeneration)
            return;
        m_frame3D = std::move(frames.image3D);
        m_frame2D = std::move(frames.image2D);
        emit imagesChanged();
    });
}

void VehicleDetailViewModel::updateSpriteSheetImage()
{
    if (!m_srfFile)
        return;
    auto job = [file = *m_srfFile]() -> QImage { return SRFParser::spriteSheetImage(file).value_or(QImage()); };
    // The load counter is read but not raised, since the sheet depends on the file and not on the
    // frame index. Turning to another frame leaves this job valid, while a new load or a reset
    // drops it.
    const quint64 generation = m_loadGeneration;
    runThenOnGuiThread(this, std::move(job), [this, generation](QImage sheet) {
        if (generation != m_loadGeneration)
            return;
        m_spriteSheet = std::move(sheet);
        emit imagesChanged();
    });
}

// ---- Export ----

void VehicleDetailViewModel::exportSpriteSheet(const QString& name)
{
    // With no decoded sheet or no chooser nothing happens, and exportFinished is not emitted
    // either.
    FileChooser* chooser = m_fileChooser.get();
    if (m_spriteSheet.isNull() || !chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::saveFile;
    request.title = QStringLiteral("Export Sprite Sheet");
    request.nameFilters = { QStringLiteral("PNG images (*.png)") };
    request.proposedName = name + QStringLiteral("-spritesheet.png");
    // The sheet is captured when the dialog opens, so the export still writes that one if another
    // file is loaded before the user confirms.
    chooser->choose(request, [self = QPointer(this), sheet = m_spriteSheet](std::optional<QUrl> url) {
        if (!self || !url)
            return;
        // A large sheet takes the better part of a second to encode: on the pool, with the
        // write, so the window stays responsive.
        auto job = [sheet, path = url->toLocalFile()]() -> std::optional<QString> {
            // The PNG is encoded in memory first, so a failed encoding never touches the target
            // file.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(sheet))
                return QStringLiteral("The sprite sheet could not be encoded as PNG: ") + writer.errorString();
            return writeFileAtomically(path, png);
        };
        runWholeThenOnGuiThread(self, std::move(job), [self](std::optional<QString> failure) {
            if (failure) {
                printLine(QStringLiteral("[VehicleDetailViewModel] Export failed: ") + *failure);
                self->setExportError(QStringLiteral("Export failed: ") + *failure);
            }
            emit self->exportFinished();
        });
    });
}

// ---- Import ----

std::optional<SRFVariant> VehicleDetailViewModel::variantForSheetSize(QSize size)
{
    if (size == smallSheet)
        return SRFVariant::small;
    if (size == largeSheet)
        return SRFVariant::large;
    return std::nullopt;
}

QString VehicleDetailViewModel::invalidSizeMessage(QSize size)
{
    // The expected sizes are spelled out in the text and must be changed together with the two
    // constants.
    return QStringLiteral("Invalid sprite sheet dimensions: %1 × %2 px.\n\nExpected:\n• Small: 2,880 × 150 px\n"
                          "• Large: 7,920 × 440 px")
        .arg(size.width())
        .arg(size.height());
}

// The first half of both imports. The callback runs only with a sheet that was decoded and has a
// valid size; when the user cancels or the PNG is refused it is not called, and importFinished is
// not emitted.
void VehicleDetailViewModel::chooseSheet(std::function<void(ChosenSheet)> done)
{
    FileChooser* chooser = m_fileChooser.get();
    if (!chooser)
        return;
    // The previous outcome is cleared before the dialog opens, so it stays cleared even if the
    // user cancels.
    m_importError.reset();
    m_importSuccess = false;
    emit importStateChanged();
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Import Sprite Sheet");
    request.nameFilters = { QStringLiteral("PNG images (*.png)") };
    chooser->choose(request, [self = QPointer(this), done = std::move(done)](std::optional<QUrl> url) {
        if (!self || !url)
            return;
        // Read and decoded on the pool: a large sheet takes a while to decode, and the file
        // is the user's (it may be no regular file at all).
        auto job = [path = url->toLocalFile()] { return decodeSheet(path); };
        runThenOnGuiThread(self, std::move(job), [self, done](DecodedSheet decoded) {
            if (decoded.error) {
                self->setImportError(*decoded.error);
                return;
            }
            // The sheet can be taken without a check because decodeSheet sets it whenever it
            // leaves the error empty.
            done(std::move(*decoded.sheet));
        });
    });
}

void VehicleDetailViewModel::importSpriteSheet(
    QList<VehicleFileItem> existingVehicles, std::optional<QUrl> volumeURL, std::function<void()> onImported,
    std::optional<QString> deviceSerial)
{
    chooseSheet([self = QPointer(this), existingVehicles, volumeURL, onImported, deviceSerial](ChosenSheet sheet) {
        if (!self)
            return;
        // A file for the navigator needs an existing one to copy metadata from, so an empty list
        // is an error here, unlike in the library import.
        if (existingVehicles.isEmpty()) {
            self->setImportError(QStringLiteral("No existing vehicle file found to copy metadata from."));
            return;
        }
        // The returned task is not awaited. A QCoro task starts at once and keeps running after
        // its handle is dropped, and the outcome is reported by finishImport.
        self->importToNavigator(std::move(sheet), existingVehicles.first(), volumeURL, deviceSerial, onImported);
    });
}

void VehicleDetailViewModel::importSpriteSheetToLibrary(
    QStringList existingFileNames, QString folder, std::function<void()> onImported)
{
    chooseSheet([self = QPointer(this), existingFileNames, folder, onImported](ChosenSheet sheet) {
        if (!self)
            return;
        // The first name is joined to the folder, so "icons" and "car.srf" give "icons/car.srf".
        // An empty path tells importToLibrary to use the metadata of new icons.
        const QString model = existingFileNames.isEmpty() ? QString() : folder + QLatin1Char('/') + existingFileNames.first();
        self->importToLibrary(std::move(sheet), model, folder, onImported);
    });
}

namespace {

struct Built {
    QByteArray bytes;
    std::optional<QString> error;
};

// Builds the file on a worker and returns a writer exception as text with empty bytes. It uses no
// view model state, so it does not depend on that object's lifetime.
QCoro::Task<Built> buildFile(QImage image, SRFVariant variant, SRFMetadata metadata)
{
    auto job = [image, variant, metadata]() -> Built {
        try {
            return { SRFWriter::write(image, variant, metadata), std::nullopt };
        } catch (...) {
            return { {}, errorDescription(std::current_exception()) };
        }
    };
    co_return co_await runConcurrently(std::move(job));
}

} // namespace

QCoro::Task<> VehicleDetailViewModel::importToNavigator(
    ChosenSheet sheet, VehicleFileItem model, std::optional<QUrl> volumeURL, std::optional<QString> deviceSerial,
    std::function<void()> onImported)
{
    QPointer self(this);
    m_isImporting = true;
    emit importStateChanged();
    std::optional<QString> failure;
    try {
        std::shared_ptr<GarminDeviceService> service = deviceService();
        const QByteArray modelBytes
            = co_await VehicleFileDelivery::readVehicleFile(model, service, m_downloadDirectory, deviceSerial);
        // Only the metadata is taken from the existing file; the picture and variant come from the
        // chosen sheet.
        const SRFMetadata metadata = SRFParser::parse(modelBytes).metadata;
        Built built = co_await buildFile(sheet.image, sheet.variant, metadata);
        // Rethrown so that a build failure skips the sending and ends in the same handler as read
        // and send failures.
        if (built.error)
            throw std::runtime_error(built.error->toStdString());
        printLine(QStringLiteral("[VehicleDetailViewModel] Built SRF: %1 bytes for %2").arg(built.bytes.size()).arg(sheet.fileName));
        co_await VehicleFileDelivery::sendToNavigator(
            built.bytes, sheet.fileName, volumeURL, service, m_downloadDirectory, deviceSerial);
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    if (!self)
        co_return;
    finishImport(failure, onImported);
}

QCoro::Task<> VehicleDetailViewModel::importToLibrary(
    ChosenSheet sheet, QString modelPath, QString folder, std::function<void()> onImported)
{
    QPointer self(this);
    m_isImporting = true;
    emit importStateChanged();
    // The header values of the folder's first icon when it can be read, else those of
    // new icons.
    SRFMetadata metadata = SRFMetadata::forNewIcons();
    if (!modelPath.isEmpty()) {
        try {
            const QByteArray modelBytes = co_await VehicleFileDelivery::readLocalFile({ modelPath, folder });
            // Assigned only after parsing has succeeded, so when the read or the parse throws, the
            // defaults set above stay in force and the import goes on.
            metadata = SRFParser::parse(modelBytes).metadata;
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    std::optional<QString> failure;
    Built built = co_await buildFile(sheet.image, sheet.variant, metadata);
    if (!self)
        co_return;
    failure = built.error;
    if (!failure) {
        try {
            // There is no await between the check of self above and finishImport, so no further
            // check is needed after the write.
            VehicleFileDelivery::writeIntoFolder(folder, sheet.fileName, built.bytes);
        } catch (...) {
            failure = errorDescription(std::current_exception());
        }
    }
    finishImport(failure, onImported);
}

// The common end of both imports. The importing flag is cleared before any signal or callback, so
// listeners see the finished state. The callback may be empty and runs only on success, before
// importFinished.
void VehicleDetailViewModel::finishImport(std::optional<QString> failure, const std::function<void()>& onImported)
{
    if (failure) {
        m_importError = QStringLiteral("Import failed: ") + *failure;
        m_isImporting = false;
        emit importStateChanged();
        emit importFinished();
        return;
    }
    m_importSuccess = true;
    m_isImporting = false;
    emit importStateChanged();
    if (onImported)
        onImported();
    emit importFinished();
}

} // namespace wl
