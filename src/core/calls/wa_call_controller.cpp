/*
 * Runs one voice call at a time, from Idle through Calling or Incoming to Connected and back.
 * dial() and accept() send their request to the bridge while prepareOffer() builds the WebRTC
 * offer; connectAudio() then trades the offer for an answer and opens speaker and microphone. From
 * there onUplink() and onDownlink() move the PCM over the data channel. A call may end during any
 * wait, so the coroutines check after it that the controller lives and, through isCurrent(), that
 * their session is still the running one. endCall() brings the state back to Idle, and notify()
 * publishes changes.
 */
#include "wa_call_controller.h"

#include "call_json.h"
#include "core/api/api_client.h"
#include "core/models/digits.h"
#include "ice_configuration.h"
#include "log.h"
#include "wa_call_session.h"

#include "audio_playback.h"
#include "audio_recording.h"
#include "realtime_media.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

// Counted after digitsOf(): a number with 7 digits is refused, one with 8 is dialled.
constexpr qsizetype minimumDigits = 8;

} // namespace

// The media objects may be null. Without media or recording unavailableReason() refuses calls;
// without playback a call merely has no speaker.
WaCallController::WaCallController(ApiClient *api, RealtimeMedia *media, AudioRecording *recording,
                                   AudioPlayback *playback, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_media(media)
    , m_recording(recording)
    , m_playback(playback)
    , m_bridge(api)
{
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        // The notice is cleared only if it is still the one the timer was started for and no call
        // has begun since.
        const QString held = m_noticeTimer.property("notice").toString();
        if (m_phase == WaCallPhase::Idle && !m_notice.isEmpty() && m_notice == held) {
            m_notice.clear();
            notify();
        }
    });
}

WaCallController::~WaCallController()
{
    if (m_session)
        m_session->releaseAudio();
}

// The ending flag matters while endCall() releases the audio: m_session still points to the
// session then, but callbacks must already find it over.
bool WaCallController::isCurrent(const QPointer<WaCallSession> &session) const
{
    return session && session == m_session && !session->ending;
}

bool WaCallController::hasAudio() const
{
    return m_session && (m_session->peerConnection || m_session->capture || m_session->speaker);
}

bool WaCallController::durationRunning() const
{
    return m_session && m_session->ticker.isActive();
}

QString WaCallController::unavailableReason() const
{
    // Playback is not asked about, as a missing speaker does not stop a call.
    if (!m_media || !m_recording)
        return u"Calls are unavailable: the media components are not loaded"_s;
    if (const auto reason = m_media->unavailableReason())
        return *reason;
    return m_recording->unavailableReason().value_or(QString());
}

QString WaCallController::sessionCallId() const
{
    // A dialled session has no id until the bridge answers, while m_callId may still hold that of
    // an earlier call. The session therefore goes first, even when its id is empty.
    return m_session ? m_session->callId : m_callId;
}

// With 640-byte slices, 1600 bytes give 640, 640 and 320; empty input gives none. `sliceBytes`
// must be positive or the loop would not advance.
QList<QByteArray> WaCallController::slices(const QByteArray &pcm, int sliceBytes)
{
    QList<QByteArray> out;
    for (qsizetype at = 0; at < pcm.size(); at += sliceBytes)
        out.append(pcm.mid(at, sliceBytes));
    return out;
}

std::vector<float> WaCallController::toFloats(const QByteArray &pcm)
{
    std::vector<float> samples(size_t(pcm.size() / 2));
    // Dividing by 32768 maps -32768 to exactly -1.0 and 32767 to just below 1.0. Five bytes give
    // two samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(qFromLittleEndian<qint16>(pcm.constData() + 2 * i)) / 32768.0f;
    return samples;
}

void WaCallController::notify()
{
    Q_EMIT changed();
    Shown now{m_available, m_phase, m_callId, m_peerName, m_peerPhone, m_peerAvatar, m_muted, m_duration, m_notice};
    // The new values are stored before the family signals go out, so a slot that leads back here
    // compares against them. After the swap `now` holds the old ones.
    std::swap(now, m_shown);
    const Shown &was = now;
    const Shown &is = m_shown;
    if (is.available != was.available)
        Q_EMIT availableChanged();
    if (is.phase != was.phase || is.callId != was.callId)
        Q_EMIT phaseChanged();
    if (is.peerName != was.peerName || is.peerPhone != was.peerPhone || is.peerAvatar != was.peerAvatar)
        Q_EMIT peerChanged();
    if (is.muted != was.muted)
        Q_EMIT mutedChanged();
    if (is.duration != was.duration)
        Q_EMIT durationChanged();
    if (is.notice != was.notice)
        Q_EMIT noticeChanged();
}

