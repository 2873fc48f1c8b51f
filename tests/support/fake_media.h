/*
 * Declares test doubles for calls, playback and voice notes, grouped under three entry points:
 * FakeRealtimeMedia, FakeAudioPlayback and FakeAudioRecording. Each hands out objects and keeps
 * them in QPointer lists, so a test can reach the latest one and sees null once it is deleted.
 * Some public fields choose failures and delays, others record what was asked. Methods added to
 * the overridden ones mostly stand for events from outside, such as the peer, the network or the
 * media.
 */
#pragma once

#include "audio_playback.h"
#include "audio_recording.h"
#include "realtime_media.h"

#include <QList>
#include <QPointer>
#include <chrono>
#include <vector>

// In-memory media for the call controllers: every step succeeds at once unless told to fail or to take time,
// and every object records what was asked of it.

class FakeLocalAudioStream : public LocalAudioStream
{
    Q_OBJECT
public:
    using LocalAudioStream::LocalAudioStream;
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool isStopped() const override { return m_stopped; }
    void stop() override { m_stopped = true; }

private:
    bool m_enabled = true;
    // Set by stop and never cleared; openMicrophones counts the streams where it is still false.
    bool m_stopped = false;
};

// A channel whose far side is the test: what is sent lands in `sent`, and what the peer would say
// comes in through receive and receiveText.
class FakeDataChannel : public DataChannel
{
    Q_OBJECT
public:
    FakeDataChannel(const QString &label, QObject *parent);
    QString label() const override { return m_label; }
    State state() const override { return m_state; }
    bool sendBinary(const QByteArray &data) override;
    void close() override;

    void open();                          // the peer accepted the channel
    void receive(const QByteArray &data); // a message from the peer
    void receiveText(const QString &text);

    // Accepted messages only, in order; one refused because the channel is not open does not
    // appear.
    QList<QByteArray> sent;

private:
    QString m_label;
    State m_state = State::Connecting;
};

// A connection without real negotiation: descriptions are made-up text, and setting them does not
// move the connection state. A test that needs a connected state calls setConnectionState itself.
class FakePeerConnection : public PeerConnection
{
    Q_OBJECT
public:
    // Each flag makes the step of that name return an error after its delay. Flags stay set until
    // the test clears them, so retries fail too.
    struct Failures
    {
        bool createOffer = false;
        bool createAnswer = false;
        bool setLocal = false;
        bool setRemote = false;
    };

    FakePeerConnection(const PeerConnectionConfig &config, int serial, QObject *parent);

    MediaError addStream(LocalAudioStream *stream) override;
    DataChannel *createDataChannel(const QString &label) override;
    QCoro::Task<DescriptionResult> createOffer() override;
    QCoro::Task<DescriptionResult> createAnswer() override;
    QCoro::Task<MediaError> setLocalDescription(SessionDescription description) override;
    QCoro::Task<MediaError> setRemoteDescription(SessionDescription description) override;
    MediaError addIceCandidate(const IceCandidate &candidate) override;
    std::optional<SessionDescription> localDescription() const override;
    MediaError restartIce() override;
    void close() override;
    State connectionState() const override { return m_state; }
    IceConnectionState iceConnectionState() const override { return m_iceState; }
    IceGatheringState iceGatheringState() const override { return m_gathering; }

    // Test controls: what the network would report.
    void setConnectionState(State state);
    void setIceConnectionState(IceConnectionState state);
    void emitCandidate(const QString &candidate, int mLineIndex = 0);
    void completeGathering();

    PeerConnectionConfig config;
    Failures failures;
    std::chrono::milliseconds stepDelay{0}; // each asynchronous step takes this long
    // Plain pointers, not owned and not cleared on deletion: compare them, but do not follow one
    // after its stream is gone.
    QList<LocalAudioStream *> streams;
    std::optional<SessionDescription> remote;
    QList<IceCandidate> appliedCandidates; // in the order they reached the connection
    int candidatesBeforeRemote = 0;        // applied before the remote description was set
    int restartCalls = 0;
    bool isClosed = false;
    QList<QPointer<FakeDataChannel>> channels;

private:
    QCoro::Task<void> delay();

    int m_serial;
    std::optional<SessionDescription> m_local;
    // Kept apart from `m_local` and joined to it on each localDescription call, so candidates
    // emitted before and after setLocalDescription both appear.
    QStringList m_localCandidates;
    State m_state = State::New;
    IceConnectionState m_iceState = IceConnectionState::New;
    IceGatheringState m_gathering = IceGatheringState::New;
};

// Entry point for calls: failures and delays set here apply to what is opened afterwards.
class FakeRealtimeMedia : public RealtimeMedia
{
    Q_OBJECT
public:
    using RealtimeMedia::RealtimeMedia;

    std::optional<QString> unavailableReason() const override { return unavailable; }
    QCoro::Task<MicrophoneResult> openMicrophone(QObject *parent) override;
    PeerConnection *createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                         QString *error = nullptr) override;
    void setMicrophoneSource(const QString &description) override { source = description; }
    void setSpeakerSink(const QString &description) override { sink = description; }

    // Null both when nothing was created yet and when the newest connection has been deleted; it
    // does not fall back to an older one.
    FakePeerConnection *last() const { return connections.isEmpty() ? nullptr : connections.last().data(); }
    FakeLocalAudioStream *lastMicrophone() const
    {
        return microphones.isEmpty() ? nullptr : microphones.last().data();
    }
    // Objects handed out that are neither released nor destroyed.
    int openConnections() const;
    int openMicrophones() const;

    // When set, its text is the error of both openMicrophone and createPeerConnection, ahead of
    // `failMicrophone` and `failPeerConnection`.
    std::optional<QString> unavailable;
    bool failMicrophone = false;
    bool failPeerConnection = false;
    std::chrono::milliseconds microphoneDelay{0};
    std::chrono::milliseconds stepDelay{0};        // given to every new connection
    FakePeerConnection::Failures connectionFailures; // likewise
    QString source;
    QString sink;
    // Deleted objects stay as null entries, so the size is the number created, while
    // openConnections counts those still in use.
    QList<QPointer<FakePeerConnection>> connections;
    QList<QPointer<FakeLocalAudioStream>> microphones;
    QList<PeerConnectionConfig> configs;
};

