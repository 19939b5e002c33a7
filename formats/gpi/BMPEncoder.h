#pragma once

#include <QByteArray>

#include <optional>

namespace wl {

// Windows BMP files in the form of the navigator's symbol bitmaps: magenta (255, 0, 255)
// stands for transparent and for nothing else. Stateless; safe on any thread.
namespace BMPEncoder {

// The main part of a GPI bitmap record (from its identifier on) as an 8-bit palette BMP
// with exactly the record's colours; the transparent entry becomes magenta, any other
// magenta entry red 254. Nothing when the record is not an 8-bit bitmap with 1 to 256
// colours whose rows and palette lie inside the stated sizes and the data.
std::optional<QByteArray> bmpFromGPIBitmap(const QByteArray& body);

// Any image file Qt reads (PNG, JPEG and the like) as a 24-bit BMP: fully transparent
// pixels become magenta, an opaque magenta red 254, partly transparent pixels keep their
// premultiplied colour. Nothing when the bytes are not a readable image or the result
// would not fit the format's 32-bit fields.
std::optional<QByteArray> bmpFromImageData(const QByteArray& data);

} // namespace BMPEncoder

} // namespace wl
