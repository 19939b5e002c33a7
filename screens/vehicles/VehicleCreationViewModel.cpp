/*
 * Turns a 3D model file into a vehicle icon file: a worker reads the model, others render previews
 * and the full set of frames, and a save encodes the sprite sheet and delivers it. State is
 * changed on the GUI thread, and workers get copies. Since settings can change while a worker
 * runs, counters for loads, settings, render runs and previews are noted at the start and compared
 * at the end, and an outdated result is dropped. A save needs a finished full render that no later
 * setting has made stale.
 */
#include "screens/vehicles/VehicleCreationViewModel.h"

#include "device/DeviceErrorReason.h"
#include "device/GarminDeviceService.h"
#include "device/GarminDeviceServiceError.h"
#include "platform/ConcurrentTask.h"
#include "platform/GuiThreadResult.h"
#include "platform/StandardOutput.h"
#include "screens/libraryfolders/LibraryFolderPickerViewModel.h"
#include "screens/libraryfolders/LibraryFolders.h"
#include "screens/vehicles/VehicleFileDelivery.h"
#include "vehicles/SRFWriter.h"

#include <QCoreApplication>
#include <QFuture>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

namespace wl {

namespace {

// Nine significant digits are enough to tell any two floats apart, so 0.52f reads 0.519999981. A
// whole number gets a decimal point (1 becomes 1.0), while exponents and the texts "nan" and
// "inf", caught by their letter n, stay as they are.
QString floatText(float value)
{
    QString text = QString::number(value, 'g', 9);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

QString variantName(SRFVariant variant)
{
    return variant == SRFVariant::small ? QStringLiteral("small") : QStringLiteral("large");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString vectorText(const float (&v)[3])
{
    return QStringLiteral("(%1, %2, %3)").arg(floatText(v[0]), floatText(v[1]), floatText(v[2]));
}

// Tells whether the field really changed, so that a control writing back the value it already
// shows does not make the finished render stale. Callers with float fields narrow the value first,
// so two doubles that round to the same float count as equal.
template <typename T> bool assign(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

VehicleCreationViewModel::VehicleCreationViewModel(QObject* parent)
    : QObject(parent)
    , m_previewRenderer(std::make_shared<VehicleModelRenderer>())
{
    m_parameters.variant = SRFVariant::large;
    m_parameters.cameraElevation = 0.52f;
    m_parameters.lightingEnabled = true;
}

VehicleCreationViewModel::~VehicleCreationViewModel()
{
    // A model read or a full render still running stops at its next checkpoint; its result
    // has nowhere to go.
    if (m_loadCancel)
        m_loadCancel->store(true);
    if (m_renderCancel)
        m_renderCancel->store(true);
}

void VehicleCreationViewModel::setContext(VehicleCreationContext* context)
{
    if (m_context == context)
        return;
    // The old context must be let go before the pointer is replaced, or its changes would go on
    // emitting saveStateChanged here.
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (m_context) {
        connect(m_context, &VehicleCreationContext::targetChanged, this, &VehicleCreationViewModel::saveStateChanged);
        connect(m_context, &VehicleCreationContext::navigatorAttachedChanged, this,
            &VehicleCreationViewModel::saveStateChanged);
    }
    emit contextChanged();
    emit saveStateChanged();
}

void VehicleCreationViewModel::setFileChooser(QObject* chooser)
{
    m_fileChooser.set(chooser);
    emit fileChooserChanged();
}

void VehicleCreationViewModel::setDeviceService(std::shared_ptr<GarminDeviceService> service, QString downloadDirectory)
{
    m_deviceService = std::move(service);
    m_downloadDirectory = std::move(downloadDirectory);
}

// Falls back to the application's service and download folder where setDeviceService gave none.
// Each is filled in on its own, so a given service with an empty folder still gets the folder. The
// choice is kept for later saves.
std::shared_ptr<GarminDeviceService> VehicleCreationViewModel::deviceService()
{
    if (!m_deviceService)
        m_deviceService = VehicleFileDelivery::applicationDeviceService();
    if (m_downloadDirectory.isEmpty())
        m_downloadDirectory = VehicleFileDelivery::applicationDownloadDirectory();
    return m_deviceService;
}

int VehicleCreationViewModel::cameraElevationDegrees() const
{
    // The elevation is held in radians, and the fraction of a degree is cut off, not rounded: the
    // starting 0.52 is about 29.79 degrees and shows as 29.
    const float degrees = m_parameters.cameraElevation * 180.0f / 3.1415925f;
    return int(std::trunc(degrees));
}

// The user's scales are relative to the automatic fit, and only here do they become the scales the
// renderer gets. With a fit of 0.2, a scale of 1.0 draws at 0.2 and a 2D scale of 1.5 at 0.3.
VehicleCreationViewModel::Parameters VehicleCreationViewModel::renderParameters() const
{
    Parameters parameters = m_parameters;
    parameters.scale = float(m_scale) * m_autoFitScale;
    parameters.scale2D = float(m_scale2D) * m_autoFitScale;
    return parameters;
}

// ---- Settings ----

void VehicleCreationViewModel::setVariant(SRFVariant variant)
{
    if (m_parameters.variant == variant)
        return;
    m_parameters.variant = variant;
    // The fit depends on the variant as well as the model, so it is worked out again and the
    // user's 3D scale goes back to 1.0, the plain fit. With no model yet, loadModel works it out
    // later.
    if (m_entity)
        m_autoFitScale = VehicleModelRenderer::autoFitScale(m_entity, variant);
    m_scale = 1.0;
    emit parametersChanged();
    settingChanged();
}

void VehicleCreationViewModel::setCameraElevation(double value)
{
    if (assign(m_parameters.cameraElevation, float(value))) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setPositionOffsetX(double value)
{
    if (assign(m_parameters.positionOffsetX, float(value))) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setPositionOffsetY(double value)
{
    if (assign(m_parameters.positionOffsetY, float(value))) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setPivotOffsetX(double value)
{
    if (assign(m_parameters.pivotOffsetX, float(value))) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setPivotOffsetY(double value)
{
    if (assign(m_parameters.pivotOffsetY, float(value))) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setScale(double value)
{
    if (assign(m_scale, value)) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setScale2D(double value)
{
    if (assign(m_scale2D, value)) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::setLightingEnabled(bool value)
{
    if (assign(m_parameters.lightingEnabled, value)) {
        emit parametersChanged();
        settingChanged();
    }
}

// Overrides what loadModel detected from the model's bounds; the next load detects it again and
// replaces this choice.
void VehicleCreationViewModel::setZUpCorrection(bool value)
{
    if (assign(m_parameters.zUpCorrection, value)) {
        emit parametersChanged();
        settingChanged();
    }
}

void VehicleCreationViewModel::resetScale()
{
    m_scale = 1.0;
    emit parametersChanged();
    settingChanged();
}

// Each setter ends here once its value is stored, because the live preview requested at the end
// copies the settings at once. Raising the counter also makes applyRender drop a run that finished
// before it saw the cancel flag.
void VehicleCreationViewModel::settingChanged()
{
    ++m_settingsGeneration;
    // A full render of the old settings is overtaken: it stops at its next frame and
    // its frames never land.
    if (m_renderCancel)
        m_renderCancel->store(true);
    // The old frames are kept but marked stale, which blocks canSave and sends previews to the
    // live renderer. The signals go out only on the first change after a render; further changes
    // find the mark already set.
    if (m_renderResult && !m_isPreviewStale) {
        m_isPreviewStale = true;
        emit renderStateChanged();
        emit saveStateChanged();
    }
    requestLivePreview(true, true);
}

// ---- Previews ----

void VehicleCreationViewModel::setPreviewFrameIndex(int index)
{
    if (m_previewFrameIndex == index)
        return;
    // The index is stored as given; showPreviewFrame brings it into range when it picks a held
    // frame.
    m_previewFrameIndex = index;
    emit previewChanged();
    showPreviewFrame();
}

// Shows the chosen heading from the finished frames when they still match the settings, which
// needs no 3D rendering. Without such frames both pictures are rendered live.
void VehicleCreationViewModel::showPreviewFrame()
{
    if (!m_renderResult || m_isPreviewStale) {
        requestLivePreview(true, true);
        return;
    }
    const auto pick = [this](const QList<QImage>& frames) -> std::optional<QImage> {
        // No frames means no picture, and setPreviewImages then leaves the one shown. Otherwise
        // the index is held to the list: with 36 frames, index 40 shows frame 35.
        if (frames.isEmpty())
            return std::nullopt;
        return frames[std::clamp(m_previewFrameIndex, 0, int(frames.size()) - 1)];
    };
    // The held frames overtake every live preview still running or waiting.
    ++m_previewGeneration;
    m_pendingPreview.reset();
    if (m_parameters.variant == SRFVariant::small) {
        setPreviewImages(pick(m_renderResult->frames3D), pick(m_renderResult->frames2D));
        return;
    }
    // The large icon holds one 2D frame; the view for the heading is rendered.
    setPreviewImages(pick(m_renderResult->frames3D), std::nullopt);
    requestLivePreview(false, true);
}

void VehicleCreationViewModel::setPreviewImages(std::optional<QImage> image3D, std::optional<QImage> image2D)
{
    if (image3D)
        m_preview3D = *image3D;
    if (image2D)
        m_preview2D = *image2D;
    if (image3D || image2D)
        emit previewChanged();
}

// Asks for a live picture of the model with the settings and frame index of this moment. One
// preview runs at a time: if changes A, B and C arrive while one is running, only C is rendered
// after it. The running one no longer has the newest generation, so its pictures are dropped when
// it ends.
void VehicleCreationViewModel::requestLivePreview(bool want3D, bool want2D)
{
    if (!m_entity || (want3D && !m_isModelLoaded))
        return;
    PreviewRequest request { m_entity, renderParameters(), m_previewFrameIndex, want3D, want2D, ++m_previewGeneration };
    if (m_previewInFlight) {
        // Only the latest change waits; the ones between are never rendered.
        m_pendingPreview = std::move(request);
        return;
    }
    launchPreview(std::move(request));
}

void VehicleCreationViewModel::launchPreview(PreviewRequest request)
{
    struct Outcome {
        std::optional<QImage> image3D;
        std::optional<QImage> image2D;
        std::optional<QString> error;
    };
    m_previewInFlight = true;
    // The job holds its own references to the renderer and model, so cleanup may replace both
    // while it runs. Exceptions become text in the outcome, so a failed preview still reaches the
    // code below that clears the in-flight mark.
    auto job = [renderer = m_previewRenderer, request]() -> Outcome {
        Outcome outcome;
        try {
            renderer->setModel(request.entity);
            if (request.want3D)
                outcome.image3D = renderer->renderPreview(request.entity, request.parameters, request.frameIndex, false);
            if (request.want2D)
                outcome.image2D = renderer->renderPreview(request.entity, request.parameters, request.frameIndex, true);
        } catch (...) {
            outcome.error = errorDescription(std::current_exception());
        }
        return outcome;
    };
    const quint64 generation = request.generation;
    const bool only2D = !request.want3D;
    runThenOnGuiThread(this, std::move(job), [this, generation, only2D](Outcome outcome) {
        // Cleared for an outdated preview too; otherwise every later request would wait for ever.
        m_previewInFlight = false;
        if (generation == m_previewGeneration) {
            if (outcome.error) {
                printLine((only2D ? QStringLiteral("[VehicleCreation] Live 2D preview error: ")
                                  : QStringLiteral("[VehicleCreation] Live preview error: "))
                    + *outcome.error);
            }
            // Runs after an error as well: a picture that was not made leaves the old one in
            // place, and a 3D picture finished before the 2D one failed is still shown.
            setPreviewImages(std::move(outcome.image3D), std::move(outcome.image2D));
            ++m_previewsLanded;
            emit previewLanded();
        }
        // The waiting request starts whether or not the finished one was shown, as it is the
        // newest wish of the user.
        if (m_pendingPreview) {
            PreviewRequest next = std::move(*m_pendingPreview);
            m_pendingPreview.reset();
            launchPreview(std::move(next));
        }
    });
}

// ---- Model and full render ----

void VehicleCreationViewModel::chooseModelFile()
{
    FileChooser* chooser = m_fileChooser.get();
    if (!chooser)
        return;
    FileChooserRequest request;
    request.kind = FileChooserRequest::Kind::openFile;
    request.title = QStringLiteral("Select Model");
    request.nameFilters = { QStringLiteral("3D models (*.usdz *.usdc *.usda)") };
    // The answer may come after this object is gone, hence the guarded pointer. A chooser closed
    // without a choice gives no URL and changes nothing.
    chooser->choose(request, [self = QPointer(this)](std::optional<QUrl> url) {
        if (!self || !url)
            return;
        self->loadModel(*url);
    });
}

// Reads the model on a worker, fits it to the icon and goes straight on to a full render. The URL
// is taken by value because the coroutine still uses it after the wait, when the caller's own may
// be gone.
QCoro::Task<> VehicleCreationViewModel::loadModel(QUrl url)
{
    QPointer self(this);
    const quint64 load = ++m_loadGeneration;
    // A read still running is overtaken by this one: it stops and lets go of its memory.
    if (m_loadCancel)
        m_loadCancel->store(true);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_loadCancel = cancel;
    m_modelLoadError.reset();
    m_modelFileName = url.fileName();
    emit stateChanged();

    struct Outcome {
        Entity model;
        std::optional<QString> error;
    };
    auto job = [url, cancel]() -> Outcome {
        try {
            return { VehicleModelRenderer::readModel(url, cancel.get()), std::nullopt };
        } catch (...) {
            return { nullptr, errorDescription(std::current_exception()) };
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    // The guard is tested first, since reading m_loadGeneration needs a living object. A newer
    // load or a cleanup has raised the counter by then, and this load leaves their state alone.
    if (!self || load != m_loadGeneration)
        co_return;
    if (outcome.error) {
        printLine(QStringLiteral("[VehicleCreation] Model load error: ") + *outcome.error);
        m_modelLoadError = QStringLiteral("Failed to load model: ") + *outcome.error;
        m_isModelLoaded = false;
        m_entity.reset();
        emit stateChanged();
        // No render follows a failed load, so this signal ends the wait of whoever listens for the
        // outcome.
        emit renderFinished();
        co_return;
    }
    const usd::VehicleModel::Bounds bounds = outcome.model->bounds();
    printLine(QStringLiteral("[VehicleCreation] Model loaded: ") + url.fileName());
    printLine(QStringLiteral("[VehicleCreation] Bounds extents: ") + vectorText(bounds.extents)
        + QStringLiteral(", center: ") + vectorText(bounds.center));
    m_entity = outcome.model;
    // The correction is switched on when the model's z extent is more than 1.3 times its y extent.
    // With y at 1.5 the limit is 1.95, so a z extent of 2.0 switches it on and 1.9 does not.
    m_parameters.zUpCorrection = bounds.extents[2] > 1.3f * bounds.extents[1];
    printLine(QStringLiteral("[VehicleCreation] Z-up detected: ") + boolText(m_parameters.zUpCorrection));
    m_autoFitScale = VehicleModelRenderer::autoFitScale(m_entity, m_parameters.variant);
    printLine(QStringLiteral("[VehicleCreation] Auto-fit scale: ") + floatText(m_autoFitScale));
    m_scale = 1.0;
    m_isModelLoaded = true;
    // Whatever ran for the model before is overtaken.
    ++m_settingsGeneration;
    if (m_renderCancel)
        m_renderCancel->store(true);
    emit parametersChanged();
    emit stateChanged();
    co_await applyRender();
}

// Both signals are needed: progress is render state, and canSave also depends on whether a render
// is running.
void VehicleCreationViewModel::setRenderState(bool rendering, int progress, int total)
{
    m_isRendering = rendering;
    m_renderProgress = progress;
    m_renderTotal = total;
    emit renderStateChanged();
    emit saveStateChanged();
}

void VehicleCreationViewModel::startRender()
{
    applyRender();
}

// Only raises the flag. The render state stays "rendering" until the worker stops and applyRender
// resumes, sees the flag and ends the run.
void VehicleCreationViewModel::cancelRender()
{
    if (m_renderCancel)
        m_renderCancel->store(true);
}

// Renders every frame for the current settings on a worker and keeps the result for previews and
// saving. The former result stays in place until a new one lands, so a cancelled or failed run
// loses nothing.
QCoro::Task<> VehicleCreationViewModel::applyRender()
{
    if (!m_entity) {
        printLine(QStringLiteral("[VehicleCreation] applyRender: no loaded entity"));
        co_return;
    }
    QPointer self(this);
    printLine(QStringLiteral("[VehicleCreation] Starting render, variant=") + variantName(m_parameters.variant)
        + QStringLiteral(", elevation=") + floatText(m_parameters.cameraElevation) + QStringLiteral(", scale=")
        + floatText(float(m_scale)) + QStringLiteral(", autoFit=") + floatText(m_autoFitScale));
    // A render still running is overtaken by this one.
    if (m_renderCancel)
        m_renderCancel->store(true);
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_renderCancel = cancel;
    // Two marks for two questions: the run number tells whether a newer run or a cleanup took
    // over, the settings number whether a setting or the model changed beneath this run.
    const quint64 run = ++m_renderRun;
    const quint64 settings = m_settingsGeneration;
    m_renderError.reset();
    setRenderState(true, 0, m_renderTotal);

    // Called from the worker, so each report is queued to the GUI thread. It goes through the
    // application object, which does not depend on this one still existing, and the guarded
    // pointer is tested only on arrival. A report that arrives late must not turn a finished run
    // back into a running one.
    auto progress = [self, run](int done, int total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, done, total] {
                if (self && self->m_renderRun == run && self->m_isRendering)
                    self->setRenderState(true, done, total);
            },
            Qt::QueuedConnection);
    };
    struct Outcome {
        std::optional<RenderResult> result;
        std::optional<QString> error;
    };
    // Each run draws with a renderer of its own, so a cancelled run that is still
    // finishing its frame never shares one with the next.
    auto job = [entity = m_entity, parameters = renderParameters(), progress, cancel]() -> Outcome {
        try {
            VehicleModelRenderer renderer;
            renderer.setModel(entity);
            return { renderer.renderAllFramesNow(entity, parameters, progress, cancel.get()), std::nullopt };
        } catch (...) {
            return { std::nullopt, errorDescription(std::current_exception()) };
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(job));
    // A run that lost its place leaves without touching the state or emitting renderFinished; both
    // belong to whoever took over.
    if (!self || run != m_renderRun)
        co_return;
    // The run number still matches, so the flag held is this run's own. Letting it go means a
    // later cancel has nothing to act on.
    m_renderCancel.reset();
    // The flag is read again because a cancel can come after the last frame was drawn, when a full
    // result exists. A render that stopped early gives neither result nor error and ends here too.
    if (cancel->load() || settings != m_settingsGeneration || (!outcome.result && !outcome.error)) {
        // Cancelled or overtaken: nothing of this run lands.
        setRenderState(false, m_renderProgress, m_renderTotal);
        emit renderFinished();
        co_return;
    }
    if (outcome.error) {
        printLine(QStringLiteral("[VehicleCreation] Render error: ") + *outcome.error);
        m_renderError = QStringLiteral("Rendering failed: ") + *outcome.error;
        setRenderState(false, m_renderProgress, m_renderTotal);
        emit renderFinished();
        co_return;
    }
    RenderResult& result = *outcome.result;
    printLine(QStringLiteral("[VehicleCreation] Render complete: %1 3D frames, %2 2D frames")
                  .arg(result.frames3D.size())
                  .arg(result.frames2D.size()));
    printLine(QStringLiteral("[VehicleCreation] Sprite sheet: %1x%2")
                  .arg(result.spriteSheet.width())
                  .arg(result.spriteSheet.height()));
    // The result must be stored and the stale mark cleared before showPreviewFrame, which would
    // otherwise request a live preview instead of using the new frames. Rendering is declared over
    // last, so canSave is already right when its signal goes out.
    m_renderResult = std::move(result);
    m_isPreviewStale = false;
    showPreviewFrame();
    printLine(QStringLiteral("[VehicleCreation] Preview 3D image: ") + boolText(!m_preview3D.isNull())
        + QStringLiteral(", 2D image: ") + boolText(!m_preview2D.isNull()));
    setRenderState(false, m_renderProgress, m_renderTotal);
    emit renderFinished();
}

// ---- Saving ----

void VehicleCreationViewModel::setVehicleName(const QString& name)
{
    if (m_vehicleName == name)
        return;
    m_vehicleName = name;
    emit saveStateChanged();
}

// An empty text means no error, which is how a dismissed message is cleared; setRenderError works
// the same way.
void VehicleCreationViewModel::setWriteError(const QString& text)
{
    m_writeError = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit saveStateChanged();
}

void VehicleCreationViewModel::setRenderError(const QString& text)
{
    m_renderError = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    emit renderStateChanged();
}

void VehicleCreationViewModel::setWriteSuccess(bool success)
{
    m_writeSuccess = success;
    emit saveStateChanged();
}

// Saving needs a render that matches the settings shown, no render or save in progress, and a name
// that makes a valid file name. A library target does not wait for a navigator.
bool VehicleCreationViewModel::canSave() const
{
    const QString name = VehicleFileDelivery::trimmedName(m_vehicleName);
    // "Save to Device" with no navigator would only fail: it waits for one.
    const bool targetThere = !m_context || m_context->isLibraryTarget() || m_context->isNavigatorAttached();
    return m_renderResult && !m_isPreviewStale && !m_isRendering && !m_isWriting && !name.isEmpty()
        && VehicleFileDelivery::fileNameFor(name) && targetThere;
}

void VehicleCreationViewModel::startSave()
{
    saveVehicle(m_context);
}

// Encodes the sprite sheet on a worker, then writes it into the library folder or sends it to the
// navigator. Problems found before the encoding starts set the error and return without
// saveFinished; after that, success and failure both end with it.
QCoro::Task<> VehicleCreationViewModel::saveVehicle(QPointer<VehicleCreationContext> context)
{
    if (!m_renderResult) {
        setWriteError(QStringLiteral("No rendered frames available. Render All Frames first."));
        co_return;
    }
    const QString name = VehicleFileDelivery::trimmedName(m_vehicleName);
    if (name.isEmpty()) {
        setWriteError(QStringLiteral("Please enter a vehicle name."));
        co_return;
    }
    // The name becomes a file name as typed; one that would leave the target folder is refused.
    const std::optional<QString> fileName = VehicleFileDelivery::fileNameFor(name);
    if (!fileName) {
        setWriteError(VehicleFileDelivery::nameRefusal(name).value_or(QString()));
        co_return;
    }
    if (!context) {
        setWriteError(QStringLiteral("Save failed: there is no place to save the vehicle to."));
        co_return;
    }
    QPointer self(this);
    m_isWriting = true;
    m_writeError.reset();
    emit saveStateChanged();

    struct Outcome {
        QByteArray bytes;
        std::optional<QString> error;
    };
    // The sheet and variant are copied into the job, so a change of settings or a cleanup during
    // the encoding does not alter the file being made.
    auto write = [sheet = m_renderResult->spriteSheet, variant = m_parameters.variant]() -> Outcome {
        try {
            return { SRFWriter::write(sheet, variant, SRFMetadata::forNewIcons()), std::nullopt };
        } catch (...) {
            return { {}, errorDescription(std::current_exception()) };
        }
    };
    Outcome outcome = co_await runConcurrently(std::move(write));
    if (!self)
        co_return;
    std::optional<QString> failure = outcome.error;
    std::optional<QUrl> savedToLibrary;
    bool savedToDevice = false;
    bool navigatorGone = false;
    // The context can be destroyed during the encoding, so it is tested again here. The text
    // begins in lower case because "Save failed: " is put before it.
    if (!failure && !context)
        failure = QStringLiteral("there is no place to save the vehicle to.");
    if (!failure) {
        // Copied out of the context before the wait below, as the context may change or go away
        // while the file is being sent.
        const VehicleCreationTarget target = context->target();
        const std::optional<QUrl> volumeURL = context->volumeURL();
        const std::optional<QString> deviceSerial = context->deviceSerial();
        try {
            if (target.kind() == VehicleCreationTarget::Kind::library) {
                // The path is resolved against the library root at the time of saving, and one
                // that does not lead inside it ends as a save error.
                const std::optional<QString> folder = LibraryFolders::folderInside(context->libraryRoot(), target.path());
                if (!folder)
                    throw std::runtime_error("The library folder is not inside the vehicle library.");
                savedToLibrary = QUrl::fromLocalFile(VehicleFileDelivery::writeIntoFolder(*folder, *fileName, outcome.bytes));
            } else {
                // This call must come before m_downloadDirectory is used below, because it also
                // fills in that folder when it is empty.
                std::shared_ptr<GarminDeviceService> service = deviceService();
                co_await VehicleFileDelivery::sendToNavigator(
                    outcome.bytes, *fileName, volumeURL, service, m_downloadDirectory, deviceSerial);
                savedToDevice = true;
            }
        } catch (...) {
            failure = errorDescription(std::current_exception());
            // Noted apart from the error text, so that the context can be told of a lost navigator
            // without reading the message.
            navigatorGone = tellsNavigatorGone(std::current_exception());
        }
        if (!self)
            co_return;
    }
    m_isWriting = false;
    if (failure) {
        m_writeError = QStringLiteral("Save failed: ") + *failure;
    } else {
        m_writeSuccess = true;
    }
    emit saveStateChanged();
    // At most one of the three happens, and only after the new state is set and announced, so a
    // listener that looks back here sees the save as finished. The context is tested again because
    // it may have gone during the sending.
    if (savedToLibrary && context && context->onVehicleSaved())
        context->onVehicleSaved()(*savedToLibrary);
    else if (savedToDevice && context)
        emit context->savedToDevice();
    else if (navigatorGone && context)
        emit context->navigatorGoneOnSave();
    emit saveFinished();
}

QObject* VehicleCreationViewModel::libraryPicker() const
{
    return m_libraryPicker;
}

void VehicleCreationViewModel::openLibraryFolderPicker()
{
    if (m_libraryPicker)
        return;
    // Owned by this object, and one at a time: a second call while it is open keeps the first.
    // With no context the picker gets an empty root.
    m_libraryPicker = new LibraryFolderPickerViewModel(
        LibraryFolderPickerArea::vehicles, m_context ? m_context->libraryRoot() : QString(), this);
    m_libraryPicker->setObjectName(QStringLiteral("vehicleCreationLibraryPicker"));
    emit libraryPickerChanged();
}

void VehicleCreationViewModel::closeLibraryFolderPicker()
{
    if (!m_libraryPicker)
        return;
    // Deletion waits for the event loop, so a close that comes from the picker's own handler does
    // not destroy it while that handler still runs.
    m_libraryPicker->deleteLater();
    m_libraryPicker = nullptr;
    emit libraryPickerChanged();
}

// Returns the window to its starting state for the next vehicle. The context, file chooser and
// device service are kept.
void VehicleCreationViewModel::cleanup()
{
    if (m_renderCancel)
        m_renderCancel->store(true);
    m_renderCancel.reset();
    // Raising the four counters makes every load, render and preview still running drop its result
    // on return, so none of them can fill the emptied window again.
    ++m_renderRun;
    ++m_settingsGeneration;
    ++m_loadGeneration;
    ++m_previewGeneration;
    // The in-flight mark is left alone: a preview still running clears it when it ends, and a
    // request made before then waits its turn.
    m_pendingPreview.reset();
    m_isModelLoaded = false;
    m_modelLoadError.reset();
    m_modelFileName.reset();
    // These starting values repeat those of the constructor, and the two places must be changed
    // together.
    m_parameters = Parameters {};
    m_parameters.variant = SRFVariant::large;
    m_parameters.cameraElevation = 0.52f;
    m_parameters.lightingEnabled = true;
    m_scale = 1.0;
    m_scale2D = 1.5;
    m_isRendering = false;
    m_renderProgress = 0;
    m_renderTotal = 0;
    m_renderError.reset();
    m_isPreviewStale = false;
    m_previewFrameIndex = 0;
    m_preview3D = QImage();
    m_preview2D = QImage();
    m_vehicleName.clear();
    m_isWriting = false;
    m_writeError.reset();
    m_writeSuccess = false;
    m_entity.reset();
    m_autoFitScale = 1.0f;
    m_renderResult.reset();
    // A preview still running keeps the old renderer; the next one starts afresh.
    m_previewRenderer = std::make_shared<VehicleModelRenderer>();
    // Announced only once everything is reset, so a listener reading several properties never sees
    // old and new values mixed.
    emit stateChanged();
    emit parametersChanged();
    emit renderStateChanged();
    emit previewChanged();
    emit saveStateChanged();
}

} // namespace wl
