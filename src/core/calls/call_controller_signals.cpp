// Receiving and sending peer-call signals.
#include "call_controller.h"

#include "call_json.h"
#include "call_session.h"
#include "core/api/api_client.h"
#include "log.h"

#include "audio_playback.h"
#include "realtime_media.h"

#include <QCryptographicHash>
#include <QDebug>

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const char *s)
{
    return QString::fromLatin1(s);
}

// "answerer_id", else "from_user_id", else "caller_id": the first one given.
int senderOf(const QJsonObject &signal)
{
    // A key that is present but not readable as a number still ends the search: with "answerer_id"
    // set to "x" and "from_user_id" to 7 the result is 0, which matches() treats as no sender.
    for (const char *key : {"answerer_id", "from_user_id", "caller_id"}) {
        const QJsonValue v = signal.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return CallJson::toInt(v);
    }
    return 0;
}

} // namespace

void CallController::handleSignal(const QVariantMap &signal)
{
    handleSignal(QJsonObject::fromVariantMap(signal));
}

void CallController::handleSignal(const QJsonObject &signal)
{
    const QString type = CallJson::toText(signal.value(u"type"));
    if (!type.startsWith(u"call_") && !type.startsWith(u"incoming_call"))
        return;
    const int sender = senderOf(signal);
    // Offers branch off before the phase check because they must get through while no call exists,
    // and while one is running they need a busy reply.
    if (type == u"call_offer" || type == u"incoming_call") {
        onIncomingOffer(signal, sender);
        return;
    }
    // Everything else concerns the current call, and only while it is not already ending.
    if (m_phase == CallPhase::Idle || !isCurrent(m_session))
        return;
    // A signal that names its call must name this one: a late signal of an earlier call with the same peer
    // changes nothing.
    const QString callId = CallJson::toText(signal.value(u"call_id"));
    if (!callId.isEmpty() && callId != m_callId)
        return;
    const bool fromPeer = matches(signal, sender);

    if (type == u"call_ringing") {
        // Ringing has two meanings, told apart by m_isOutgoing: the peer's device rings, or this
        // one does. Requiring Calling keeps a late call_ringing from moving a call back once it is
        // Connecting.
        if (m_isOutgoing && m_phase == CallPhase::Calling && fromPeer) {
            m_phase = CallPhase::Ringing;
            notify();
        }
    } else if (type == u"call_answer") {
        if (m_isOutgoing && m_session->peerConnection && fromPeer)
            applyAnswer(signal);
    } else if (type == u"call_ice_candidate") {
        if (!fromPeer)
            return;
        const QString candidate = CallJson::toText(signal.value(u"candidate"));
        if (candidate.isEmpty())
            return;
        const QJsonValue mid = signal.value(u"sdpMid");
        QueuedCandidate c;
        c.candidate = candidate;
        // A missing sdpMid stays nullopt instead of becoming "", so the peer connection can tell
        // "not given" from an empty one.
        if (!mid.isUndefined() && !mid.isNull())
            c.sdpMid = CallJson::toText(mid);
        c.sdpMLineIndex = CallJson::toInt(signal.value(u"sdpMLineIndex"));
        addCandidate(c);
    } else if (type == u"call_end" || type == u"call_cancel" || type == u"call_ended") {
        if (fromPeer) {
            const bool ringingHere = m_phase == CallPhase::Ringing && !m_isOutgoing;
            endCall(ringingHere ? text("Missed call") : text("Call ended"), false, Outcome::Answered);
        }
    } else if (type == u"call_reject" || type == u"call_rejected") {
        if (m_isOutgoing && fromPeer)
            endCall(text("Declined"), false, Outcome::Rejected);
    } else if (type == u"call_answered_elsewhere") {
        if (!m_isOutgoing && m_phase == CallPhase::Ringing)
            endCall(text("Answered on another device"), false, Outcome::Answered);
    }
}

bool CallController::matches(const QJsonObject &signal, int sender) const
{
    // A signal without a sender counts as the peer's, but not from the local network, where anyone on the
    // network can send one.
    if (sender == 0)
        return !CallJson::toFlag(signal.value(u"lan"));
    return sender == m_targetUserId;
}