class FakePcmOutput : public PcmOutput
{
    Q_OBJECT
public:
    using PcmOutput::PcmOutput;
    void write(const float *samples, qsizetype count) override;
    // Nothing drains the buffer: writes of 480 and 240 samples give 720 until the test clears
    // `written`.
    qsizetype bufferedFrames() const override { return qsizetype(written.size()); }
    void close() override { isClosed = true; }

    std::vector<float> written;
    bool isClosed = false;
};

// A player that plays nothing: commands change its state as a real one would, and the test reports what the
// media would (length, position, the end, a failure).
class FakeAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    using AudioPlayer::AudioPlayer;
    void setSource(const QUrl &source) override;
    void play() override;
    void pause() override;
    void resume() override;
    void seek(qint64 positionMs) override;
    void setRate(double rate) override;
    void stop() override;

    void reportDuration(qint64 ms) { updateDuration(ms); }
    void reportPosition(qint64 ms) { updatePosition(ms); }
    void finish(); // the end was reached
    void failWith(const QString &error);

    QString failPlay; // when set, play fails with it
    int plays = 0;
    QList<qint64> seeks;
    QList<double> rates;
};

// Playback always reports itself as available; failures are chosen for outputs with `failOutput`
// and for a single player with its `failPlay`.
class FakeAudioPlayback : public AudioPlayback
{
    Q_OBJECT
public:
    using AudioPlayback::AudioPlayback;
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    QCoro::Task<PcmOutputResult> openPcmOutput(PcmOutputOptions options, QObject *parent) override;
    AudioPlayer *createPlayer(QObject *parent) override;
    void playAlert() override
    {
        ++alerts;
        Q_EMIT alertPlayed();
    }
    void setSink(const QString &description) override { sink = description; }

    FakePcmOutput *lastOutput() const { return outputs.isEmpty() ? nullptr : outputs.last().data(); }
    FakeAudioPlayer *lastPlayer() const { return players.isEmpty() ? nullptr : players.last().data(); }

    int alerts = 0;
    bool failOutput = false;
    QString sink;
    QList<PcmOutputOptions> options;
    QList<QPointer<FakePcmOutput>> outputs;
    QList<QPointer<FakeAudioPlayer>> players;
};

// A capture whose sound comes from the test through push. Pushes after stop are dropped, so no
// chunk follows a stop.
class FakePcmCapture : public PcmCapture
{
    Q_OBJECT
public:
    using PcmCapture::PcmCapture;
    void stop() override { m_stopped = true; }
    bool isStopped() const override { return m_stopped; }
    void push(const QByteArray &pcm)
    {
        if (!m_stopped)
            Q_EMIT chunk(pcm);
    }

private:
    bool m_stopped = false;
};

// A recorder that writes `fileBytes` bytes to its path when stopped, unless told to fail.
class FakeAudioRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    ~FakeAudioRecorder() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<QString> start(QString path, VoiceNoteSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void cancel() override;
    bool isRecording() const override { return m_recording; }

    void failWith(const QString &error); // the microphone failed during the recording

    // The answer hasPermission gives. start does not look at it, so denying permission has an
    // effect only if the caller asks first.
    bool permission = true;
    QString failStart; // when set, start fails with it
    bool failStop = false;
    qsizetype fileBytes = 4096;
    std::chrono::milliseconds stepDelay{0}; // permission, start and stop take this long
    // Target of the last start that was not refused as "already recording"; stop writes there, and
    // cancel and the destructor remove that file if a recording is running.
    QString path;
    QList<VoiceNoteSettings> settings;
    int cancels = 0;

private:
    void setRecording(bool recording);
    // Changed only through setRecording, so each change comes with a signal.
    bool m_recording = false;
};

// Entry point for microphone capture and voice notes: `failCapture` and `startDelay` act on
// captures, while each recorder carries its own switches.
class FakeAudioRecording : public AudioRecording
{
    Q_OBJECT
public:
    using AudioRecording::AudioRecording;
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    QCoro::Task<PcmCaptureResult> startPcmCapture(PcmCaptureOptions options, QObject *parent) override;
    AudioRecorder *createRecorder(QObject *parent) override;
    void setSource(const QString &description) override { source = description; }
    FakeAudioRecorder *lastRecorder() const { return recorders.isEmpty() ? nullptr : recorders.last().data(); }

    FakePcmCapture *lastCapture() const { return captures.isEmpty() ? nullptr : captures.last().data(); }
    int openCaptures() const;

    bool failCapture = false;
    std::chrono::milliseconds startDelay{0};
    QString source;
    // Includes calls that failed or were abandoned during `startDelay`.
    QList<PcmCaptureOptions> options;
    QList<QPointer<FakePcmCapture>> captures;
    QList<QPointer<FakeAudioRecorder>> recorders;
};
