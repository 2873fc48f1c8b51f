#pragma once

#include "plugin_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

struct PcmCaptureOptions
{
    int sampleRate = 16000;
    int channels = 1;
    bool autoGainControl = true;
    bool echoCancellation = true;
    bool noiseSuppression = true;
};

// A live microphone capture delivering signed 16-bit little-endian PCM chunks on the owner's thread.
class KESTRIVEL_PLUGIN_API PcmCapture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void stop() = 0; // releases the device; idempotent
    virtual bool isStopped() const = 0;

Q_SIGNALS:
    void chunk(const QByteArray &pcm);
    void failed(const QString &error);
};

// Microphone recording to a file and as a live 16-bit PCM stream.
class KESTRIVEL_PLUGIN_API AudioRecording : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "audio_recording";
    using QObject::QObject;

    struct PcmCaptureResult
    {
        PcmCapture *capture = nullptr; // owned by the caller's `parent`
        QString error;
    };

    // Why live capture cannot work here (a missing media component), or none when it can.
    virtual std::optional<QString> unavailableReason() const = 0;
    // Starts capturing; fails when the device delivers no audio.
    virtual QCoro::Task<PcmCaptureResult> startPcmCapture(PcmCaptureOptions options, QObject *parent) = 0;
    // The capture source as a media element description ("audiotestsrc freq=440", "filesrc location=x !
    // decodebin"), or "" for the system's microphone.
    virtual void setSource(const QString &description) = 0;
};
