// Two peer-call controllers in one process with real media (webrtcbin on loopback), their signals carried by an
// in-process relay: test tones as microphones, appsinks as speakers.
#include "call_settings.h"
#include "core/api/api_client.h"
#include "scripted_http_server.h"
#include "tone_party.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Runs one audio call from the first ring to hang-up between two controllers on one event loop,
// and judges it by the sound that arrives. initTestCase() must set up both parties before relay()
// joins them, because relay() reads their controllers and ids. Alice plays 440 Hz and Bob 660 Hz,
// so the pitch in a recording tells whose sound it is.
class TestCallMedia : public QObject
{
    Q_OBJECT

    ScriptedHttpServer m_server;
    // Both parties are handed this raw pointer. Declared before them, the client is destroyed
    // after them.
    std::unique_ptr<ApiClient> m_api;
    ToneParty m_alice;
    ToneParty m_bob;

    // What the service's relay does: hand the signal to the target, stamped with its sender.
    void relay(ToneParty &from, ToneParty &to)
    {
        CallController *target = to.calls.get();
        const int sender = from.id;
        // The queued call lets the sending controller finish its own step before the other one
        // reacts; a direct call would nest one state machine inside the other.
        from.calls->setWsSend([target, sender](const QJsonObject &signal) {
            QJsonObject delivered = signal;
            delivered.insert(u"from_user_id"_s, sender);
            QMetaObject::invokeMethod(target, [target, delivered] { target->handleSignal(delivered); },
                                      Qt::QueuedConnection);
            return true;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setFallback(ScriptedHttpServer::Reply::json(200, R"({"success":true,"iceServers":[]})"));
        QVERIFY(m_server.listen());
        useServiceAt(m_server.origin());
        m_api = std::make_unique<ApiClient>(m_server.origin() + u"/api"_s, nullptr);
        QVERIFY(m_alice.setUp(m_api.get(), 11, 440));
        QVERIFY(m_bob.setUp(m_api.get(), 22, 660));
        relay(m_alice, m_bob);
        relay(m_bob, m_alice);
        QVERIFY2(m_alice.calls->available(), qPrintable(m_alice.calls->unavailableReason()));
    }

    void callHearMuteHangUp()
    {
        const auto started = QCoro::waitFor(m_alice.calls->start(QUrl(), u"Bob"_s, m_bob.id));
        QVERIFY2(!started, qPrintable(started.value_or(QString())));
        QTRY_COMPARE(m_bob.calls->phase(), CallPhase::Ringing);
        QCOMPARE(m_bob.calls->peerName(), u"User 11"_s);
        QTRY_COMPARE(m_alice.calls->phase(), CallPhase::Ringing);
        QCoro::waitFor(m_bob.calls->accept());
        QVERIFY(hearEachOther(m_alice, m_bob));
        QVERIFY(ToneAnalysis::rms(m_bob.heard.right(ToneParty::measured)) > 1000);

        m_alice.calls->toggleMute();
        // right(19200) looks at the end of the recording, so the tone from before the mute drops
        // out as new sound arrives. The loudness check above keeps this from passing on a call
        // that was silent all along.
        QTRY_VERIFY2_WITH_TIMEOUT(ToneAnalysis::rms(m_bob.heard.right(19200)) < 50, "Bob still hears a muted Alice",
                                  5000);
        QVERIFY(ToneAnalysis::share(m_alice.heard.right(19200), 48000, 660) > 0.5);
        m_alice.calls->toggleMute();
        QTRY_VERIFY_WITH_TIMEOUT(ToneAnalysis::share(m_bob.heard.right(19200), 48000, 440) > 0.5, 5000);

        QCoro::waitFor(m_alice.calls->hangup());
        QCOMPARE(m_alice.calls->phase(), CallPhase::Idle);
        QCOMPARE(m_alice.calls->endNotice(), u"Call ended"_s);
        QTRY_COMPARE(m_bob.calls->phase(), CallPhase::Idle);
        QCOMPARE(m_bob.calls->endNotice(), u"Call ended"_s);
        for (ToneParty *p : {&m_alice, &m_bob}) {
            QVERIFY(!p->calls->hasPeerConnection());
            QVERIFY(!p->calls->hasLocalStream());
            QVERIFY(!p->calls->hasCallTimers());
        }
        // Lets buffers already on their way arrive first; after that, half a second without growth
        // in either recording shows that the sound has stopped.
        QTest::qWait(300);
        const qsizetype heard = m_alice.heard.size() + m_bob.heard.size();
        QTest::qWait(500);
        QCOMPARE(m_alice.heard.size() + m_bob.heard.size(), heard);
    }
};

QTEST_GUILESS_MAIN(TestCallMedia)
#include "tst_call_media.moc"
