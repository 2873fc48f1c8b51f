#pragma once

#include "plugin_export.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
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

// Plays one sound file or address at a time (voice notes, audio files). Each player is independent, so two can
// play at once. Commands take effect at once; what the media reports arrives as the change signals, on the
// owner's thread. Destroying the player stops it and releases all it holds.
class KESTRIVEL_PLUGIN_API AudioPlayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(double rate READ rate WRITE setRate NOTIFY rateChanged)
public:
    // Completed: the end was reached; the position is back at 0 and the next play starts from the beginning.
    enum class State { Stopped, Playing, Paused, Completed };
    Q_ENUM(State)

    using QObject::QObject;

    // Files on this machine (file: addresses without a host) and http or https addresses; anything else is
    // refused, since addresses come from messages and the media framework would open whatever a scheme names.
    static bool isPlayableAddress(const QUrl &source);

    QUrl source() const { return m_source; }
    State state() const { return m_state; }
    qint64 position() const { return m_position; } // ms
    qint64 duration() const { return m_duration; } // ms; 0 until the media reports it
    double rate() const { return m_rate; }

    // Stops what plays and takes a new file or address.
    virtual void setSource(const QUrl &source) = 0;
    // From the start of the source; a failure is reported with errorOccurred and leaves the player stopped.
    virtual void play() = 0;
    virtual void pause() = 0;  // while playing
    virtual void resume() = 0; // while paused
    // While playing or paused; otherwise ignored (play starts from the beginning).
    virtual void seek(qint64 positionMs) = 0;
    // 0.5 to 4 (1.0, 1.5 and 2.0 are what users pick), the pitch kept; applied at once, and to every later play.
    virtual void setRate(double rate) = 0;
    // Stops and releases the media; the position goes back to 0.
    virtual void stop() = 0;

Q_SIGNALS:
    void sourceChanged();
    void stateChanged(AudioPlayer::State state);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void rateChanged(double rate);
    void completed();
    void errorOccurred(const QString &error);

protected:
    // Each emits its signal only when the value differs.
    void updateSource(const QUrl &source);
    void updateState(State state);
    void updatePosition(qint64 positionMs);
    void updateDuration(qint64 durationMs);
    void updateRate(double rate);

private:
    QUrl m_source;
    State m_state = State::Stopped;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    double m_rate = 1.0;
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
    // A new player, owned by `parent`.
    virtual AudioPlayer *createPlayer(QObject *parent) = 0;
    // The system alert sound, once; failures are silent.
    virtual void playAlert() = 0;
    // The output as a media element description ("appsink", "filesink location=x", "fakesink"), or "" for the
    // system's speaker.
    virtual void setSink(const QString &description) = 0;

Q_SIGNALS:
    // With the sink "appsink": what is played, as 16-bit little-endian mono PCM at the output's rate (players:
    // 44100 Hz).
    void sinkSamples(const QByteArray &pcm, int sampleRate);
    void alertPlayed();
};
