#include "fake_media.h"

#include <QCoroTimer>
#include <QTimer>

FakeDataChannel::FakeDataChannel(const QString &label, QObject *parent)
    : DataChannel(parent)
    , m_label(label)
{
}

bool FakeDataChannel::sendBinary(const QByteArray &data)
{
    if (m_state != State::Open)
        return false;
    sent.append(data);
    return true;
}

void FakeDataChannel::close()
{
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
    if (stepDelay.count() > 0)
        co_await QCoro::sleepFor(stepDelay);
}

MediaError FakePeerConnection::addStream(LocalAudioStream *stream)
{
    if (isClosed)
        return QStringLiteral("closed");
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
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return DescriptionResult{std::nullopt, QStringLiteral("closed")};
    if (failures.createOffer)
        co_return DescriptionResult{std::nullopt, QStringLiteral("offer failed")};
    co_return DescriptionResult{
        SessionDescription{QStringLiteral("offer"), QStringLiteral("v=0\r\no=fake %1 offer\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n").arg(m_serial)},
        {}};
}

QCoro::Task<DescriptionResult> FakePeerConnection::createAnswer()
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return DescriptionResult{std::nullopt, QStringLiteral("closed")};
    if (failures.createAnswer || !remote)
        co_return DescriptionResult{std::nullopt, QStringLiteral("answer failed")};
    co_return DescriptionResult{
        SessionDescription{QStringLiteral("answer"), QStringLiteral("v=0\r\no=fake %1 answer\r\n").arg(m_serial)}, {}};
}

QCoro::Task<MediaError> FakePeerConnection::setLocalDescription(SessionDescription description)
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return QStringLiteral("closed");
    if (failures.setLocal)
        co_return QStringLiteral("local description refused");
    m_local = description;
    co_return std::nullopt;
}

QCoro::Task<MediaError> FakePeerConnection::setRemoteDescription(SessionDescription description)
{
    QPointer<FakePeerConnection> self(this);
    co_await delay();
    if (!self || isClosed)
        co_return QStringLiteral("closed");
    if (failures.setRemote)
        co_return QStringLiteral("remote description refused");
    remote = description;
    co_return std::nullopt;
}

MediaError FakePeerConnection::addIceCandidate(const IceCandidate &candidate)
{
    if (isClosed)
        return QStringLiteral("closed");
    if (!remote)
        ++candidatesBeforeRemote;
    appliedCandidates.append(candidate);
    return std::nullopt;
}

std::optional<SessionDescription> FakePeerConnection::localDescription() const
{
    if (!m_local)
        return std::nullopt;
    SessionDescription d = *m_local;
    for (const QString &c : m_localCandidates)
        d.sdp += QStringLiteral("a=") + c + QStringLiteral("\r\n");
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
    m_localCandidates.append(candidate);
    Q_EMIT localCandidate(IceCandidate{candidate, QStringLiteral("0"), mLineIndex});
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
    if (!self || (parent && !owner))
        co_return MicrophoneResult{nullptr, QStringLiteral("closed")};
    if (unavailable)
        co_return MicrophoneResult{nullptr, *unavailable};
    if (failMicrophone)
        co_return MicrophoneResult{nullptr, QStringLiteral("no microphone")};
    auto *mic = new FakeLocalAudioStream(owner.data());
    microphones.append(mic);
    co_return MicrophoneResult{mic, {}};
}

PeerConnection *FakeRealtimeMedia::createPeerConnection(const PeerConnectionConfig &config, QObject *parent,
                                                        QString *error)
{
    configs.append(config);
    if (failPeerConnection || unavailable) {
        if (error)
            *error = unavailable.value_or(QStringLiteral("no peer connection"));
        return nullptr;
    }
    auto *pc = new FakePeerConnection(config, int(connections.size()) + 1, parent);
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
    if (!isClosed)
        written.insert(written.end(), samples, samples + count);
}

QCoro::Task<AudioPlayback::PcmOutputResult> FakeAudioPlayback::openPcmOutput(PcmOutputOptions opts, QObject *parent)
{
    options.append(opts);
    if (failOutput)
        co_return PcmOutputResult{nullptr, QStringLiteral("no speaker")};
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
        co_return PcmCaptureResult{nullptr, QStringLiteral("closed")};
    if (failCapture)
        co_return PcmCaptureResult{nullptr, QStringLiteral("no microphone")};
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
