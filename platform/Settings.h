#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace wl {

// The application's user defaults. Keys are used exactly as the app's features name
// them; SettingsKeys.h lists every key with its type, default and reader.
//
// Values written by this object keep their type only while the process runs: the
// native store on Linux is text, so the typed getters also accept a value that reads
// back as text and convert it strictly (C locale, whole text).
class Settings : public QObject {
    Q_OBJECT

public:
    // The application's own store (native format, organisation and application "Wanderloom").
    explicit Settings(QObject* parent = nullptr);
    // A store in the given file (INI format); tests use a file in a temporary folder.
    explicit Settings(const QString& filePath, QObject* parent = nullptr);
    ~Settings() override;

    // Another object over the same store (the same file, or the application's own store):
    // what one writes, the other reads at once. For those that must keep writing the store
    // after whoever handed them this object is gone.
    std::unique_ptr<Settings> sameStore() const;

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;

    // A stored value of the asked type, or nothing when the key is absent or holds another type.
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();

signals:
    void changed(const QString& key);

private:
    // Empty for the application's own store.
    QString m_filePath;
    std::unique_ptr<QSettings> m_store;
};

} // namespace wl
