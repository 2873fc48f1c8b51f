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

// How voice notes are recorded: AAC-LC in an MPEG-4 audio file (.m4a). The microphone is taken as it is, with
// no automatic gain control, echo cancellation or noise suppression.
struct VoiceNoteSettings
{
    int bitRate = 64000; // bit/s
    int sampleRate = 44100;
    int channels = 2;
};

// Records the microphone into one file at a time. Destroying it during a recording cancels the recording.
class KESTRIVEL_PLUGIN_API AudioRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
public:
    using QObject::QObject;

    // Whether the user lets this program use the microphone.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into `path` (replaced if it exists); resolves with "" once the microphone's audio reaches
    // the encoder, else with the error (and nothing is left at `path`).
    virtual QCoro::Task<QString> start(QString path, VoiceNoteSettings settings) = 0;
    // Finishes the file; resolves with its path, or none when nothing is being recorded or the file could not be
    // finished (then it is deleted).
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Stops at once and deletes the unfinished file.
    virtual void cancel() = 0;
    virtual bool isRecording() const = 0;

Q_SIGNALS:
    void recordingChanged(bool recording);
    // The microphone failed during a recording: the recording is dropped (its file deleted), and stop gives none.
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
    // A new voice-note recorder, owned by `parent`.
    virtual AudioRecorder *createRecorder(QObject *parent) = 0;
    // The capture source as a media element description ("audiotestsrc freq=440", "filesrc location=x !
    // decodebin"), or "" for the system's microphone.
    virtual void setSource(const QString &description) = 0;
};
