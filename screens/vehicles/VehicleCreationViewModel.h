#pragma once

#include "screens/common/FileChooser.h"
#include "screens/vehicles/VehicleCreationContext.h"
#include "vehicles/VehicleModelRenderer.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

namespace wl {

class GarminDeviceService;

// The model of one "Create Vehicle" window: a 3D model is chosen and read, its camera and
// model parameters are tuned with live previews, all frames are rendered and the sprite
// sheet is saved as a new vehicle icon where the window's context says.
//
// Every render runs on a worker thread, never on the GUI thread. Live previews are at most
// one in flight: a change while one runs waits as the one pending request (a newer change
// replaces it), and a preview or full render that a newer setting has overtaken is dropped
// when it ends (a full render is also stopped at its next frame). A full render can be
// cancelled; a cancelled render changes nothing. Lives on the GUI thread.
class VehicleCreationViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(wl::VehicleCreationContext* context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QObject* fileChooser READ fileChooser WRITE setFileChooser NOTIFY fileChooserChanged)
    Q_PROPERTY(bool isModelLoaded READ isModelLoaded NOTIFY stateChanged)
    Q_PROPERTY(QString modelLoadError READ modelLoadError NOTIFY stateChanged)
    Q_PROPERTY(QString modelFileName READ modelFileName NOTIFY stateChanged)
    Q_PROPERTY(bool isLarge READ isLarge WRITE setLarge NOTIFY parametersChanged)
    Q_PROPERTY(double cameraElevation READ cameraElevation WRITE setCameraElevation NOTIFY parametersChanged)
    Q_PROPERTY(int cameraElevationDegrees READ cameraElevationDegrees NOTIFY parametersChanged)
    Q_PROPERTY(double positionOffsetX READ positionOffsetX WRITE setPositionOffsetX NOTIFY parametersChanged)
    Q_PROPERTY(double positionOffsetY READ positionOffsetY WRITE setPositionOffsetY NOTIFY parametersChanged)
    Q_PROPERTY(double pivotOffsetX READ pivotOffsetX WRITE setPivotOffsetX NOTIFY parametersChanged)
    Q_PROPERTY(double pivotOffsetY READ pivotOffsetY WRITE setPivotOffsetY NOTIFY parametersChanged)
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY parametersChanged)
    Q_PROPERTY(double scale2D READ scale2D WRITE setScale2D NOTIFY parametersChanged)
    Q_PROPERTY(bool lightingEnabled READ lightingEnabled WRITE setLightingEnabled NOTIFY parametersChanged)
    Q_PROPERTY(bool zUpCorrection READ zUpCorrection WRITE setZUpCorrection NOTIFY parametersChanged)
    Q_PROPERTY(bool isRendering READ isRendering NOTIFY renderStateChanged)
    Q_PROPERTY(int renderProgress READ renderProgress NOTIFY renderStateChanged)
    Q_PROPERTY(int renderTotal READ renderTotal NOTIFY renderStateChanged)
    Q_PROPERTY(QString renderError READ renderError WRITE setRenderError NOTIFY renderStateChanged)
    Q_PROPERTY(bool isPreviewStale READ isPreviewStale NOTIFY renderStateChanged)
    Q_PROPERTY(bool hasRenderResult READ hasRenderResult NOTIFY renderStateChanged)
    Q_PROPERTY(int previewFrameIndex READ previewFrameIndex WRITE setPreviewFrameIndex NOTIFY previewChanged)
    Q_PROPERTY(QImage preview3DImage READ preview3DImage NOTIFY previewChanged)
    Q_PROPERTY(QImage preview2DImage READ preview2DImage NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString vehicleName READ vehicleName WRITE setVehicleName NOTIFY saveStateChanged)
    Q_PROPERTY(bool isWriting READ isWriting NOTIFY saveStateChanged)
    Q_PROPERTY(QString writeError READ writeError WRITE setWriteError NOTIFY saveStateChanged)
    Q_PROPERTY(bool writeSuccess READ writeSuccess WRITE setWriteSuccess NOTIFY saveStateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY saveStateChanged)
    // The library folder picker while it is shown; null otherwise.
    Q_PROPERTY(QObject* libraryPicker READ libraryPicker NOTIFY libraryPickerChanged)

