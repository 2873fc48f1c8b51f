// The two call controllers that AppState owns, their signal routes and the update service's install gate.
#include "app_state.h"

#include "audio_playback.h"
#include "audio_recording.h"
#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/lan/lan_service.h"
#include "core/system/update_service.h"
#include "plugin_registry.h"
#include "realtime_media.h"

void AppState::initCalls()
{
    auto &plugins = PluginRegistry::instance();
    m_calls = new CallController(m_api, plugins.get<RealtimeMedia>(), plugins.get<AudioPlayback>(), this);
    m_waCalls = new WaCallController(m_api, plugins.get<RealtimeMedia>(), plugins.get<AudioRecording>(),
                                     plugins.get<AudioPlayback>(), this);

    // Signals go to the local network first when the peer is reachable there, else to the WebSocket relay.
    QPointer<LanService> lan(m_lan);
    // Both carry the signal as written, so its keys keep their order.
    m_calls->setLanSend([lan](int peerUserId, CallSignal signal) -> QCoro::Task<bool> {
        if (!lan || !lan->isReachable(peerUserId))
            co_return false;
        const QByteArray payload = signal.toJson();
        const bool sent = co_await lan->sendSignalJson(peerUserId, payload);
        co_return sent;
    });
    QPointer<Realtime> realtime(m_realtime);
    m_calls->setWsSend([realtime](const CallSignal &signal) { return realtime && realtime->wsSendText(signal.toJson()); });
    connect(m_realtime, &Realtime::callSignalReceived, m_calls, qOverload<const QJsonObject &>(&CallController::handleSignal));
    connect(m_lan, &LanService::signalReceived, m_calls, qOverload<const QVariantMap &>(&CallController::handleSignal));
}

void AppState::enterCalls(const Me &me)
{
    m_calls->configure(me.id, me.displayName, me.username.value_or(QString()),
                       me.avatar ? QUrl(*me.avatar) : QUrl());
    hookCalls(m_calls, m_waCalls);

    // Updates install only while both kinds of call are idle.
    UpdateService *updates = UpdateService::instance();
    QPointer<CallController> calls(m_calls);
    QPointer<WaCallController> waCalls(m_waCalls);
    updates->canInstall = [calls, waCalls] {
        return (!calls || calls->phase() == CallController::CallPhase::Idle)
            && (!waCalls || waCalls->phase() == WaCallController::WaCallPhase::Idle);
    };
    if (m_timings.startUpdates)
        updates->start();
}
