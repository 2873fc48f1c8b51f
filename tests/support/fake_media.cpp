/*
 * Plays the parts of peer connection, data channel, microphone, speaker, player and recorder
 * without a device or network. Factory methods create a fake, remember it in a list and hand it
 * out; the test then drives that object and its signals follow. Steps that can take time wait on a
 * timer, and afterwards check that their object, and the parent if one was given, still exists
 * before going on.
 */
#include "fake_media.h"

#include <QCoroTimer>
#include <QFile>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

FakeDataChannel::FakeDataChannel(const QString &label, QObject *parent)
    : DataChannel(parent)
    , m_label(label)
{
}

bool FakeDataChannel::sendBinary(const QByteArray &data)
{
    // A channel starts in Connecting, so sends are refused and not recorded until the test calls
    // open.
    if (m_state != State::Open)
        return false;
    sent.append(data);
    return true;
}

void FakeDataChannel::close()
{
    // A second close emits nothing.
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    Q_EMIT stateChanged(m_state);
}

void FakeDataChannel::open()
{
    m_state = State::Open;
    Q_EMIT stateChanged(m_state);
}

void FakeDataChannel::receive(const QByteArray &data)
{
    Q_EMIT binaryMessage(data);
}

void FakeDataChannel::receiveText(const QString &text)
{
    Q_EMIT textMessage(text);
}

FakePeerConnection::FakePeerConnection(const PeerConnectionConfig &config, int serial, QObject *parent)
    : PeerConnection(parent)
    , config(config)
    , m_serial(serial)
{
}

QCoro::Task<void> FakePeerConnection::delay()
{
    // With a zero delay the step finishes inside the call, without a turn of the event loop. No
    // member is read after the wait, as the connection may be gone by then.
    if (stepDelay.count() > 0)
        co_await QCoro::sleepFor(stepDelay);
}

MediaError FakePeerConnection::addStream(LocalAudioStream *stream)
{
    if (isClosed)
        return u"closed"_s;
    streams.append(stream);
    return std::nullopt;
}

DataChannel *FakePeerConnection::createDataChannel(const QString &label)
{
    if (isClosed)
        return nullptr;
    auto *channel = new FakeDataChannel(label, this);
    channels.append(channel);
    return channel;
}

QCoro::Task<DescriptionResult> FakePeerConnection::createOffer()
{
    // The connection may be deleted or closed during the wait. `self` is tested first, because
    // `isClosed` cannot be read on a deleted object. The failure flags are read after the wait, so
    // a test can still change them meanwhile.
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return DescriptionResult{std::nullopt, u"closed"_s};
    if (failures.createOffer)
        co_return DescriptionResult{std::nullopt, u"offer failed"_s};
    // The serial tells connections apart: the first one made by FakeRealtimeMedia offers "o=fake 1
    // offer", the second "o=fake 2 offer".
    co_return DescriptionResult{
        SessionDescription{u"offer"_s, u"v=0\r\no=fake %1 offer\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"_s.arg(m_serial)},
        {}};
}

QCoro::Task<DescriptionResult> FakePeerConnection::createAnswer()
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return DescriptionResult{std::nullopt, u"closed"_s};
    // An answer needs a remote description: until setRemoteDescription has succeeded, this fails
    // as if told to.
    if (failures.createAnswer || !remote)
        co_return DescriptionResult{std::nullopt, u"answer failed"_s};
    co_return DescriptionResult{
        SessionDescription{u"answer"_s, u"v=0\r\no=fake %1 answer\r\n"_s.arg(m_serial)}, {}};
}

// The description is taken by value, so the coroutine keeps its own copy across the wait. A failed
// step leaves the earlier local description in place.
QCoro::Task<MediaError> FakePeerConnection::setLocalDescription(SessionDescription description)
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return u"closed"_s;
    if (failures.setLocal)
        co_return u"local description refused"_s;
    m_local = description;
    co_return std::nullopt;
}

QCoro::Task<MediaError> FakePeerConnection::setRemoteDescription(SessionDescription description)
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return u"closed"_s;
    if (failures.setRemote)
        co_return u"remote description refused"_s;
    // Set only after the wait, so candidates added while this step is pending still count as
    // early.
    remote = description;
    co_return std::nullopt;
}

MediaError FakePeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    if (isClosed)
        return u"closed"_s;
    // An early candidate is counted but still accepted: two added before the remote description
    // and one after give a count of 2 and three entries in `appliedCandidates`.
    if (!remote)
        ++candidatesBeforeRemote;
    appliedCandidates.append(candidate);
    return std::nullopt;
}

