#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wl {

// One text of two upper-case hexadecimal digits per byte ("0A", "FF"), in order.
// Identifiers and blobs read from the navigator are shown this way.
QStringList uppercaseHexBytes(const QByteArray& bytes);

// A one-line preview: "(empty)" for no bytes; otherwise at most the first 64 bytes as
// upper-case hex pairs separated by single spaces, followed by
// " ... (<length> bytes total)" when the bytes run longer than that.
QString hexPreview(const QByteArray& bytes);

} // namespace wl
