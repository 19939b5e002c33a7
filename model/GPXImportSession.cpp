/*
 * Holds the state that the import steps pass to one another, and deletes the temporary files of a
 * run. Each setter replaces its whole value, and those with a change signal emit it only after the
 * member is assigned, so a directly connected slot already reads the new value through the getter.
 * The setters do not touch each other's members: a new source file leaves the old analysis,
 * document and configurations in place until their own setters are called.
 */
#include "model/GPXImportSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wl {

GPXImportSession::GPXImportSession(QObject* parent)
    : QObject(parent)
{
}

// Does not delete the temporary files: cleanupTemporaryFiles() has to run before, as the list is
// lost with the session.
GPXImportSession::~GPXImportSession() = default;

void GPXImportSession::setSourceFileURL(std::optional<QUrl> value)
{
    m_sourceFileURL = std::move(value);
    emit sourceFileURLChanged();
}

void GPXImportSession::setAnalysisResult(std::optional<GPXAnalysisResult> value)
{
    m_analysisResult = std::move(value);
    emit analysisResultChanged();
}

void GPXImportSession::setAnalysisError(std::optional<QString> value)
{
    m_analysisError = std::move(value);
    emit analysisErrorChanged();
}

void GPXImportSession::setParsedDocument(std::optional<GPXImportDocument> value)
{
    m_parsedDocument = std::move(value);
}

void GPXImportSession::setWaypointConfiguration(std::optional<GPXWaypointImportConfig> value)
{
    m_waypointConfiguration = std::move(value);
    emit waypointConfigurationChanged();
}

void GPXImportSession::setRouteConfiguration(std::optional<GPXRouteImportConfig> value)
{
    m_routeConfiguration = std::move(value);
    emit routeConfigurationChanged();
}

void GPXImportSession::setTrackConfiguration(std::optional<GPXTrackImportConfig> value)
{
    m_trackConfiguration = std::move(value);
    emit trackConfigurationChanged();
}

void GPXImportSession::setDestinationSettings(std::optional<GPXDestinationSettings> value)
{
    m_destinationSettings = std::move(value);
    emit destinationSettingsChanged();
}

void GPXImportSession::setImportName(std::optional<QString> value)
{
    m_importName = std::move(value);
    emit importNameChanged();
}

void GPXImportSession::setImportDestination(ImportDestination value)
{
    m_importDestination = std::move(value);
    emit importDestinationChanged();
}

void GPXImportSession::setLibraryGPXTargetFolder(std::optional<QStringList> value)
{
    m_libraryGPXTargetFolder = std::move(value);
}

void GPXImportSession::setLibraryPOITargetFolder(std::optional<QStringList> value)
{
    m_libraryPOITargetFolder = std::move(value);
}

void GPXImportSession::setIsDeviceConnected(bool value)
{
    m_isDeviceConnected = std::move(value);
}

void GPXImportSession::setDeviceCapabilities(std::optional<GPXImportDeviceCapabilities> value)
{
    m_deviceCapabilities = std::move(value);
}

void GPXImportSession::setDeviceIdentity(std::optional<GarminDeviceIdentity> value)
{
    m_deviceIdentity = std::move(value);
}

void GPXImportSession::setIsSystemFolderAvailable(bool value)
{
    m_isSystemFolderAvailable = std::move(value);
}

void GPXImportSession::setIsSDCardAvailable(bool value)
{
    m_isSDCardAvailable = std::move(value);
}

void GPXImportSession::setExistingDeviceWaypoints(QList<ExistingDeviceWaypoint> value)
{
    m_existingDeviceWaypoints = std::move(value);
}

// Replaces the list instead of adding to it. An entry missing from the new value is no longer
// deleted by cleanupTemporaryFiles(), so a caller that adds one must pass the earlier ones too.
void GPXImportSession::setTemporaryFileURLs(QList<QUrl> value)
{
    m_temporaryFileURLs = std::move(value);
}

void GPXImportSession::cleanupTemporaryFiles()
{
    for (const QUrl& url : std::as_const(m_temporaryFileURLs)) {
        // A URL that is not a local file is skipped here, yet leaves the list with the others
        // below.
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // isDir() follows links and is true for a link to a folder, so isSymLink() is needed to
        // tell the two apart.
        const QFileInfo info(path);
        // A link is removed itself; what it points to is not the session's.
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // Emptied even when a removal failed, so a second call does not try those items again.
    m_temporaryFileURLs.clear();
}

} // namespace wl