std::optional<SessionDescription> FakePeerConnection::localDescription() const
{
    if (!m_local)
        return std::nullopt;
    // Works on a copy, so repeated calls do not pile up lines. After emitCandidate("candidate:1")
    // the text ends with the line "a=candidate:1".
    SessionDescription d = *m_local;
    for (const QString &c : m_localCandidates)
        d.sdp += u"a="_s + c + u"\r\n"_s;
    return d;
}

MediaError FakePeerConnection::restartIce()
{
    ++restartCalls;
    return std::nullopt;
}

void FakePeerConnection::close()
{
    if (isClosed)
        return;
    // Set before the channels close, so a slot that calls close again returns at once and `closed`
    // is emitted a single time.
    isClosed = true;
    for (const auto &channel : std::as_const(channels))
        if (channel)
            channel->close();
    Q_EMIT closed();
}

void FakePeerConnection::setConnectionState(State state)
{
    m_state = state;
    Q_EMIT connectionStateChanged(state);
}

void FakePeerConnection::setIceConnectionState(IceConnectionState state)
{
    m_iceState = state;
    Q_EMIT iceConnectionStateChanged(state);
}

void FakePeerConnection::emitCandidate(const QString &candidate, int mLineIndex)
{
    // Stored before the signal, so a slot calling localDescription finds the candidate in it,
    // provided a local description was set.
    m_localCandidates.append(candidate);
    Q_EMIT localCandidate(IceCandidate{candidate, u"0"_s, mLineIndex});
}

void FakePeerConnection::completeGathering()
{
    m_gathering = IceGatheringState::Complete;
    Q_EMIT iceGatheringStateChanged(m_gathering);
}

QCoro::Task<RealtimeMedia::MicrophoneResult> FakeRealtimeMedia::openMicrophone(QObject *parent)
{
    QPointer<QObject> owner(parent);
    QPointer<FakeRealtimeMedia> self(this);
    if (microphoneDelay.count() > 0)
        co_await QCoro::sleepFor(microphoneDelay);
    // A null parent is allowed, but one that was given and died during the wait ends the call,
    // since the stream would have no owner. The raw `parent` is only tested for null here.
    if (!self || (parent && !owner))
        co_return MicrophoneResult{nullptr, u"closed"_s};
    if (unavailable)
        co_return MicrophoneResult{nullptr, *unavailable};
    if (failMicrophone)
        co_return MicrophoneResult{nullptr, u"no microphone"_s};
    auto *mic = new FakeLocalAudioStream(owner.data());
    microphones.append(mic);
    co_return MicrophoneResult{mic, {}};
}

PeerConnection *FakeRealtimeMedia::createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                                        QString *error)
{
    // Recorded before the failure check, so `configs` can be longer than `connections`.
    configs.append(config);
    if (failPeerConnection || unavailable) {
        if (error)
            *error = unavailable.value_or(u"no peer connection"_s);
        return nullptr;
    }
    auto *pc = new FakePeerConnection(config, int(connections.size()) + 1, parent);
    // Copied at creation: later changes on the media object reach new connections only.
    pc->stepDelay = stepDelay;
    pc->failures = connectionFailures;
    connections.append(pc);
    return pc;
}

int FakeRealtimeMedia::openConnections() const
{
    int n = 0;
    for (const auto &pc : connections)
        n += pc && !pc->isClosed;
    return n;
}

int FakeRealtimeMedia::openMicrophones() const
{
    int n = 0;
    for (const auto &mic : microphones)
        n += mic && !mic->isStopped();
    return n;
}

void FakePcmOutput::write(const float *samples, qsizetype count)
{
    // The samples are copied, so the caller may reuse its buffer. Writes after close are dropped.
    if (!isClosed)
        written.insert(written.end(), samples, samples + count);
}

QCoro::Task<AudioPlayback::PcmOutputResult> FakeAudioPlayback::openPcmOutput(PcmOutputOptions opts, QObject *parent)
{
    // Options are kept even when opening fails. Nothing here waits, so the task is finished when
    // the call returns.
    options.append(opts);
    if (failOutput)
        co_return PcmOutputResult{nullptr, u"no speaker"_s};
    auto *out = new FakePcmOutput(parent);
    outputs.append(out);
    co_return PcmOutputResult{out, {}};
}

QCoro::Task<AudioRecording::PcmCaptureResult> FakeAudioRecording::startPcmCapture(PcmCaptureOptions opts,
                                                                                  QObject *parent)
{
    QPointer<QObject> owner(parent);
    QPointer<FakeAudioRecording> self(this);
    options.append(opts);
    if (startDelay.count() > 0)
        co_await QCoro::sleepFor(startDelay);
    if (!self || (parent && !owner))
        co_return PcmCaptureResult{nullptr, u"closed"_s};
    if (failCapture)
        co_return PcmCaptureResult{nullptr, u"no microphone"_s};
    auto *capture = new FakePcmCapture(owner.data());
    captures.append(capture);
    co_return PcmCaptureResult{capture, {}};
}