void WaCallController::toggleMute()
{
    // Capture goes on while muted; onUplink() drops the chunks, so unmuting restarts nothing.
    m_muted = !m_muted;
    notify();
}

// Returns a text to show when the call could not be placed, and nothing when it was placed or was
// ended here meanwhile. The phase leaves Idle before the first wait, which makes a second dial()
// fail at the check above it.
QCoro::Task<std::optional<QString>> WaCallController::dial(QString number, QUrl avatar, QString name)
{
    if (m_phase != WaCallPhase::Idle)
        co_return u"You are already in a call"_s;
    const QString digits = digitsOf(number);
    if (digits.size() < minimumDigits)
        co_return u"This contact has no WhatsApp number"_s;
    // Refused before the bridge places anything, rather than failing once the peer's phone rings.
    if (const QString reason = unavailableReason(); !reason.isEmpty())
        co_return reason;

    QPointer<WaCallController> self(this);
    m_peerPhone = digits;
    m_peerName = name;
    m_peerAvatar = avatar;
    m_notice.clear();
    m_noticeTimer.stop();
    m_muted = false;
    m_duration = 0;
    QPointer<WaCallSession> session = new WaCallSession(this);
    m_session = session;
    m_phase = WaCallPhase::Calling;
    notify();

    // The offer is prepared while the bridge places the call.
    QCoro::Task<Offer> preparing = prepareOffer(session);
    const QString action = u"call"_s;
    const QJsonObject body{{u"phone"_s, digits}};
    const WaBridge::Reply reply = co_await m_bridge.post(action, body, m_timings.postTimeout);
    if (!self)
        co_return std::nullopt;
    const QString bridgeId = reply.ok ? CallJson::toText(reply.value.value(u"call_id")) : QString();
    // An id is required as well, since every later request names the call by it.
    const bool placed = reply.ok && WaBridge::succeeded(reply.value) && !bridgeId.isEmpty();

    if (!isCurrent(session)) {
        // Ended here while the bridge was placing it: the bridge hears of the end now that the call has an id.
        if (placed)
            abandonOnBridge(bridgeId);
        co_return std::nullopt;
    }
    if (!reply.ok) {
        qCDebug(lcCalls).noquote() << "[WACALL] call:" << reply.error;
        // The offer is left to finish before endCall() releases the connection it works on. The
        // call may have ended during this wait too, hence the fresh check.
        co_await preparing;
        if (self && isCurrent(session))
            endCall(u"Could not start the call"_s);
        co_return u"Could not start the call. Is your microphone connected?"_s;
    }
    if (!placed) {
        co_await preparing;
        if (!self)
            co_return std::nullopt;
        // The bridge's own words are preferred, both as the notice and as the returned text.
        QString refusal = CallJson::toText(reply.value.value(u"error"));
        if (refusal.isEmpty())
            refusal = u"Could not start the call"_s;
        if (isCurrent(session))
            endCall(refusal);
        co_return refusal;
    }

    m_callId = bridgeId;
    m_seenCallIds.insert(bridgeId);
    // From here on sessionCallId() finds the id, so hangup() and decline() can tell the bridge
    // themselves.
    session->callId = bridgeId;
    notify();
    const Offer offer = co_await preparing;
    if (!self || !isCurrent(session))
        co_return std::nullopt;
    std::optional<QString> failure;
    if (!offer.error.isEmpty())
        failure = offer.error;
    else
        failure = co_await connectAudio(session, bridgeId, offer.sdp);
    if (!self || !isCurrent(session))
        co_return std::nullopt;
    if (failure) {
        qCDebug(lcCalls).noquote() << "[WACALL] audio:" << *failure;
        // The bridge has already placed the call, so it must be told to end it as well.
        abandonOnBridge(bridgeId);
        endCall(u"Could not start the call"_s);
        co_return u"Could not start the call. Is your microphone connected?"_s;
    }
    // Success leaves the phase alone; the first downlink data moves a call that is still Calling
    // to Connected.
    co_return std::nullopt;
}

