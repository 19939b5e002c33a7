#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

namespace wl::test {

// A tile server on the loopback interface for tests: answers "/<z>/<x>/<y>.png" with a
// one-colour PNG tile (cacheable for a day), "/missing/..." with 404 and "/garbage/..."
// with a body that is not an image. It records each request's path and User-Agent.
class LoopbackTileServer : public QObject {
public:
    struct Request {
        QByteArray path;
        QByteArray userAgent;
    };

    explicit LoopbackTileServer(QColor colour)
    {
        setColour(colour);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString urlTemplate(const QString& prefix = QString()) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2/{z}/{x}/{y}.png").arg(m_server.serverPort()).arg(prefix);
    }
    const QList<Request>& requests() const { return m_requests; }
    // Answers every request with 503 from now on (a server that is down for a while).
    void setFailing(bool failing) { m_failing = failing; }
    // The colour of the tiles served from now on; translucent colours give translucent tiles.
    void setColour(QColor colour)
    {
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(colour);
        m_png.clear();
        QBuffer buffer(&m_png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    void close() { m_server.close(); }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& pending = m_buffers[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = pending.left(end).split('\n');
        pending.remove(0, end + 4);
        Request request;
        request.path = lines.value(0).split(' ').value(1);
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        m_requests.append(request);
        QByteArray status = "200 OK";
        QByteArray type = "image/png";
        QByteArray body = m_png;
        if (m_failing) {
            status = "503 Service Unavailable";
            type = "text/plain";
            body = "down";
        } else if (request.path.startsWith("/missing/")) {
            status = "404 Not Found";
            type = "text/plain";
            body = "no such tile";
        } else if (request.path.startsWith("/garbage/")) {
            body = "<html>definitely not a png</html>";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nCache-Control: public, max-age=86400\r\n\r\n" + body);
    }

    QTcpServer m_server;
    QByteArray m_png;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
    bool m_failing = false;
};

} // namespace wl::test
