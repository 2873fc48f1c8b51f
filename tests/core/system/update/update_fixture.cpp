/*
 * Builds test archives in memory, computes their digests, and serves a body over HTTP without
 * announcing its length. The archives are reproducible, so a digest taken from one stays right for
 * another made from the same entries. The server works on the event loop of the thread that owns
 * it, so a test must keep that loop running while it waits for a reply.
 */
#include "update_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using namespace Qt::Literals::StringLiterals;

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("cannot create test zip");
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The same entries make the same bytes (and digest), whenever the zip is made.
        info.dateTime = QDateTime(QDate(2024, 1, 1), QTime(12, 0));
        // The upper 16 bits of the external attributes hold the Unix mode; 0120777 is a symbolic
        // link with full permissions. The link flag wins over any permissions given, and an entry
        // with neither keeps the default attributes.
        if (entry.symlink)
            info.externalAttr = quint32(0120777) << 16;
        else if (entry.permissions != QFile::Permissions())
            info.setPermissions(entry.permissions);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            qFatal("cannot add %s to test zip", qPrintable(entry.name));
        file.write(entry.data);
        file.close();
    }
    // Closing writes the central directory at the end of the archive, so the buffer is complete
    // only after this.
    zip.close();
    return buffer.data();
}

QString sha256Hex(const QByteArray &data)
{
    // Gives 64 lowercase hex digits.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

LengthlessServer::LengthlessServer(QByteArray body, QObject *parent)
    : QObject(parent)
    , m_body(std::move(body))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n");
                // For an odd size the second part is the larger: 5 bytes go out as 2 and 3.
                const qsizetype half = m_body.size() / 2;
                socket->write(m_body.left(half));
                // The socket is the timer's context, so the second part is dropped if the socket
                // is deleted first. disconnectFromHost() still sends what is waiting before it
                // closes, and that close marks the end of the body.
                QTimer::singleShot(50, socket, [socket, rest = m_body.mid(half)] {
                    socket->write(rest);
                    socket->disconnectFromHost();
                });
            });
        }
    });
}

QString LengthlessServer::url() const
{
    // The system picks the port in listen(), so the address is usable only after that call has
    // succeeded.
    return u"http://127.0.0.1:%1/update.zip"_s.arg(m_server.serverPort());
}
