/*
 * Turns XML reader events into a GarminDeviceIdentity. The start and text handlers gather the text
 * of the current element, endElement files it according to the Device and Model flags, and parse
 * checks the id and builds the result once the whole document has been read. The flags and found
 * values are members that parse doesn't reset.
 */
#include "device/GarminDeviceXMLParser.h"

#include "device/DeviceIdentityError.h"

namespace wl {

GarminDeviceIdentity GarminDeviceXMLParser::parse(const QByteArray& data, const QDateTime& now)
{
    try {
        XmlEventReader::read(data, *this, maximumDepth);
    } catch (const XmlReadError& error) {
        throw DeviceIdentityError(DeviceIdentityError::Kind::parseError, error.message());
    }
    if (!m_deviceId || m_deviceId->isEmpty())
        throw DeviceIdentityError(DeviceIdentityError::Kind::missingDeviceId);

    GarminDeviceIdentity identity;
    identity.deviceId = *m_deviceId;
    // The device's own description wins, then the model text, then the fixed name. An empty
    // description element still counts as present, so it gives an empty display name rather than
    // the model.
    identity.displayName = m_displayName ? *m_displayName : m_model.value_or(QStringLiteral("Garmin Device"));
    identity.model = m_model;
    identity.detectedType = detectDeviceType(m_model, m_partNumber);
    identity.lastSeen = now;
    return identity;
}

void GarminDeviceXMLParser::startTag(QStringView name, const XmlAttributes&)
{
    m_currentElement = name.toString();
    m_currentText.clear();
    if (name == u"Device")
        m_insideDevice = true;
    else if (name == u"Model")
        m_insideModel = true;
}

void GarminDeviceXMLParser::characters(QStringView text)
{
    m_currentText += text;
}

void GarminDeviceXMLParser::endElement(QStringView name)
{
    const QString text = m_currentText.trimmed();
    if (name == u"Device") {
        m_insideDevice = false;
    } else if (name == u"Model") {
        m_insideModel = false;
    } else if (name == u"Id") {
        if (m_insideDevice && !m_insideModel)
            m_deviceId = text;
    } else if (name == u"Description") {
        // Model is tested first because m_insideDevice is still true inside a Model nested in
        // Device.
        if (m_insideModel)
            m_model = text;
        else if (m_insideDevice)
            m_displayName = text;
    } else if (name == u"PartNumber") {
        if (m_insideModel)
            m_partNumber = text;
    }
    m_currentElement.clear();
    m_currentText.clear();
}

GarminDeviceType GarminDeviceXMLParser::detectDeviceType(
    const std::optional<QString>& model, const std::optional<QString>& partNumber)
{
    const std::optional<QString> lower = model ? std::optional<QString>(model->toLower()) : std::nullopt;
    // The order matters: "zumo xt3" and "zumo xt2" both contain "xt", so the bare test comes last.
    if (lower && lower->contains(u"xt3"))
        return GarminDeviceType::zumoXT3;
    // This outranks an XT2 model text.
    if (partNumber && partNumber->startsWith(u"006-B4782"))
        return GarminDeviceType::zumoXT3;
    if (lower && (lower->contains(u"xt2") || lower->contains(u"xt 2")))
        return GarminDeviceType::zumoXT2;
    if (lower && lower->contains(u"xt"))
        return GarminDeviceType::zumoXT;
    return GarminDeviceType::zumoXT2;
}

} // namespace wl
