#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace wl {

class POIPackageStore;

// The conversion of a GPI file of the library into an editable POI package beside it
// ("<name>.wlpoi", or the next free numbered name), for the conversion sheet. The GPI file
// is left as it was. One conversion at a time: a second start while one runs is ignored.
class ConvertPOIToPackageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the library POI area")
    Q_PROPERTY(bool isConverting READ isConverting NOTIFY isConvertingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    // The package made by the last successful conversion (empty before one).
    Q_PROPERTY(QUrl createdURL READ createdURL NOTIFY createdURLChanged)
    // What a package cannot take from a POI file, told before the conversion.
    Q_PROPERTY(QString packageLimitsNotice READ packageLimitsNotice CONSTANT)

public:
    // Over the shared package store, or the one a test gives.
    explicit ConvertPOIToPackageViewModel(POIPackageStore* store = nullptr, QObject* parent = nullptr);

    bool isConverting() const { return m_isConverting; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const QUrl& createdURL() const { return m_createdURL; }
    static QString packageLimitsNotice();

    // Converts `source` into a package in `destinationFolder`; `onSuccess` gets the folder
    // made. A failure goes to errorMessage; so does all that a package that was made left
    // out of the file (partialConversionMessage of POIPackageConverter::leftOut).
    static QString partialConversionMessage(const QStringList& failures);
    QCoro::Task<> convert(QUrl source, QUrl destinationFolder, std::function<void(QUrl)> onSuccess = {});
    Q_INVOKABLE void startConversion(const QUrl& source, const QUrl& destinationFolder);
    // Forgets the last outcome when a sheet opens again.
    Q_INVOKABLE void reset();

signals:
    void isConvertingChanged();
    void errorMessageChanged();
    void createdURLChanged();
    void converted(const QUrl& packageURL);

private:
    void setConverting(bool converting);
    void setErrorMessage(std::optional<QString> message);

    POIPackageStore* m_store;
    bool m_isConverting = false;
    std::optional<QString> m_errorMessage;
    QUrl m_createdURL;
};

} // namespace wl
