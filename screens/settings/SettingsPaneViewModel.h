#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace wl {

class Settings;

// The common part of the settings window's key panes: each pane edits some user-default
// keys of one settings store. A pane reads its keys afresh on every access (nothing is
// cached, so it always shows what is stored) and writes a key only when the user changes
// the control bound to it. A stored value of the wrong type, or one the pane cannot read,
// shows as the key's default and stays stored until the user picks a value.
//
// Lives on the GUI thread.
class SettingsPaneViewModel : public QObject {
    Q_OBJECT

public:
    ~SettingsPaneViewModel() override;

signals:
    // One of the pane's keys was written through the store.
    void valuesChanged();

protected:
    // Over the application's own store, or over `settings`, which must outlive the pane.
    explicit SettingsPaneViewModel(Settings* settings, QObject* parent);

    // The keys whose changes are announced by valuesChanged.
    void watchKeys(QStringList keys);

    Settings& settings() const { return *m_settings; }
    bool boolean(const QString& key, bool fallback) const;
    double number(const QString& key, double fallback) const;
    qint64 integer(const QString& key, qint64 fallback) const;
    QString text(const QString& key, const QString& fallback) const;
    void write(const QString& key, const QVariant& value);

private:
    Settings* m_settings;
    QStringList m_keys;
};

} // namespace wl
