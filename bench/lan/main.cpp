// Delivery time of texts between two local-network services on loopback, against a plain TCP
// connect-write-read of the same bytes.

#include "core/lan/lan_protocol.h"
#include "core/lan/lan_service.h"

#include <QCoreApplication>
#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

namespace {

// Two LanService objects run in one process on separate loopback addresses. Once they have found
// each other, texts go out one at a time, each timed from before the send to the receiver's
// messageReceived signal. The same framed bytes are then written over a fresh TCP connection per
// text, timed until the listener has read them all. Sender and receiver share one event loop, so a
// single clock serves both ends. An uncounted warm-up pass precedes each measured pass.
constexpr int kTexts = 1000;
constexpr int kWarmUp = 50;

// Sorts its own copy and picks the nearest rank: for 1000 values and p = 0.99, 0.99 * 999 + 0.5 =
// 989.51, so index 989. The vector must not be empty, because size() - 1 would wrap around.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Finds one port number usable for both TCP and UDP on both addresses. All probe sockets close on
// return, which leaves the port for the services to bind. Returns 0 after 50 failed attempts.
quint16 freePort(const QHostAddress &a, const QHostAddress &b)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(a, 0))
            continue;
        const quint16 port = probe.serverPort();
        QUdpSocket u1, u2;
        QTcpServer t2;
        // The probe still holds TCP on the first address, so these three binds cover the remaining
        // combinations.
        if (u1.bind(a, port) && u2.bind(b, port) && t2.listen(b, port))
            return port;
    }
    return 0;
}

QCoro::Task<std::vector<double>> lanDelivery(LanService &from, LanService &to, int count)
{
    std::vector<double> ms;
    qint64 receivedAt = -1;
    QElapsedTimer clock;
    clock.start();
    auto connection = QObject::connect(&to, &LanService::messageReceived, &to,
                                       [&](const LanMessage &) { receivedAt = clock.nsecsElapsed(); });
    const QString text = u"benchmark text of an ordinary length, with a few words in it"_s;
    for (int i = 0; i < count; ++i) {
        receivedAt = -1;
        const qint64 began = clock.nsecsElapsed();
        const bool ok = co_await from.sendText(to.myUid(), text);
        // The text can arrive while sendText() is still awaited. Waiting for the signal then would
        // miss it and sit out the full 2 seconds, so receivedAt is looked at first.
        if (ok && receivedAt < 0)
            co_await qCoro(&to, &LanService::messageReceived, 2s);
        if (!ok || receivedAt < 0) {
            std::fprintf(stderr, "lan: text %d was not delivered\n", i);
            continue;
        }
        ms.push_back(double(receivedAt - began) / 1e6);
    }
    // The handler refers to locals of this coroutine, while the service lives on into the next
    // pass.
    QObject::disconnect(connection);
    co_return ms;
}

// The same frame over a fresh plain connection: connect, write, and the server has read it all.
QCoro::Task<std::vector<double>> plainDelivery(const QHostAddress &server, int count, const QByteArray &payload)
{
    QTcpServer listener;
    listener.setProxy(QNetworkProxy::NoProxy);
    listener.listen(server, 0);
    std::vector<double> ms;
    qint64 receivedAt = -1;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            // TCP may deliver the payload in pieces, so each connection gathers its own bytes
            // until the full size is there. The handler owns the buffer.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket, buffer] {
                *buffer += socket->readAll();
                if (buffer->size() >= payload.size()) {
                    receivedAt = clock.nsecsElapsed();
                    socket->abort();
                    socket->deleteLater();
                }
            });
        }
    });
    for (int i = 0; i < count; ++i) {
        receivedAt = -1;
        const qint64 began = clock.nsecsElapsed();
        QTcpSocket client;
        client.setProxy(QNetworkProxy::NoProxy);
        const bool ok = co_await qCoro(client).connectToHost(server, listener.serverPort(), QIODevice::ReadWrite, 2s);
        if (ok) {
            client.write(payload);
            // The server sends nothing back; this await only lets the event loop send the queued
            // bytes and run the listener's handler. The arrival time is taken in that handler, so
            // the 5 ms wait does not round the result.
            while (receivedAt < 0 && client.state() == QAbstractSocket::ConnectedState)
                co_await qCoro(&client).waitForReadyRead(5);
        }
        if (receivedAt < 0) {
            std::fprintf(stderr, "lan: plain write %d was not read\n", i);
            continue;
        }
        ms.push_back(double(receivedAt - began) / 1e6);
        client.abort();
    }
    co_return ms;
}

QCoro::Task<int> run()
{
    // Distinct loopback addresses let both services use the same port number.
    const QHostAddress a(u"127.0.0.2"_s);
    const QHostAddress b(u"127.0.0.3"_s);
    const quint16 port = freePort(a, b);
    if (!port) {
        std::fprintf(stderr, "lan: no free loopback port\n");
        co_return 1;
    }
    LanService alice(LanNetwork::loopback(a, {b}, port, port), LanTimings{});
    LanService bob(LanNetwork::loopback(b, {a}, port, port), LanTimings{});
    co_await alice.start(1, u"Alice"_s);
    co_await bob.start(2, u"Bob"_s);
    // Up to 50 waits of 100 ms, about 5 seconds. A signal only ends one wait early; reachability
    // is checked again each time.
    for (int i = 0; i < 50 && !alice.isReachable(2); ++i)
        co_await qCoro(&alice, &LanService::peersChanged, 100ms);
    if (!alice.isReachable(2)) {
        std::fprintf(stderr, "lan: the services did not find each other\n");
        co_return 1;
    }

    co_await lanDelivery(alice, bob, kWarmUp);
    const auto lan = co_await lanDelivery(alice, bob, kTexts);
    // The text has to stay equal to the one in lanDelivery(), or the two measurements would carry
    // different amounts of data.
    const QByteArray payload = LanProtocol::frame(LanProtocol::encodeMessage(
        1, u"Alice"_s, u"benchmark text of an ordinary length, with a few words in it"_s,
        QDateTime::currentDateTimeUtc(), 0));
    co_await plainDelivery(b, kWarmUp, payload);
    const auto plain = co_await plainDelivery(b, kTexts, payload);
    if (lan.empty() || plain.empty())
        co_return 1;

    const double p50 = percentile(lan, 0.50);
    std::printf("texts: %zu\n", lan.size());
    std::printf("p50: %.3f ms\n", p50);
    std::printf("p99: %.3f ms\n", percentile(lan, 0.99));
    std::printf("plain_p50: %.3f ms\n", percentile(plain, 0.50));
    std::printf("plain_p99: %.3f ms\n", percentile(plain, 0.99));
    std::printf("ratio: %.2f\n", p50 / percentile(plain, 0.50));
    alice.dispose();
    bob.dispose();
    // Lost texts are left out of the figures, so the exit code reports them: 999 delivered of 1000
    // gives 1.
    co_return lan.size() == size_t(kTexts) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int code = 1;
    // Started from inside the event loop, because a quit() before exec() would have no effect.
    QTimer::singleShot(0, &app, [&] {
        QCoro::connect(run(), &app, [&](int result) {
            code = result;
            QCoreApplication::quit();
        });
    });
    app.exec();
    return code;
}
