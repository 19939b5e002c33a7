#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <optional>

namespace wl {

// The application's small icons, one set for every screen, named as the screens ask for
// them ("fork.knife", "flag.fill", "mappin", ...). Icons are black on transparent, for
// the screens to tint.
class IconSet {
public:
    // "qrc:/wl/icons/<name>.png", when the set has an icon of that name.
    static std::optional<QUrl> iconURL(const QString& name);
    static std::optional<QImage> icon(const QString& name);
};

} // namespace wl