QCoro::Task<void> WaCallController::accept()
{
    if (m_phase != WaCallPhase::Incoming || !isCurrent(m_session))
        co_return;
    QPointer<WaCallController> self(this);
    QPointer<WaCallSession> session = m_session;
    // A copy of the id is kept because the session may be deleted during the waits.
    const QString id = session->callId;
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        // The id is marked as ended before endCall() emits its signals, so that slots asking
        // isEnded() get the right answer.
        m_endedCallIds.insert(id);
        endCall(reason);
        m_bridge.postAndForget(u"reject"_s, QJsonObject{{u"call_id"_s, id}},
                               m_timings.postTimeout);
        co_return;
    }
    QCoro::Task<Offer> preparing = prepareOffer(session);
    const QString action = u"accept"_s;
    const QJsonObject body{{u"call_id"_s, id}};
    const WaBridge::Reply reply = co_await m_bridge.post(action, body, m_timings.postTimeout);
    if (!self || !isCurrent(session))
        co_return;
    if (!reply.ok) {
        qCDebug(lcCalls).noquote() << "[WACALL] accept:" << reply.error;
        // The offer is not awaited here: its own checks find the session ended and make it return.
        endCall(u"Could not answer the call"_s);
        co_return;
    }
    if (!WaBridge::succeeded(reply.value)) {
        co_await preparing;
        if (!self || !isCurrent(session))
            co_return;
        QString refusal = CallJson::toText(reply.value.value(u"error"));
        endCall(refusal.isEmpty() ? u"Could not answer"_s : refusal);
        co_return;
    }
    // Shown as connected at once; the duration starts with the bridge's "connected".
    m_phase = WaCallPhase::Connected;
    notify();
    const Offer offer = co_await preparing;
    if (!self || !isCurrent(session))
        co_return;
    std::optional<QString> failure;
    if (!offer.error.isEmpty())
        failure = offer.error;
    else
        failure = co_await connectAudio(session, id, offer.sdp);
    if (!self || !isCurrent(session))
        co_return;
    if (failure) {
        qCDebug(lcCalls).noquote() << "[WACALL] audio:" << *failure;
        // The bridge has accepted the call by now, so it is sent "end" and not "reject".
        abandonOnBridge(id);
        endCall(u"Could not answer the call"_s);
    }
}

QCoro::Task<void> WaCallController::decline()
{
    // The id is read first because endCall() drops the session. The phase returns to Idle without
    // waiting for the bridge.
    const QString id = sessionCallId();
    if (!id.isEmpty())
        m_endedCallIds.insert(id);
    endCall(QString());
    if (!id.isEmpty())
        m_bridge.postAndForget(u"reject"_s, QJsonObject{{u"call_id"_s, id}},
                               m_timings.postTimeout);
    co_return;
}

QCoro::Task<void> WaCallController::hangup()
{
    const QString id = sessionCallId();
    if (!id.isEmpty())
        m_endedCallIds.insert(id);
    endCall(u"Call ended"_s);
    // With no id yet, dial() is still waiting for the bridge and sends the "end" itself once the
    // id arrives.
    if (!id.isEmpty())
        m_bridge.postAndForget(u"end"_s, QJsonObject{{u"call_id"_s, id}},
                               m_timings.postTimeout);
    co_return;
}

// Ends the call on the bridge only; the local state is left to the caller, whose session may
// already be gone.
void WaCallController::abandonOnBridge(const QString &callId)
{
    m_endedCallIds.insert(callId);
    m_bridge.postAndForget(u"end"_s, QJsonObject{{u"call_id"_s, callId}},
                           m_timings.postTimeout);
}

