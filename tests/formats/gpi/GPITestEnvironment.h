/*
 * Sets up what a test needs to run the real builder on small known input: a temporary folder tree
 * with custom bitmaps and drawn pictures, one symbol registry reading from that tree, and a log
 * kept in memory. The constructor fills the folders first; builder() then hands out builders that
 * share the registry and append to the log, which the test reads afterwards through logLines().
 * poi() makes the entries to feed them.
 */
#pragma once

// A GPI builder over temporary folders: catalogue pictures drawn by the test, the hand
// custom symbol bitmaps of tests/fixtures/gpi, and a log that the test can read.

#include "formats/gpi/GPIFileBuilder.h"
#include "symbols/WaypointSymbolRegistry.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace wl::test {

// The part after the colon is also the stem of the bitmap file that the constructor copies into
// the custom folder, so the two must be changed together.
inline const QString customSymbolA = QStringLiteral("Custom:C0FFEE00-0000-4000-8000-00000000000A");
inline const QString customSymbolB = QStringLiteral("Custom:C0FFEE00-0000-4000-8000-00000000000B");

class GPITestEnvironment {
public:
    GPITestEnvironment()
    {
        // The folders must exist before the copies and drawings below, since neither QFile::copy
        // nor QImage::save creates a missing folder.
        QDir(m_dir.path()).mkpath(QStringLiteral("custom"));
        QDir(m_dir.path()).mkpath(QStringLiteral("art"));
        QDir(m_dir.path()).mkpath(QStringLiteral("files"));
        QFile::copy(fixturePath(QStringLiteral("gpi/custom-symbol-a~hand.bmp")),
            customDirectory() + QStringLiteral("/C0FFEE00-0000-4000-8000-00000000000A_80.bmp"));
        QFile::copy(fixturePath(QStringLiteral("gpi/custom-symbol-b~hand.bmp")),
            customDirectory() + QStringLiteral("/C0FFEE00-0000-4000-8000-00000000000B_80.bmp"));
        // Three catalogue pictures, each in a colour of its own; every other catalogue
        // symbol has no picture here.
        drawArt(QStringLiteral("IOP_SYM_BLUE_FLAG"), QColor(0, 0, 200));
        drawArt(QStringLiteral("IOP_SYM_KNIFE"), QColor(200, 0, 0));
        drawArt(QStringLiteral("IOP_SYM_ANCHOR"), QColor(0, 120, 0));
    }

    QString customDirectory() const { return m_dir.path() + QStringLiteral("/custom"); }
    QString artDirectory() const { return m_dir.path() + QStringLiteral("/art"); }
    QString filePath(const QString& name) const { return m_dir.path() + QStringLiteral("/files/") + name; }
    const QStringList& logLines() const { return *m_log; }

    // One registry for every builder of the environment, as the application keeps one.
    const std::shared_ptr<const WaypointSymbolRegistry>& symbols() const
    {
        // Made on first use and then kept, so that pictures loaded by one build are still there
        // for the next.
        if (!m_symbols) {
            WaypointSymbolRegistry::Sources sources;
            sources.symbolSource = [] { return QString(); };
            sources.customSymbolsDirectory = customDirectory();
            sources.resourceDirectory = artDirectory();
            m_symbols = std::make_shared<const WaypointSymbolRegistry>(sources);
        }
        return m_symbols;
    }

    GPIFileBuilder builder() const
    {
        GPIFileBuilder::Environment environment;
        environment.symbols = symbols();
        environment.customSymbolsDirectory = customDirectory();
        // The lambda holds its own share of the log, so a builder that outlives this object still
        // has a list to append to.
        environment.log = [log = m_log](const QString& line) { log->append(line); };
        return GPIFileBuilder(environment);
    }

private:
    void drawArt(const QString& name, const QColor& colour) const
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // An opaque 8 by 8 square, pixels 4 to 11 each way, inside a transparent margin, so each
        // picture has both a colour and transparency.
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                image.setPixelColor(x, y, colour);
        image.save(artDirectory() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Deletes the whole tree on destruction, so the environment must outlive any build that still
    // reads from it.
    QTemporaryDir m_dir;
    mutable std::shared_ptr<const WaypointSymbolRegistry> m_symbols;
    std::shared_ptr<QStringList> m_log = std::make_shared<QStringList>();
};

inline POIImportEntry poi(const QString& name, double latitude, double longitude, const QString& symbol = QString())
{
    POIImportEntry entry;
    entry.name = name;
    entry.coordinate = { latitude, longitude };
    entry.symbol = symbol;
    return entry;
}

} // namespace wl::test
