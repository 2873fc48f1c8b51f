/*
 * Runs one audio call at a time, from the offer to the log entry, as coroutines over the media
 * layer and the signalling. start and accept share setUpMedia; the peer connection's states then
 * lead to onConnected or onFailed, and hanging up, declining, failures and timeouts end in
 * endCall, which closes the session and returns m_phase to Idle. Streams and call timers hang on
 * the CallSession, the rest of the state on the controller. A co_await lets other events run, so
 * code that goes on after one checks again what it still needs, usually with isCurrent.
 */
#include "call_controller.h"

#include "call_json.h"
#include "call_session.h"
#include "core/api/api_client.h"
#include "ice_configuration.h"
#include "log.h"

#include "audio_playback.h"
#include "realtime_media.h"

#include <QDateTime>
#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace

CallController::CallController(ApiClient *api, RealtimeMedia *media, AudioPlayback *sounds, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_media(media)
    , m_sounds(sounds)
{
    m_armedAtMs = nowMs();
    m_noticeTimer.setSingleShot(true);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        const QString held = m_noticeTimer.property("notice").toString();
        // Clears only the notice the timer was started for, and only while no new call has begun.
        if (m_phase == CallPhase::Idle && !m_endNotice.isEmpty() && m_endNotice == held) {
            m_endNotice.clear();
            notify();
        }
    });
}

// Releases the microphone and the connection directly, because endCall may have to wait for a
// signal and a destructor cannot wait.
CallController::~CallController()
{
    if (m_session) {
        if (m_session->localStream)
            m_session->localStream->stop();
        if (m_session->peerConnection)
            m_session->peerConnection->close();
    }
}

void CallController::setClock(std::function<qint64()> nowMs)
{
    m_clock = std::move(nowMs);
    // this-> is needed because the parameter hides the method. The time is taken again so that
    // m_armedAtMs comes from the new clock.
    m_armedAtMs = this->nowMs();
}

qint64 CallController::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QString CallController::unavailableReason() const
{
    if (!m_media)
        return u"Calls are unavailable: the real-time media component is not loaded"_s;
    return m_media->unavailableReason().value_or(QString());
}

// Tells whether work begun for `session` may go on: false once that session is deleted, replaced
// or marked as ending.
bool CallController::isCurrent(const QPointer<CallSession> &session) const
{
    return session && session == m_session && !session->ending;
}

bool CallController::hasPeerConnection() const
{
    return m_session && m_session->peerConnection;
}

bool CallController::hasLocalStream() const
{
    return m_session && m_session->localStream && !m_session->localStream->isStopped();
}

bool CallController::hasCallTimers() const
{
    return m_session && m_session->anyTimerActive();
}

void CallController::configure(int myId, const QString &myName, const QString &myUsername, const QUrl &myAvatar)
{
    m_myId = myId;
    m_myName = myName;
    m_myUsername = myUsername;
    m_myAvatar = myAvatar;
    m_armedAtMs = nowMs();
    notify();
}

// Emits changed on every call, and the narrower signals only for values that differ from the
// snapshot of the last call. A new value that needs its own signal has to be added to the snapshot
// and to a comparison.
void CallController::notify()
{
    Q_EMIT changed();
    Shown now{m_phase, m_isOutgoing, m_targetUserId, m_conversationId, m_callId, m_peerName, m_peerAvatar,
              m_muted, m_duration, m_endNotice, m_myId, m_myName, m_myUsername, m_myAvatar};
    // After the swap `now` holds the previous snapshot, hence the names below.
    std::swap(now, m_shown);
    const Shown &was = now;
    const Shown &is = m_shown;
    if (is.phase != was.phase || is.isOutgoing != was.isOutgoing || is.targetUserId != was.targetUserId
        || is.conversationId != was.conversationId || is.callId != was.callId)
        Q_EMIT phaseChanged();
    if (is.peerName != was.peerName || is.peerAvatar != was.peerAvatar)
        Q_EMIT peerChanged();
    if (is.muted != was.muted)
        Q_EMIT mutedChanged();
    if (is.duration != was.duration)
        Q_EMIT durationChanged();
    if (is.endNotice != was.endNotice)
        Q_EMIT endNoticeChanged();
    if (is.myId != was.myId || is.myName != was.myName || is.myUsername != was.myUsername
        || is.myAvatar != was.myAvatar)
        Q_EMIT identityChanged();
}

