/*
 * Turns a JSON map into a PeerConnectionConfig and implements the wait for ICE candidates that
 * PeerConnection offers its subclasses. The constructor records when the first local candidate
 * came, and waitForIceGathering() counts its settle time from that moment, even when the wait
 * begins later. Two timers and several signals compete to finish one completion object, on which
 * the coroutine is suspended.
 */
#include "realtime_media.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace {

qint64 steadyMs()
{
    // The clock starts on first use, so values compare with each other but not with wall time.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

PeerConnectionConfig PeerConnectionConfig::fromMap(const QJsonObject &map)
{
    PeerConnectionConfig config;
    for (const QJsonValue &entry : map.value(u"iceServers").toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        IceServer server;
        // Falls back to "url" when "urls" is absent; an entry that yields no text address is
        // dropped below.
        const QJsonValue urls = o.value(u"urls").isUndefined() ? o.value(u"url") : o.value(u"urls");
        if (urls.isString()) {
            server.urls << urls.toString();
        } else {
            for (const QJsonValue &u : urls.toArray())
                if (u.isString())
                    server.urls << u.toString();
        }
        server.username = o.value(u"username").toString();
        server.credential = o.value(u"credential").toString();
        if (!server.urls.isEmpty())
            config.iceServers.append(server);
    }
    const QString bundle = map.value(u"bundlePolicy").toString();
    // Missing or unknown text keeps the default, Balanced.
    if (bundle == u"max-bundle")
        config.bundlePolicy = BundlePolicy::MaxBundle;
    else if (bundle == u"max-compat")
        config.bundlePolicy = BundlePolicy::MaxCompat;
    if (map.value(u"iceTransportPolicy").toString() == u"relay")
        config.iceTransportPolicy = TransportPolicy::Relay;
    return config;
}

PeerConnection::PeerConnection(QObject *parent)
    : QObject(parent)
{
    // Connected in the constructor, this slot runs before later ones, so the time is already set
    // when startSettle handles the same signal.
    connect(this, &PeerConnection::localCandidate, this, [this] {
        if (m_firstCandidateMs < 0)
            m_firstCandidateMs = steadyMs();
    });
}

QCoro::Task<void> PeerConnection::waitForIceGathering(std::chrono::milliseconds settle, std::chrono::milliseconds cap)
{
    if (iceGatheringState() == IceGatheringState::Complete)
        co_return;
    auto done = std::make_unique<MediaCompletion>();
    MediaCompletion *completion = done.get();
    QTimer capTimer;
    capTimer.setSingleShot(true);
    QTimer settleTimer;
    settleTimer.setSingleShot(true);
    QObject::connect(&capTimer, &QTimer::timeout, completion, &MediaCompletion::finish);
    QObject::connect(&settleTimer, &QTimer::timeout, completion, &MediaCompletion::finish);
    const auto startSettle = [&settleTimer, settle, this] {
        if (settleTimer.isActive())
            return;
        // With settle at 200 and the first candidate 150 ms ago, the timer gets 50 ms; after 300
        // ms it gets 0 and fires on the next event loop pass.
        const qint64 since = m_firstCandidateMs < 0 ? 0 : steadyMs() - m_firstCandidateMs;
        settleTimer.start(std::max<qint64>(0, settle.count() - since));
    };
    QObject::connect(this, &PeerConnection::localCandidate, completion, startSettle);
    QObject::connect(this, &PeerConnection::iceGatheringStateChanged, completion, [completion](IceGatheringState s) {
        if (s == IceGatheringState::Complete)
            completion->finish();
    });
    QObject::connect(this, &PeerConnection::closed, completion, &MediaCompletion::finish);
    QObject::connect(this, &QObject::destroyed, completion, &MediaCompletion::finish);
    if (m_firstCandidateMs >= 0)
        startSettle();
    capTimer.start(cap);
    co_await completion->wait();
}
