#pragma once

#include "device/GPXDataProvider.h"
#include "formats/gpx/GPXFileReadError.h"
#include "tests/support/CurrentGPXListingOf.h"

#include <QList>
#include <QObject>

#include <QCoro/QCoroSignal>

namespace wl::test {

// A GPX provider for the Current.gpx models whose every fetch answers as the test scripted it.

// Holds a fetch until the test opens it, so that loads can be made to overlap.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Answers each fetch with the next scripted reply: bytes, a read failure or, behind a
// gate, either of them later.
class ScriptedProvider final : public GPXDataProvider {
public:
    struct Reply {
        Reply(std::optional<QByteArray> data, std::optional<QString> failure = std::nullopt, Gate* gate = nullptr)
            : data(std::move(data))
            , failure(std::move(failure))
            , gate(gate)
        {
        }
        std::optional<QByteArray> data;
        std::optional<QString> failure;
        Gate* gate = nullptr;
    };

    explicit ScriptedProvider(QList<Reply> replies)
        : m_replies(std::move(replies))
    {
    }

    QCoro::Task<std::optional<GPXRoute>> route(QString /*name*/) const override { co_return std::nullopt; }

    QCoro::Task<std::optional<QByteArray>> currentGPXData() const override
    {
        const Reply reply = m_replies.at(m_next++);
        if (reply.gate)
            co_await qCoro(reply.gate, &Gate::opened);
        if (reply.failure)
            throw GPXFileReadError(QStringLiteral("/volume/GPX/Current.gpx"), *reply.failure);
        co_return reply.data;
    }

    // The listing of the next reply's bytes, as the real providers read a file's.
    QCoro::Task<std::optional<CurrentGPXListing>> currentGPXListing() const override
    {
        const std::optional<QByteArray> data = co_await currentGPXData();
        if (!data)
            co_return std::nullopt;
        const CurrentGPXFileOf file(*data);
        co_return co_await CurrentGPXListing::readFileInBackground(file.path());
    }

private:
    QList<Reply> m_replies;
    mutable qsizetype m_next = 0;
};

} // namespace wl::test
