/*
 * Presents the stored POI values as a picker index, a switch and a number in the locale's form. No
 * value is cached here: getters and setters go through the base class. The size picker joins two
 * parallel lists by index, one stored and one shown.
 */
#include "screens/settings/POISettingsViewModel.h"

#include "platform/SettingsKeys.h"

namespace wl {

POISettingsViewModel::POISettingsViewModel(QObject* parent)
    : POISettingsViewModel(nullptr, parent)
{
}

POISettingsViewModel::POISettingsViewModel(Settings* settings, QObject* parent)
    : SettingsPaneViewModel(settings, parent)
{
    watchKeys({ SettingsKeys::poiExportSymbolSize, SettingsKeys::poiImportDefaultProximityAlert,
        SettingsKeys::poiImportDefaultProximityDistance });
}

const QStringList& POISettingsViewModel::exportSymbolSizeValues()
{
    static const QStringList values { QStringLiteral("24x24"), QStringLiteral("48x48"), QStringLiteral("80x80") };
    return values;
}

QStringList POISettingsViewModel::exportSymbolSizeOptions()
{
    // The order must match exportSymbolSizeValues: index 1 shows 48×48 and stores 48x48.
    return { QStringLiteral("24×24"), QStringLiteral("48×48"), QStringLiteral("80×80") };
}

QString POISettingsViewModel::exportSymbolSize() const
{
    return exportSymbolSizeValues().at(exportSymbolSizeIndex());
}

int POISettingsViewModel::exportSymbolSizeIndex() const
{
    const QString stored = text(SettingsKeys::poiExportSymbolSize, exportSymbolSizeValues().constFirst());
    // indexOf gives -1 for an unlisted text; max turns that into 0, so exportSymbolSize can pass
    // the result to at() unchecked.
    return std::max(0, int(exportSymbolSizeValues().indexOf(stored)));
}

void POISettingsViewModel::setExportSymbolSizeIndex(int index)
{
    if (index >= 0 && index < exportSymbolSizeValues().size())
        write(SettingsKeys::poiExportSymbolSize, exportSymbolSizeValues().at(index));
}

bool POISettingsViewModel::importDefaultProximityAlert() const
{
    return boolean(SettingsKeys::poiImportDefaultProximityAlert, false);
}

void POISettingsViewModel::setImportDefaultProximityAlert(bool on)
{
    write(SettingsKeys::poiImportDefaultProximityAlert, on);
}

qint64 POISettingsViewModel::importDefaultProximityDistance() const
{
    return integer(SettingsKeys::poiImportDefaultProximityDistance, defaultProximityDistance);
}

QString POISettingsViewModel::importDefaultProximityDistanceText() const
{
    return m_locale.toString(importDefaultProximityDistance());
}

bool POISettingsViewModel::setImportDefaultProximityDistanceText(const QString& text)
{
    bool ok = false;
    // Parsing uses the locale that formatted the text, so group separators read back: 1500 shown
    // as 1.500 in German is read as 1500.
    const qint64 value = m_locale.toLongLong(text.trimmed(), &ok);
    // Empty text or a number too large for 64 bits also ends here, before the write.
    if (!ok)
        return false;
    write(SettingsKeys::poiImportDefaultProximityDistance, value);
    return true;
}

} // namespace wl
