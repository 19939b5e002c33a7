/*
 * Brings one picked GPI file to a navigator or into the library and leaves a text that tells the
 * outcome. The transfer coroutine is the centre: it holds off a second run, chooses one of four
 * route coroutines by target, volume and format, and turns the text a route returns, or the
 * exception it throws, into the shared result. Routes copy what they need from the model before
 * they first suspend, because the model's settings may change, or the model may be destroyed,
 * while disk or device work is under way. The setters supply that context beforehand, and the
 * three signals tell the window what to read again.
 */
#include "screens/poi/ImportPOIFileViewModel.h"

#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "device/GarminVolumeFileService.h"
#include "formats/gpi/GPIFileParser.h"
#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/AtomicFileWrite.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuardedFileRead.h"
#include "platform/SafePath.h"
#include "platform/Settings.h"
#include "screens/poi/GeneratePOIWindowViewModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <stdexcept>

namespace wl {

namespace {

// Helpers and routes give up by throwing the message meant for the user; the catch in transfer
// turns it into the result text, so no route has to hand back an error value.
[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Reads at most GPIFileParser::maximumFileSize bytes into memory. A refused read throws, and the
// message names the file without its folder.
QByteArray readWhole(const QString& path)
{
    QString error;
    std::optional<QByteArray> bytes = tryReadRegularFile(path, GPIFileParser::maximumFileSize, error);
    if (!bytes)
        fail(QStringLiteral("The file \"%1\" could not be read: %2").arg(QFileInfo(path).fileName(), error));
    return std::move(*bytes);
}

// Writes the file at `path` to `destination`, replaced whole or not at all, on the work pool:
// the window does not wait for the disk. The write runs whole, even when the application ends.
QCoro::Task<> copyWhole(QString path, QString destination)
{
    // The job owns copies of both paths, so it depends on neither the caller nor the model.
    // readWhole is evaluated as an argument, before the write begins: a file that cannot be read
    // throws while the destination is still untouched.
    auto copy = [path, destination] {
        if (const std::optional<QString> problem = writeFileAtomically(destination, readWhole(path)))
            fail(*problem);
    };
    co_await runWholeConcurrently(std::move(copy));
}

void makeFolder(const QString& folder)
{
    // mkpath also creates missing parents and succeeds when the folder already exists, so this can
    // run before every import.
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("The folder \"%1\" could not be created.").arg(folder));
}

} // namespace

ImportPOIFileViewModel::Services ImportPOIFileViewModel::defaultServices()
{
    // The same device, volume and package services as the generation window's.
    GeneratePOIWindowViewModel::Services generation = GeneratePOIWindowViewModel::defaultServices();
    Services services;
    services.settings = std::move(generation.settings);
    services.deviceService = std::move(generation.deviceService);
    services.volumeService = std::move(generation.volumeService);
    services.packageStore = generation.packageStore;
    services.downloadDirectory = std::move(generation.downloadDirectory);
    return services;
}

ImportPOIFileViewModel::ImportPOIFileViewModel(QObject* parent)
    : ImportPOIFileViewModel(defaultServices(), parent)
{
}

ImportPOIFileViewModel::ImportPOIFileViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

ImportPOIFileViewModel::~ImportPOIFileViewModel() = default;

void ImportPOIFileViewModel::setLibraryDirectory(const QString& directory)
{
    // An unchanged value sends no signal, which keeps bindings from being evaluated again for
    // nothing. The other setters do the same.
    if (m_libraryDirectory == directory)
        return;
    m_libraryDirectory = directory;
    emit contextChanged();
}

void ImportPOIFileViewModel::setVolumeURL(const QUrl& url)
{
    if (m_volumeURL == url)
        return;
    m_volumeURL = url;
    emit contextChanged();
}

void ImportPOIFileViewModel::setDeviceSerial(const QString& serial)
{
    if (m_deviceSerial == serial)
        return;
    m_deviceSerial = serial;
    emit contextChanged();
}

void ImportPOIFileViewModel::setFileChooser(QObject* chooser)
{
    if (chooser == m_chooser.object())
        return;
    m_chooser.set(chooser);
    emit contextChanged();
}

void ImportPOIFileViewModel::pickFile()
{
    FileChooser* chooser = m_chooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.nameFilters = { QStringLiteral("GPI files (*.gpi *.GPI)") };
    // The panel may answer after this model is gone, so the callback holds a QPointer instead of a
    // bare this. A cancelled panel passes no URL and leaves the earlier pick and result as they
    // were.
    chooser->choose(request, [self = QPointer<ImportPOIFileViewModel>(this)](std::optional<QUrl> chosen) {
        if (self && chosen)
            self->setPickedFile(*chosen);
    });
}

void ImportPOIFileViewModel::setPickedFile(const QUrl& file)
{
    // The old result goes first, so the sheet for the new file does not open on the outcome of the
    // previous one.
    reset();
    m_pickedFile = file;
    emit pickedFileChanged();
}

void ImportPOIFileViewModel::dismiss()
{
    if (m_isTransferring)
        return;
    // The pick is cleared before the result: the sheet is already closing when the result
    // disappears, and does not fall back to its idle form while shown.
    m_pickedFile.reset();
    emit pickedFileChanged();
    reset();
}

void ImportPOIFileViewModel::reset()
{
    // A transfer under way still reports; only an idle or finished sheet starts over.
    if (m_isTransferring)
        return;
    m_transferResult.reset();
    emit changed();
}

QString ImportPOIFileViewModel::packageLimitsNotice()
{
    return POIPackageConverter::packageLimitsNotice();
}

QString ImportPOIFileViewModel::sheetTitle(const QUrl& file)
{
    return QStringLiteral("Import \"") + file.fileName() + QStringLiteral("\"");
}

void ImportPOIFileViewModel::startTransfer(
    const QUrl& file, const QString& target, const QString& storage, const QString& libraryFormat)
{
    // Unknown words fall to the second choice of each pair: a target other than "device" means the
    // library, a storage other than "sdCard" the internal one, a format other than "asIs" a
    // package. The returned task is dropped; a QCoro task starts at once and runs on without its
    // handle.
    transfer(file, target == u"device" ? ImportPOIFileTarget::device : ImportPOIFileTarget::library,
        storage == u"sdCard" ? POIStorageLocation::sdCard : POIStorageLocation::internalStorage,
        libraryFormat == u"asIs" ? ImportPOIFileLibraryFormat::asIs : ImportPOIFileLibraryFormat::package);
}

QString ImportPOIFileViewModel::safeName(const QString& file) const
{
    // Drops the folders before the check, so "/tmp/maps/x.gpi" is judged as "x.gpi". The safe name
    // may differ from the original, which copyToVolume has to allow for.
    const QString name = QFileInfo(file).fileName();
    const std::optional<QString> safe = safeComponent(name);
    if (!safe)
        fail(QStringLiteral("\"%1\" cannot be used as a file name.").arg(name));
    return *safe;
}

QCoro::Task<> ImportPOIFileViewModel::transfer(
    QUrl file, ImportPOIFileTarget target, POIStorageLocation storage, ImportPOIFileLibraryFormat format)
{
    if (m_isTransferring)
        co_return;
    // Set before the first suspension, so a second call on the GUI thread already meets the guard
    // above.
    m_isTransferring = true;
    m_transferResult.reset();
    // Complete until a route says otherwise; convertToLibraryPackage is the one that lowers it.
    m_resultIsComplete = true;
    emit changed();
    QPointer<ImportPOIFileViewModel> self(this);

    std::optional<QString> success;
    std::optional<QString> failure;
    try {
        if (!file.isLocalFile())
            fail(QStringLiteral("Only files on this computer can be imported."));
        const QString path = file.toLocalFile();
        if (target == ImportPOIFileTarget::device) {
            if (!m_volumeURL.isEmpty())
                success = co_await copyToVolume(path, storage);
            else
                success = co_await uploadToDevice(path, storage);
        } else if (m_libraryDirectory.isEmpty()) {
            fail(QStringLiteral("Library is not available."));
        } else if (format == ImportPOIFileLibraryFormat::package) {
            success = co_await convertToLibraryPackage(path);
        } else {
            success = co_await copyToLibraryAsIs(path);
        }
    } catch (...) {
        failure = errorDescription(std::current_exception());
    }
    // The model may have been destroyed during the wait; from here on members are touched, so the
    // coroutine ends quietly instead.
    if (!self)
        co_return;
    // The prefix is what succeeded() looks for, so a success text must not begin with it. Result
    // and flag are both set before the signal, and listeners see a finished state.
    m_transferResult = success ? *success : failurePrefix + failure.value_or(QStringLiteral("Unknown error"));
    m_isTransferring = false;
    emit changed();
}

QCoro::Task<QString> ImportPOIFileViewModel::copyToLibraryAsIs(QString file)
{
    // A copy, so browsing to another library folder during the import does not move the
    // destination.
    const QString folder = m_libraryDirectory;
    makeFolder(folder);
    const std::optional<QString> destination = joinInside(folder, safeName(file));
    if (!destination)
        fail(QStringLiteral("The file cannot be placed in the library folder."));
    if (QFileInfo(*destination).isDir())
        fail(QStringLiteral("A folder named \"%1\" is in the way.").arg(QFileInfo(*destination).fileName()));
    // Replaced whole or not at all: the new bytes go beside the old file and are renamed over it.
    QPointer<ImportPOIFileViewModel> self(this);
    co_await copyWhole(file, *destination);
    if (self && m_libraryReload)
        co_await m_libraryReload();
    co_return QStringLiteral("POI file saved to Library.");
}

QCoro::Task<QString> ImportPOIFileViewModel::convertToLibraryPackage(QString file)
{
    const QString folder = m_libraryDirectory;
    makeFolder(folder);
    const std::optional<QString> proposal = POIPackageConverter::proposedPackagePath(folder, safeName(file));
    if (!proposal)
        fail(QStringLiteral("The package cannot be placed in the library folder."));
    // Without an injected store the shared one is used. The conversion takes it by reference, so
    // an injected store must outlive the wait.
    POIPackageStore* store = m_services.packageStore ? m_services.packageStore : &POIPackageStore::shared();
    QPointer<ImportPOIFileViewModel> self(this);
    const POIPackageConverter::Conversion conversion
        = co_await POIPackageConverter::convert(QUrl::fromLocalFile(file), QUrl::fromLocalFile(*proposal), *store);
    if (self && m_libraryReload)
        co_await m_libraryReload();
    const QStringList leftOut = POIPackageConverter::leftOut(conversion);
    if (!leftOut.isEmpty()) {
        // Still a success, but not complete: succeeded() is true and isComplete() false. With two
        // items left out, the text is the sentence below followed by two lines.
        if (self)
            m_resultIsComplete = false;
        co_return QStringLiteral("POI file converted and saved to Library, but not everything went in:\n")
            + leftOut.join(u'\n');
    }
    co_return QStringLiteral("POI file converted and saved to Library.");
}

QCoro::Task<QString> ImportPOIFileViewModel::copyToVolume(QString file, POIStorageLocation storage)
{
    // The volume service makes the POI folder where the storage has none.
    const QString root = m_volumeURL.toLocalFile();
    // The service writes beside the old file and renames over it; it takes the file's name.
    const QString name = safeName(file);
    QString local = file;
    // Lives until the coroutine ends, because destroying it deletes the folder and the renamed
    // copy that the upload reads.
    std::unique_ptr<QTemporaryDir> renamed;
    // The service takes the name from the path it is given, so a copy is needed just when the safe
    // name differs; otherwise the chosen file is uploaded directly.
    if (QFileInfo(file).fileName() != name) {
        renamed = std::make_unique<QTemporaryDir>();
        local = renamed->filePath(name);
        // Copied through the guarded read, off this thread: the chosen entry may be a FIFO, a
        // device or larger than any POI file.
        auto copy = [file, local]() -> std::optional<QString> {
            try {
                copyRegularFile(file, local, GPIFileParser::maximumFileSize);
            } catch (const GuardedReadError& error) {
                return error.reason();
            } catch (const std::runtime_error& error) {
                return QString::fromUtf8(error.what());
            }
            return std::nullopt;
        };
        // The job hands its error back as a value, and no value means the copy is ready. The
        // message shows the original name, the one the user knows.
        if (const std::optional<QString> failure = co_await runWholeConcurrently(std::move(copy)))
            fail(QStringLiteral("The file \"%1\" could not be read: %2").arg(QFileInfo(file).fileName(), *failure));
    }
    // An own reference keeps the service alive through the upload even if the model goes away.
    const std::shared_ptr<GarminVolumeFileService> volume = m_services.volumeService;
    co_await volume->uploadPOIFile(local, root, storage);
    co_return QStringLiteral("POI file saved to device.");
}

QCoro::Task<QString> ImportPOIFileViewModel::uploadToDevice(QString file, POIStorageLocation storage)
{
    const QString stagingFolder = m_services.downloadDirectory;
    makeFolder(stagingFolder);
    const std::optional<QString> staged = joinInside(stagingFolder, safeName(file));
    if (!staged)
        fail(QStringLiteral("The file cannot be staged for the upload."));
    if (QFileInfo::exists(*staged) && !QFile::remove(*staged))
        fail(QStringLiteral("The old staging file \"%1\" could not be removed.").arg(*staged));
    const std::shared_ptr<GarminDeviceService> device = m_services.deviceService;
    // Service and serial are taken before the first wait; no member is read after it. An empty
    // serial becomes no serial, which leaves the choice of navigator to the service.
    const std::optional<QString> serial
        = m_deviceSerial.isEmpty() ? std::nullopt : std::optional<QString>(m_deviceSerial);
    co_await copyWhole(file, *staged);
    // The exception is kept aside so that the staged file is removed after a failed upload as well
    // as a good one, and is then thrown on to transfer.
    std::exception_ptr uploadFailure;
    try {
        // The service replaces a file of the same name only once the new one has arrived whole.
        co_await device->uploadPOIFile(*staged, storage, stagingFolder, serial);
    } catch (...) {
        uploadFailure = std::current_exception();
    }
    QFile::remove(*staged);
    if (uploadFailure)
        std::rethrow_exception(uploadFailure);
    co_return QStringLiteral("POI file saved to device.");
}

} // namespace wl
