#pragma once

#include "model/SRFFile.h"
#include "model/VehicleFileItem.h"
#include "screens/common/FileChooser.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// What the detail of one vehicle icon file shows and does: the file is read (from its URL
// or downloaded from the navigator over MTP), parsed and turned into the images of the
// frame at the chosen heading and of the whole sprite sheet, all off the GUI thread; the
// sheet is exported as PNG; a PNG sprite sheet of one of the two icon sizes becomes a new
// icon on the navigator or in the library. A newer load (or a reset) overtakes an older
// one, whose results are dropped. Lives on the GUI thread; one per main window.
class VehicleDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the main window")
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY fileChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY fileChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY fileChanged)
    Q_PROPERTY(int frameSide READ frameSide NOTIFY fileChanged)
    Q_PROPERTY(int frameIndex READ frameIndex WRITE setFrameIndex NOTIFY frameIndexChanged)
    Q_PROPERTY(QImage frame3DImage READ frame3DImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage frame2DImage READ frame2DImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage spriteSheetImage READ spriteSheetImage NOTIFY imagesChanged)
    Q_PROPERTY(QSize spriteSheetSize READ spriteSheetSize NOTIFY imagesChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY importStateChanged)
    Q_PROPERTY(QString importError READ importError WRITE setImportError NOTIFY importStateChanged)
    Q_PROPERTY(bool importSuccess READ importSuccess WRITE setImportSuccess NOTIFY importStateChanged)
    Q_PROPERTY(QString exportError READ exportError WRITE setExportError NOTIFY exportStateChanged)

public:
    explicit VehicleDetailViewModel(QObject* parent = nullptr);
    ~VehicleDetailViewModel() override;

    QObject* fileChooser() const { return m_fileChooser.object(); }
    void setFileChooser(QObject* chooser);
    void setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory);

    const std::optional<SRFFile>& srfFile() const { return m_srfFile; }
    bool hasFile() const { return m_srfFile.has_value(); }
    bool isLoading() const { return m_isLoading; }
    QString loadError() const { return m_loadError.value_or(QString()); }
    int frameSide() const;
    int frameIndex() const { return m_frameIndex; }
    void setFrameIndex(int index);
    QImage frame3DImage() const { return m_frame3D; }
    QImage frame2DImage() const { return m_frame2D; }
    QImage spriteSheetImage() const { return m_spriteSheet; }
    QSize spriteSheetSize() const { return m_spriteSheet.size(); }
    bool isImporting() const { return m_isImporting; }
    QString importError() const { return m_importError.value_or(QString()); }
    void setImportError(const QString& text);
    bool importSuccess() const { return m_importSuccess; }
    void setImportSuccess(bool success);
    QString exportError() const { return m_exportError.value_or(QString()); }
    void setExportError(const QString& text);
    // The bytes of the file last read, unchanged ("Save to Library" writes them).
    const std::optional<QByteArray>& rawData() const { return m_rawData; }

    // A file with only an MTP location is read from the navigator with `deviceSerial` (the
    // accepted one); a file on a volume by its own URL.
    QCoro::Task<> load(VehicleFileItem vehicleFile, std::optional<QString> deviceSerial);
    Q_INVOKABLE void reset();
    void updateFrameImages();
    void updateSpriteSheetImage();
    // The save panel, then the sheet as PNG; a failed write shows in exportError.
    Q_INVOKABLE void exportSpriteSheet(const QString& name);
    // The open panel, then a new icon in the navigator's "Vehicle" folder (the volume's
    // when given, else over MTP to the navigator with `deviceSerial`) with the header values of
    // the first listed vehicle.
    void importSpriteSheet(QList<VehicleFileItem> existingVehicles, std::optional<QUrl> volumeURL,
        std::function<void()> onImported, std::optional<QString> deviceSerial = std::nullopt);
    // The open panel, then a new icon in the library folder `folder`.
    void importSpriteSheetToLibrary(QStringList existingFileNames, QString folder, std::function<void()> onImported);

    // The sizes a sprite sheet may have, and the refusal of any other.
    static std::optional<SRFVariant> variantForSheetSize(QSize size);
    static QString invalidSizeMessage(QSize size);

signals:
    void fileChooserChanged();
    void fileChanged();
    void frameIndexChanged();
    void imagesChanged();
    void importStateChanged();
    void exportStateChanged();
    // For tests: a load, an import or an export ended.
    void loadFinished();
    void importFinished();
    void exportFinished();

private:
    struct ChosenSheet {
        QImage image;
        SRFVariant variant;
        QString fileName;
    };
    struct DecodedSheet {
        std::optional<ChosenSheet> sheet;
        std::optional<QString> error; // for importError
    };
    // The chosen PNG read, checked and decoded (any thread).
    static DecodedSheet decodeSheet(const QString& path);
    // The open panel and the checks of the chosen PNG; `done` gets the sheet later, on the
    // GUI thread, or never when the panel was cancelled or the file refused (importError
    // then says why).
    void chooseSheet(std::function<void(ChosenSheet)> done);
    QCoro::Task<> importToNavigator(ChosenSheet sheet, VehicleFileItem model, std::optional<QUrl> volumeURL,
        std::optional<QString> deviceSerial, std::function<void()> onImported);
    QCoro::Task<> importToLibrary(ChosenSheet sheet, QString modelPath, QString folder, std::function<void()> onImported);
    void finishImport(std::optional<QString> failure, const std::function<void()>& onImported);
    std::shared_ptr<GarminDeviceService> deviceService();

    FileChooserHandle m_fileChooser;
    std::optional<SRFFile> m_srfFile;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    int m_frameIndex = 0;
    QImage m_frame3D;
    QImage m_frame2D;
    QImage m_spriteSheet;
    bool m_isImporting = false;
    std::optional<QString> m_importError;
    bool m_importSuccess = false;
    std::optional<QString> m_exportError;
    std::optional<QByteArray> m_rawData;
    quint64 m_loadGeneration = 0;
    quint64 m_frameGeneration = 0;
    std::shared_ptr<GarminDeviceService> m_deviceService;
    QString m_downloadDirectory;
};

} // namespace wl
