/*
 * Takes a finished GPI file apart into plain structures that tests can compare. walk() splits the
 * file into its top-level records with records(), which calls record() until the bytes are used
 * up, and then descends: the group's main part holds the name and the area, the area's extra part
 * the waypoints, and the group's extra part the categories, bitmaps and sounds. The readers that
 * take a position by reference move it forward, so a caller can check that a container ends
 * exactly where its last item does. Any mismatch throws std::runtime_error through need().
 */
#pragma once

// A strict walker over the GPI layout this application writes, for the tests: every
// length is checked against its container, so a miscounted record fails the test
// instead of being skipped.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtTest/QtTest>

#include <optional>
#include <stdexcept>

namespace wl::test {

// Without flag 8 the whole payload is in main and extra is empty; with it, the payload is divided
// between the two.
struct GPIRecord {
    quint16 type = 0;
    quint16 flags = 0;
    QByteArray main;
    QByteArray extra;
    QByteArray whole; // header included
};

struct GPIWalkedWaypoint {
    qint32 latitude = 0;
    qint32 longitude = 0;
    quint8 alertMarker = 0;
    QString name;
    QList<GPIRecord> subRecords;

    // Gives the first record of that type; a test that cares about repeats or order has to look at
    // subRecords itself.
    std::optional<GPIRecord> sub(quint16 type) const
    {
        for (const GPIRecord& r : subRecords)
            if (r.type == type)
                return r;
        return std::nullopt;
    }
};

struct GPIWalkedFile {
    QString fileName;
    QString groupName;
    QByteArray areaMain;
    QList<GPIWalkedWaypoint> waypoints;
    QMap<int, QString> categories;
    QMap<int, QByteArray> bitmaps; // identifier → the whole main part
    QMap<int, QByteArray> sounds; // sound number → MP3 bytes
};

class GPIWalker {
public:
    // Little-endian, like u32 below. The uchar casts keep bytes from 0x80 up from being
    // sign-extended into the higher bits. Neither reader checks bounds, so that is up to the
    // caller.
    static quint16 u16(const QByteArray& b, qsizetype at) { return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8)); }
    static quint32 u32(const QByteArray& b, qsizetype at)
    {
        return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) | (quint32(uchar(b[at + 2])) << 16)
            | (quint32(uchar(b[at + 3])) << 24);
    }

    static void need(bool condition, const char* what)
    {
        if (!condition)
            throw std::runtime_error(what);
    }

    // Reads one record at `at` and moves past it.
    static GPIRecord record(const QByteArray& b, qsizetype& at)
    {
        need(at + 8 <= b.size(), "record header past the end");
        GPIRecord r;
        const qsizetype start = at;
        r.type = u16(b, at);
        r.flags = u16(b, at + 2);
        const qsizetype length = u32(b, at + 4);
        at += 8;
        qsizetype mainLength = length;
        // Flag 8 adds a four-byte main length after the header. That field is not counted in the
        // record's length: length 10 with main length 6 takes 8 + 4 + 10 = 22 bytes, six of them
        // main and four extra.
        if (r.flags & 8) {
            need(at + 4 <= b.size(), "main length past the end");
            mainLength = u32(b, at);
            at += 4;
            need(mainLength <= length, "main length beyond length");
        }
        need(at + length <= b.size(), "payload past the end");
        r.main = b.mid(at, mainLength);
        r.extra = b.mid(at + mainLength, length - mainLength);
        at += length;
        r.whole = b.mid(start, at - start);
        return r;
    }

    static QList<GPIRecord> records(const QByteArray& b)
    {
        QList<GPIRecord> list;
        qsizetype at = 0;
        // The records must fill the bytes exactly: a leftover of one to seven bytes fails the
        // header check in record(). Each record moves at least eight bytes on, so the loop ends.
        while (at < b.size())
            list.append(record(b, at));
        return list;
    }

    static QString lstring(const QByteArray& b, qsizetype& at)
    {
        need(at + 8 <= b.size(), "LString header past the end");
        const qsizetype total = u32(b, at);
        need(b.mid(at + 4, 2) == "EN", "LString language is not EN");
        const qsizetype n = u16(b, at + 6);
        // The total counts the language, the length field and the text, but not its own four
        // bytes. For "d" it is 5, the text length being 1.
        need(total == n + 4, "LString total length is not n + 4");
        need(at + 8 + n <= b.size(), "LString text past the end");
        // The length is in UTF-8 bytes, not characters, so the text is cut out before it is
        // decoded.
        const QString text = QString::fromUtf8(b.mid(at + 8, n));
        at += 8 + n;
        return text;
    }

    static GPIWalkedFile walk(const QByteArray& file)
    {
        GPIWalkedFile out;
        const QList<GPIRecord> top = records(file);
        need(top.size() == 4, "a file of four top-level records");
        need(top[0].type == 0 && top[0].main.startsWith("GRMREC00"), "first header record");
        need(top[0].main.size() >= 16, "first header record too short");
        const qsizetype nameLength = u16(top[0].main, 14);
        need(top[0].main.size() == 16 + nameLength, "first header record length");
        out.fileName = QString::fromUtf8(top[0].main.mid(16));
        // Compared whole, header included, because nothing in this record depends on the content:
        // type 1, no flags, 12 bytes of payload.
        need(top[1].whole == QByteArray::fromHex("010000000C000000504F490000003030E9FD0000"), "second header record");
        need(top[2].type == 9 && top[2].flags == 8, "POI group record");
        need(top[3].whole == QByteArray::fromHex("FFFF000000000000"), "end record");

        qsizetype at = 0;
        out.groupName = lstring(top[2].main, at);
        const GPIRecord area = record(top[2].main, at);
        // The area record lies inside the group's main part, together with its own extra part, so
        // the group's main length has to cover all waypoints.
        need(at == top[2].main.size(), "the area record ends the group's main part");
        // The 23 bytes start with four 32-bit bounds and end with the byte that tells of alerts
        // and audio; they are kept raw for the tests to pick apart.
        need(area.type == 8 && area.flags == 8 && area.main.size() == 23, "area record");
        out.areaMain = area.main;
        for (const GPIRecord& w : records(area.extra)) {
            need(w.type == 2 && w.flags == 8, "waypoint record");
            GPIWalkedWaypoint wp;
            wp.latitude = qint32(u32(w.main, 0));
            wp.longitude = qint32(u32(w.main, 4));
            need(u16(w.main, 8) == 1, "waypoint u16 1");
            wp.alertMarker = uchar(w.main[10]);
            // The name follows two 4-byte coordinates, a 16-bit value and the alert marker: 4 + 4
            // + 2 + 1 = 11.
            qsizetype nameAt = 11;
            wp.name = lstring(w.main, nameAt);
            need(nameAt == w.main.size(), "waypoint main part ends with its name");
            wp.subRecords = records(w.extra);
            out.waypoints.append(wp);
        }
        for (const GPIRecord& r : records(top[2].extra)) {
            if (r.type == 7) {
                qsizetype nameAt = 2;
                const QString name = lstring(r.main, nameAt);
                need(nameAt == r.main.size(), "category record length");
                out.categories.insert(u16(r.main, 0), name);
            } else if (r.type == 5) {
                out.bitmaps.insert(u16(r.main, 0), r.main);
            } else if (r.type == 18) {
                need(r.flags == 8 && r.main.size() == 3, "media record main part");
                need(uchar(r.main[1]) == 0x20 && uchar(r.main[2]) == 1, "media record fixed bytes");
                const qsizetype n = u32(r.extra, 6);
                // Unlike in an LString, this total includes its own four bytes: 4 for the total, 2
                // for the language, 4 for the MP3 length and then n bytes, so n + 10 in all.
                need(u32(r.extra, 0) == n + 10 && r.extra.mid(4, 2) == "EN" && r.extra.size() == n + 10, "media block");
                out.sounds.insert(uchar(r.main[0]), r.extra.mid(10));
            } else {
                need(false, "unexpected record in the group's extra part");
            }
        }
        return out;
    }
};

} // namespace wl::test
