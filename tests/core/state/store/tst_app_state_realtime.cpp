// AppState's realtime loops against the development service: events reload once per burst, notify as they
// should, survive dropped and stalled streams, and a sign-in again leaves one connection of each kind.
#include "core/realtime/relay_socket.h"
#include "core/realtime/sse_stream.h"
#include "support/app_state_fixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Stage = AppState::AuthStage;

class AppStateRealtimeTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_fx;
    AppState *m_state = nullptr;

    QJsonObject connections() { return m_service.control(u"connections"_s); }

    // This user's open connections of `kind` ("sse" or "ws").
    qsizetype open(const QString &kind)
    {
        qsizetype n = 0;
        for (const QJsonValue &c : connections().value(kind).toArray())
            n += c[u"user_id"_s].toInt() == m_fx->myId() ? 1 : 0;
        return n;
    }

    // This client connected on both, and the service sees one connection of each kind.
    bool connected()
    {
        return QTest::qWaitFor([&] {
            return m_state->realtime()->sseStream()->connected() && m_state->realtime()->relaySocket()->connected() && open(u"sse"_s) == 1
                    && open(u"ws"_s) == 1;
        }, 10000);
    }

    // Pushes an event to the signed-in user, on the event stream, the relay or both.
    qint64 push(const QJsonObject &event, bool sse = true, bool ws = true)
    {
        const QJsonObject reply = m_service.control(u"push"_s, {{u"user"_s, m_fx->myId()}, {u"event"_s, event}, {u"sse"_s, sse}, {u"ws"_s, ws}});
        return reply.value(u"event_id"_s).toInteger();
    }

    qsizetype ownListLoads()
    {
        qsizetype n = 0;
        for (const QJsonValue &r : m_fx->received(u"conversations.php?action=list"_s))
            n += r[u"query"_s][u"channel"_s].isUndefined() ? 1 : 0;
        return n;
    }

    QJsonObject messageEvent(const QString &content, int conversationId = 5)
    {
        return {{u"type"_s, u"new_message"_s}, {u"conversation_id"_s, conversationId}, {u"sender_id"_s, 2},
                {u"sender_name"_s, u"Bob"_s}, {u"content"_s, content},
                {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        QVERIFY(m_service.control(u"reset"_s).value(u"success"_s).toBool());
        QVERIFY(m_service.control(u"config"_s, {{u"sse_ping_seconds"_s, 0.3}}).value(u"success"_s).toBool());
        m_fx = std::make_unique<SignedInFixture>(m_service, storeTimings());
        m_state = m_fx->create();
        QVERIFY(m_fx->signIn(u"alice"_s));
        QVERIFY(connected());
    }

    void cleanup()
    {
        m_fx.reset();
        m_state = nullptr;
    }

    void burstOfEventsReloadsOnce()
    {
        // A quiet period longer than the five pushes take, however slow the machine.
        AppState::Timings timings = storeTimings();
        timings.refreshDebounce = 1500ms;
        m_state = m_fx->create(timings);
        QVERIFY(m_fx->signIn(u"alice"_s));
        QVERIFY(connected());
        m_fx->forget();
        for (int i = 0; i < 5; ++i)
            push(messageEvent(u"m%1"_s.arg(i)), true, i % 2 == 0);
        QTRY_COMPARE_WITH_TIMEOUT(ownListLoads(), 1, 8000);
        QTest::qWait(2000);
        QCOMPARE(ownListLoads(), 1);
        QVERIFY(m_state->realtime()->lastEventId() > 0);
    }

    void messageEventNotifiesAndClickOpens()
    {
        const int convId = m_state->store()->chats().first().id;
        push(messageEvent(u"are you there?"_s, convId), true, false);
        QTRY_COMPARE(m_fx->window.log.filter(u"toast:"_s), QStringList{u"toast:Bob|are you there?"_s});
        m_fx->window.clicks.first()();
        QCOMPARE(m_fx->window.log.last(), u"front"_s);
        QCOMPARE(m_state->navigation()->tab(), Navigation::Tab::Chats);
        QTRY_COMPARE(m_state->navigation()->selectedId(), std::optional<int>(convId));

        // Now open in the focused window: no notification, but still a reload.
        m_fx->forget();
        push(messageEvent(u"and now?"_s, convId), false, true);
        QTRY_COMPARE(ownListLoads(), 1);
        QCOMPARE(m_fx->window.log.filter(u"toast:"_s).size(), 1);

        // Own messages and old ones are not shown.
        QJsonObject own = messageEvent(u"mine"_s);
        own.insert(u"sender_id"_s, m_fx->myId());
        QJsonObject old = messageEvent(u"old"_s);
        old.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate));
        push(own, true, false);
        push(old, true, false);
        push(messageEvent(u"marker"_s), true, false);
        QTRY_COMPARE(m_fx->window.log.filter(u"toast:"_s).size(), 2);
        QCOMPARE(m_fx->window.log.filter(u"toast:"_s).last(), u"toast:Bob|marker"_s);
    }

    void eachMessageNotifiesOnceAcrossCarriersAndARestart()
    {
        const auto withId = [this](const QString &content, int id) {
            QJsonObject event = messageEvent(content);
            event.insert(u"message_id"_s, id);
            return event;
        };
        const auto toasts = [this] { return m_fx->window.log.filter(u"toast:"_s); };
        push(withId(u"both"_s, 900));
        // Each carrier keeps its order: once its marker is shown, its copy of the first message came before.
        push(withId(u"relay marker"_s, 901), false, true);
        push(withId(u"stream marker"_s, 902), true, false);
        QTRY_COMPARE(toasts().size(), 3);
        QTest::qWait(300);
        QCOMPARE(toasts(), (QStringList{u"toast:Bob|both"_s, u"toast:Bob|relay marker"_s, u"toast:Bob|stream marker"_s}));
        // The relay's copy of a message first shown from the stream, carried in the "message" object.
        QJsonObject copy = messageEvent(u"both again"_s);
        copy.insert(u"message"_s, QJsonObject{{u"id"_s, 900}});
        push(copy, false, true);
        push(withId(u"last"_s, 903), false, true);
        QTRY_COMPARE(toasts().size(), 4);
        QCOMPARE(toasts().last(), u"toast:Bob|last"_s);

        // A new client over the same stores: the stream replays the recent events, none is shown again.
        m_fx->window.log.clear();
        m_state = m_fx->create();
        QVERIFY(m_fx->signIn(u"alice"_s));
        QVERIFY(connected());
        QTRY_VERIFY(m_state->realtime()->lastEventId() > 0);
        push(withId(u"after restart"_s, 904), true, false);
        QTRY_COMPARE(toasts(), QStringList{u"toast:Bob|after restart"_s});
    }

    void callEventsGoToTheCallController()
    {
        QSignalSpy calls(m_state->realtime(), &Realtime::callSignalReceived);
        m_fx->forget();
        push({{u"type"_s, u"call_offer"_s}, {u"call_id"_s, u"c-7"_s}}, false, true);
        QTRY_COMPARE(calls.size(), 1);
        QTest::qWait(400); // past the first moments of the event stream's connection
        push({{u"type"_s, u"incoming_call"_s}, {u"call_id"_s, u"c-8"_s}}, true, false);
        QTRY_COMPARE(calls.size(), 2);
        QCOMPARE(calls[0][0].toJsonObject().value(u"call_id"_s).toString(), u"c-7"_s);
        QCOMPARE(calls[1][0].toJsonObject().value(u"type"_s).toString(), u"incoming_call"_s);
        QTest::qWait(500);
        QCOMPARE(ownListLoads(), 0); // call events reload nothing
    }

    void otherEventsCountOnlyOnTheEventStream()
    {
        m_fx->forget();
        push({{u"type"_s, u"typing"_s}}, false, true);
        QTest::qWait(700);
        QCOMPARE(ownListLoads(), 0);
        push({{u"type"_s, u"typing"_s}}, true, false);
        QTRY_COMPARE(ownListLoads(), 1);
    }

    void droppedEventStreamResumesAfterTheLastId()
    {
        const qint64 id = push(messageEvent(u"x"_s), true, false);
        QTRY_COMPARE(m_state->realtime()->lastEventId(), id);
        m_fx->forget();
        QVERIFY(m_fx->control(u"sse/drop"_s, {{u"user"_s, m_fx->myId()}}));
        QTRY_VERIFY(!m_fx->received(u"sse.php"_s).isEmpty());
        const QJsonObject query = m_fx->received(u"sse.php"_s).first()[u"query"_s].toObject();
        QCOMPARE(query.value(u"last_id"_s).toString(), QString::number(id));
        QCOMPARE(query.value(u"client"_s).toString(), u"desktop_"_s + m_state->instanceId());
        QTRY_COMPARE(open(u"sse"_s), 1);
    }

    void stalledStreamsAreLeftAndRejoined()
    {
        m_fx->forget();
        QVERIFY(m_fx->control(u"sse/stall"_s, {{u"user"_s, m_fx->myId()}}));
        QVERIFY(m_fx->control(u"ws/stall"_s, {{u"user"_s, m_fx->myId()}}));
        // Past both idle limits: each loop has given up its silent connection and tried again.
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->received(u"sse.php"_s).size() >= 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(m_fx->received(u"/realtime/"_s).size() >= 1, 10000);
        QVERIFY(m_fx->control(u"sse/resume"_s));
        QVERIFY(m_fx->control(u"ws/resume"_s));
        QVERIFY(connected());
        push(messageEvent(u"back"_s), true, false);
        QTRY_COMPARE(m_fx->window.log.filter(u"toast:"_s), QStringList{u"toast:Bob|back"_s});
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
    }

    void signInAgainDuringTheBackOffLeavesOneConnection()
    {
        AppState::Timings timings = storeTimings();
        timings.relay.firstBackoff = 1500ms;
        m_state = m_fx->create(timings);
        QVERIFY(m_fx->signIn(u"alice"_s));
        QVERIFY(connected());
        QSignalSpy waits(m_state->realtime()->relaySocket(), &RelaySocket::waiting);
        QVERIFY(m_fx->control(u"ws/drop"_s, {{u"user"_s, m_fx->myId()}}));
        QTRY_VERIFY_WITH_TIMEOUT(!waits.isEmpty(), 5000); // the old loop now sleeps for 1.5 s
        m_fx->forget();
        QCoro::waitFor(m_state->logout());
        QVERIFY(!m_state->realtime()->wsRunning());
        QVERIFY(!m_state->realtime()->sseRunning());
        QVERIFY(m_fx->signIn(u"alice"_s));
        QTest::qWait(2500); // past the old loop's wake
        QCOMPARE(open(u"ws"_s), 1);
        QCOMPARE(open(u"sse"_s), 1);
        qsizetype auths = 0;
        for (const QJsonValue &frame : m_fx->received(u"/realtime/"_s))
            auths += frame[u"body"_s][u"type"_s] == u"auth"_s ? 1 : 0;
        QCOMPARE(auths, 1);
    }

    void wsSendCarriesSignals()
    {
        const QJsonObject signal{{u"type"_s, u"call_offer"_s}, {u"target_user_id"_s, 2}, {u"call_id"_s, u"c-1"_s}};
        m_fx->forget();
        QVERIFY(m_state->realtime()->wsSend(signal));
        QTRY_VERIFY(!m_fx->received(u"/realtime/"_s).isEmpty());
        const QJsonArray frames = m_fx->received(u"/realtime/"_s);
        QVERIFY(std::any_of(frames.cbegin(), frames.cend(), [](const QJsonValue &f) { return f[u"body"_s][u"call_id"_s] == u"c-1"_s; }));
        QCoro::waitFor(m_state->logout());
        QVERIFY(!m_state->realtime()->wsSend(signal));
    }

    void revokedTokenSignsOutAtTheNextReload()
    {
        QVERIFY(m_fx->control(u"revoke"_s, {{u"user"_s, u"alice"_s}}));
        // The event stream's 401 is only retried; the next list load signs out.
        QVERIFY(m_fx->control(u"sse/drop"_s, {{u"user"_s, m_fx->myId()}}));
        QTest::qWait(800);
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        push(messageEvent(u"refresh me"_s), false, true); // the relay connection is still open
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QVERIFY(!m_state->realtime()->sseRunning());
        QVERIFY(!m_state->realtime()->wsRunning());
        QTest::qWait(500);
        QCOMPARE(open(u"sse"_s), 0);
        QCOMPARE(open(u"ws"_s), 0);
    }
};

QTEST_GUILESS_MAIN(AppStateRealtimeTest)
#include "tst_app_state_realtime.moc"
