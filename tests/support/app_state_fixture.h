#pragma once

#include "config/environment_config.h"
#include "core/lan/lan_protocol.h"
#include "core/lan/lan_service.h"
#include "core/models/conv.h"
#include "core/state/app_state.h"
#include "core/state/navigation/navigation_fakes.h"
#include "plugin_registry.h"
#include "support/dev_service.h"
#include "support/fake_secure_storage.h"
#include "support/fake_url_launcher.h"
#include "support/state_wait.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Test timings: the browser poll ticks fast; request time-outs stay well above a loopback answer.
inline AppState::Timings fastTimings()
{
    AppState::Timings t;
    t.loginPollInterval = std::chrono::milliseconds(30);
    t.deepLinkDelay = std::chrono::milliseconds(20);
    t.otpTimeout = t.loginStartTimeout = t.loginPollTimeout = t.loginCancelTimeout = std::chrono::seconds(5);
    t.qrGenerateTimeout = t.qrPollTimeout = t.linkCodeTimeout = std::chrono::seconds(5);
    return t;
}

// For the store and the realtime loops: quick saves, reconnects and limits; the periodic refresh out of the
// way so that it never shows in a count of requests.
inline AppState::Timings storeTimings()
{
    using namespace std::chrono_literals;
    AppState::Timings t = fastTimings();
    t.storeRequestTimeout = t.waListTimeout = 5s;
    t.lanSaveDelay = 100ms;
    t.refreshInterval = 600s;
    t.sse.reconnectDelay = 200ms;
    t.sse.idleLimit = 1500ms;
    t.sse.coldCallWindow = 300ms;
    t.relay.firstBackoff = 300ms;
    t.relay.maxBackoff = 2s;
    t.relay.appPingInterval = 500ms;
    t.relay.idleLimit = 3s;
    t.relay.closeTimeout = 1s;
    return t;
}

// For sends and uploads: short limits; loopback answers come well within them.
inline AppState::Timings sendTimings()
{
    AppState::Timings t = fastTimings();
    t.sendRequestTimeout = std::chrono::milliseconds(1500);
    t.fileHeadTimeout = std::chrono::milliseconds(1500);
    t.statusUploadHeadTimeout = std::chrono::milliseconds(1500);
    t.statusUploadBodyTimeout = std::chrono::milliseconds(1500);
    return t;
}

// The plugins an AppState reaches (secure store, browser) as fakes, and the service and the local network on
// loopback: the service at `serviceUrl`, the local-network service on free ports of 127.0.0.1.
class AppStateFixture
{
public:
    explicit AppStateFixture(const QString &serviceUrl)
    {
        EnvironmentConfig::Settings settings;
        settings.serviceHost = u"service.invalid"_s;
        settings.serviceUrlOverride = serviceUrl;
        settings.lanBind = u"127.0.0.1"_s;
        settings.lanUdpPort = freeUdpPort();
        settings.lanTcpPort = freeTcpPort();
        settings.instancePort = freeTcpPort();
        // The conversation store's files go to a folder of this test, not the user's.
        settings.supportDirOverride = supportDir.path();
        EnvironmentConfig::setForTests(settings);
        PluginRegistry::instance().set(QString::fromLatin1(SecureStorage::pluginName), &store);
        PluginRegistry::instance().set(QString::fromLatin1(UrlLauncher::pluginName), &browser);
    }
    // On the development service.
    explicit AppStateFixture(const DevService &service)
        : AppStateFixture(urlOf(service))
    {
    }

    // The service's address as the client's settings take it: without a trailing slash.
    static QString urlOf(const DevService &service)
    {
        QString url = service.baseUrl().toString();
        while (url.endsWith(u'/'))
            url.chop(1);
        return url;
    }

    ~AppStateFixture()
    {
        if (state)
            state->dispose();
        state.reset();
        PluginRegistry::instance().clear();
    }

    AppState *create(AppState::Timings timings = fastTimings())
    {
        if (state)
            state->dispose();
        state = std::make_unique<AppState>(timings);
        return state.get();
    }

    void storeSession(const QString &token, const QString &userJson)
    {
        store.entries.insert(QString(SessionStore::tokenKey), token);
        store.entries.insert(QString(SessionStore::userKey), userJson);
    }

