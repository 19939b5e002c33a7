/*
 * Gives the panes built on it typed reads with a fallback, one way to write, and a filter that
 * turns the store's per-key signal into valuesChanged. Until a subclass calls watchKeys() the key
 * list is empty and no change is announced.
 */
#include "screens/settings/SettingsPaneViewModel.h"

#include "platform/Settings.h"

#include <cmath>

namespace wl {

// A store made here is a child of the pane and is destroyed with it; one passed in is not owned.
SettingsPaneViewModel::SettingsPaneViewModel(Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? settings : new Settings(this))
{
    connect(m_settings, &Settings::changed, this, [this](const QString& key) {
        if (m_keys.contains(key))
            emit valuesChanged();
    });
}

SettingsPaneViewModel::~SettingsPaneViewModel() = default;

void SettingsPaneViewModel::watchKeys(QStringList keys)
{
    m_keys = std::move(keys);
}

bool SettingsPaneViewModel::boolean(const QString& key, bool fallback) const
{
    return m_settings->boolean(key).value_or(fallback);
}

double SettingsPaneViewModel::number(const QString& key, double fallback) const
{
    const std::optional<double> stored = m_settings->number(key);
    // A stored NaN or infinity is treated like a missing number.
    return stored && std::isfinite(*stored) ? *stored : fallback;
}

qint64 SettingsPaneViewModel::integer(const QString& key, qint64 fallback) const
{
    return m_settings->integer(key).value_or(fallback);
}

QString SettingsPaneViewModel::text(const QString& key, const QString& fallback) const
{
    return m_settings->string(key).value_or(fallback);
}

void SettingsPaneViewModel::write(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
}

} // namespace wl
