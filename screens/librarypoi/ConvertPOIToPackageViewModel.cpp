/*
 * Runs one conversion of a POI file into a package at a time and publishes its state. convert()
 * raises the busy flag, gets a package path in the destination folder, awaits the converter, and
 * then publishes either the new package's URL or an error text; a package made with parts left out
 * yields both. The flag also keeps reset() and a second convert() from disturbing a running
 * conversion.
 */
#include "screens/librarypoi/ConvertPOIToPackageViewModel.h"

#include "formats/poi/POIPackageConverter.h"
#include "formats/poi/POIPackageStore.h"
#include "platform/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace wl {

ConvertPOIToPackageViewModel::ConvertPOIToPackageViewModel(POIPackageStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store ? store : &POIPackageStore::shared())
{
}

void ConvertPOIToPackageViewModel::setConverting(bool converting)
{
    if (m_isConverting == converting)
        return;
    m_isConverting = converting;
    emit isConvertingChanged();
}

void ConvertPOIToPackageViewModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ConvertPOIToPackageViewModel::reset()
{
    if (m_isConverting)
        return;
    setErrorMessage(std::nullopt);
    m_createdURL.clear();
    emit createdURLChanged();
}

// The arguments are taken by value because the coroutine can outlive its caller's variables once
// it suspends.
QCoro::Task<> ConvertPOIToPackageViewModel::convert(
    QUrl source, QUrl destinationFolder, std::function<void(QUrl)> onSuccess)
{
    if (m_isConverting)
        co_return;
    setConverting(true);
    setErrorMessage(std::nullopt);
    QPointer<ConvertPOIToPackageViewModel> self(this);
    std::optional<POIPackageConverter::Conversion> made;
    QString failure;
    try {
        const std::optional<QString> proposal
            = POIPackageConverter::proposedPackagePath(destinationFolder.toLocalFile(), source.toLocalFile());
        if (!proposal)
            throw std::runtime_error(
                QStringLiteral("\"%1\" cannot be made into a package name.").arg(source.fileName()).toStdString());
        POIPackageStore* store = m_store;
        made = co_await POIPackageConverter::convert(source, QUrl::fromLocalFile(*proposal), *store);
    } catch (const std::exception& error) {
        failure = QString::fromStdString(error.what());
    }
    // The object may be destroyed during the await, so no member may be touched before this test.
    if (!self)
        co_return;
    if (made) {
        m_createdURL = made->url;
        emit createdURLChanged();
        // The package is there, but without what is said beside "Created".
        const QStringList leftOut = POIPackageConverter::leftOut(*made);
        if (!leftOut.isEmpty())
            setErrorMessage(partialConversionMessage(leftOut));
        // The busy flag is still set here, so a conversion started directly from the callback or
        // from a slot on `converted` returns at once.
        if (onSuccess)
            onSuccess(made->url);
        emit converted(made->url);
    } else {
        setErrorMessage(failure);
    }
    setConverting(false);
}

QString ConvertPOIToPackageViewModel::packageLimitsNotice()
{
    return POIPackageConverter::packageLimitsNotice();
}

QString ConvertPOIToPackageViewModel::partialConversionMessage(const QStringList& failures)
{
    return QStringLiteral("Not everything went in:\n") + failures.join(u'\n');
}

void ConvertPOIToPackageViewModel::startConversion(const QUrl& source, const QUrl& destinationFolder)
{
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle,
    // and convert() reports a failed conversion through the error text.
    convert(source, destinationFolder);
}

} // namespace wl
