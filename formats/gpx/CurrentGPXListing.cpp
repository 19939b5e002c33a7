#include "formats/gpx/CurrentGPXListing.h"

#include "formats/gpx/GPXDialect.h"
#include "formats/gpx/GPXElementText.h"
#include "formats/gpx/GPXEventReader.h"
#include "formats/gpx/GPXFileReadError.h"
#include "formats/gpx/GPXImportParserError.h"
#include "platform/ApplicationEnd.h"
#include "platform/ConcurrentTask.h"

#include <string>

namespace wl {

namespace {

// The reader hands over GPX elements by their local name, and only where GPX allows them:
// a waypoint or route it hands over at the second level is one of the document's. Inside
// the metadata, names arrive as written, but nothing there stands at the second level.
class ListingReader final : public GPXEventHandler {
public:
    CurrentGPXListing listing;

    void startTag(QStringView name, const GPXAttributes& attributes) override
    {
        ++m_depth;
        if (m_depth == itemDepth) {
            m_item = name == u"wpt" ? Item::waypoint : name == u"rte" ? Item::route : Item::none;
            m_name.reset();
            m_symbol.reset();
            m_nameRead = false;
            m_symbolRead = false;
            if (m_item == Item::waypoint) {
                m_latitude = gpx::latitudeAttribute(attributes);
                m_longitude = gpx::longitudeAttribute(attributes);
            }
        } else if (m_depth == fieldDepth && m_item != Item::none) {
            m_field = Field::none;
            if (name == u"name" && !m_nameRead)
                m_field = Field::name;
            else if (name == u"sym" && m_item == Item::waypoint && !m_symbolRead)
                m_field = Field::symbol;
            m_text.clear();
        }
    }

    // Texts stay the parser's UTF-8: only a name or a symbol becomes text, once, and the
    // rest (the blanks between elements, the texts of fields and extensions nothing here
    // shows) is passed over where it stands.
    bool takesUtf8Text() const override { return true; }
    // A name that runs long is gathered here, never held whole by the reader as well.
    bool takesLongTextInChunks() const override { return true; }

    void characters(QStringView text) override { utf8Characters(text.toUtf8()); }

    void utf8Characters(QByteArrayView text) override
    {
        // Only the field's own text: an element of another namespace inside it is not
        // part of the name. Blanks in front of it are never kept, however many.
        if (m_depth != fieldDepth || m_field == Field::none)
            return;
        const QByteArrayView kept = m_text.empty() ? gpx::withoutLeadingBlanks(text) : text;
        m_text.append(kept.data(), std::size_t(kept.size()));
    }

    void endElement(QStringView) override
    {
        if (m_depth == fieldDepth && m_field != Field::none) {
            // The first of each counts, as GPX has one of each.
            std::optional<QString>& value = m_field == Field::name ? m_name : m_symbol;
            (m_field == Field::name ? m_nameRead : m_symbolRead) = true;
            value = gpx::ElementText(QByteArrayView(m_text.data(), qsizetype(m_text.size()))).unlessEmpty();
            m_field = Field::none;
        } else if (m_depth == itemDepth) {
            if (m_item == Item::waypoint && m_latitude && m_longitude)
                listing.waypoints.append(
                    { std::move(m_name), Coordinate { *m_latitude, *m_longitude }, std::move(m_symbol) });
            else if (m_item == Item::route && m_name)
                listing.routeNames.append(std::move(*m_name));
            m_item = Item::none;
        }
        --m_depth;
    }

private:
    enum class Item { none, waypoint, route };
    enum class Field { none, name, symbol };
    static constexpr int itemDepth = 2;
    static constexpr int fieldDepth = 3;

    int m_depth = 0;
    Item m_item = Item::none;
    Field m_field = Field::none;
    // The field's text so far, UTF-8.
    std::string m_text;
    std::optional<QString> m_name;
    std::optional<QString> m_symbol;
    bool m_nameRead = false;
    bool m_symbolRead = false;
    std::optional<double> m_latitude;
    std::optional<double> m_longitude;
};

} // namespace

CurrentGPXListing CurrentGPXListing::readFile(const GuardedPath& path, qint64 maxSize)
{
    GuardedFileStream file(maxSize);
    if (const std::optional<QString> refused = file.openFile(path))
        throw GPXFileReadError(path.path, *refused);
    ListingReader reader;
    try {
        GPXEventReader::readDocument(file, reader);
    } catch (const GPXImportParserError& error) {
        reader.listing.failure = error.errorDescription();
    }
    // A read that failed looks to the parser like the document's end: the file's own
    // reason is the one to give.
    if (file.refusal())
        throw GPXFileReadError(path.path, *file.refusal());
    // An empty file lists nothing.
    if (file.bytesRead() == 0)
        return {};
    return std::move(reader.listing);
}

QCoro::Task<CurrentGPXListing> CurrentGPXListing::readFileInBackground(GuardedPath path)
{
    // Named before it is awaited: GCC 12 destroys a closure written inside the co_await
    // expression twice.
    auto job = [path = std::move(path)] {
        const EndableRead endable;
        return readFile(path);
    };
    co_return co_await runConcurrently(std::move(job));
}

} // namespace wl
