#pragma once

#include "audio_playback.h"
#include "audio_recording.h"
#include "realtime_media.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

// One bridged call: its id at the bridge (once known), its duration ticker and its audio. Deleted when the call
// ends, after its audio has been released; a step that finds its session gone or ending knows the call is over.
class WaCallSession : public QObject
{
public:
    explicit WaCallSession(QObject *parent)
        : QObject(parent)
    {
    }

    // Releases the audio in the order of the bridge's protocol: microphone, data channel, connection, speaker.
    void releaseAudio()
    {
        if (capture)
            capture->stop();
        if (channel)
            channel->close();
        if (peerConnection)
            peerConnection->close();
        if (speaker)
            speaker->close();
        capture = nullptr;
        channel = nullptr;
        peerConnection = nullptr;
        speaker = nullptr;
    }

    QString callId;
    bool ending = false;
    QTimer ticker;
    QPointer<PeerConnection> peerConnection;
    QPointer<DataChannel> channel;
    QPointer<PcmCapture> capture;
    QPointer<PcmOutput> speaker;
};
