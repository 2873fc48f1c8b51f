// Two peer-call controllers in one process with real media (webrtcbin on loopback), their signals carried by an
// in-process relay: test tones as microphones, appsinks as speakers.
#include "config/environment_config.h"
#include "core/api/api_client.h"
#include "core/calls/call_controller.h"
#include "plugin_registry.h"
#include "realtime_media.h"
#include "scripted_http_server.h"
#include "support/tone_analysis.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);

namespace {

RealtimeMedia *newMedia(const QString &name)
{
    KvPluginRegistrar registrar{name, nullptr};
    KvRealtimeMediaPluginRegister(&registrar);
    return qobject_cast<RealtimeMedia *>(PluginRegistry::instance().get(name));
}

struct Party
{
    int id = 0;
    RealtimeMedia *media = nullptr;
    std::unique_ptr<CallController> calls;
    QByteArray heard;
};

} // namespace

class TestCallMedia : public QObject
{
    Q_OBJECT

    ScriptedHttpServer m_server;
    std::unique_ptr<ApiClient> m_api;
    Party m_alice;
    Party m_bob;

    // What the service's relay does: hand the signal to the target, stamped with its sender.
    void relay(Party &from, Party &to)
    {
        CallController *target = to.calls.get();
        const int sender = from.id;
        from.calls->setWsSend([target, sender](const QJsonObject &signal) {
            QJsonObject delivered = signal;
            delivered.insert(u"from_user_id"_s, sender);
            QMetaObject::invokeMethod(target, [target, delivered] { target->handleSignal(delivered); },
                                      Qt::QueuedConnection);
            return true;
        });
    }

    void setUp(Party &p, int id, const QString &tone)
    {
        p.id = id;
        p.media = newMedia(u"realtime_media_%1"_s.arg(id));
        QVERIFY(p.media);
        p.media->setMicrophoneSource(u"audiotestsrc is-live=true wave=sine freq=%1"_s.arg(tone));
        p.media->setSpeakerSink(u"appsink"_s);
        connect(p.media, &RealtimeMedia::speakerSamples, this, [&p](const QByteArray &pcm) { p.heard += pcm; });
        p.calls = std::make_unique<CallController>(m_api.get(), p.media, nullptr);
        CallController::Timings t;
        t.armDelay = std::chrono::milliseconds(0);
        p.calls->setTimings(t);
        p.calls->configure(id, u"User %1"_s.arg(id), QString(), QUrl());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server.setFallback(ScriptedHttpServer::Reply::json(200, R"({"success":true,"iceServers":[]})"));
        QVERIFY(m_server.listen());
        EnvironmentConfig::Settings settings;
        settings.serviceUrlOverride = m_server.origin();
        settings.lanBind = u"127.0.0.1"_s;
        EnvironmentConfig::setForTests(settings);
        m_api = std::make_unique<ApiClient>(m_server.origin() + u"/api"_s, nullptr);
        setUp(m_alice, 11, u"440"_s);
        setUp(m_bob, 22, u"660"_s);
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
        QTRY_COMPARE_WITH_TIMEOUT(m_alice.calls->phase(), CallPhase::Connected, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_bob.calls->phase(), CallPhase::Connected, 15000);

        m_alice.heard.clear();
        m_bob.heard.clear();
        QTRY_VERIFY_WITH_TIMEOUT(m_alice.heard.size() > 48000 && m_bob.heard.size() > 48000, 10000);
        const QByteArray atBob = m_bob.heard.right(48000);
        const QByteArray atAlice = m_alice.heard.right(48000);
        QVERIFY2(ToneAnalysis::share(atBob, 48000, 440) > 0.5, "Bob does not hear Alice's 440 Hz");
        QVERIFY2(ToneAnalysis::share(atAlice, 48000, 660) > 0.5, "Alice does not hear Bob's 660 Hz");
        QVERIFY(ToneAnalysis::rms(atBob) > 1000);

        m_alice.calls->toggleMute();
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
        for (Party *p : {&m_alice, &m_bob}) {
            QVERIFY(!p->calls->hasPeerConnection());
            QVERIFY(!p->calls->hasLocalStream());
            QVERIFY(!p->calls->hasCallTimers());
        }
        QTest::qWait(300);
        const qsizetype heard = m_alice.heard.size() + m_bob.heard.size();
        QTest::qWait(500);
        QCOMPARE(m_alice.heard.size() + m_bob.heard.size(), heard);
    }
};

QTEST_GUILESS_MAIN(TestCallMedia)
#include "tst_call_media.moc"