void CallController::onIncomingOffer(const QJsonObject &signal, int sender)
{
    const qint64 now = nowMs();
    // An offer dropped here or by the age check below is not yet recorded as seen, so a later copy
    // with the same id can still ring.
    if (now - m_armedAtMs < m_timings.armDelay.count())
        return;
    const qint64 offeredAt = CallJson::toInt64(signal.value(u"offer_ts"));
    // With the default limit an offer 45000 ms old still passes and one of 45001 ms is dropped. A
    // missing "offer_ts" reads as 0 and skips the check.
    if (offeredAt > 0 && now - offeredAt > m_timings.offerMaxAge.count())
        return;

    const QString sdp = CallJson::toText(signal.value(u"sdp"));
    QString id = CallJson::toText(signal.value(u"call_id"));
    // An offer without an id gets one made from its sender and SDP, such as "12-" plus 16 hex
    // digits for user 12. The same SDP sent again yields the same id, so the duplicate check below
    // works for it too.
    if (id.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(sdp.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        id = u"%1-%2"_s.arg(sender).arg(QString::fromLatin1(digest));
    }
    if (m_seenLookup.contains(id))
        return; // the same offer again (resent, or over a second path)
    // The id is recorded before the offer is judged, so an offer refused as busy or unsupported
    // gets one reply, however often it is resent. The list keeps the age order and the set the
    // fast lookup; both must change together.
    m_seenCallIds.append(id);
    m_seenLookup.insert(id);
    while (m_seenCallIds.size() > m_timings.seenCallIdsLimit)
        m_seenLookup.remove(m_seenCallIds.takeFirst());

    if (sender <= 0 || sender == m_myId)
        return;
    if (m_phase != CallPhase::Idle) {
        sendSignalLater(CallSignal{{text("type"), text("call_reject")},
                                    {text("target_user_id"), sender},
                                    {text("reason"), text("busy")}});
        return;
    }
    const QString callType = CallJson::toText(signal.value(u"call_type"));
    if (callType == u"video" || !available()) {
        if (callType != u"video")
            qCDebug(lcCalls).noquote() << "[CALL] incoming call refused:" << unavailableReason();
        sendSignalLater(CallSignal{{text("type"), text("call_reject")},
                                    {text("target_user_id"), sender},
                                    {text("reason"), text("unsupported")}});
        return;
    }

    m_isOutgoing = false;
    m_targetUserId = sender;
    m_peerName = CallJson::firstText(signal, {"caller_name", "from_display_name", "caller_username"});
    if (m_peerName.isEmpty())
        m_peerName = text("Kestrivel user");
    m_peerAvatar = CallJson::absoluteUrl(CallJson::firstText(signal, {"caller_avatar", "from_avatar"}));
    m_conversationId = CallJson::toInt(signal.value(u"conversation_id"));
    m_callId = id;
    // The offer is only stored here. No peer connection exists while ringing, so candidates that
    // arrive meanwhile collect in m_queuedIce through addCandidate().
    m_pendingOffer = signal;
    m_queuedIce.clear();
    resetCallFields();
    m_phase = CallPhase::Ringing;
    QPointer<CallSession> session = new CallSession(this);
    m_session = session;
    // Slots run by notify() may read any property, so the fields, the phase and the session are
    // all in place first.
    notify();

    sendSignalLater(CallSignal{{text("type"), text("call_ringing")},
                                {text("target_user_id"), sender},
                                {text("call_id"), id}});

    // The timer first fires after a full interval, hence the direct call. With the default timings
    // the alert starts at 0, 2, 4 and so on up to 44 s, and the call ends as missed at 45 s.
    if (m_sounds)
        m_sounds->playAlert();
    // The session is the context object, so deleting it also drops this connection; isCurrent()
    // covers a session that still exists but is no longer the active one.
    connect(&session->ring, &QTimer::timeout, session, [this, session] {
        if (isCurrent(session) && m_sounds)
            m_sounds->playAlert();
    });
    session->ring.start(m_timings.ringInterval);
    connect(&session->noAnswer, &QTimer::timeout, session, [this, session] {
        if (isCurrent(session) && m_phase == CallPhase::Ringing && !m_isOutgoing)
            endCall(text("Missed call"), false, Outcome::Missed);
    });
    session->noAnswer.start(m_timings.noAnswer);
}

// The signal is taken by value because the coroutine reads it after its caller may have returned.
// Controller and session can both disappear during the wait, so guarded pointers are checked
// before any member is touched again.
QCoro::Task<void> CallController::applyAnswer(QJsonObject signal)
{
    QPointer<CallController> self(this);
    QPointer<CallSession> session = m_session;
    if (m_remoteDescSet || session->applyingAnswer || !session->peerConnection)
        co_return; // a second answer
    // This flag turns away a second answer during the wait, m_remoteDescSet one that comes
    // afterwards. On an error the flag is cleared and m_remoteDescSet stays false, so another copy
    // of the answer can be tried.
    session->applyingAnswer = true;
    SessionDescription remote;
    remote.type = CallJson::toText(signal.value(u"sdp_type"));
    if (remote.type.isEmpty())
        remote.type = text("answer");
    remote.sdp = CallJson::toText(signal.value(u"sdp"));
    const MediaError error = co_await session->peerConnection->setRemoteDescription(remote);
    if (!self || !isCurrent(session))
        co_return;
    session->applyingAnswer = false;
    if (error) {
        qCDebug(lcCalls).noquote() << "[CALL] answer not applied:" << *error;
        co_return;
    }
    // Set before the flush, with no co_await between the two, so candidates handled from now on go
    // straight to the connection instead of into a queue that nobody empties.
    m_remoteDescSet = true;
    flushQueuedCandidates();
    // The connection may have come up during the wait; a phase that is already further on must not
    // fall back to Connecting.
    if (m_phase == CallPhase::Calling || m_phase == CallPhase::Ringing) {
        m_phase = CallPhase::Connecting;
        notify();
    }
}

void CallController::addCandidate(const QueuedCandidate &candidate)
{
    PeerConnection *pc = m_session ? m_session->peerConnection.data() : nullptr;
    if (!pc || !m_remoteDescSet) {
        m_queuedIce.append(candidate);
        return;
    }
    pc->addIceCandidate(IceCandidate{candidate.candidate, candidate.sdpMid, candidate.sdpMLineIndex});
}

void CallController::flushQueuedCandidates()
{
    PeerConnection *pc = m_session ? m_session->peerConnection.data() : nullptr;
    // The queue is emptied even when there is no connection, in which case its candidates are
    // dropped.
    const QList<QueuedCandidate> queued = std::exchange(m_queuedIce, {});
    if (!pc)
        return;
    for (const QueuedCandidate &c : queued)
        pc->addIceCandidate(IceCandidate{c.candidate, c.sdpMid, c.sdpMLineIndex});
}

// Tries the local network first and stops if that reports success. Otherwise the signal goes out
// over both the WebSocket hook, whose result is ignored, and the HTTP relay. A peer can therefore
// get it twice, which the seen ids and the second-answer check absorb on receipt.
QCoro::Task<void> CallController::sendSignal(CallSignal signal)
{
    QPointer<CallController> self(this);
    const int target = CallJson::toInt(signal.value(u"target_user_id"));
    if (target > 0 && m_lanSend) {
        // The copy lives in the coroutine frame, so replacing the hook with setLanSend() during
        // the wait does not destroy the function object being awaited.
        const LanSend lanSend = m_lanSend;
        bool sent = false;
        try {
            sent = co_await lanSend(target, signal);
        } catch (...) {
            sent = false;
        }
        if (!self || sent)
            co_return;
    }
    if (m_wsSend) {
        try {
            m_wsSend(signal);
        } catch (...) {
        }
    }
    if (!m_api)
        co_return;
    ApiClient::Options options;
    options.method = ApiClient::Method::Post;
    // Written as built, so the service sees the keys in their order.
    options.rawBody = signal.toJson();
    options.timeout = m_timings.relayPostTimeout;
    const QString path = u"ws-relay.php"_s;
    // No member is used after this wait, so `self` needs no further check.
    co_await m_api->request(path, options);
}

// Lets plain functions send without awaiting. Despite the name, sending starts at once and runs up
// to its first suspension before this returns.
void CallController::sendSignalLater(CallSignal signal)
{
    sendSignal(std::move(signal));
}
