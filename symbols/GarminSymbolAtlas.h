#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One sprite of the navigator maker's symbol atlas: a rectangle of the sprite sheet, in
// sheet pixels counted from the top-left corner.
struct AtlasItem {
    QString name;
    qint64 x = 0;
    qint64 y = 0;
    qint64 width = 0;
    qint64 height = 0;

    friend bool operator==(const AtlasItem&, const AtlasItem&) = default;
};

// "manifest.json" of the atlas: an object whose "Items" array lists the sprites; every
// item needs "Name" (text) and integral "X", "Y", "Width" and "Height". Other keys are
// ignored.
struct AtlasManifest {
    QList<AtlasItem> items;

    // Throws JsonDecodeError when any item is incomplete or of the wrong shape: one bad
    // item makes the whole manifest unreadable.
    static AtlasManifest decode(const QByteArray& json);
};

// The record of a finished extraction, "extraction-info.json" beside the extracted files:
// {"extractedAt":"2026-12-13T17:20:11Z","itemCount":10}, compact, keys in this order.
struct ExtractionInfo {
    // Whole seconds, UTC.
    QDateTime extractedAt;
    // Items in the manifest, waypoint symbols or not.
    qint64 itemCount = 0;

    QByteArray encode() const;
    // Throws JsonDecodeError; "extractedAt" must be an internet date-time text
    // ("2026-12-13T17:20:11Z" or with an offset "+01:00").
    static ExtractionInfo decode(const QByteArray& json);

    friend bool operator==(const ExtractionInfo&, const ExtractionInfo&) = default;
};

} // namespace wl
