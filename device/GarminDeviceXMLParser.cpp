#include "device/GarminDeviceXMLParser.h"

#include "device/DeviceIdentityError.h"

#include <QXmlStreamReader>

namespace wl {

GarminDeviceIdentity GarminDeviceXMLParser::parse(const QByteArray& data, const QDateTime& now)
{
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            m_currentElement = reader.qualifiedName().toString();
            m_currentText.clear();
            if (m_currentElement == u"Device")
                m_insideDevice = true;
            else if (m_currentElement == u"Model")
                m_insideModel = true;
            break;
        case QXmlStreamReader::Characters:
            m_currentText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw DeviceIdentityError(DeviceIdentityError::Kind::parseError, reader.errorString());
    if (!m_deviceId || m_deviceId->isEmpty())
        throw DeviceIdentityError(DeviceIdentityError::Kind::missingDeviceId);

    GarminDeviceIdentity identity;
    identity.deviceId = *m_deviceId;
    identity.displayName = m_displayName ? *m_displayName : m_model.value_or(QStringLiteral("Garmin Device"));
    identity.model = m_model;
    identity.detectedType = detectDeviceType(m_model, m_partNumber);
    identity.lastSeen = now;
    return identity;
}

void GarminDeviceXMLParser::endElement(const QString& name)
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
    if (lower && lower->contains(u"xt3"))
        return GarminDeviceType::zumoXT3;
    if (partNumber && partNumber->startsWith(u"006-B4782"))
        return GarminDeviceType::zumoXT3;
    if (lower && (lower->contains(u"xt2") || lower->contains(u"xt 2")))
        return GarminDeviceType::zumoXT2;
    if (lower && lower->contains(u"xt"))
        return GarminDeviceType::zumoXT;
    return GarminDeviceType::zumoXT2;
}

} // namespace wl