    int tokenWrites() const { return store.log.count(u"write:"_s + QString(SessionStore::tokenKey)); }

    static quint16 freeUdpPort()
    {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        return socket.localPort();
    }

    static quint16 freeTcpPort()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    QTemporaryDir supportDir;
    FakeSecureStorage store;
    FakeUrlLauncher browser;
    std::unique_ptr<AppState> state;
};

// An AppState signed in to the development service (the stored sign-in restored by init), with its stores in
// a temporary folder of the fixture and a window that records notifications. The service is the test's.
class SignedInFixture
{
public:
    explicit SignedInFixture(DevService &service, AppState::Timings timings = fastTimings())
        : m_service(service)
        , m_timings(timings)
        , m_fx(service)
    {
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.supportDirOverride = support.path();
        EnvironmentConfig::setForTests(settings);
    }

    // The service back at its seeded data, and a fixture on it; null when the service did not reset.
    static std::unique_ptr<SignedInFixture> afterReset(DevService &service, AppState::Timings timings = fastTimings())
    {
        if (!service.controlOk(u"reset"_s))
            return nullptr;
        return std::make_unique<SignedInFixture>(service, timings);
    }

    // A new client over the same stores, as after starting the program again.
    AppState *create() { return create(m_timings); }
    AppState *create(AppState::Timings timings)
    {
        state = m_fx.create(timings);
        state->setWindow(&window);
        return state;
    }

    // Signs `user` in as a restored session of the client (a new one if there is none yet) and waits until
    // the app was entered: the own list and the first conversations' messages loaded, the local network up.
    bool signIn(const QString &user = u"alice"_s)
    {
        if (!startSession(user))
            return false;
        return QTest::qWaitFor([&] {
            return state->sessionState()->stage() == AppState::AuthStage::LoggedIn && state->lan()->running()
                    && !state->store()->chats().isEmpty() && !state->store()->convLoading() && !state->store()->prefetching();
        }, stateWaitMs);
    }

    // The same sign-in, done once the client says it is signed in: for a user with no conversation to load, and
    // for what happens while the app is still being entered.
    bool restoreSession(const QString &user = u"alice"_s)
    {
        return startSession(user) && state->sessionState()->stage() == AppState::AuthStage::LoggedIn;
    }

    // A second signed-in client in this process, with local-network ports of its own; it shares the fake
    // plugins, so it is to be disposed before this fixture goes.
    std::unique_ptr<AppState> signInAnother(const QString &user, AppState::Timings timings)
    {
        const QJsonObject issued = m_service.control(u"token"_s, {{u"user"_s, user}});
        EnvironmentConfig::Settings settings = EnvironmentConfig::settings();
        settings.lanUdpPort = AppStateFixture::freeUdpPort();
        settings.lanTcpPort = AppStateFixture::freeTcpPort();
        EnvironmentConfig::setForTests(settings);
        m_fx.storeSession(issued.value(u"token"_s).toString(),
                          QString::fromUtf8(QJsonDocument(issued.value(u"user"_s).toObject())
                                                .toJson(QJsonDocument::Compact)));
        auto other = std::make_unique<AppState>(timings);
        QCoro::waitFor(other->init());
        QTest::qWaitFor([&] { return !other->store()->chats().isEmpty() && !other->store()->prefetching(); }, stateWaitMs);
        return other;
    }

    int myId() const { return me.value(u"id"_s).toInt(); }

    bool control(const QString &path, const QJsonObject &body = {}) { return m_service.controlOk(path, body); }

    // Makes the next `times` requests to `path` fail: a status with a reply body, a dropped connection or
    // (with `delayMs`) an answer so late that the client has given up.
    void fail(const QString &path, QJsonObject how, int times = 5)
    {
        how.insert(u"path"_s, path);
        how.insert(u"times"_s, times);
        control(u"fail"_s, how);
    }

    // The requests received since the last `forget` whose path and query contain `filter`, oldest first.
    QJsonArray received(const QString &filter)
    {
        QJsonArray out;
        for (const QJsonValue &entry : m_service.received(filter)) {
            if (entry[u"seq"_s].toInt() > m_since)
                out.append(entry);
        }
        return out;
    }

