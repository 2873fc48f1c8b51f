#pragma once

#include "plugin_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

struct PcmOutputOptions
{
    int sampleRate = 16000;
    int channels = 1;
    int bufferFrames = 32000; // at most this much audio is held; older samples make room for newer
    int startFrames = 1280;   // playback starts once this much is buffered
};

// A low-latency output of floating-point PCM samples (interleaved, -1..1) fed by the application.
class KESTRIVEL_PLUGIN_API PcmOutput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void write(const float *samples, qsizetype count) = 0;
    virtual qsizetype bufferedFrames() const = 0;
    virtual void close() = 0; // idempotent
};

// Playback of sounds and voice notes, and the low-latency PCM output of bridged calls.
class KESTRIVEL_PLUGIN_API AudioPlayback : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "audio_playback";
    using QObject::QObject;

    struct PcmOutputResult
    {
        PcmOutput *output = nullptr; // owned by the caller's `parent`
        QString error;
    };

    virtual std::optional<QString> unavailableReason() const = 0;
    virtual QCoro::Task<PcmOutputResult> openPcmOutput(PcmOutputOptions options, QObject *parent) = 0;
    // The system alert sound, once; failures are silent.
    virtual void playAlert() = 0;
    // The output as a media element description ("appsink", "filesink location=x", "fakesink"), or "" for the
    // system's speaker.
    virtual void setSink(const QString &description) = 0;

Q_SIGNALS:
    // With the sink "appsink": what is played, as 16-bit little-endian PCM at the output's rate.
    void sinkSamples(const QByteArray &pcm, int sampleRate);
    void alertPlayed();
};
