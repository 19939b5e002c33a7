/*
 * Looks colours up by name in a fixed table of light and dark values and keeps track of which of
 * the two applies. The constructor reads the application palette once and then filters the
 * application's events, so a palette change updates the flag that the one-argument lookup uses.
 * Callers of the static overload choose the appearance themselves.
 */
#include "screens/common/AppPalette.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace wl {

namespace {

struct NamedEntry {
    const char* name;
    // Both values are 0xAARRGGBB: 0x993C3C43 is 60 % opaque, since 0x99 is 153 of 255.
    QRgb light;
    QRgb dark;
};

// Labels are black or white with the alpha of their level, as the screens draw them over
// any background.
constexpr std::array<NamedEntry, 16> table { {
    { "blue", 0xFF007AFF, 0xFF0A84FF },
    { "red", 0xFFFF3B30, 0xFFFF453A },
    { "orange", 0xFFFF9500, 0xFFFF9F0A },
    { "yellow", 0xFFFFCC00, 0xFFFFD60A },
    { "green", 0xFF34C759, 0xFF30D158 },
    { "mint", 0xFF00C7BE, 0xFF63E6E2 },
    { "teal", 0xFF30B0C7, 0xFF40C8E0 },
    { "cyan", 0xFF32ADE6, 0xFF64D2FF },
    { "indigo", 0xFF5856D6, 0xFF5E5CE6 },
    { "purple", 0xFFAF52DE, 0xFFBF5AF2 },
    { "pink", 0xFFFF2D55, 0xFFFF375F },
    { "brown", 0xFFA2845E, 0xFFAC8E68 },
    { "gray", 0xFF8E8E93, 0xFF8E8E93 },
    { "secondaryLabel", 0x993C3C43, 0x99EBEBF5 },
    { "tertiaryLabel", 0x4D3C3C43, 0x4DEBEBF5 },
    { "separator", 0x4A3C3C43, 0x99545458 },
} };

} // namespace

AppPalette::AppPalette(QObject* parent)
    : QObject(parent)
{
    updateAppearance();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QColor AppPalette::color(const QString& name, bool dark)
{
    for (const NamedEntry& entry : table) {
        // The match is exact and case-sensitive. fromRgba keeps the alpha, which fromRgb would
        // drop.
        if (name == QLatin1String(entry.name))
            return QColor::fromRgba(dark ? entry.dark : entry.light);
    }
    return {};
}

QColor AppPalette::color(const QString& name) const
{
    return color(name, m_dark);
}

QStringList AppPalette::names()
{
    QStringList all;
    for (const NamedEntry& entry : table)
        all << QLatin1String(entry.name);
    return all;
}

QColor AppPalette::standardBlue()
{
    return color(QStringLiteral("blue"), false);
}

bool AppPalette::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees events of other objects too, hence the check of the
    // receiver.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        updateAppearance();
    return QObject::eventFilter(watched, event);
}

void AppPalette::updateAppearance()
{
    // Lightness runs from 0 to 255: a window of #202020 gives 32 and is dark, #F0F0F0 gives 240
    // and is light.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit appearanceChanged();
}

} // namespace wl
