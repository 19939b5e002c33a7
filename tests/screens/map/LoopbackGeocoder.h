/*
 * Runs a small HTTP server inside the test process, driven by the Qt event loop. Bytes gather per
 * socket until a header block is complete; serve() then records the request, looks up the answer
 * by its query text and writes it after the delay. An answer must therefore be scripted before its
 * request arrives.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace wl::test {

// A Nominatim-compatible geocoder on the loopback interface for tests. Each query text
// ("q") is answered as scripted (status, body, delay); an unscripted query gets an empty
// list. It records the query parameters and User-Agent of each request.
class LoopbackGeocoder : public QObject {
public:
    struct Answer {
        QByteArray status = "200 OK";
        QByteArray body = "[]";
        int delayMs = 0;
    };
    struct Request {
        QUrlQuery query;
        QByteArray userAgent;
    };

    LoopbackGeocoder()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        // No port is given, so the system picks a free one; endpoint() reads it back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1/search").arg(m_server.serverPort()); }
    // Scripting the same query again replaces its earlier answer.
    void script(const QString& query, Answer answer) { m_answers.insert(query, std::move(answer)); }
    const QList<Request>& requests() const { return m_requests; }

    // One place as the geocoder writes it (coordinates as texts).
    static QByteArray place(const QByteArray& name, const QByteArray& lat, const QByteArray& lon,
        const QByteArray& displayName, const QByteArray& category = "amenity", const QByteArray& type = "fuel")
    {
        // Gives a bare object, so a body needs brackets around one or more of these. The texts go
        // in unescaped and must already be valid inside JSON strings.
        return "{\"place_id\":1,\"lat\":\"" + lat + "\",\"lon\":\"" + lon + "\",\"category\":\"" + category
            + "\",\"type\":\"" + type + "\",\"name\":\"" + name + "\",\"display_name\":\"" + displayName + "\"}";
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& pending = m_buffers[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        // A request may arrive in pieces; what came so far stays in the buffer for the next
        // readyRead.
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.remove(0, end + 4);
        Request request;
        const QUrl url(QString::fromLatin1(lines.value(0).split(' ').value(1)));
        request.query = QUrlQuery(url);
        for (const QByteArray& line : lines) {
            // The name is matched in any letter case; its 11 characters are cut off, and trimming
            // drops the "\r" left by the split.
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        m_requests.append(request);
        const Answer answer = m_answers.value(request.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded));
        const QByteArray reply = "HTTP/1.1 " + answer.status + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(answer.body.size()) + "\r\n\r\n" + answer.body;
        // The socket may be destroyed during the delay; the guard is then null and nothing is
        // written.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(answer.delayMs, this, [guarded, reply] {
            if (guarded)
                guarded->write(reply);
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, Answer> m_answers;
    QList<Request> m_requests;
};

} // namespace wl::test
