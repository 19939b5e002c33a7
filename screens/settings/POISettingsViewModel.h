#pragma once

#include "screens/settings/SettingsPaneViewModel.h"

#include <QLocale>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace wl {

// The "POI" pane: the symbol size written into exported GPI files and the defaults of a
// POI import (alert on or off, alert distance).
class POISettingsViewModel : public SettingsPaneViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList exportSymbolSizeOptions READ exportSymbolSizeOptions CONSTANT)
    Q_PROPERTY(QString exportSymbolSize READ exportSymbolSize NOTIFY valuesChanged)
    Q_PROPERTY(int exportSymbolSizeIndex READ exportSymbolSizeIndex WRITE setExportSymbolSizeIndex NOTIFY valuesChanged)
    Q_PROPERTY(bool importDefaultProximityAlert READ importDefaultProximityAlert WRITE setImportDefaultProximityAlert
            NOTIFY valuesChanged)
    Q_PROPERTY(qint64 importDefaultProximityDistance READ importDefaultProximityDistance NOTIFY valuesChanged)
    Q_PROPERTY(QString importDefaultProximityDistanceText READ importDefaultProximityDistanceText NOTIFY valuesChanged)

public:
    explicit POISettingsViewModel(QObject* parent = nullptr);
    explicit POISettingsViewModel(Settings* settings, QObject* parent = nullptr);

    // Stored texts use the letter x; the labels the multiplication sign.
    static const QStringList& exportSymbolSizeValues();
    static QStringList exportSymbolSizeOptions();
    static constexpr qint64 defaultProximityDistance = 500;

    // The stored size text when it is one of the three, else "24x24".
    QString exportSymbolSize() const;
    int exportSymbolSizeIndex() const;
    void setExportSymbolSizeIndex(int index);

    bool importDefaultProximityAlert() const;
    void setImportDefaultProximityAlert(bool on);
    qint64 importDefaultProximityDistance() const;
    // The distance as a whole number in the user's locale.
    QString importDefaultProximityDistanceText() const;
    // Stores the whole number the text reads as in the user's locale (no range is
    // enforced); false, and nothing stored, for a text that is no whole number.
    Q_INVOKABLE bool setImportDefaultProximityDistanceText(const QString& text);

    // The locale the distance field reads and writes; the user's by default.
    void setLocale(const QLocale& locale) { m_locale = locale; }

private:
    QLocale m_locale;
};

} // namespace wl
