#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace wl {

// The descriptions of points of interest come from GPI files and packages, that is from
// anyone. A description with markup is shown as a small rich-text subset only: paragraphs,
// headings, line breaks, emphasis, lists, quotes, code, tables and links. Every attribute is
// dropped except the target of a link, and a link survives only towards http, https or
// mailto; images, styles, scripts and every other element that could load or run something
// go, scripts and styles with their content. Other elements of HTML give way to their text;
// a tag whose name is no element of HTML ("<daily>") is text and is shown as it was typed.
namespace POIDescriptionMarkup {

// The rich text to show, or nothing when the description has no "<" (it is shown as it
// stands, entities included).
std::optional<QString> richText(const QString& description);
// A link the screens may open: a valid http or https URL with a host, or a mailto URL.
bool isOpenableLink(const QUrl& url);
// The description editor's toolbar: the whole text wrapped in <tag>…</tag> (an empty text
// gives the empty element), and "<br/>" appended.
QString wrapped(const QString& text, const QString& tag);
QString withLineBreak(const QString& text);

} // namespace POIDescriptionMarkup

// The same for the views.
class POIDescriptionMarkupHelper : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(POIDescriptionMarkup)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString wrapped(const QString& text, const QString& tag) const
    {
        return POIDescriptionMarkup::wrapped(text, tag);
    }
    Q_INVOKABLE QString withLineBreak(const QString& text) const { return POIDescriptionMarkup::withLineBreak(text); }
    Q_INVOKABLE bool isOpenableLink(const QString& link) const
    {
        return POIDescriptionMarkup::isOpenableLink(QUrl(link, QUrl::StrictMode));
    }
};

} // namespace wl
