#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace wl {

// The colours of one kind of map feature by day and by night. Colours are texts
// ("#RRGGBB"); a primary colour the file lacks is empty, a secondary one is absent.
struct ThemeStyle {
    QUuid id = QUuid::createUuid(); // made when read, never stored in the file
    QString field; // trimmed; a style without one is not kept
    std::optional<QString> scale;
    std::optional<QString> border;
    QString primaryDay;
    QString primaryNight;
    std::optional<QString> secondaryDay;
    std::optional<QString> secondaryNight;
};

// The content of one map theme file.
struct ThemeDocument {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> locale;
    std::optional<QString> versionMajor;
    std::optional<QString> versionMinor; // written only together with a major number
    std::optional<QString> presentationId;
    QList<ThemeStyle> styles; // file order
};

} // namespace wl
