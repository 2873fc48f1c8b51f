// Incoming calls that ring and end, with the real ring sound on whatever audio output this machine has (none,
// on a build machine): nothing of a call may stay open after it, or a peer that keeps calling exhausts the
// process's file limit.
#include "call_fixture.h"

#include "audio_playback.h"
#include "plugin_registry.h"

#include <QDir>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

extern "C" void KvAudioPlaybackPluginRegister(KvPluginRegistrar *registrar);

namespace {

int openFiles()
{
    return int(QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

} // namespace

class TestCallRingRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ringingCallsReleaseTheirFiles_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::newRow("system output") << QString();
        QTest::newRow("silent output") << u"fakesink sync=true"_s;
    }

    void ringingCallsReleaseTheirFiles()
    {
        QFETCH(QString, sink);
        CallFixture f;
        KvPluginRegistrar registrar{QString::fromLatin1(AudioPlayback::pluginName), nullptr};
        KvAudioPlaybackPluginRegister(&registrar);
        std::unique_ptr<AudioPlayback> plugin(PluginRegistry::instance().get<AudioPlayback>());
        QVERIFY(plugin);
        AudioPlayback &sounds = *plugin;
        QVERIFY2(!sounds.unavailableReason(), qPrintable(sounds.unavailableReason().value_or(QString())));
        sounds.setSink(sink);
        CallController::Timings timings = CallFixture::shortTimings();
        timings.ringInterval = 30ms;
        CallController calls(f.api.get(), &f.media, &sounds);
        calls.setTimings(timings);
        calls.setClock([&f] { return f.now; });
        calls.setWsSend([](const QJsonObject &) { return true; });
        calls.configure(CallFixture::me, u"Me"_s, u"me"_s, {});
        f.now += 3000;
        QSignalSpy rings(&sounds, &AudioPlayback::alertPlayed);

        // One call first, so what the process opens once (media registry, HTTP connections) is already open.
        auto ringAndEnd = [&](int n) {
            const QString id = u"ring-%1"_s.arg(n);
            const int before = rings.count();
            calls.handleSignal(CallFixture::offer(CallFixture::peer, id));
            QCOMPARE(calls.phase(), CallController::CallPhase::Ringing);
            QTRY_VERIFY(rings.count() >= before + 3); // the first ring and two ticks
            QJsonObject end = CallFixture::signal(u"call_end"_s, CallFixture::peer);
            end.insert(u"call_id"_s, id);
            calls.handleSignal(end);
            QTRY_COMPARE(calls.phase(), CallController::CallPhase::Idle);
        };
        ringAndEnd(0);
        f.settle(300);
        const int baseline = openFiles();
        for (int n = 1; n <= 50; ++n) {
            ringAndEnd(n);
            if (QTest::currentTestFailed())
                return;
        }
        f.settle(300);
        // Fewer is fine: the baseline may hold a ring that was still sounding.
        QTRY_VERIFY2(openFiles() <= baseline,
                     qPrintable(u"%1 open, %2 before"_s.arg(openFiles()).arg(baseline)));
    }
};

QTEST_GUILESS_MAIN(TestCallRingRelease)
#include "tst_call_ring_release.moc"