// Gives either an SDP text or an error. Both can be empty when there is no description to read;
// connectAudio() then refuses the empty offer.
QCoro::Task<WaCallController::Offer> WaCallController::prepareOffer(QPointer<WaCallSession> session)
{
    QPointer<WaCallController> self(this);
    if (!isCurrent(session))
        co_return Offer{{}, u"ended"_s};
    if (!m_media)
        co_return Offer{{}, u"no media"_s};
    if (const auto reason = m_media->unavailableReason())
        co_return Offer{{}, *reason};
    session->releaseAudio();
    // No ICE server: the connection only carries the data channel to the bridge.
    PeerConnectionConfig config = IceConfiguration::toPeerConnectionConfig(QJsonObject{});
    config.iceServers.clear();
    QString error;
    PeerConnection *pc = m_media->createPeerConnection(config, session.data(), &error);
    if (!pc)
        co_return Offer{{}, error.isEmpty() ? u"no peer connection"_s : error};
    session->peerConnection = pc;
    // The channel has to exist before createOffer(), or the offer would describe no data
    // transport.
    DataChannel *channel = pc->createDataChannel(u"pcm"_s);
    if (!channel)
        co_return Offer{{}, u"no data channel"_s};
    session->channel = channel;
    // The session is the context object, so the connection goes away with it. Data may arrive
    // before the speaker is open.
    connect(channel, &DataChannel::binaryMessage, session.data(),
            [this, session](const QByteArray &data) { onDownlink(session, data); });

    const DescriptionResult offer = co_await pc->createOffer();
    // The peer connection is checked besides the session, as releasing the audio can clear it
    // during the wait.
    if (!self || !isCurrent(session) || !session->peerConnection)
        co_return Offer{{}, u"ended"_s};
    if (!offer.description)
        co_return Offer{{}, offer.error};
    const SessionDescription local = *offer.description;
    const MediaError set = co_await session->peerConnection->setLocalDescription(local);
    if (!self || !isCurrent(session) || !session->peerConnection)
        co_return Offer{{}, u"ended"_s};
    if (set)
        co_return Offer{{}, *set};
    // The offer goes to the bridge in a single request, with no later message for further
    // candidates, so they have to be gathered first.
    co_await session->peerConnection->waitForIceGathering(m_timings.gatherSettle, m_timings.gatherLimit);
    if (!self || !isCurrent(session) || !session->peerConnection)
        co_return Offer{{}, u"ended"_s};
    // Read again after gathering: this description contains the candidates found, which the one
    // from createOffer() could not yet have.
    const auto description = session->peerConnection->localDescription();
    co_return Offer{description ? description->sdp : QString(), {}};
}

// Returns nothing once the microphone runs, else the reason. The "ended" text is not shown,
// because callers check isCurrent() before they look at the result.
QCoro::Task<std::optional<QString>> WaCallController::connectAudio(QPointer<WaCallSession> session, QString callId,
                                                                   QString offer)
{
    QPointer<WaCallController> self(this);
    if (!session || !session->peerConnection || offer.isEmpty())
        co_return u"no audio"_s;
    const QString action = u"webrtc"_s;
    const QJsonObject body{{u"call_id"_s, callId}, {u"sdp_offer"_s, offer}};
    const WaBridge::Reply reply = co_await m_bridge.post(action, body, m_timings.postTimeout);
    if (!self || !isCurrent(session) || !session->peerConnection)
        co_return u"ended"_s;
    if (!reply.ok)
        co_return reply.error;
    const QString answer = CallJson::toText(reply.value.value(u"sdp_answer"));
    if (!WaBridge::succeeded(reply.value) || answer.isEmpty()) {
        const QString refusal = CallJson::toText(reply.value.value(u"error"));
        co_return refusal.isEmpty() ? u"no answer"_s : refusal;
    }
    const SessionDescription remote{u"answer"_s, answer};
    const MediaError applied = co_await session->peerConnection->setRemoteDescription(remote);
    if (!self || !isCurrent(session))
        co_return u"ended"_s;
    if (applied)
        co_return applied;

    // At the default 16000 Hz, the 32000 buffer frames are 2 s of sound and the 1280 start frames
    // 80 ms.
    if (m_playback) {
        PcmOutputOptions options;
        options.sampleRate = m_timings.sampleRate;
        options.channels = 1;
        options.bufferFrames = m_timings.speakerBufferFrames;
        options.startFrames = m_timings.speakerStartFrames;
        const AudioPlayback::PcmOutputResult speaker = co_await m_playback->openPcmOutput(options, session.data());
        if (!self || !isCurrent(session)) {
            // No session will take over an output opened for an ended call, so it is closed here.
            if (speaker.output)
                speaker.output->close();
            co_return u"ended"_s;
        }
        if (speaker.output)
            session->speaker = speaker.output;
        else
            qCDebug(lcCalls).noquote() << "[WACALL] speaker: " + speaker.error;
    } else {
        // A missing speaker is only logged and the call goes on; a missing microphone below fails
        // it.
        qCDebug(lcCalls).noquote() << "[WACALL] speaker: no audio output";
    }

    if (!m_recording)
        co_return u"no microphone"_s;
    PcmCaptureOptions capture;
    // Rate and channel count match the speaker's, since both directions carry the same raw format.
    capture.sampleRate = m_timings.sampleRate;
    capture.channels = 1;
    capture.autoGainControl = true;
    capture.echoCancellation = true;
    capture.noiseSuppression = true;
    const AudioRecording::PcmCaptureResult mic = co_await m_recording->startPcmCapture(capture, session.data());
    if (!self || !isCurrent(session)) {
        // As with the speaker, a capture that arrives after the end belongs to nobody and is
        // stopped at once.
        if (mic.capture)
            mic.capture->stop();
        co_return u"ended"_s;
    }
    if (!mic.capture)
        co_return mic.error.isEmpty() ? u"no microphone"_s : mic.error;
    session->capture = mic.capture;
    connect(mic.capture, &PcmCapture::chunk, session.data(),
            [this, session](const QByteArray &pcm) { onUplink(session, pcm); });
    co_return std::nullopt;
}

