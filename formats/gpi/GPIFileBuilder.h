#pragma once

#include "formats/gpi/GPIBitmapAllocator.h"
#include "formats/gpi/GPIBuildError.h"
#include "model/GPIPointRecords.h"
#include "model/POIImportEntry.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wl {

class WaypointSymbolRegistry;

// Writes points of interest as one GPI file: one POI group with one area holding every
// point, then the categories, the symbol bitmaps and the spoken alerts, each stored once.
//
// Stateless between builds; a builder may run several builds at once. The encoding
// primitives are public for the other writers of GPI records.
class GPIFileBuilder {
public:
    using BitmapAllocator = GPIBitmapAllocator;

    struct Environment {
        // Catalogue pictures of the navigator's symbols. The registry decodes its built-in
        // pictures once, so the application hands the one registry it keeps for the whole
        // run to every builder instead of making one per build.
        std::shared_ptr<const WaypointSymbolRegistry> symbols;
        // Where custom symbols keep their "<UUID>_80.bmp".
        QString customSymbolsDirectory;
        // One bracketed line per call; standard output unless a test listens.
        std::function<void(const QString&)> log;
    };
    // The given symbol registry and the application's custom symbol library, logging to
    // standard output.
    static Environment defaultEnvironment(std::shared_ptr<const WaypointSymbolRegistry> symbols);

    explicit GPIFileBuilder(Environment environment);

    // The most distinct spoken alerts one file holds (a sound's number is one byte, 0 none).
    static constexpr int maximumSoundCount = 255;

    // The whole file, built on a worker thread; throws GPIBuildError, in which case no
    // bytes are produced. `perSymbolType` makes one category per symbol instead of one
    // category named after the group.
    QCoro::Task<QByteArray> build(QString name, QList<POIImportEntry> entries, bool perSymbolType) const;
    // The same on the caller's thread.
    QByteArray buildNow(const QString& name, const QList<POIImportEntry>& entries, bool perSymbolType) const;

    // A file as built, and the entries (by index) whose picture could not be read or
    // decoded and so was left out.
    struct Built {
        QByteArray bytes;
        QList<qsizetype> imagesLeftOut;
        // Why each of imagesLeftOut was left out, as a sentence, in the same order.
        QStringList imageLeftOutReasons;
    };
    QCoro::Task<Built> buildReporting(QString name, QList<POIImportEntry> entries, bool perSymbolType) const;
    Built buildNowReporting(const QString& name, const QList<POIImportEntry>& entries, bool perSymbolType) const;

    // Spaces and tabs trimmed; "Custom:" references and catalogue names kept; anything
    // else (empty, unknown, "Package:" references) becomes "Flag, Blue".
    static QString normalizeSymbol(const std::optional<QString>& symbol);

    // ---- Record encoding. Numbers little-endian; texts UTF-8 as given.
    static constexpr quint16 flagHasExtraPart = 8;

    // With a non-empty extra part: flags | 8, length, main length, main, extra.
    // Otherwise: flags as given, length = main length, main. Throws recordTooLarge when a
    // length does not fit 32 bits.
    static void writeRecord(QByteArray& buffer, quint16 type, quint16 flags, const QByteArray& main,
        const std::optional<QByteArray>& extra = std::nullopt);
    // Degrees × 2^32 / 360, rounded half away from zero, low 32 bits. Throws
    // invalidCoordinate for NaN and infinities.
    static qint32 semicircles(double degrees);
    static void writeCoordinate(QByteArray& buffer, double degrees);
    // Language entry "EN". Throws textTooLong past 65535 bytes.
    static void writeLString(QByteArray& buffer, const QString& text);
    static void writePString(QByteArray& buffer, const QByteArray& bytes);
    static void writePString(QByteArray& buffer, const QString& text);
    // Nothing when no field is present and not empty.
    static std::optional<QByteArray> makeAddressPayload(const GPIPOIAddress& address);
    static std::optional<QByteArray> makeContactPayload(const GPIPOIContact& contact);
    static void writeMediaRecord(QByteArray& buffer, quint8 soundNumber, const QByteArray& mp3);

    // ---- Symbol bitmaps: the main part of a bitmap record (36-byte header, one palette
    // index per pixel, palette), or nothing when no bitmap can be made.

    // Rendered at 80 × 80, at most 254 opaque colours plus the transparent magenta.
    std::optional<QByteArray> makeBitmapPayload(const QImage& image, quint16 identifier, const QString& label) const;
    // The custom symbol's stored palette bitmap, taken as it is.
    std::optional<QByteArray> makeCustomSymbolBitmapPayload(const QString& reference, quint16 identifier) const;
    // A symbol image file (a BMP with magenta for transparency, or any other image), lying in
    // the folder `inside` where one is given.
    std::optional<QByteArray> makeFileBitmapPayload(
        const QUrl& url, quint16 identifier, const QString& inside = QString()) const;

    // ---- Photos: 480 × 360 JPEG at quality 82, the picture filling the frame. Nothing
    // when the picture cannot be made, and then `reason`, where given, says why.
    std::optional<QByteArray> makeImageJPEG(
        const QUrl& url, const QString& inside = QString(), QString* reason = nullptr) const;

private:
    std::optional<QByteArray> bitmapFor(const BitmapAllocator::Source& source, quint16 identifier) const;
    void log(const QString& line) const;

    Environment m_environment;
};

} // namespace wl
