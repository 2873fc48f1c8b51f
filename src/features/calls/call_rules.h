#pragma once

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the two call overlays show for a phase of their controller: the layer, the child of the switcher, the
// texts, colours and buttons. The overlays bind to these and decide nothing themselves.
class CallRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Minutes and seconds, both padded to two digits; no hour field (3725 s is "62:05").
    Q_INVOKABLE static QString durationText(int seconds);
    Q_INVOKABLE static QString muteLabel(bool muted);

    // Peer calls. The layer: "full" (blurred, over the window) while a call rings in or runs, unless it fills the
    // compact window ("fill"); "corner" otherwise.
    Q_INVOKABLE static bool peerIncoming(CallController::CallPhase phase, bool outgoing);
    Q_INVOKABLE static QString peerLayer(CallController::CallPhase phase, bool fill);
    // The switcher's child: "in" (incoming), "act" (any other call), "note" (the end notice), "none".
    Q_INVOKABLE static QString peerChild(CallController::CallPhase phase, bool outgoing, const QString &endNotice);
    Q_INVOKABLE static QString peerHeader(CallController::CallPhase phase, bool outgoing);
    Q_INVOKABLE static QString peerStatus(CallController::CallPhase phase, bool outgoing, int duration);
    Q_INVOKABLE static QColor peerStatusColor(CallController::CallPhase phase);
    Q_INVOKABLE static bool peerRings(CallController::CallPhase phase, bool outgoing);
    // "answer" (Decline and Accept) or "talk" (Mute and End).
    Q_INVOKABLE static QString peerButtons(CallController::CallPhase phase, bool outgoing);

    // WhatsApp calls. The layer: "fill" in the compact window, "corner" while idle, else "full".
    Q_INVOKABLE static QString waLayer(WaCallController::WaCallPhase phase, bool fill);
    // The content's key: the phase's name while a call is on, "wanote" (the notice), "wanone".
    Q_INVOKABLE static QString waChild(WaCallController::WaCallPhase phase, const QString &notice);
    Q_INVOKABLE static QString waHeader(WaCallController::WaCallPhase phase);
    Q_INVOKABLE static QString waStatus(WaCallController::WaCallPhase phase, int duration);
    Q_INVOKABLE static QColor waStatusColor(WaCallController::WaCallPhase phase);
    Q_INVOKABLE static bool waRings(WaCallController::WaCallPhase phase);
    Q_INVOKABLE static QString waButtons(WaCallController::WaCallPhase phase);
    // "+" and the number under the name, "" when there is no number or the name already is it.
    Q_INVOKABLE static QString waNumberLine(const QString &name, const QString &phone);

    // The compact call window shows the WhatsApp call while it is not idle, else the peer call.
    Q_INVOKABLE static bool compactShowsWa(WaCallController::WaCallPhase phase);
};
