#pragma once

#include "screens/map/LocationProvider.h"

#include <optional>

namespace wl::test {

// A position source for tests: available or not, answering each request with the scripted
// coordinate or message (or not at all, until told to).
class FakeLocationProvider : public LocationProvider {
public:
    explicit FakeLocationProvider(bool available, QObject* parent = nullptr)
        : LocationProvider(parent)
        , m_available(available)
    {
    }

    bool isAvailable() const override { return m_available; }
    void requestLocation() override
    {
        ++requests;
        if (answer)
            emit located(*answer);
        else if (!failure.isEmpty())
            emit failed(failure);
    }

    std::optional<Coordinate> answer;
    QString failure;
    int requests = 0;

private:
    bool m_available;
};

} // namespace wl::test
