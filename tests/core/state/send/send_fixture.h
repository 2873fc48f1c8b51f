#pragma once

#include "../app_state_fixture.h"
#include "core/lan/lan_protocol.h"
#include "core/lan/lan_service.h"
#include "core/models/conv.h"
#include "support/dev_service.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// Short limits for the requests of the tests; loopback answers come well within them.
inline AppState::Timings sendTimings()
{
    AppState::Timings t = fastTimings();
    t.sendRequestTimeout = std::chrono::milliseconds(1500);
    t.fileHeadTimeout = std::chrono::milliseconds(1500);
    t.statusUploadHeadTimeout = std::chrono::milliseconds(1500);
    t.statusUploadBodyTimeout = std::chrono::milliseconds(1500);
    return t;
}

// A signed-in AppState against the development service: a fresh client (and local-network service) per test.
class SendFixture
{
public:
    explicit SendFixture(DevService &service)
        : m_service(service)
        , m_fx(service.baseUrl().toString())
    {
        // The stores of these clients stay in a folder of their own.
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.supportDirOverride = m_supportDir.path();
        EnvironmentConfig::setForTests(settings);
    }

    // Signs in as `user` with a token of the service and waits until the app was entered.
    bool signIn(const QString &user = QStringLiteral("alice"), AppState::Timings timings = sendTimings())
    {
        const QJsonObject issued = m_service.control(QStringLiteral("token"), {{QStringLiteral("user"), user}});
        const QString token = issued.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            return false;
        m_fx.storeSession(token, QString::fromUtf8(QJsonDocument(issued.value(QStringLiteral("user")).toObject())
                                                       .toJson(QJsonDocument::Compact)));
        state = m_fx.create(timings);
        QCoro::waitFor(state->init());
        if (state->sessionState()->stage() != AppState::AuthStage::LoggedIn)
            return false;
        // Entering the app loads the list and then the first conversations' messages; the tests start after.
        return QTest::qWaitFor([&] { return state->lan()->running() && !state->store()->chats().isEmpty() && !state->store()->prefetching(); }, stateWaitMs);
    }

    // The signed-in user's conversations as the service lists them, in the given channel ("" or "whatsapp").
    QList<Conv> serviceConversations(const QString &channel = {})
    {
        ApiRequestOptions options;
        if (!channel.isEmpty())
            options.query = {{QStringLiteral("channel"), channel}};
        const QString path = QStringLiteral("conversations.php?action=list");
        const ApiResult result = QCoro::waitFor(state->api()->request(path, options));
        return Conv::listFromReply(result.value(), result.rawBody(), QLatin1StringView("conversations")).value_or(QList<Conv>{});
    }

    // The direct conversation with the user called `title`, or the group of that title.
    Conv conversation(const QString &title, const QString &channel = {})
    {
        for (const Conv &c : serviceConversations(channel)) {
            if (c.title == title)
                return c;
        }
        qWarning() << "no conversation" << title;
        return {};
    }

    // Bodies of the requests the service received under `path`, oldest first.
    QList<QJsonObject> bodies(const QString &path)
    {
        QList<QJsonObject> out;
        for (const QJsonValue r : m_service.received(path))
            out.append(r.toObject().value(QStringLiteral("body")).toObject());
        return out;
    }

    // Makes the next `times` requests to `path` fail: a status with a reply body, a dropped connection or
    // (with `delayMs`) an answer so late that the client has given up.
    void fail(const QString &path, QJsonObject how, int times = 5)
    {
        how.insert(QStringLiteral("path"), path);
        how.insert(QStringLiteral("times"), times);
        m_service.control(QStringLiteral("fail"), how);
    }

    // A beacon as the peer `uid` would send it, announcing `tcpPort` from 127.0.0.3, so that the client takes
    // it for a local-network peer at that port.
    void announcePeer(int uid, const QString &name, quint16 tcpPort)
    {
        QUdpSocket socket;
        socket.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
        const QByteArray beacon = LanProtocol::encodeBeacon(uid, name, tcpPort, 64);
        socket.writeDatagram(beacon, QHostAddress::LocalHost, EnvironmentConfig::settings().lanUdpPort);
    }

    // A running local-network service for `uid` on 127.0.0.2 that beacons to the client.
    std::unique_ptr<LanService> startPeer(int uid, const QString &name)
    {
        LanTimings timings;
        timings.beaconInterval = std::chrono::milliseconds(100);
        const QHostAddress address(QStringLiteral("127.0.0.2"));
        std::unique_ptr<LanService> peer;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 tcp = AppStateFixture::freeTcpPort();
            peer = std::make_unique<LanService>(
                LanNetwork::loopback(address, {QHostAddress(QHostAddress::LocalHost)},
                                     EnvironmentConfig::settings().lanUdpPort, tcp),
                timings);
            QCoro::waitFor(peer->start(uid, name));
            // Tests running beside this one may take the probed port before the peer binds it: then the peer
            // does not listen, and the port is free to bind here.
            QTcpServer probe;
            if (!probe.listen(address, tcp))
                break;
        }
        return peer;
    }

    // A second signed-in client in this process, with local-network ports of its own; it shares the fake
    // plugins, so it is to be disposed before this fixture goes.
    std::unique_ptr<AppState> signInAnother(const QString &user, AppState::Timings timings = sendTimings())
    {
        const QJsonObject issued = m_service.control(QStringLiteral("token"), {{QStringLiteral("user"), user}});
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.lanUdpPort = AppStateFixture::freeUdpPort();
        settings.lanTcpPort = AppStateFixture::freeTcpPort();
        EnvironmentConfig::setForTests(settings);
        m_fx.storeSession(issued.value(QStringLiteral("token")).toString(),
                          QString::fromUtf8(QJsonDocument(issued.value(QStringLiteral("user")).toObject())
                                                .toJson(QJsonDocument::Compact)));
        auto other = std::make_unique<AppState>(timings);
        QCoro::waitFor(other->init());
        QTest::qWaitFor([&] { return !other->store()->chats().isEmpty() && !other->store()->prefetching(); }, stateWaitMs);
        return other;
    }

    static quint16 closedTcpPort() { return AppStateFixture::freeTcpPort(); }

    AppState *state = nullptr;

private:
    DevService &m_service;
    QTemporaryDir m_supportDir;
    AppStateFixture m_fx;
};
