#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace wl {

// One child element of a kept GPX 1.1 metadata element, read with namespaces, and made
// what the GPX 1.1 schema gives metadata: the WizardGPXWriter's helper for raw metadata.
//
// A child is read in the namespaces declared around it (prefix to URI, the default
// namespace under ""), so a child is GPX's own by its namespace, whatever its prefix or a
// default namespace redeclared on the way says. A child the schema takes as it stands is
// copied as written; another is rebuilt from what it holds in the written file's default
// namespace (GPX 1.1), keeping the data a rider would want (the text of an element that
// should hold text alone; a person written as text as a person with that name; an e-mail
// address written as text split into its id and domain) and leaving out, with a log line,
// what cannot be made valid (a link without an address, a copyright without its author).
class GPXMetadataChild {
public:
    // Nothing when `xml` is not one well-formed element or uses a prefix declared nowhere.
    static std::optional<GPXMetadataChild> read(const QString& xml, const QHash<QString, QString>& namespaces);

    const QString& namespaceUri() const { return m_root.uri; }
    const QString& localName() const { return m_root.name; }
    // Whether it is GPX 1.1's own metadata child of the given local name.
    bool isGpx(QStringView name) const;

    // The child as GPX 1.1 metadata takes it, for desc, author, copyright, link and
    // keywords, and for time as far as its form goes (its value, bounds and extensions are
    // the writer's own business); `xml` as written when the schema takes it so. Nothing,
    // with a log line, when it cannot be made valid.
    std::optional<QString> mended(const QString& xml) const;

    struct Node {
        QString uri;
        QString name;
        // The attributes that are no namespace declarations: (namespace, local name) to value.
        QList<std::pair<std::pair<QString, QString>, QString>> attributes;
        QList<Node> children;
        QString directText; // text directly in the element
        // Where its text, that of its descendants with it, lies in the child's text.
        qsizetype textBegin = 0;
        qsizetype textEnd = 0;
    };

private:
    Node m_root;
    QString m_text;
};

} // namespace wl
