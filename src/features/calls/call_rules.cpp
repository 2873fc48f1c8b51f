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
    const int s = qMax(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString CallRules::muteLabel(bool muted)
{
    return muted ? u"Unmute"_s : u"Mute"_s;
}

bool CallRules::peerIncoming(Phase phase, bool outgoing)
{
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
    return endNotice.isEmpty() ? u"none"_s : u"note"_s;
}

QString CallRules::peerHeader(Phase phase, bool outgoing)
{
    return peerIncoming(phase, outgoing) ? u"Incoming voice call"_s : u"Kestrivel voice call"_s;
}

QString CallRules::peerStatus(Phase phase, bool outgoing, int duration)
{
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
    return peerIncoming(phase, outgoing) || phase == Phase::Calling || phase == Phase::Ringing;
}

QString CallRules::peerButtons(Phase phase, bool outgoing)
{
    return peerIncoming(phase, outgoing) ? u"answer"_s : u"talk"_s;
}

QString CallRules::waLayer(WaPhase phase, bool fill)
{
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
    const QString line = u'+' + phone;
    return name == line ? QString() : line;
}

bool CallRules::compactShowsWa(WaPhase phase)
{
    return phase != WaPhase::Idle;
}

QString CallRules::glyphPath(const QString &name)
{
    static const QHash<QString, QString> paths{
        {u"phone"_s, u"M6.6 3.5 L9.2 3.5 L10.6 7.6 L8.6 9.2 C9.6 11.6 12.4 14.4 14.8 15.4 L16.4 13.4 L20.5 14.8 "
                     "L20.5 17.4 C20.5 18.8 19.3 20.2 17.6 20 C10.4 19.2 4.8 13.6 4 6.4 C3.8 4.7 5.2 3.5 6.6 3.5 Z"_s},
        // The receiver lying on its side, as when a call is put down.
        {u"phoneDown"_s, u"M2.5 13.2 C2.5 11 6.8 8.6 12 8.6 C17.2 8.6 21.5 11 21.5 13.2 L21.5 15.2 C21.5 15.9 20.9 16.4 "
                         "20.2 16.3 L16.6 15.6 C16 15.5 15.6 15 15.6 14.4 L15.6 12.6 C13.3 11.9 10.7 11.9 8.4 12.6 "
                         "L8.4 14.4 C8.4 15 8 15.5 7.4 15.6 L3.8 16.3 C3.1 16.4 2.5 15.9 2.5 15.2 Z"_s},
        {u"mic"_s, u"M9 5 C9 2.5 15 2.5 15 5 L15 11 C15 13.5 9 13.5 9 11 Z M5.5 11 C5.5 19 18.5 19 18.5 11 "
                   "M12 17 L12 21"_s},
        {u"micOff"_s, u"M9 5 C9 2.5 15 2.5 15 5 L15 11 C15 13.5 9 13.5 9 11 Z M5.5 11 C5.5 19 18.5 19 18.5 11 "
                      "M12 17 L12 21 M4 3 L20 21"_s},
    };
    return paths.value(name);
}