public:
    using Parameters = VehicleModelRenderer::RenderParameters;
    using RenderResult = VehicleModelRenderer::RenderResult;
    using Entity = VehicleModelRenderer::ModelEntity;

    explicit VehicleCreationViewModel(QObject* parent = nullptr);
    ~VehicleCreationViewModel() override;

    VehicleCreationContext* context() const { return m_context; }
    void setContext(VehicleCreationContext* context);
    QObject* fileChooser() const { return m_fileChooser.object(); }
    void setFileChooser(QObject* chooser);
    // The device file service of uploads over MTP and its download folder; by default
    // the application's.
    void setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory);

    bool isModelLoaded() const { return m_isModelLoaded; }
    QString modelLoadError() const { return m_modelLoadError.value_or(QString()); }
    QString modelFileName() const { return m_modelFileName.value_or(QString()); }
    SRFVariant variant() const { return m_parameters.variant; }
    bool isLarge() const { return m_parameters.variant == SRFVariant::large; }
    void setLarge(bool large) { setVariant(large ? SRFVariant::large : SRFVariant::small); }
    void setVariant(SRFVariant variant);
    double cameraElevation() const { return m_parameters.cameraElevation; }
    int cameraElevationDegrees() const;
    double positionOffsetX() const { return m_parameters.positionOffsetX; }
    double positionOffsetY() const { return m_parameters.positionOffsetY; }
    double pivotOffsetX() const { return m_parameters.pivotOffsetX; }
    double pivotOffsetY() const { return m_parameters.pivotOffsetY; }
    double scale() const { return m_scale; }
    double scale2D() const { return m_scale2D; }
    bool lightingEnabled() const { return m_parameters.lightingEnabled; }
    bool zUpCorrection() const { return m_parameters.zUpCorrection; }
    void setCameraElevation(double value);
    void setPositionOffsetX(double value);
    void setPositionOffsetY(double value);
    void setPivotOffsetX(double value);
    void setPivotOffsetY(double value);
    void setScale(double value);
    void setScale2D(double value);
    void setLightingEnabled(bool value);
    void setZUpCorrection(bool value);
    float autoFitScale() const { return m_autoFitScale; }

    bool isRendering() const { return m_isRendering; }
    int renderProgress() const { return m_renderProgress; }
    int renderTotal() const { return m_renderTotal; }
    QString renderError() const { return m_renderError.value_or(QString()); }
    void setRenderError(const QString& text);
    bool isPreviewStale() const { return m_isPreviewStale; }
    bool hasRenderResult() const { return m_renderResult.has_value(); }
    const std::optional<RenderResult>& renderResult() const { return m_renderResult; }
    int previewFrameIndex() const { return m_previewFrameIndex; }
    void setPreviewFrameIndex(int index);
    QImage preview3DImage() const { return m_preview3D; }
    QImage preview2DImage() const { return m_preview2D; }
    bool hasPreview() const { return !m_preview3D.isNull() || !m_preview2D.isNull(); }
    // Whether a live preview is being rendered (for tests and the benchmark).
    bool isPreviewInFlight() const { return m_previewInFlight; }
    int previewsLanded() const { return m_previewsLanded; }

    QString vehicleName() const { return m_vehicleName; }
    void setVehicleName(const QString& name);
    bool isWriting() const { return m_isWriting; }
    QString writeError() const { return m_writeError.value_or(QString()); }
    void setWriteError(const QString& text);
    bool writeSuccess() const { return m_writeSuccess; }
    void setWriteSuccess(bool success);
    bool canSave() const;

    // The parameters a render takes: the user's scales times the auto-fit.
    Parameters renderParameters() const;

    // "Select Model…": the open panel, then the load (and the full render after it).
    Q_INVOKABLE void chooseModelFile();
    QCoro::Task<> loadModel(QUrl url);
    // A full render of all frames; ends when it has landed, failed, been cancelled or been
    // overtaken.
    QCoro::Task<> applyRender();
    Q_INVOKABLE void startRender();
    Q_INVOKABLE void cancelRender();
    Q_INVOKABLE void resetScale();
    Q_INVOKABLE void startSave();
    QCoro::Task<> saveVehicle(QPointer<VehicleCreationContext> context);
    QObject* libraryPicker() const;
    // The folder picker of the library target, starting at the vehicles folder.
    Q_INVOKABLE void openLibraryFolderPicker();
    Q_INVOKABLE void closeLibraryFolderPicker();
    // Back to the initial state (after "Vehicle Saved").
    Q_INVOKABLE void cleanup();

signals:
    void contextChanged();
    void fileChooserChanged();
    void stateChanged();
    void parametersChanged();
    void renderStateChanged();
    void previewChanged();
    void saveStateChanged();
    void libraryPickerChanged();
    // A render, load or save ended (for tests and the window).
    void renderFinished();
    void previewLanded();
    void saveFinished();

private:
    struct PreviewRequest {
        Entity entity;
        Parameters parameters;
        int frameIndex = 0;
        bool want3D = true;
        bool want2D = true;
        quint64 generation = 0;
    };

    // A setting changed: running work is overtaken, a held result goes stale, the live
    // previews follow.
    void settingChanged();
    void showPreviewFrame();
    void requestLivePreview(bool want3D, bool want2D);
    void launchPreview(PreviewRequest request);
    void setPreviewImages(std::optional<QImage> image3D, std::optional<QImage> image2D);
    void setRenderState(bool rendering, int progress, int total);
    std::shared_ptr<GarminDeviceService> deviceService();

    QPointer<VehicleCreationContext> m_context;
    FileChooserHandle m_fileChooser;

    bool m_isModelLoaded = false;
    std::optional<QString> m_modelLoadError;
    std::optional<QString> m_modelFileName;
    Parameters m_parameters;
    double m_scale = 1.0;
    double m_scale2D = 1.5;
    Entity m_entity;
    float m_autoFitScale = 1.0f;

    bool m_isRendering = false;
    int m_renderProgress = 0;
    int m_renderTotal = 0;
    std::optional<QString> m_renderError;
    bool m_isPreviewStale = false;
    std::optional<RenderResult> m_renderResult;
    // Counts the settings, loads and render starts: work started under an older count is
    // overtaken.
    quint64 m_settingsGeneration = 0;
    std::shared_ptr<std::atomic_bool> m_renderCancel;
    // Set to stop the model read in flight.
    std::shared_ptr<std::atomic_bool> m_loadCancel;
    quint64 m_renderRun = 0;

    int m_previewFrameIndex = 0;
    QImage m_preview3D;
    QImage m_preview2D;
    quint64 m_previewGeneration = 0;
    bool m_previewInFlight = false;
    std::optional<PreviewRequest> m_pendingPreview;
    // Owned by the one preview in flight at a time; shared so that a preview still running
    // when the model goes keeps its renderer.
    std::shared_ptr<VehicleModelRenderer> m_previewRenderer;
    int m_previewsLanded = 0;
    quint64 m_loadGeneration = 0;

    QString m_vehicleName;
    bool m_isWriting = false;
    std::optional<QString> m_writeError;
    bool m_writeSuccess = false;
    std::shared_ptr<GarminDeviceService> m_deviceService;
    QString m_downloadDirectory;
    QObject* m_libraryPicker = nullptr;
};

} // namespace wl
