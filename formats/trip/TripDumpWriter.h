#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace wl {

Q_DECLARE_LOGGING_CATEGORY(lcTripFileDumper)

// One dump in progress: the file's bytes, the text built so far and the bounded readers
// through which every number is read. A read outside the file gives 0, never a fault.
class TripDumpWriter {
public:
    // Lists inside location blocks are walked again two levels deeper; past this depth a
    // list is shown as hex only, so a crafted file cannot nest the walk without end.
    static constexpr qint64 maxWalkDepth = 8;
    // Room kept past the budget for the line that crosses it and the stop line.
    static constexpr qint64 budgetSlack = 64 * 1024;
    // Characters of text a byte of the file may produce, on top of a fixed allowance.
    static constexpr qint64 budgetPerByte = 12;
    // The largest text (in characters) reserved at the start: the whole budget of files up
    // to about 5 MB.
    static constexpr qint64 maxFirstReservation = 64 * 1024 * 1024;

    TripDumpWriter(const QByteArray& data, const QString& path);

    QString run();

private:
    struct Framing {
        QString name;
        quint8 datatype = 0;
        qint64 valueStart = 0;
        qint64 valueLength = 0;
        qint64 valueEnd = 0;
    };

    // Bounded readers.
    qint64 size() const { return m_size; }
    quint8 byteAt(qint64 p) const;
    quint32 u32be(qint64 p) const;
    quint32 u32le(qint64 p) const;
    quint16 u16le(qint64 p) const;
    QString utf32Text(qint64 start, qint64 byteCount) const;
    std::optional<QString> stringValue(qint64 valueStart, qint64 valueLength) const;

    // Text pieces.
    void ensureRoom();
    void line(QStringView text);
    void appendHex2(quint8 byte);
    void appendHex(quint64 value, int width);
    void appendDecimal(quint64 value);
    // "<indent>[<index>]: " of one element line.
    void appendElementStart(const QString& indent, qint64 index);
    static QString prefix(qint64 dashes);
    static QString detailIndent(qint64 dashes);
    static QString spaces(qint64 count);
    // True (and the stop line appended once) when the text has grown past what any
    // well-formed file produces; every loop of the walk checks it.
    bool overBudget();

    std::optional<std::pair<qint64, qint64>> dumpHeader();
    std::optional<Framing> readFraming(qint64 offset) const;
    std::optional<qint64> dumpRecord(qint64 offset, qint64 depth);
    void dumpValue(const Framing& record, qint64 recordOffset, qint64 depth);
    void appendHexBlock(qint64 from, qint64 to, qint64 depth);
    void appendHexRows(qint64 from, qint64 to, const QString& indent);
    void dumpLocations(qint64 from, qint64 to, qint64 count, qint64 depth);
    void dumpRouteHandles(qint64 from, qint64 count, qint64 depth);

    using HexTable = std::array<std::array<char16_t, 2>, 256>;
    static const HexTable& hexTable();

    static QString datatypeName(quint8 datatype);
    static QString routePreferenceName(const QString& listName, quint8 value);
    void appendListItemText(qint64 at, qint64 itemSize);

    const uchar* m_bytes;
    qint64 m_size;
    QString m_path;
    QString m_fileName;
    QString m_out;
    qint64 m_budget;
    bool m_stopped = false;
    // Where the stop line ends; nothing after it is kept.
    qsizetype m_stopLineEnd = 0;
};

} // namespace wl
