/*
 * Wraps one QSettings store, either the application's own or an INI file, and hands its values
 * back by type. The typed getters check the type the stored variant really has before converting
 * it, so a mismatch gives nothing instead of a default. Writes go through setValue and remove,
 * which emit changed from this object only: another object over the same store stays silent.
 */
#include "platform/Settings.h"

#include "platform/CLocale.h"

namespace wl {

Settings::Settings(QObject* parent)
    : QObject(parent)
    , m_store(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Wanderloom"),
                                          QStringLiteral("Wanderloom")))
{
}

Settings::Settings(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_store(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

Settings::~Settings() = default;

// An empty path stands for the application's own store, which is why the first constructor leaves
// m_filePath unset. The new object has no parent, so the returned pointer alone owns it.
std::unique_ptr<Settings> Settings::sameStore() const
{
    return m_filePath.isEmpty() ? std::make_unique<Settings>() : std::make_unique<Settings>(m_filePath);
}

bool Settings::contains(const QString& key) const
{
    return m_store->contains(key);
}

QVariant Settings::value(const QString& key) const
{
    return m_store->value(key);
}

std::optional<QString> Settings::string(const QString& key) const
{
    const QVariant v = m_store->value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

std::optional<bool> Settings::boolean(const QString& key) const
{
    const QVariant v = m_store->value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString s = v.toString();
        // Only these exact spellings count: "TRUE", "1" or a stored whole number 1 gives nothing.
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> Settings::number(const QString& key) const
{
    const QVariant v = m_store->value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QString:
        return parseDouble(v.toString());
    default:
        return std::nullopt;
    }
}

std::optional<qint64> Settings::integer(const QString& key) const
{
    const QVariant v = m_store->value(key);
    switch (v.typeId()) {
    // Double and ULongLong are left out, unlike in number(): a fraction or a value above the
    // qint64 range would not survive toLongLong().
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::QString:
        return parseInt64(v.toString());
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> Settings::data(const QString& key) const
{
    const QVariant v = m_store->value(key);
    // QSettings marks byte arrays in its text form and restores them as byte arrays, so no text
    // case is needed.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    m_store->setValue(key, value);
    // Emitted even when the new value equals the old one.
    emit changed(key);
}

void Settings::remove(const QString& key)
{
    // Removing an absent key emits nothing.
    if (!m_store->contains(key))
        return;
    m_store->remove(key);
    emit changed(key);
}

void Settings::sync()
{
    m_store->sync();
}

} // namespace wl