    void forget()
    {
        const QJsonArray all = m_service.received();
        m_since = all.isEmpty() ? m_since : all.last()[u"seq"_s].toInt();
    }

    // The bodies of those requests.
    QList<QJsonObject> bodies(const QString &filter)
    {
        QList<QJsonObject> out;
        for (const QJsonValue r : received(filter))
            out.append(r.toObject().value(u"body"_s).toObject());
        return out;
    }

    // The signed-in user's conversations as the service lists them, in the given channel ("" or "whatsapp").
    QList<Conv> serviceConversations(const QString &channel = {})
    {
        ApiRequestOptions options;
        if (!channel.isEmpty())
            options.query = {{u"channel"_s, channel}};
        const QString path = u"conversations.php?action=list"_s;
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

    // A beacon as the peer `uid` would send it, announcing `tcpPort` from 127.0.0.3, so that the client takes
    // it for a local-network peer at that port.
    void announcePeer(int uid, const QString &name, quint16 tcpPort)
    {
        QUdpSocket socket;
        socket.bind(QHostAddress(u"127.0.0.3"_s), 0);
        const QByteArray beacon = LanProtocol::encodeBeacon(uid, name, tcpPort, 64);
        socket.writeDatagram(beacon, QHostAddress::LocalHost, EnvironmentConfig::settings().lanUdpPort);
    }

    // A running local-network service for `uid` on 127.0.0.2 that beacons to the client.
    std::unique_ptr<LanService> startPeer(int uid, const QString &name)
    {
        LanTimings timings;
        timings.beaconInterval = std::chrono::milliseconds(100);
        const QHostAddress address(u"127.0.0.2"_s);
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

    static quint16 closedTcpPort() { return AppStateFixture::freeTcpPort(); }

    // A request to the service as the signed-in user, outside the client.
    QJsonObject ask(const QString &path, const QList<std::pair<QString, QString>> &query = {})
    {
        ApiClient client(AppStateFixture::urlOf(m_service) + u"/api"_s, nullptr);
        client.setToken(token);
        ApiRequestOptions options;
        options.query = query;
        return QCoro::waitFor(client.request(path, options)).value();
    }

    // The id of the signed-in user's direct conversation with `username` on the service's own channel, or 0.
    int directWith(const QString &username)
    {
        const QJsonObject reply = ask(u"conversations.php?action=list"_s);
        for (const QJsonValue v : reply.value(u"conversations"_s).toArray()) {
            const Conv c = Conv::fromJson(v.toObject());
            if (!c.isGroup() && c.username == username)
                return c.id;
        }
        return 0;
    }

    // The seeded id of a user.
    int userId(const QString &username)
    {
        const QJsonObject reply = ask(u"users.php?action=by_username"_s, {{u"username"_s, username}});
        return reply.value(u"user"_s).toObject().value(u"id"_s).toInt();
    }

    // The fakes and stores under the client.
    AppStateFixture &fixture() { return m_fx; }

    QTemporaryDir support;
    RecordingWindow window;
    AppState *state = nullptr;
    QJsonObject me;
    // The signed-in user's token.
    QString token;

private:
    // Stores a session of `user` and runs the client's start on it; false when the service issued no token.
    bool startSession(const QString &user)
    {
        const QJsonObject issued = m_service.control(u"token"_s, {{u"user"_s, user}});
        token = issued.value(u"token"_s).toString();
        if (token.isEmpty())
            return false;
        me = issued.value(u"user"_s).toObject();
        m_fx.storeSession(token, QString::fromUtf8(QJsonDocument(me).toJson(QJsonDocument::Compact)));
        if (!state)
            create();
        QCoro::waitFor(state->init());
        return true;
    }

    DevService &m_service;
    AppState::Timings m_timings;
    AppStateFixture m_fx;
    int m_since = 0;
};

// The value of `key` in the query of a request the service received.
inline QString queryOf(const QJsonValue &request, const QString &key)
{
    return request.toObject().value(u"query"_s).toObject().value(key).toString();
}

// The body of a request the service received.
inline QJsonObject bodyOf(const QJsonValue &request)
{
    return request.toObject().value(u"body"_s).toObject();
}
