// Two signed-in users call each other through the development service: signals go out by POST to
// "ws-relay.php" and come in over each user's WebSocket relay, media flows over webrtcbin on loopback.
#include "call_settings.h"
#include "core/api/api_client.h"
#include "dev_service.h"
#include "tone_party.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QWebSocket>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Joins a tone-playing call party to its own signed-in API client and WebSocket, so that two of
// them can call each other through a running service. setUp() fetches a token, gives it to the
// client and sends it over the socket, then waits for the service to accept it. From then on call
// events from the socket go into the controller. The test places one call, listens in both
// directions, hangs up, and then reads back from the service what was posted to it.
struct User : ToneParty
{
    // One client per user, because the token is set on the client and decides as whom its requests
    // are made.
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWebSocket> socket;
    // Set by the socket's message handler through a plain pointer, so a User must stay at the same
    // address while its socket is open.
    bool authed = false;
};

} // namespace

class TestCallRelay : public QObject
{
    Q_OBJECT

    DevService m_dev;
    User m_alice;
    User m_bob;

    void setUp(User &u, const QString &name, int id, int tone)
    {
        u.api = std::make_unique<ApiClient>(m_dev.baseUrl().toString() + u"/api"_s, nullptr);
        const QString token = m_dev.tokenFor(name);
        QVERIFY(!token.isEmpty());
        u.api->setToken(token);
        QVERIFY(u.setUp(u.api.get(), id, tone, name, name));

        // What the application's WebSocket loop does with call events.
        u.socket = std::make_unique<QWebSocket>();
        CallController *calls = u.calls.get();
        QWebSocket *socket = u.socket.get();
        bool *authed = &u.authed;
        // The token goes out as the first message once the connection is up. The handlers are
        // connected before open(), so neither the connection nor the reply can be missed.
        connect(socket, &QWebSocket::connected, socket, [socket, token] {
            socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{
                {u"type"_s, u"auth"_s}, {u"token"_s, token}}).toJson(QJsonDocument::Compact)));
        });
        connect(socket, &QWebSocket::textMessageReceived, calls, [calls, authed](const QString &text) {
            const QJsonObject event = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = event.value(u"type").toString();
            if (type == u"auth_ok")
                *authed = true;
            else if (type.startsWith(u"call_") || type.startsWith(u"incoming_call"))
                calls->handleSignal(event);
        });
        socket->open(QUrl(EnvironmentConfig::webSocketUrl()));
        // Without this wait a call could start before the service has tied the socket to the user.
        QTRY_VERIFY(u.authed);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dev.start());
        useServiceAt(m_dev.baseUrl().toString());
        setUp(m_alice, u"alice"_s, 1, 440);
        setUp(m_bob, u"bob"_s, 2, 660);
    }

    void callOverTheRelay()
    {
        // An empty optional means the call was placed; a value holds the reason it was not, which
        // the next line prints.
        const auto refused = QCoro::waitFor(m_alice.calls->start(QUrl(), u"Bob Brown"_s, m_bob.id, 0));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        QTRY_COMPARE_WITH_TIMEOUT(m_bob.calls->phase(), CallPhase::Ringing, 5000);
        QCOMPARE(m_bob.calls->peerName(), u"alice"_s);
        QCOMPARE(m_bob.calls->targetUserId(), m_alice.id);
        QTRY_COMPARE_WITH_TIMEOUT(m_alice.calls->phase(), CallPhase::Ringing, 5000);
        QCoro::waitFor(m_bob.calls->accept());
        QVERIFY(hearEachOther(m_alice, m_bob));

        // Lets a full second be counted before hanging up, so that the logged duration below can
        // be at least 1.
        QTRY_VERIFY_WITH_TIMEOUT(m_alice.calls->duration() >= 1, 5000);
        QCoro::waitFor(m_alice.calls->hangup());
        QTRY_COMPARE_WITH_TIMEOUT(m_bob.calls->phase(), CallPhase::Idle, 5000);
        QCOMPARE(m_bob.calls->endNotice(), u"Call ended"_s);

        // Every signal went through the service's relay; only the caller wrote the call log.
        const QJsonArray relayed = m_dev.received(u"ws-relay.php"_s);
        QStringList types;
        for (const QJsonValue &r : relayed)
            types << r.toObject().value(u"body").toObject().value(u"type").toString();
        // Checks presence, not order or number: how many ICE candidates are sent depends on the
        // machine's network.
        for (const char *type : {"call_offer", "call_ringing", "call_answer", "call_ice_candidate", "call_end"})
            QVERIFY2(types.contains(QString::fromLatin1(type)), type);
        QJsonArray logs;
        // The assignment sits inside the macro's expression, so each retry asks the service again,
        // and logs holds the single entry once the comparison passes.
        QTRY_COMPARE((logs = m_dev.received(u"calls.php?action=log"_s)).size(), 1);
        const QJsonObject log = logs[0].toObject().value(u"body").toObject();
        QCOMPARE(log.value(u"peer_id").toInt(), m_bob.id);
        QCOMPARE(log.value(u"status").toString(), u"answered"_s);
        QVERIFY(log.value(u"duration").toInt() >= 1);
    }

    void cleanupTestCase()
    {
        // The sockets close before the service that they are connected to is stopped.
        m_alice.socket.reset();
        m_bob.socket.reset();
        m_dev.stop();
    }
};

QTEST_GUILESS_MAIN(TestCallRelay)
#include "tst_call_relay.moc"