void WaCallController::onUplink(const QPointer<WaCallSession> &session, const QByteArray &pcm)
{
    // Sound captured while muted or before the channel opens is dropped and not queued, so it is
    // never sent late.
    if (!isCurrent(session) || m_muted || !session->channel || session->channel->state() != DataChannel::State::Open)
        return;
    for (const QByteArray &slice : slices(pcm, m_timings.sliceBytes))
        session->channel->sendBinary(slice);
}

void WaCallController::onDownlink(const QPointer<WaCallSession> &session, const QByteArray &data)
{
    if (!isCurrent(session))
        return;
    // Data from the bridge shows that a dialled call was answered. This comes before the speaker
    // check, so a call without one connects too.
    if (m_phase == WaCallPhase::Calling)
        markConnected();
    if (session->speaker) {
        const std::vector<float> samples = toFloats(data);
        // With one channel a sample is a frame, so the sample count serves as the length.
        if (!samples.empty())
            session->speaker->write(samples.data(), qsizetype(samples.size()));
    }
}

void WaCallController::markConnected()
{
    if (!m_session)
        return;
    // Both conditions are needed: accept() sets Connected before the ticker runs, and that first
    // call must still start it.
    if (m_phase == WaCallPhase::Connected && m_session->ticker.isActive())
        return;
    m_phase = WaCallPhase::Connected;
    // The start time is set once per call and cleared by endCall().
    if (!m_connectedAtMs)
        m_connectedAtMs = QDateTime::currentMSecsSinceEpoch();
    QPointer<WaCallSession> session = m_session;
    // Old connections are dropped first, so that one tick does not update the duration twice.
    m_session->ticker.disconnect();
    connect(&m_session->ticker, &QTimer::timeout, session.data(), [this, session] {
        if (!isCurrent(session) || !m_connectedAtMs)
            return;
        // Taken from the clock and not counted in ticks, so late ticks add no error: 61900 ms
        // after the start gives 61.
        m_duration = int((QDateTime::currentMSecsSinceEpoch() - *m_connectedAtMs) / 1000);
        notify();
    });
    m_session->ticker.start(m_timings.durationTick);
    notify();
}

// Ends the call locally and sends nothing to the bridge. It also works without a session; the call
// id and the peer's details stay as they were.
void WaCallController::endCall(const QString &notice)
{
    if (m_session) {
        m_session->ending = true;
        m_session->ticker.stop();
        m_session->releaseAudio();
        // Deleted later because the call to endCall() may come from a signal or coroutine still
        // using the session.
        m_session->deleteLater();
        m_session = nullptr;
    }
    m_connectedAtMs.reset();
    m_duration = 0;
    m_phase = WaCallPhase::Idle;
    m_notice = notice;
    if (notice.isEmpty()) {
        m_noticeTimer.stop();
    } else {
        // The text is stored with the timer so that its handler can tell whether the notice is
        // still the same; starting again renews the full hold time.
        m_noticeTimer.setProperty("notice", notice);
        m_noticeTimer.start(m_timings.noticeHold);
    }
    notify();
}