// Clears what the last call left. A mute toggled while idle is dropped too, so a call placed by
// start begins unmuted.
void CallController::resetCallFields()
{
    m_endNotice.clear();
    m_noticeTimer.stop();
    m_duration = 0;
    m_muted = false;
    m_connectedAtMs.reset();
}

// Places an outgoing call: media, offer, local description, signal, then the timers. Returns a
// text for the user on refusal or failure, and nullopt both on success and when the call was ended
// meanwhile.
QCoro::Task<std::optional<QString>> CallController::start(QUrl peerAvatar, QString peerName, int peerUserId,
                                                          int conversationId)
{
    if (m_phase != CallPhase::Idle)
        co_return u"You are already in a call"_s;
    if (!available())
        co_return unavailableReason();

    QPointer<CallController> self(this);
    m_isOutgoing = true;
    m_targetUserId = peerUserId;
    m_peerName = peerName;
    m_peerAvatar = peerAvatar;
    m_conversationId = conversationId;
    // A call placed within the same second as the previous one would carry its id, and the peer would take its
    // offer for a resend of the old call: the seconds only move forward.
    m_lastCallSeconds = std::max(nowMs() / 1000, m_lastCallSeconds + 1);
    m_callId = u"%1_%2_%3"_s.arg(m_lastCallSeconds).arg(m_myId).arg(peerUserId);
    m_pendingOffer.reset();
    resetCallFields();
    // Set before the first co_await, so a second start finds the phase no longer Idle and is
    // refused.
    m_phase = CallPhase::Calling;
    QPointer<CallSession> session = new CallSession(this);
    m_session = session;
    notify();

    std::optional<QString> error = co_await setUpMedia(session);
    // Tested before `error`, so the "ended" that setUpMedia returns for an ended session is not
    // reported as a failure.
    if (!self || !isCurrent(session))
        co_return std::nullopt; // ended while setting up: the end's notice stands
    CallSignal offerSignal;
    if (!error) {
        PeerConnection *pc = session->peerConnection;
        const DescriptionResult offer = co_await pc->createOffer();
        if (!self || !isCurrent(session))
            co_return std::nullopt;
        if (!offer.description) {
            error = offer.error;
        } else {
            const SessionDescription local = *offer.description;
            error = co_await session->peerConnection->setLocalDescription(local);
            if (!self || !isCurrent(session))
                co_return std::nullopt;
        }
        if (!error) {
            const QString avatar = m_myAvatar.isEmpty() ? QString() : m_myAvatar.toString();
            offerSignal = CallSignal{
                {text("type"), text("call_offer")},
                {text("target_user_id"), m_targetUserId},
                {text("call_type"), text("audio")},
                {text("conversation_id"), m_conversationId},
                {text("caller_name"), m_myName},
                {text("caller_username"), m_myUsername},
                {text("caller_avatar"), avatar},
                {text("sdp"), offer.description->sdp},
                {text("sdp_type"), offer.description->type},
                {text("call_id"), m_callId},
            };
        }
    }
    if (error) {
        qCDebug(lcCalls).noquote() << "[CALL] start failed:" << *error;
        const QString notice = u"Could not start the call"_s;
        // The offer has not gone out yet, so there is no call_end to send.
        co_await endCall(notice, false, Outcome::Missed);
        co_return u"Could not start the call. Is your microphone connected?"_s;
    }

    // Kept so that each resend repeats the same offer under the same call_id.
    session->offer = offerSignal;
    co_await sendSignal(offerSignal);
    if (!self || !isCurrent(session))
        co_return std::nullopt;

    // Resends until the phase leaves Calling or the limit is reached. With a limit of 3 the offer
    // goes out four times in all, and the next tick stops the timer. The session is the context
    // object, so the connection goes away with it.
    connect(&session->resend, &QTimer::timeout, session, [this, session] {
        if (!isCurrent(session) || m_phase != CallPhase::Calling
            || session->resendsSent >= m_timings.offerResendLimit) {
            session->resend.stop();
            return;
        }
        ++session->resendsSent;
        sendSignalLater(session->offer);
    });
    session->resend.start(m_timings.offerResendInterval);
    connect(&session->noAnswer, &QTimer::timeout, session, [this, session] {
        if (isCurrent(session) && (m_phase == CallPhase::Calling || m_phase == CallPhase::Ringing))
            endCall(u"No answer"_s, true, Outcome::Missed);
    });
    session->noAnswer.start(m_timings.noAnswer);
    co_return std::nullopt;
}

