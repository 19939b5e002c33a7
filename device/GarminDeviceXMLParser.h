#pragma once

#include "model/GarminDeviceIdentity.h"
#include "model/GarminDeviceType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace wl {

// Reads a navigator's GarminDevice.xml: the device id and description of <Device>, the
// model description and part number of its <Model>. Element names are compared as
// written; namespaces and attributes play no part. One object serves one parse.
class GarminDeviceXMLParser {
public:
    // The identity, seen at `now`. Throws DeviceIdentityError: parseError with the XML
    // reader's message for malformed XML, missingDeviceId without a non-empty device <Id>.
    GarminDeviceIdentity parse(const QByteArray& data, const QDateTime& now);

    // The model family from the model text (compared in lower case) and the part number.
    static GarminDeviceType detectDeviceType(
        const std::optional<QString>& model, const std::optional<QString>& partNumber);

private:
    void endElement(const QString& name);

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
