#pragma once

// A party of a call with the real media plugin on loopback: its microphone plays a sine tone of its own, what its
// speaker plays is kept, and its calls ring at once. For tests that call between two of them in one process.
#include "core/calls/call_controller.h"
#include "realtime_media.h"
#include "support/media_plugins.h"
#include "support/state_wait.h"
#include "support/tone_analysis.h"

#include <QByteArray>
#include <QDebug>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

struct ToneParty
{
    // A measure takes the newest 48000 bytes heard: half a second of 16-bit mono at 48 kHz.
    static constexpr int measured = 48000;
    static constexpr int rate = 48000;

    int id = 0;
    int tone = 0;
    RealtimeMedia *media = nullptr;
    std::unique_ptr<CallController> calls;
    QByteArray heard;

    // A media plugin of its own and calls over `api` as user `id`, shown as `name` with `username` (the
    // default: "User <id>" without one); false when the plugin did not register.
    bool setUp(ApiClient *api, int id, int tone, QString name = {}, const QString &username = {})
    {
        this->id = id;
        this->tone = tone;
        media = registerMediaPlugin<RealtimeMedia>(&KvRealtimeMediaPluginRegister, u"realtime_media_%1"_s.arg(id));
        if (!media)
            return false;
        media->setMicrophoneSource(u"audiotestsrc is-live=true wave=sine freq=%1"_s.arg(tone));
        media->setSpeakerSink(u"appsink"_s);
        QObject::connect(media, &RealtimeMedia::speakerSamples, media, [this](const QByteArray &pcm) { heard += pcm; });
        calls = std::make_unique<CallController>(api, media, nullptr);
        CallController::Timings t;
        t.armDelay = std::chrono::milliseconds(0);
        calls->setTimings(t);
        if (name.isEmpty())
            name = u"User %1"_s.arg(id);
        calls->configure(id, name, username, QUrl());
        return true;
    }

    bool hears(int frequency) const { return ToneAnalysis::share(heard.right(measured), rate, frequency) > 0.5; }
};

// Both parties connect, then each hears the other's tone in audio that came after.
inline bool hearEachOther(ToneParty &a, ToneParty &b)
{
    const auto connected = [](const ToneParty &p) { return p.calls->phase() == CallPhase::Connected; };
    if (!QTest::qWaitFor([&] { return connected(a) && connected(b); }, 2 * stateWaitMs)) {
        qWarning() << "not connected:" << a.calls->phase() << b.calls->phase();
        return false;
    }
    a.heard.clear();
    b.heard.clear();
    if (!QTest::qWaitFor([&] { return a.heard.size() > ToneParty::measured && b.heard.size() > ToneParty::measured; },
                         stateWaitMs)) {
        qWarning() << "too little heard:" << a.heard.size() << b.heard.size();
        return false;
    }
    for (const auto &[from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (!to->hears(from->tone)) {
            qWarning() << "user" << to->id << "does not hear the" << from->tone << "Hz of user" << from->id;
            return false;
        }
    }
    return true;
}
