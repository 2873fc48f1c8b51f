/*
 * Accepts plain TCP connections, collects bytes until a request head is complete and records its
 * target and header names, then leaves the reply to the test. Each recorded request gets an index
 * in order of arrival, and sendHead(), send() and close() address the connection by that index. A
 * test therefore calls listen(), waits with waitForCount() and only then writes. Entries stay
 * after a disconnect, so earlier indexes keep their meaning.
 */
#include "stream_server.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

QUrlQuery StreamServer::Connection::query() const
{
    const qsizetype q = target.indexOf('?');
    return QUrlQuery(q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1)));
}

bool StreamServer::listen()
{
    connect(&m_server, &QTcpServer::newConnection, this, &StreamServer::onConnection);
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString StreamServer::origin() const
{
    return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort());
}

bool StreamServer::waitForCount(qsizetype n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return count() >= n; }, timeoutMs);
}

void StreamServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        // A head can arrive in pieces, so the bytes are kept between readyRead signals. The
        // handler shares ownership of the buffer and keeps it alive.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            // One request is recorded per connection; bytes that follow it are ignored.
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            QList<QByteArray> names;
            // Starts at 1 to skip the request line.
            for (qsizetype i = 1; i < lines.size(); ++i)
                names.append(lines.at(i).left(lines.at(i).indexOf(':')).trimmed().toLower());
            m_connections.append({socket, lines.value(0).trimmed().split(' ').value(1), names});
            if (autoHead)
                sendHead(m_connections.size() - 1);
            Q_EMIT requestReceived();
        });
    }
}

void StreamServer::sendHead(qsizetype i, int status)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Failed") + "\r\n";
    if (status == 200)
        head += "Content-Type: text/event-stream\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    else
        head += "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    send(i, head);
}

void StreamServer::send(qsizetype i, const QByteArray &bytes)
{
    if (QTcpSocket *socket = m_connections.at(i).socket) {
        socket->write(bytes);
        // Pushes the bytes out now, so that two calls are less likely to be joined into one write.
        socket->flush();
    }
}

void StreamServer::close(qsizetype i)
{
    if (QTcpSocket *socket = m_connections.at(i).socket)
        socket->disconnectFromHost();
}
