// Offer to connected: two peer-call controllers with real media on loopback, signals handed over in process.
// Each call runs from `start` until both sides report connected; the callee accepts as soon as it rings.
#include "config/environment_config.h"
#include "core/api/api_client.h"
#include "core/calls/call_controller.h"
#include "plugin_registry.h"
#include "realtime_media.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

// Two call controllers in one process call each other over and over, and the setup times are
// printed as percentiles. A coroutine builds both sides, joins them so that what one sends the
// other handles, then places the calls one after another, each starting once the last has been
// hung up. Everything advances on the Qt event loop, so waiting is done by suspending. The first
// failure ends the run with exit code 1.
extern "C" void KvRealtimeMediaPluginRegister(KvPluginRegistrar *registrar);

namespace {

constexpr int calls = 20;
constexpr auto callLimit = std::chrono::seconds(10);

// The name is the registry key, so each side needs its own. The result is null if nothing of this
// type is found under it.
RealtimeMedia *newMedia(const QString &name)
{
    KvPluginRegistrar registrar{name, nullptr};
    KvRealtimeMediaPluginRegister(&registrar);
    return qobject_cast<RealtimeMedia *>(PluginRegistry::instance().get(name));
}

void relay(CallController *from, int fromId, CallController *to)
{
    from->setWsSend([to, fromId](const QJsonObject &signal) {
        QJsonObject delivered = signal;
        delivered.insert(u"from_user_id"_s, fromId);
        // Queued, so the receiver handles the signal from the event loop and not inside the
        // sender's own send call.
        QMetaObject::invokeMethod(to, [to, delivered] { to->handleSignal(delivered); }, Qt::QueuedConnection);
        return true;
    });
}

// Polls about once a millisecond, which also bounds how finely a call is timed. A condition that
// already holds returns without suspending; false means callLimit ran out.
QCoro::Task<bool> until(std::function<bool()> done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > std::chrono::milliseconds(callLimit).count())
            co_return false;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
    co_return true;
}

QCoro::Task<int> run()
{
    // Development mode: loopback only, no ICE servers; the relay POSTs go to a closed loopback port.
    EnvironmentConfig::Settings settings;
    settings.serviceUrlOverride = u"http://127.0.0.1:9"_s;
    settings.lanBind = u"127.0.0.1"_s;
    EnvironmentConfig::setForTests(settings);
    ApiClient api(u"http://127.0.0.1:9/api"_s, nullptr);

    RealtimeMedia *mediaA = newMedia(u"realtime_media_a"_s);
    RealtimeMedia *mediaB = newMedia(u"realtime_media_b"_s);
    if (!mediaA || !mediaB || mediaA->unavailableReason()) {
        QTextStream(stderr) << "media unavailable\n";
        co_return 1;
    }
    for (RealtimeMedia *m : {mediaA, mediaB}) {
        // A generated tone and a sink that discards audio, so no sound hardware is needed.
        m->setMicrophoneSource(u"audiotestsrc is-live=true"_s);
        m->setSpeakerSink(u"fakesink sync=false"_s);
    }
    CallController a(&api, mediaA, nullptr);
    CallController b(&api, mediaB, nullptr);
    CallController::Timings timings;
    timings.armDelay = std::chrono::milliseconds(0);
    a.setTimings(timings);
    b.setTimings(timings);
    a.configure(1, u"A"_s, QString(), QUrl());
    b.configure(2, u"B"_s, QString(), QUrl());
    relay(&a, 1, &b);
    relay(&b, 2, &a);
    // The signal carries no phase, so the slot reads it and accepts only an incoming call that is
    // ringing.
    QObject::connect(&b, &CallController::changed, &b, [&b] {
        if (b.phase() == CallPhase::Ringing && !b.isOutgoing())
            b.accept();
    });

    QList<double> samples;
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto refused = co_await a.start(QUrl(), u"B"_s, 2);
        if (refused) {
            QTextStream(stderr) << "start: " << *refused << "\n";
            co_return 1;
        }
        const bool connected = co_await until(
            [&] { return a.phase() == CallPhase::Connected && b.phase() == CallPhase::Connected; });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (!connected) {
            QTextStream(stderr) << "call " << i << " did not connect\n";
            co_return 1;
        }
        samples << ms;
        co_await a.hangup();
        // The next call must find b idle too, not just a; this wait also ends after callLimit.
        co_await until([&] { return b.phase() == CallPhase::Idle; });
    }
    std::sort(samples.begin(), samples.end());
    // Needs the sorted list. With 20 samples, 0.5 gives index 10 and 0.9 index 18; the cap keeps a
    // q of 1 on the last, index 19.
    const auto at = [&](double q) { return samples[std::min<qsizetype>(samples.size() - 1, qsizetype(q * samples.size()))]; };
    QTextStream out(stdout);
    out << "calls: " << samples.size() << "\n";
    out << "p50: " << QString::number(at(0.5), 'f', 1) << " ms\n";
    out << "p90: " << QString::number(at(0.9), 'f', 1) << " ms\n";
    out << "max: " << QString::number(samples.last(), 'f', 1) << " ms\n";
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Stays 1 unless the coroutine delivers a result.
    int code = 1;
    QCoro::connect(run(), &app, [&code](int result) {
        code = result;
        QCoreApplication::exit(result);
    });
    app.exec();
    return code;
}
