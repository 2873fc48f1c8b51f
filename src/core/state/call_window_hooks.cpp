/*
 * Turns changes of two independent calls into window actions. Each change hook reads its call
 * afresh, compares it with the phase remembered from the previous notification, acts on the
 * difference and then remembers the new phase. Both calls share one window, so the end of the
 * WhatsApp call also looks at the peer call before the window is restored.
 */
#include "call_window_hooks.h"

#include "app_window.h"

#include <QTimer>

using namespace Qt::Literals::StringLiterals;

CallWindowHooks::CallWindowHooks(AppWindow *window, std::chrono::milliseconds recheck, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_recheck(recheck)
{
}

CallWindowHooks::PeerCall CallWindowHooks::peerCall() const
{
    return m_peerCall ? m_peerCall() : PeerCall{};
}

CallWindowHooks::WaCall CallWindowHooks::waCall() const
{
    return m_waCall ? m_waCall() : WaCall{};
}

bool CallWindowHooks::anyCallActive() const
{
    return peerCall().phase != CallPhase::Idle || waCall().phase != WaCallPhase::Idle;
}

void CallWindowHooks::onCallChanged()
{
    const PeerCall now = peerCall();
    const bool ringsNow = now.phase == CallPhase::Ringing && !now.outgoing;
    // The direction counts too: an outgoing ringing call does not raise the window, but a change
    // from outgoing to incoming while ringing does.
    const bool rang = m_lastCallPhase == CallPhase::Ringing && !m_lastCallOutgoing;
    if (ringsNow && !rang)
        ring(now.peerName, u"Kestrivel voice call"_s);
    // A peer call that ends gives the normal window back whatever the WhatsApp call is doing.
    if (now.phase == CallPhase::Idle && m_lastCallPhase != CallPhase::Idle)
        restoreWindow();
    // Only an answer straight from ringing drops always-on-top; through connecting it stays until the end.
    if (now.phase == CallPhase::Connected && m_lastCallPhase == CallPhase::Ringing && m_window)
        m_window->releaseTop();
    const bool edge = now.phase != m_lastCallPhase || now.outgoing != m_lastCallOutgoing;
    // Stored only after the comparisons above, which need the old values, and before the signal,
    // so that a slot reading lastCallPhase() gets the new phase.
    m_lastCallPhase = now.phase;
    m_lastCallOutgoing = now.outgoing;
    if (edge)
        Q_EMIT changed();
}

void CallWindowHooks::onWaCallChanged()
{
    const WaCall now = waCall();
    if (now.phase == WaCallPhase::Incoming && m_lastWaCallPhase != WaCallPhase::Incoming)
        ring(now.peerName, u"WhatsApp voice call"_s);
    // A peer call still in progress keeps the window as it is; its own end restores it later.
    if (now.phase == WaCallPhase::Idle && m_lastWaCallPhase != WaCallPhase::Idle
        && peerCall().phase == CallPhase::Idle)
        restoreWindow();
    // Unlike the peer call, reaching Connected from any other phase drops always-on-top here.
    if (now.phase == WaCallPhase::Connected && m_lastWaCallPhase != WaCallPhase::Connected && m_window)
        m_window->releaseTop();
    const bool edge = now.phase != m_lastWaCallPhase;
    m_lastWaCallPhase = now.phase;
    if (edge)
        Q_EMIT changed();
}

void CallWindowHooks::onWindowBlur()
{
    if (m_window && anyCallActive())
        m_window->enterCallMode();
}

void CallWindowHooks::restoreWindow()
{
    if (!m_window)
        return;
    m_window->releaseTop();
    m_window->exitCallMode();
}

void CallWindowHooks::ring(const QString &peerName, const QString &body)
{
    if (!m_window)
        return;
    m_window->wakeScreen();
    if (m_window->focused())
        m_window->bringToFront(true);
    else
        m_window->enterCallMode();
    // Focus can come and go while it rings: look again once the first raise has settled.
    QTimer::singleShot(m_recheck, this, [this] {
        // Any active call counts, so one answered in the meantime still brings up the call window
        // if focus is missing.
        if (m_window && anyCallActive() && !m_window->focused())
            m_window->enterCallMode();
    });
    // The toast's callback may run after this object is gone, hence the guarded pointer; the timer
    // above needs none, as its context object cancels it.
    QPointer self(this);
    m_window->toast(peerName + u" is calling"_s, body, [self] {
        if (self && self->m_window)
            self->m_window->bringToFront(false);
    });
}
