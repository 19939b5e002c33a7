/*
 * Passes a speech request on to the area currently set, and fails with a readable message when
 * none was set or the area has since been destroyed.
 */
#include "screens/poidetail/POISpeechSource.h"

#include "screens/librarypoi/LibraryPOIAreaViewModel.h"

#include <stdexcept>

namespace wl {

void LibraryPOISpeechSource::setArea(LibraryPOIAreaViewModel* area)
{
    if (m_area == area)
        return;
    m_area = area;
    emit areaChanged();
}

QCoro::Task<QUrl> LibraryPOISpeechSource::renderSpeech(QString text)
{
    LibraryPOIAreaViewModel* area = m_area;
    if (!area)
        throw std::runtime_error("No POI package is open.");
    co_return co_await area->renderSpeech(std::move(text));
}

} // namespace wl
