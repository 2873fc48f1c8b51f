/*
 * Answers HTTP requests on loopback with a very large image/jpeg body, produced from one repeated
 * 256 KiB chunk instead of being held in memory. serve waits for the end of the request head and
 * sends the reply head; pump then tops up the socket whenever bytes have gone out. The byte count
 * and the clock belong to the object, not to a connection.
 */
#include "endless_picture.h"

#include <QTcpSocket>

#include <memory>

using namespace Qt::Literals::StringLiterals;

EndlessPicture::EndlessPicture(bool announceLength, QObject *parent)
    : QObject(parent)
    , m_announce(announceLength)
    , m_chunk(256 * 1024, '\0')
{
    m_chunk.replace(0, 4, "\xFF\xD8\xFF\xE0");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

bool EndlessPicture::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QString EndlessPicture::url() const
{
    return u"http://127.0.0.1:%1/photos/big.jpg"_s.arg(m_server.serverPort());
}

void EndlessPicture::serve(QTcpSocket *socket)
{
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
        // The head is cut down to the bare blank line once answered, which marks the connection as
        // served; later input is ignored.
        if (head->endsWith("\r\n\r\n"))
            return;
        *head += socket->readAll();
        // A request may arrive in pieces, so nothing is sent before its blank line.
        if (!head->contains("\r\n\r\n"))
            return;
        *head = "\r\n\r\n";
        ++m_requests;
        m_age.start();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n"
                      + (m_announce ? "Content-Length: " + QByteArray::number(size) + "\r\n"
                                    : QByteArray("Connection: close\r\n"))
                      + "\r\n");
        pump(socket);
    });
    connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        m_closed = true;
        socket->deleteLater();
    });
}

void EndlessPicture::pump(QTcpSocket *socket)
{
    if (!m_age.isValid())
        return;
    // Bounds the queue: with just under 1 MiB waiting one more chunk is added, so it stays below
    // 1.25 MiB however slowly the client reads. Sending also stops 60 s after the latest request.
    while (socket->bytesToWrite() < 1024 * 1024 && m_sent < size && m_age.elapsed() < 60000) {
        socket->write(m_chunk);
        m_sent += m_chunk.size();
    }
}