// Has no failure result: without a client, or when the request fails, the built-in configuration
// is used and the call can still be tried.
QCoro::Task<QJsonObject> CallController::iceConfiguration()
{
    QJsonObject config = IceConfiguration::builtIn();
    if (!m_api)
        co_return config;
    QPointer<CallController> self(this);
    ApiClient::Options options;
    options.timeout = m_timings.iceConfigTimeout;
    const QString path = u"turn-config.php"_s;
    const ApiResult reply = co_await m_api->request(path, options);
    if (!self || !reply.ok())
        co_return config;
    co_return IceConfiguration::withServiceServers(config, reply.value().value(u"iceServers"));
}

// Opens the microphone, fetches the ICE configuration and creates the peer connection, in that
// order. Returns nullopt on success, otherwise the error. Stream and connection are stored in the
// session as soon as they exist, so that endCall can close them if a later step fails.
QCoro::Task<std::optional<QString>> CallController::setUpMedia(QPointer<CallSession> session)
{
    QPointer<CallController> self(this);
    if (!m_media)
        co_return unavailableReason();
    const RealtimeMedia::MicrophoneResult mic = co_await m_media->openMicrophone(session.data());
    if (!self || !isCurrent(session)) {
        // This stream is not in the session yet, so endCall could not have stopped it; left alone
        // it would keep the microphone open.
        if (mic.stream)
            mic.stream->stop();
        co_return u"ended"_s;
    }
    if (!mic.stream)
        co_return mic.error.isEmpty() ? u"no microphone"_s : mic.error;
    session->localStream = mic.stream;
    // A mute pressed while the microphone was opening holds for the stream it opened.
    mic.stream->setEnabled(!m_muted);

    const QJsonObject config = co_await iceConfiguration();
    if (!self || !isCurrent(session) || !m_media)
        co_return u"ended"_s;
    QString error;
    PeerConnection *pc =
        m_media->createPeerConnection(IceConfiguration::toPeerConnectionConfig(config), session.data(), &error);
    if (!pc)
        co_return error.isEmpty() ? u"no peer connection"_s : error;
    session->peerConnection = pc;
    // A new connection has no remote description and gets its own single ICE restart.
    m_remoteDescSet = false;
    m_iceRestartTried = false;
    if (const MediaError e = pc->addStream(mic.stream))
        co_return e;

    // Connected before the callers set the local description, which is what starts the gathering
    // of candidates; connecting later could lose the first ones.
    connect(pc, &PeerConnection::localCandidate, session, [this, session](const IceCandidate &c) {
        if (!isCurrent(session) || c.candidate.isEmpty())
            return;
        sendSignalLater(CallSignal{
            {text("type"), text("call_ice_candidate")},
            {text("target_user_id"), m_targetUserId},
            {text("candidate"), c.candidate},
            {text("sdpMid"), c.sdpMid ? QJsonValue(*c.sdpMid) : QJsonValue(QJsonValue::Null)},
            {text("sdpMLineIndex"), c.sdpMLineIndex ? QJsonValue(*c.sdpMLineIndex) : QJsonValue(QJsonValue::Null)},
        });
    });
    // Both this signal and connectionStateChanged can report the same success; onConnected
    // tolerates being called twice.
    connect(pc, &PeerConnection::iceConnectionStateChanged, session,
            [this, session](PeerConnection::IceConnectionState state) {
                if (isCurrent(session)
                    && (state == PeerConnection::IceConnectionState::Connected
                        || state == PeerConnection::IceConnectionState::Completed))
                    onConnected();
            });
    connect(pc, &PeerConnection::connectionStateChanged, session, [this, session](PeerConnection::State state) {
        if (!isCurrent(session))
            return;
        if (state == PeerConnection::State::Connected)
            onConnected();
        else if (state == PeerConnection::State::Failed)
            onFailed();
    });
    co_return std::nullopt;
}

