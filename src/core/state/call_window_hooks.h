#pragma once

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class AppWindow;

// The call and window hooks of AppState. On every change of either call they compare its phase with the one
// seen last and act on the edges: a ringing call wakes the screen, raises the window (always on top when it
// has focus, else the compact call window, asked again after `recheck` if it still has none) and shows a
// toast; an answered call releases always-on-top; when the calls are over the normal window comes back. The
// calls are read through readers, so that tests drive the hooks with fake controllers.
class CallWindowHooks : public QObject
{
    Q_OBJECT
public:
    struct PeerCall
    {
        CallPhase phase = CallPhase::Idle;
        bool outgoing = false;
        QString peerName;
    };
    struct WaCall
    {
        WaCallPhase phase = WaCallPhase::Idle;
        QString peerName;
    };

    CallWindowHooks(AppWindow *window, std::chrono::milliseconds recheck, QObject *parent = nullptr);

    void setWindow(AppWindow *window) { m_window = window; }
    // Without readers, the call counts as idle.
    void setPeerCallReader(std::function<PeerCall()> reader) { m_peerCall = std::move(reader); }
    void setWaCallReader(std::function<WaCall()> reader) { m_waCall = std::move(reader); }

    // On every change notification of the peer call and of the WhatsApp call.
    void onCallChanged();
    void onWaCallChanged();
    // The window lost focus: a call that is not idle goes to the compact call window.
    void onWindowBlur();
    bool anyCallActive() const;

    CallPhase lastCallPhase() const { return m_lastCallPhase; }
    bool lastCallOutgoing() const { return m_lastCallOutgoing; }
    WaCallPhase lastWaCallPhase() const { return m_lastWaCallPhase; }

Q_SIGNALS:
    // After a hook that saw the phase (or the peer call's direction) change; a duration tick or a mute toggle
    // is the controller's own notification and does not reach the application state.
    void changed();

private:
    PeerCall peerCall() const;
    WaCall waCall() const;
    void ring(const QString &peerName, const QString &body);
    void restoreWindow();

    AppWindow *m_window = nullptr;
    std::chrono::milliseconds m_recheck;
    std::function<PeerCall()> m_peerCall;
    std::function<WaCall()> m_waCall;
    CallPhase m_lastCallPhase = CallPhase::Idle;
    bool m_lastCallOutgoing = false;
    WaCallPhase m_lastWaCallPhase = WaCallPhase::Idle;
};
