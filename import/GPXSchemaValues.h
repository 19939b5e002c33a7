#pragma once

#include <QStringView>

#include <optional>

namespace wl {

// The lexical forms of the XML Schema types GPX 1.1 gives its values, for a writer that
// copies values as a source wrote them and must not copy one its schema refuses. Leading
// and trailing blanks are allowed, as the schema collapses them.

// xsd:dateTime: [-]YYYY-MM-DDThh:mm:ss[.s+][Z|(+|-)hh:mm], a real date, an offset
// within ±14:00 (24:00:00 stands for the end of a day).
bool isSchemaDateTime(QStringView text);

// xsd:decimal ([+|-]digits[.digits], no exponent): its value, nothing when it is none.
std::optional<double> schemaDecimal(QStringView text);

} // namespace wl