// Answers a ringing incoming call: media, remote description, queued candidates, answer, signal.
// The phase stays Connecting when it returns; onConnected moves it on.
QCoro::Task<void> CallController::accept()
{
    if (!m_pendingOffer || m_phase != CallPhase::Ringing || m_isOutgoing || !isCurrent(m_session))
        co_return;
    QPointer<CallController> self(this);
    QPointer<CallSession> session = m_session;
    session->ring.stop();
    session->noAnswer.stop();
    m_phase = CallPhase::Connecting;
    notify();

    // A copy, because endCall resets m_pendingOffer and can run during the awaits below.
    const QJsonObject offer = *m_pendingOffer;
    std::optional<QString> error = co_await setUpMedia(session);
    if (!self || !isCurrent(session))
        co_return;
    if (!error) {
        SessionDescription remote;
        remote.type = CallJson::toText(offer.value(u"sdp_type"));
        if (remote.type.isEmpty())
            remote.type = text("offer");
        remote.sdp = CallJson::toText(offer.value(u"sdp"));
        error = co_await session->peerConnection->setRemoteDescription(remote);
        if (!self || !isCurrent(session))
            co_return;
    }
    if (!error) {
        // A peer connection takes remote candidates only once it has its remote description, so
        // the flag and the flush must not come any earlier.
        m_remoteDescSet = true;
        flushQueuedCandidates();
        const DescriptionResult answer = co_await session->peerConnection->createAnswer();
        if (!self || !isCurrent(session))
            co_return;
        if (!answer.description) {
            error = answer.error;
        } else {
            const SessionDescription local = *answer.description;
            error = co_await session->peerConnection->setLocalDescription(local);
            if (!self || !isCurrent(session))
                co_return;
            if (!error) {
                const CallSignal outgoingSignal{
                    {text("type"), text("call_answer")},
                    {text("target_user_id"), m_targetUserId},
                    {text("sdp"), answer.description->sdp},
                    {text("sdp_type"), answer.description->type},
                    {text("answerer_id"), m_myId},
                    {text("call_id"), m_callId},
                };
                co_await sendSignal(outgoingSignal);
                co_return;
            }
        }
    }
    qCDebug(lcCalls).noquote() << "[CALL] accept failed:" << error.value_or(QString());
    const QString notice = u"Could not connect"_s;
    // The caller is still waiting for an answer, so unlike a failed start this one sends call_end.
    co_await endCall(notice, true, Outcome::Missed);
}

QCoro::Task<void> CallController::decline()
{
    if (m_phase != CallPhase::Ringing || m_isOutgoing || !isCurrent(m_session))
        co_return;
    QPointer<CallController> self(this);
    QPointer<CallSession> session = m_session;
    // Claimed now, so that nothing else ends this call while the refusal is on its way.
    session->ending = true;
    session->stopTimers();
    const CallSignal outgoingSignal{
        {text("type"), text("call_reject")},
        {text("target_user_id"), m_targetUserId},
        {text("call_id"), m_callId},
    };
    co_await sendSignal(outgoingSignal);
    if (!self)
        co_return;
    // endCall returns at once for a session marked as ending, so the claim has to be released just
    // before it.
    session->ending = false;
    const QString noNotice;
    // call_reject has already told the peer, so no call_end follows; the last argument leaves no
    // notice on screen.
    co_await endCall(noNotice, false, Outcome::Rejected, true);
}

QCoro::Task<void> CallController::hangup()
{
    if (m_phase == CallPhase::Idle)
        co_return;
    const Outcome outcome = m_phase == CallPhase::Connected ? Outcome::Answered : Outcome::Missed;
    const QString notice = u"Call ended"_s;
    co_await endCall(notice, true, outcome);
}

// Also works before there is a stream: the flag is kept and setUpMedia applies it.
void CallController::toggleMute()
{
    m_muted = !m_muted;
    if (m_session && m_session->localStream)
        m_session->localStream->setEnabled(!m_muted);
    notify();
}

void CallController::onConnected()
{
    if (!m_session)
        return;
    // Comes before the early return: a call that recovers is still in phase Connected, and the
    // watch would otherwise end it.
    m_session->reconnectWatch.stop();
    // A repeated report must not restart the duration.
    if (m_phase == CallPhase::Connected)
        return;
    m_session->noAnswer.stop();
    m_session->ring.stop();
    m_phase = CallPhase::Connected;
    m_connectedAtMs = nowMs();
    m_duration = 0;
    QPointer<CallSession> session = m_session;
    // Drops any earlier slot, so that a tick is not handled twice.
    m_session->ticker.disconnect();
    connect(&m_session->ticker, &QTimer::timeout, session, [this, session] {
        if (!isCurrent(session) || !m_connectedAtMs)
            return;
        // Computed from the start time instead of counting ticks, so late ticks cause no drift:
        // 65900 ms shows as 65.
        m_duration = int((nowMs() - *m_connectedAtMs) / 1000);
        notify();
    });
    m_session->ticker.start(m_timings.durationTick);
    notify();
}

