#pragma once

#include "device/DeviceDataExtractionService.h"
#include "model/GarminDeviceIdentity.h"
#include "mtp/MTPClient.h"
#include "mtp/MTPDevice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class ReferenceTripManager;

// The "Prepare Device for Import" sheet's model: reads once what trips built for a navigator
// need (its avoidances-changed time and vehicle profiles, from its SQLite databases, over
// MTP or from its mounted volume) and files it as the navigator's reference data.
//
// The new data is prepared in a staging folder and put in place only when the extraction
// and the store have both succeeded, so a failure leaves the navigator's earlier data as it
// was. Nothing is written to the navigator.
//
// Lives on the GUI thread. An extraction runs to its end even when the sheet is closed and
// the model is gone; the data is then still stored.
class AcquireReferenceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window creates it for the navigator it prepares.")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)

public:
    enum class State { idle, extracting, success, error };
    Q_ENUM(State)

    // Makes an extraction service that keeps its copy of the vehicle profile database with
    // the given (staging) manager.
    using ExtractionServiceFactory = std::function<std::shared_ptr<DeviceDataExtractionService>(ReferenceTripManager&)>;

    // Over the shared reference data and a device file service on the shared temporary files.
    explicit AcquireReferenceViewModel(GarminDeviceIdentity deviceIdentity, QObject* parent = nullptr);
    // `referenceTripManager` must outlive every extraction the model starts.
    AcquireReferenceViewModel(GarminDeviceIdentity deviceIdentity, ReferenceTripManager& referenceTripManager,
        ExtractionServiceFactory extractionServices, QObject* parent = nullptr);
    ~AcquireReferenceViewModel() override;

    static ExtractionServiceFactory defaultExtractionServices();
    static QString noConnectionMessage()
    {
        return QStringLiteral("No device connection available. Make sure the device is still connected.");
    }

    State state() const { return m_state; }
    QString errorMessage() const { return m_errorMessage; }
    const GarminDeviceIdentity& deviceIdentity() const { return m_deviceIdentity; }

    // Where the navigator is read from. A volume wins over an MTP pair; a device without a
    // client, or a client without a device, counts as nothing.
    std::optional<QString> volumeURL;
    std::optional<dravon::MTPClient> mtpClient;
    std::optional<dravon::MTPDevice> mtpDevice;
    // Without a volume or a held pair: opens a session with the navigator for the extraction
    // alone (through the MTP serializer) and runs the given operation in it; throws when the
    // navigator cannot be reached.
    using MTPOperation = std::function<QCoro::Task<>(dravon::MTPDevice, dravon::MTPClient)>;
    using MTPSessionRunner = std::function<QCoro::Task<>(MTPOperation)>;
    MTPSessionRunner mtpSessionRunner;

    // Runs one extraction; its outcome is the new state. Never throws.
    QCoro::Task<> extract();
    // "Extract Device Data" and "Try Again": starts extract() in a task of its own.
    Q_INVOKABLE void startExtraction();

signals:
    void stateChanged();

private:
    static QCoro::Task<> extractInSession(QPointer<AcquireReferenceViewModel> self, MTPSessionRunner runner,
        ReferenceTripManager* manager, ExtractionServiceFactory services, GarminDeviceIdentity identity);
    static QCoro::Task<> run(QPointer<AcquireReferenceViewModel> self, ReferenceTripManager* manager,
        ExtractionServiceFactory services, GarminDeviceIdentity identity, DeviceDataSource source);
    void setState(State state, QString errorMessage = {});

    GarminDeviceIdentity m_deviceIdentity;
    ReferenceTripManager& m_referenceTripManager;
    ExtractionServiceFactory m_extractionServices;
    State m_state = State::idle;
    QString m_errorMessage;
};

} // namespace wl
