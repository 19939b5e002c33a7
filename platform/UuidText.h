#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace wl {

// The 36-character upper-case text of a UUID ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
QString uuidText(const QUuid& uuid);
// The lower-case form, where a file format asks for it.
QString uuidTextLower(const QUuid& uuid);
// Parses the 36-character form in either case; braces, blanks or other lengths give nothing.
std::optional<QUuid> parseUuid(QStringView text);

} // namespace wl