// The first failure is met with an ICE restart, the next one ends the call. onConnected leaves
// m_iceRestartTried set, so a failure after a recovery gets no second restart.
void CallController::onFailed()
{
    if (m_phase != CallPhase::Connecting && m_phase != CallPhase::Connected)
        return;
    if (m_iceRestartTried) {
        endCall(u"Connection lost"_s, false, Outcome::Answered);
        return;
    }
    m_iceRestartTried = true;
    if (m_session->peerConnection)
        m_session->peerConnection->restartIce();
    // A restart that does not bring the call back ends it, instead of leaving a silent call on screen.
    QPointer<CallSession> session = m_session;
    // Keeps a single timeout slot on the watch.
    m_session->reconnectWatch.disconnect();
    connect(&m_session->reconnectWatch, &QTimer::timeout, session, [this, session] {
        if (isCurrent(session))
            endCall(u"Connection lost"_s, false, Outcome::Answered);
    });
    m_session->reconnectWatch.start(m_timings.reconnectLimit);
}

// Shows a notice for a limited time. The text also goes into the timer's property, where the
// timeout slot compares it with the notice then on show; a new notice restarts the full hold.
void CallController::setNotice(const QString &notice)
{
    m_endNotice = notice;
    if (notice.isEmpty()) {
        m_noticeTimer.stop();
        return;
    }
    m_noticeTimer.setProperty("notice", notice);
    m_noticeTimer.start(m_timings.endNoticeHold);
}

// The common end of a call. It does nothing when idle or when the session is already ending, so
// the first caller wins and its notice and outcome stand.
QCoro::Task<void> CallController::endCall(QString notice, bool sendEnd, Outcome outcome, bool silent)
{
    if (m_phase == CallPhase::Idle || !m_session || m_session->ending)
        co_return;
    QPointer<CallController> self(this);
    QPointer<CallSession> session = m_session;
    // From here isCurrent is false, which makes suspended start, accept and setUpMedia coroutines
    // stop when they resume.
    session->ending = true;

    // Taken before the await below, so that the signal and the log entry describe the call as it
    // was when its end began.
    const bool outgoing = m_isOutgoing;
    const int seconds = m_phase == CallPhase::Connected ? m_duration : 0;
    const int target = m_targetUserId;
    const int conversation = m_conversationId;
    const QString callId = m_callId;
    session->stopTimers();

    if (sendEnd) {
        const CallSignal outgoingSignal{
            {text("type"), text("call_end")},
            {text("target_user_id"), target},
            {text("call_id"), callId},
        };
        co_await sendSignal(outgoingSignal);
        if (!self)
            co_return;
    }

    // The session may have been deleted while the signal was on its way.
    if (session) {
        if (session->localStream)
            session->localStream->stop();
        if (session->peerConnection)
            session->peerConnection->close();
        // Not deleted directly, because endCall can be running inside a slot of one of this
        // session's own timers.
        session->deleteLater();
    }
    m_session = nullptr;
    m_pendingOffer.reset();
    m_queuedIce.clear();
    m_remoteDescSet = false;
    m_connectedAtMs.reset();

    // Only the calling side posts the log entry, so the side that answered adds none from here.
    if (outgoing && target > 0 && m_api) {
        // The duration decides first: 1 second or more is "answered" whatever the outcome says. At
        // 0 seconds only Rejected is told apart, and the rest counts as "missed".
        const QString status = seconds >= 1 ? text("answered")
            : outcome == Outcome::Rejected  ? text("rejected")
                                            : text("missed");
        ApiClient::Options options;
        options.method = ApiClient::Method::Post;
        options.timeout = m_timings.logPostTimeout;
        options.body = QJsonObject{
            {text("peer_id"), target},        {text("type"), text("audio")},
            {text("status"), status},         {text("duration"), seconds},
            {text("conversation_id"), conversation}, {text("is_outgoing"), true},
        };
        // The reply is not awaited, so a slow log request does not hold up the return to Idle.
        m_api->request(u"calls.php?action=log"_s, options);
    }

    // Set only after the old session is let go; until then start refuses a new call. Notice and
    // phase change before the one notify, so observers see both together.
    m_phase = CallPhase::Idle;
    setNotice(silent ? QString() : notice);
    notify();
}
