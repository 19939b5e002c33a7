#pragma once

#include <QString>
#include <QUrl>

namespace wl {

// The source the user opened: a navigator over MTP, a mounted volume, a directory of
// trip files or one trip file.
class TripSource {
public:
    enum class Kind { mtp, volume, directory, singleFile };

    static TripSource mtp(QString deviceName) { return { Kind::mtp, std::move(deviceName), {} }; }
    static TripSource volume(QUrl path) { return { Kind::volume, {}, std::move(path) }; }
    static TripSource directory(QUrl path) { return { Kind::directory, {}, std::move(path) }; }
    static TripSource singleFile(QUrl path) { return { Kind::singleFile, {}, std::move(path) }; }

    Kind kind() const { return m_kind; }
    // The navigator's name (mtp only).
    const QString& deviceName() const { return m_deviceName; }
    // The opened location (every case but mtp).
    const QUrl& path() const { return m_path; }

    // The title of the action that opens a source of this kind.
    QString actionTitle() const;
    // mtp: the device name; otherwise the last path component (a volume whose last
    // component is empty shows its whole path).
    QString displayName() const;

    friend bool operator==(const TripSource&, const TripSource&) = default;

private:
    TripSource(Kind kind, QString deviceName, QUrl path)
        : m_kind(kind)
        , m_deviceName(std::move(deviceName))
        , m_path(std::move(path))
    {
    }

    Kind m_kind;
    QString m_deviceName;
    QUrl m_path;
};

// The last component of a URL's path; a trailing slash does not make it empty, and the
// root folder's is "/". Empty only for an empty path.
QString lastPathComponent(const QUrl& url);

} // namespace wl