int FakeAudioRecording::openCaptures() const
{
    int n = 0;
    for (const auto &c : captures)
        n += c && !c->isStopped();
    return n;
}

void FakeAudioPlayer::setSource(const QUrl &source)
{
    stop();
    updateSource(source);
    updateDuration(0);
}

void FakeAudioPlayer::play()
{
    ++plays;
    updatePosition(0);
    // A failing play is still counted, and ends in Stopped with an error without passing through
    // Playing.
    if (!failPlay.isEmpty()) {
        failWith(failPlay);
        return;
    }
    updateState(State::Playing);
}

void FakeAudioPlayer::pause()
{
    if (state() == State::Playing)
        updateState(State::Paused);
}

void FakeAudioPlayer::resume()
{
    if (state() == State::Paused)
        updateState(State::Playing);
}

void FakeAudioPlayer::seek(qint64 positionMs)
{
    // Ignored seeks are not recorded, so `seeks` holds just those that were passed on as a
    // position.
    if (state() != State::Playing && state() != State::Paused)
        return;
    seeks.append(positionMs);
    updatePosition(positionMs);
}

void FakeAudioPlayer::setRate(double rate)
{
    rates.append(rate);
    updateRate(rate);
}

void FakeAudioPlayer::stop()
{
    updatePosition(0);
    updateState(State::Stopped);
}

void FakeAudioPlayer::finish()
{
    // Position and state are settled before `completed`, so a slot may start the next source
    // without these lines overwriting it.
    updatePosition(0);
    updateState(State::Completed);
    Q_EMIT completed();
}

void FakeAudioPlayer::failWith(const QString &error)
{
    updateState(State::Stopped);
    Q_EMIT errorOccurred(error);
}

AudioPlayer *FakeAudioPlayback::createPlayer(QObject *parent)
{
    auto *player = new FakeAudioPlayer(parent);
    players.append(player);
    return player;
}

FakeAudioRecorder::~FakeAudioRecorder()
{
    if (m_recording)
        QFile::remove(path);
}

QCoro::Task<bool> FakeAudioRecorder::hasPermission()
{
    QPointer<FakeAudioRecorder> self(this);
    if (stepDelay.count() > 0)
        co_await QCoro::sleepFor(stepDelay);
    co_return self && permission;
}

QCoro::Task<QString> FakeAudioRecorder::start(QString target, VoiceNoteSettings voice)
{
    QPointer<FakeAudioRecorder> self(this);
    // A refused second start leaves `path` and `settings` of the running recording untouched. The
    // result is an error text, empty on success.
    if (m_recording)
        co_return u"already recording"_s;
    settings.append(voice);
    path = target;
    if (stepDelay.count() > 0)
        co_await QCoro::sleepFor(stepDelay);
    if (!self)
        co_return u"closed"_s;
    if (!failStart.isEmpty())
        co_return failStart;
    setRecording(true);
    co_return QString();
}

QCoro::Task<std::optional<QString>> FakeAudioRecorder::stop()
{
    QPointer<FakeAudioRecorder> self(this);
    if (!m_recording)
        co_return std::nullopt;
    if (stepDelay.count() > 0)
        co_await QCoro::sleepFor(stepDelay);
    // cancel or failWith may have ended the recording during the wait; then no file is written.
    if (!self || !m_recording)
        co_return std::nullopt;
    // Cleared before the file is written, so a slot on `recordingChanged` cannot count on it; the
    // returned path is what tells that it is complete.
    setRecording(false);
    if (failStop)
        co_return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(fileBytes, 'a')) != fileBytes)
        co_return std::nullopt;
    co_return path;
}

void FakeAudioRecorder::cancel()
{
    ++cancels;
    if (m_recording)
        QFile::remove(path);
    setRecording(false);
}

void FakeAudioRecorder::failWith(const QString &error)
{
    if (!m_recording)
        return;
    setRecording(false);
    Q_EMIT failed(error);
}

void FakeAudioRecorder::setRecording(bool recording)
{
    // Signals real changes only, so cancel can clear the flag without testing it first.
    if (m_recording == recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged(recording);
}

AudioRecorder *FakeAudioRecording::createRecorder(QObject *parent)
{
    auto *recorder = new FakeAudioRecorder(parent);
    recorders.append(recorder);
    return recorder;
}
