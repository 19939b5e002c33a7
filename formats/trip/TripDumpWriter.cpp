/*
 * Runs a dump from the title to the last record and supplies the bounded readers and text
 * appenders that the whole walk uses. run() has dumpHeader check the start of the file, then moves
 * from record to record with dumpRecord, which returns where the next one begins. readFraming
 * checks a record's lengths against the file before dumpValue prints it. All output collects in
 * m_out, and overBudget compares its size with m_budget; once that is exceeded m_stopped stays
 * set, the loops unwind and run() cuts off what was appended after the stop line.
 */
#include "formats/trip/TripDumpWriter.h"

#include "formats/trip/TripDatatype.h"
#include "platform/CLocale.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringDecoder>

namespace wl {

Q_LOGGING_CATEGORY(lcTripFileDumper, "Wanderloom.TripFileDumper", QtInfoMsg)

// Every two-digit byte of the dump comes from this table instead of being formatted.
const TripDumpWriter::HexTable& TripDumpWriter::hexTable()
{
    // Built on the first call and shared by all writers afterwards; the language makes this
    // initialisation happen once even with several threads. Byte 0xA7 is stored as 'A' and '7'.
    static const HexTable table = [] {
        HexTable t {};
        constexpr char16_t digits[] = u"0123456789ABCDEF";
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = { digits[i >> 4], digits[i & 0x0F] };
        return t;
    }();
    return table;
}

// Keeps a pointer into data, not a copy, so the caller's array must stay alive and unchanged until
// run() has returned. A file of 1048576 bytes gets a budget of 12 * 1048576 + 262144 = 12845056
// characters.
TripDumpWriter::TripDumpWriter(const QByteArray& data, const QString& path)
    : m_bytes(reinterpret_cast<const uchar*>(data.constData()))
    , m_size(data.size())
    , m_path(path)
    , m_fileName(QFileInfo(path).fileName())
    // A well-formed file dumps to about seven and a half characters per byte (its hex
    // rows and decoded lines); far more means damaged counts that make the walk go over
    // the same bytes again and again, or a crafted list of one-byte items, each a line of
    // its own. The text takes two bytes a character, so this also bounds the memory of a
    // dump to about 25 times the file.
    , m_budget(budgetPerByte * qint64(data.size()) + 256 * 1024)
{
}

quint8 TripDumpWriter::byteAt(qint64 p) const
{
    return p >= 0 && p < m_size ? m_bytes[p] : 0;
}

quint32 TripDumpWriter::u32be(qint64 p) const
{
    // Subtracting from the size avoids an overflow that p + 4 could have with a huge p. A number
    // that is only partly in the file counts as outside: with 10 bytes, a read at 7 gives 0.
    if (p < 0 || m_size - p < 4)
        return 0;
    return quint32(m_bytes[p]) << 24 | quint32(m_bytes[p + 1]) << 16 | quint32(m_bytes[p + 2]) << 8 | m_bytes[p + 3];
}

quint32 TripDumpWriter::u32le(qint64 p) const
{
    if (p < 0 || m_size - p < 4)
        return 0;
    return quint32(m_bytes[p + 3]) << 24 | quint32(m_bytes[p + 2]) << 16 | quint32(m_bytes[p + 1]) << 8 | m_bytes[p];
}

quint16 TripDumpWriter::u16le(qint64 p) const
{
    if (p < 0 || m_size - p < 2)
        return 0;
    return quint16(m_bytes[p + 1] << 8 | m_bytes[p]);
}

// byteCount is an upper limit; the text ends earlier at a zero unit or at the end of the file, and
// a last unit of fewer than four bytes is ignored.
QString TripDumpWriter::utf32Text(qint64 start, qint64 byteCount) const
{
    QString text;
    const qint64 end = std::min(start + byteCount, m_size);
    for (qint64 p = start; p >= 0 && p + 4 <= end; p += 4) {
        const quint32 unit = u32le(p);
        if (unit == 0)
            break;
        // Surrogates and values above the Unicode range are not characters. They are left out and
        // reading goes on behind them.
        if (unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF)) {
            const char32_t scalar = unit;
            text.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return text;
}

// The value starts with a big-endian count of bytes, four for each character. Three characters
// have a count of 12 and need a value of at least 14 bytes. An empty optional means the count does
// not fit the value, while an empty string is a valid value, and dumpValue shows the two
// differently.
std::optional<QString> TripDumpWriter::stringValue(qint64 valueStart, qint64 valueLength) const
{
    if (valueLength < 2)
        return std::nullopt;
    const qint64 length = qint64(byteAt(valueStart)) << 8 | byteAt(valueStart + 1);
    if (length % 4 != 0 || length + 2 > valueLength)
        return std::nullopt;
    if (length == 0)
        return QString();
    return utf32Text(valueStart + 2, length);
}

// This matters for speed only, since QString grows by itself on any append. The small appenders
// below do not call it; line, appendElementStart and the loop over hex rows do.
void TripDumpWriter::ensureRoom()
{
    // A text that outgrows its reservation would otherwise be copied in small steps. It
    // never needs more than the budget and the lines that end the dump.
    if (m_out.capacity() - m_out.size() < 4096)
        m_out.reserve(std::max<qsizetype>(
            std::min<qint64>(2 * qint64(m_out.capacity()), m_budget + budgetSlack), m_out.size() + 64 * 1024));
}

void TripDumpWriter::line(QStringView text)
{
    ensureRoom();
    m_out.append(text);
    m_out.append(QLatin1Char('\n'));
}

void TripDumpWriter::appendHex2(quint8 byte)
{
    m_out.append(QStringView(hexTable()[byte].data(), 2));
}

// Digits are filled in from the end of the buffer. width is a minimum: with width 4, 0x1F gives
// "001F" and 0x12345 gives "12345". The loop body runs at least once, so 0 still yields a digit.
void TripDumpWriter::appendHex(quint64 value, int width)
{
    char16_t buffer[16];
    int n = 0;
    do {
        buffer[15 - n] = u"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
        ++n;
    } while (value != 0 && n < 16);
    while (n < width && n < 16) {
        buffer[15 - n] = u'0';
        ++n;
    }
    m_out.append(QStringView(buffer + 16 - n, n));
}

void TripDumpWriter::appendDecimal(quint64 value)
{
    // The largest 64-bit number has 20 decimal digits.
    char16_t buffer[20];
    int n = 0;
    do {
        buffer[19 - n] = char16_t(u'0' + value % 10);
        value /= 10;
        ++n;
    } while (value != 0);
    m_out.append(QStringView(buffer + 20 - n, n));
}

void TripDumpWriter::appendElementStart(const QString& indent, qint64 index)
{
    ensureRoom();
    m_out.append(indent);
    m_out.append(u'[');
    appendDecimal(quint64(index));
    m_out.append(u"]: ");
}

QString TripDumpWriter::prefix(qint64 dashes)
{
    return QString(dashes, QLatin1Char('-'));
}

QString TripDumpWriter::detailIndent(qint64 dashes)
{
    return QStringLiteral("  ") + prefix(dashes) + QLatin1Char(' ');
}

QString TripDumpWriter::spaces(qint64 count)
{
    return QString(count, QLatin1Char(' '));
}

// Not a plain query: the call that first finds the text too long also appends the stop line. From
// then on the answer is true, which lets nested loops end one after another.
bool TripDumpWriter::overBudget()
{
    if (m_stopped)
        return true;
    if (m_out.size() <= m_budget)
        return false;
    m_stopped = true;
    line(QStringLiteral("[dump stopped: the text grew past %1 characters for a file of %2 bytes; the file is damaged]")
             .arg(m_budget)
             .arg(m_size));
    // Taken after the line was appended, so that truncating to it keeps the stop line and its
    // newline.
    m_stopLineEnd = m_out.size();
    return true;
}

// Meant for one call per writer, as m_out and m_stopped are not reset at the start.
QString TripDumpWriter::run()
{
    QElapsedTimer timer;
    timer.start();
    qCInfo(lcTripFileDumper).noquote()
        << QStringLiteral("[%1] File loaded: %2 bytes").arg(m_fileName, QString::number(m_size));
    // The text is never longer than the budget and the lines that end the dump. Reserving
    // that much at once costs address space only (pages are used as the text reaches
    // them) and spares a long text its copies while it grows; above a limit the text
    // grows as it is needed.
    const qint64 ceiling = m_budget + budgetSlack;
    // A file too large for the full reservation starts with four characters per byte, and
    // ensureRoom enlarges that when needed.
    m_out.reserve(qsizetype(ceiling <= maxFirstReservation ? ceiling : std::min<qint64>(4 * m_size, ceiling)));

    QString title = m_fileName;
    title.remove(QStringLiteral(".trip"));
    line(QStringLiteral("=== Trip File Dump: \"%1\" ===").arg(title));
    line(QStringLiteral("File: ") + m_path);
    line(QStringLiteral("Size: %1 bytes").arg(m_size));
    line(u"");

    // A bad header is not thrown as an error: the text returned ends with the parse error line.
    const auto header = dumpHeader();
    if (!header)
        return m_out;
    const auto [itemCount, firstRecord] = *header;
    qCInfo(lcTripFileDumper).noquote()
        << QStringLiteral("[%1] Header parsed \u2014 %2 top-level records").arg(m_fileName, QString::number(itemCount));
    line(u"=== RECORDS ===");

    qint64 offset = firstRecord;
    for (qint64 i = 1; i <= itemCount; ++i) {
        // The item count comes from the file and may be larger than the number of records, so the
        // end of the data ends the loop as well.
        if (offset >= m_size || overBudget())
            break;
        qCDebug(lcTripFileDumper).noquote() << QStringLiteral("[%1] Record %2/%3 at offset 0x%4")
                                                   .arg(m_fileName, QString::number(i), QString::number(itemCount),
                                                       QString::number(offset, 16).toUpper());
        const auto next = dumpRecord(offset, 0);
        if (!next)
            break;
        line(u"");
        // A framed record takes at least 11 bytes (initiator, name length, one byte of name, value
        // length, datatype), so the offset grows with every round.
        offset = *next;
    }

    // The walk unwinds through the callers of the loop that stopped, and some of them
    // still append (a record's hex block, a blank line): the stop line ends the dump.
    if (m_stopped)
        m_out.truncate(m_stopLineEnd);
    qCInfo(lcTripFileDumper).noquote() << QStringLiteral("[%1] Dump complete in %2s \u2014 output %3 chars")
                                              .arg(m_fileName, cformat("%.2f", double(timer.nsecsElapsed()) / 1e9),
                                                  QString::number(m_out.size()));
    return m_out;
}

// The header is 13 bytes: the magic, a length at 4, one byte at 8 and the item count at 9. The
// result is the item count and the offset of the first record. The two length fields are only
// printed and do not steer the walk.
std::optional<std::pair<qint64, qint64>> TripDumpWriter::dumpHeader()
{
    if (m_size < 13) {
        line(QStringLiteral("[parse error: file too small for header (%1 bytes)]").arg(m_size));
        return std::nullopt;
    }
    QString magic;
    for (int i = 0; i < 4; ++i)
        magic.append(QLatin1Char(char(m_bytes[i])));
    // One byte outside ASCII replaces the whole magic with question marks, which keeps the error
    // line readable and cannot match the expected text.
    for (int i = 0; i < 4; ++i)
        if (m_bytes[i] >= 0x80)
            magic = QStringLiteral("????");
    if (magic != QLatin1String("TRPL")) {
        line(QStringLiteral("[parse error: invalid magic '%1', expected TRPL]").arg(magic));
        return std::nullopt;
    }
    const quint32 itemCount = u32be(9);
    line(u"=== HEADER ===");
    line(QStringLiteral("  Magic:        ") + magic);
    line(QStringLiteral("  SubLength:    %1").arg(u32be(4)));
    m_out.append(QStringLiteral("  HeaderLength: 0x"));
    appendHex2(byteAt(8));
    line(QStringLiteral(" (%1)").arg(byteAt(8)));
    line(QStringLiteral("  Item count:   %1").arg(itemCount));
    line(u"  - Hex:");
    appendHexRows(0, 13, spaces(4));
    line(u"");
    return std::pair<qint64, qint64> { itemCount, 13 };
}

// Reads the framing at o, which must not be negative, since only the upper end is checked. For a
// name of 5 bytes the value length is at o + 10, the datatype at o + 14 and the value at o + 15; a
// length field of 5 then means 4 bytes of value, ending at o + 19. An empty result means that some
// part does not fit in the file.
std::optional<TripDumpWriter::Framing> TripDumpWriter::readFraming(qint64 o) const
{
    if (m_size - o < 5)
        return std::nullopt;
    // Held in 64 bits, so adding a damaged 32-bit length to an offset cannot wrap around and pass
    // the checks.
    const qint64 nameLength = u32be(o + 1);
    if (nameLength == 0 || o + 5 + nameLength > m_size)
        return std::nullopt;
    const qint64 lengthAt = o + 5 + nameLength;
    if (m_size - lengthAt < 4)
        return std::nullopt;
    const qint64 valueLengthField = u32be(lengthAt);
    if (valueLengthField == 0 || lengthAt + 4 >= m_size)
        return std::nullopt;
    Framing framing;
    framing.datatype = m_bytes[lengthAt + 4];
    framing.valueStart = lengthAt + 5;
    // The stored length includes the datatype byte. The check for 0 above keeps this from becoming
    // -1.
    framing.valueLength = valueLengthField - 1;
    framing.valueEnd = framing.valueStart + framing.valueLength;
    if (framing.valueEnd > m_size)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    framing.name = decoder.decode(QByteArrayView(m_bytes + o + 5, nameLength));
    // A name that is not valid UTF-8 does not reject the record, as its lengths still lead to the
    // next one. The replacement matches no name that dumpValue treats specially.
    if (decoder.hasError())
        framing.name = QStringLiteral("<invalid>");
    return framing;
}

// Returns the offset just behind the record. An empty result tells run() to stop, because without
// valid framing there is no known place to go on from.
std::optional<qint64> TripDumpWriter::dumpRecord(qint64 offset, qint64 depth)
{
    const quint8 initiator = byteAt(offset);
    if (initiator != tripdatatype::recordInitiator) {
        m_out.append(QStringLiteral("[parse error at 0x"));
        appendHex(quint64(offset), 4);
        m_out.append(QStringLiteral(": expected initiator 0x09, got 0x"));
        appendHex2(initiator);
        line(u"]");
        return std::nullopt;
    }
    const auto framing = readFraming(offset);
    if (!framing)
        return std::nullopt;
    dumpValue(*framing, offset, depth);
    return framing->valueEnd;
}

void TripDumpWriter::appendHexBlock(qint64 from, qint64 to, qint64 depth)
{
    const QString indent = detailIndent(depth + 1);
    line(QString(indent + QStringLiteral("- Hex:")));
    appendHexRows(from, to, spaces(indent.size()));
}

void TripDumpWriter::appendHexRows(qint64 from, qint64 to, const QString& indent)
{
    // Callers that unwind after the stop still ask for their hex blocks. Returning here saves
    // building rows that run() would cut off again.
    if (m_stopped)
        return;
    m_out.append(indent);
    line(u"Offset   |  0  1  2  3  4  5  6  7   8  9  A  B  C  D  E  F | Unicode (UTF-8)");
    // Callers may pass an end computed from a damaged length, so it is held to the file here.
    to = std::min(to, m_size);
    const HexTable& table = hexTable();
    // A full row takes 79 characters: 8 for the offset, 3 for the bar, 48 for the bytes with their
    // gaps, 3 for the second bar, 16 for the text and the newline.
    char16_t row[96];
    // Rows start at from and not at a multiple of 16, so the column headings count from the start
    // of the row. A block at 13 begins with the row 0000000D.
    for (qint64 r = std::max<qint64>(from, 0); r < to; r += 16) {
        ensureRoom();
        const qint64 end = std::min(r + 16, to);
        int n = 0;
        quint64 offset = quint64(r);
        for (int i = 7; i >= 0; --i) {
            row[i] = u"0123456789ABCDEF"[offset & 0xF];
            offset >>= 4;
        }
        n = 8;
        row[n++] = u' ';
        row[n++] = u'|';
        row[n++] = u' ';
        for (int c = 0; c < 16; ++c) {
            if (c > 0)
                row[n++] = u' ';
            if (c == 8)
                row[n++] = u' ';
            if (r + c < end) {
                row[n++] = table[m_bytes[r + c]][0];
                row[n++] = table[m_bytes[r + c]][1];
            } else {
                // Blanks in place of missing bytes keep the second bar in its column when the last
                // row is short.
                row[n++] = u' ';
                row[n++] = u' ';
            }
        }
        row[n++] = u' ';
        row[n++] = u'|';
        row[n++] = u' ';
        for (qint64 p = r; p < end; ++p) {
            const uchar b = m_bytes[p];
            // Each byte gives one character, so the text column stays aligned with the bytes.
            // Anything outside printable ASCII, including the bytes of longer UTF-8 characters,
            // becomes a blank.
            row[n++] = b >= 0x20 && b <= 0x7E ? char16_t(b) : u' ';
        }
        row[n++] = u'\n';
        m_out.append(indent);
        m_out.append(QStringView(row, n));
    }
}

} // namespace wl
