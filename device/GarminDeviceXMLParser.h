#pragma once

#include "model/GarminDeviceIdentity.h"
#include "model/GarminDeviceType.h"
#include "platform/XmlEventReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace wl {

// Reads a navigator's GarminDevice.xml: the device id and description of <Device>, the
// model description and part number of its <Model>. Element names are compared as
// written; namespaces and attributes play no part (an element with any number of them
// costs time linear in its length). One object serves one parse.
class GarminDeviceXMLParser : private XmlEventHandler {
public:
    // How deep elements may nest; the file's own structure is three levels.
    static constexpr int maximumDepth = 512;

    // The identity, seen at `now`. Throws DeviceIdentityError: parseError with the XML
    // reader's message for malformed XML, missingDeviceId without a non-empty device <Id>.
    GarminDeviceIdentity parse(const QByteArray& data, const QDateTime& now);

    // The model family from the model text (compared in lower case) and the part number.
    static GarminDeviceType detectDeviceType(
        const std::optional<QString>& model, const std::optional<QString>& partNumber);

private:
    void startTag(QStringView name, const XmlAttributes& attributes) override;
    void characters(QStringView text) override;
    void endElement(QStringView name) override;
    // Each start tag empties the text, so the text in front of one is never wanted.
    bool usesTextBeforeStartTags() const override { return false; }

    std::optional<QString> m_deviceId;
    std::optional<QString> m_displayName;
    std::optional<QString> m_model;
    std::optional<QString> m_partNumber;
    QString m_currentElement;
    QString m_currentText;
    bool m_insideDevice = false;
    bool m_insideModel = false;
};

} // namespace wl
