#pragma once

#include "core/lan/lan_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// Small helpers shared by the local-network tests: loopback addresses, free ports, raw frames.
namespace LanFixture {

inline QHostAddress loopback(int last)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(last));
}

struct Ports
{
    quint16 udp = 0;
    quint16 tcp = 0;
};

// A UDP and a TCP port that are free on the loopback addresses the tests use.
inline Ports freePorts()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket udp;
        QTcpServer tcp;
        if (!udp.bind(loopback(2), 0) || !tcp.listen(loopback(2), 0))
            continue;
        Ports ports{udp.localPort(), tcp.serverPort()};
        udp.close();
        tcp.close();
        bool free = true;
        for (int last : {3, 4, 5}) {
            QUdpSocket u;
            QTcpServer t;
            free = free && u.bind(loopback(last), ports.udp) && t.listen(loopback(last), ports.tcp);
        }
        if (free)
            return ports;
    }
    return {};
}

// The documented intervals, shortened so that the tests run in well under a second per case.
inline LanTimings fastTimings()
{
    LanTimings t;
    t.beaconInterval = std::chrono::milliseconds(100);
    t.expiryInterval = std::chrono::milliseconds(100);
    t.peerTimeout = std::chrono::milliseconds(700);
    t.headerDeadline = std::chrono::milliseconds(10000);
    t.frameDeadline = std::chrono::milliseconds(10000);
    t.connectTimeout = std::chrono::milliseconds(1000);
    t.flushTimeout = std::chrono::milliseconds(1000);
    t.closeTimeout = std::chrono::milliseconds(1000);
    return t;
}

inline QByteArray lengthPrefix(quint32 length)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, out.data());
    return out;
}

inline QByteArray rawFrame(const QByteArray &body)
{
    return lengthPrefix(quint32(body.size())) + body;
}

inline QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray msgBody(int uid, const QString &text, const QString &name = u"Mallory"_s)
{
    return json({{"t", "msg"}, {"uid", uid}, {"name", name}, {"text", text}});
}

// A raw TCP client that writes exactly the given bytes, from an address of our choosing.
inline std::unique_ptr<QTcpSocket> connectRaw(const QHostAddress &server, quint16 port,
                                              const QHostAddress &from = QHostAddress())
{
    auto socket = std::make_unique<QTcpSocket>();
    if (!from.isNull())
        socket->bind(from);
    socket->connectToHost(server, port);
    if (!socket->waitForConnected(2000))
        return nullptr;
    return socket;
}

} // namespace LanFixture
