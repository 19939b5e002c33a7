#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace wl {

// One XML start tag taken apart in a single pass, with the place of each attribute in the
// text, so that a writer can keep the tag as it stood and leave out or change single
// attributes. A source's gpx tag may hold megabytes of attributes: nothing here looks at
// the text more than once (an XML reader checks attribute names for duplicates pair by
// pair).
struct GPXStartTag {
    struct Attribute {
        QString name; // qualified, as written
        QString value; // references resolved
        qsizetype start = 0; // the white space before the name
        qsizetype valueStart = 0; // after the opening quote
        qsizetype end = 0; // after the closing quote
    };

    QString name;
    QList<Attribute> attributes;
    qsizetype closeAt = 0; // the ">" (or the "/" of "/>")
    bool selfClosed = false;

    // Nothing when `text` is not exactly one well-formed start tag ("<" to ">", blanks
    // after it allowed): names and quoting as XML wants them, only the predefined entities
    // and character references, no attribute twice.
    static std::optional<GPXStartTag> read(QStringView text);

    // The namespace declarations: prefix to URI, the default namespace under "".
    QHash<QString, QString> declarations() const;
    const Attribute* attribute(QStringView qualifiedName) const;
};

} // namespace wl
