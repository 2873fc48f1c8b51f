#pragma once

#include "call_signal.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

class LocalAudioStream;
class PeerConnection;

// One peer call: its timers and media. The controller replaces it at every new call and deletes it when the call
// ends, which stops its timers and releases whatever media it still holds; a step that finds its session gone or
// ending knows its call is over.
class CallSession : public QObject
{
public:
    explicit CallSession(QObject *parent)
        : QObject(parent)
    {
        noAnswer.setSingleShot(true);
        reconnectWatch.setSingleShot(true);
    }

    void stopTimers()
    {
        for (QTimer *t : {&noAnswer, &ring, &ticker, &resend, &reconnectWatch})
            t->stop();
    }
    bool anyTimerActive() const
    {
        return noAnswer.isActive() || ring.isActive() || ticker.isActive() || resend.isActive()
            || reconnectWatch.isActive();
    }

    QTimer noAnswer;
    QTimer ring;
    QTimer ticker;
    QTimer resend;
    QTimer reconnectWatch;
    int resendsSent = 0;
    CallSignal offer;
    QPointer<PeerConnection> peerConnection;
    QPointer<LocalAudioStream> localStream;
    bool ending = false;
    bool applyingAnswer = false;
};
