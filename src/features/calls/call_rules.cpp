/*
 * Maps the phase of a peer call or a WhatsApp call to the keys, texts and colours the overlays
 * show. The functions are pure, so equal arguments give equal results and the bindings need no
 * order of calls. Most peer rules go through peerIncoming, because the Ringing phase alone does
 * not tell who is calling.
 */
#include "call_rules.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;
using Phase = CallController::CallPhase;
using WaPhase = WaCallController::WaCallPhase;

namespace {

const QColor dimWhite(255, 255, 255, qRound(0.7 * 255));

} // namespace

QString CallRules::durationText(int seconds)
{
    // Negative values count as 0. Two digits are a minimum, so 65 gives "01:05" and 6000 gives
    // "100:00".
    const int s = qMax(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString CallRules::muteLabel(bool muted)
{
    return muted ? u"Unmute"_s : u"Mute"_s;
}

bool CallRules::peerIncoming(Phase phase, bool outgoing)
{
    // Ringing is used in both directions; only the outgoing flag tells a call to answer from one
    // still ringing at the other end.
    return phase == Phase::Ringing && !outgoing;
}

QString CallRules::peerLayer(Phase phase, bool fill)
{
    if (fill)
        return u"fill"_s;
    // Incoming or active: any phase but idle.
    return phase != Phase::Idle ? u"full"_s : u"corner"_s;
}

QString CallRules::peerChild(Phase phase, bool outgoing, const QString &endNotice)
{
    if (peerIncoming(phase, outgoing))
        return u"in"_s;
    if (phase != Phase::Idle)
        return u"act"_s;
    // The end notice is looked at only when idle, so a new call replaces it at once.
    return endNotice.isEmpty() ? u"none"_s : u"note"_s;
}

QString CallRules::peerHeader(Phase phase, bool outgoing)
{
    return peerIncoming(phase, outgoing) ? u"Incoming voice call"_s : u"Kestrivel voice call"_s;
}

QString CallRules::peerStatus(Phase phase, bool outgoing, int duration)
{
    // Tested before the switch, which leaves its Ringing case to outgoing calls.
    if (peerIncoming(phase, outgoing))
        return u"wants to talk with you"_s;
    switch (phase) {
    case Phase::Calling:
        return u"Calling…"_s;
    case Phase::Ringing:
        return u"Ringing…"_s;
    case Phase::Connecting:
        return u"Connecting…"_s;
    case Phase::Connected:
        return durationText(duration);
    case Phase::Idle:
        break;
    }
    return {};
}

QColor CallRules::peerStatusColor(Phase phase)
{
    return phase == Phase::Connected ? QColor(0x4A, 0xDE, 0x80) : dimWhite;
}

bool CallRules::peerRings(Phase phase, bool outgoing)
{
    // Covers the time before someone answers; Connecting and Connected no longer count.
    return peerIncoming(phase, outgoing) || phase == Phase::Calling || phase == Phase::Ringing;
}

QString CallRules::peerButtons(Phase phase, bool outgoing)
{
    return peerIncoming(phase, outgoing) ? u"answer"_s : u"talk"_s;
}

QString CallRules::waLayer(WaPhase phase, bool fill)
{
    // The compact window wins over the phase, so even an idle call gives "fill" there.
    if (fill)
        return u"fill"_s;
    return phase == WaPhase::Idle ? u"corner"_s : u"full"_s;
}

QString CallRules::waChild(WaPhase phase, const QString &notice)
{
    switch (phase) {
    case WaPhase::Calling:
        return u"calling"_s;
    case WaPhase::Incoming:
        return u"incoming"_s;
    case WaPhase::Connected:
        return u"connected"_s;
    case WaPhase::Idle:
        break;
    }
    return notice.isEmpty() ? u"wanone"_s : u"wanote"_s;
}

QString CallRules::waHeader(WaPhase phase)
{
    return phase == WaPhase::Incoming ? u"Incoming WhatsApp call"_s : u"WhatsApp voice call"_s;
}

QString CallRules::waStatus(WaPhase phase, int duration)
{
    switch (phase) {
    case WaPhase::Calling:
        return u"Calling on WhatsApp…"_s;
    case WaPhase::Incoming:
        return u"WhatsApp voice call"_s;
    case WaPhase::Connected:
        return durationText(duration);
    case WaPhase::Idle:
        break;
    }
    return {};
}

QColor CallRules::waStatusColor(WaPhase phase)
{
    return phase == WaPhase::Connected ? QColor(0xB9, 0xF6, 0xCA) : dimWhite;
}

bool CallRules::waRings(WaPhase phase)
{
    // Idle counts here too, unlike in peerRings.
    return phase != WaPhase::Connected;
}

QString CallRules::waButtons(WaPhase phase)
{
    return phase == WaPhase::Incoming ? u"answer"_s : u"talk"_s;
}

QString CallRules::waNumberLine(const QString &name, const QString &phone)
{
    if (phone.isEmpty())
        return {};
    // The phone is expected without its plus. For a caller named "+923001234567" with phone
    // "923001234567" the line is dropped, so the number does not appear twice.
    const QString line = u'+' + phone;
    return name == line ? QString() : line;
}

bool CallRules::compactShowsWa(WaPhase phase)
{
    // If both kinds of call are on, the WhatsApp call takes the window.
    return phase != WaPhase::Idle;
}
