// The bridge's status, its event feed and the ringing poll.
#include "wa_call_controller.h"

#include "call_json.h"
#include "core/api/api_client.h"
#include "core/models/digits.h"
#include "core/models/json_read.h"
#include "media_completion.h"
#include "wa_call_session.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace {

// Resolves when the reply has more to read, has finished or is gone.
QCoro::Task<void> nextOf(QNetworkReply *reply)
{
    // Data already buffered may bring no further readyRead, and a finished reply has already
    // emitted finished, so waiting on the signals here could hang for good.
    if (reply->bytesAvailable() > 0 || reply->isFinished())
        co_return;
    // The wait may be resumed from inside a slot of this very object, so it is deleted later
    // instead of on the spot.
    auto done = std::shared_ptr<MediaCompletion>(new MediaCompletion, [](MediaCompletion *c) { c->deleteLater(); });
    MediaCompletion *completion = done.get();
    QObject::connect(reply, &QIODevice::readyRead, completion, &MediaCompletion::finish);
    QObject::connect(reply, &QNetworkReply::finished, completion, &MediaCompletion::finish);
    // Destruction also ends the wait; the caller then finds its QPointer null instead of waiting
    // on a reply that no longer exists.
    QObject::connect(reply, &QObject::destroyed, completion, &MediaCompletion::finish);
    co_await done->wait();
}

} // namespace

// Asks the bridge for its status and returns whether calls are available. The first time they are,
// it also starts the event feed and the ringing poll; later calls only update the status.
QCoro::Task<bool> WaCallController::refresh()
{
    // The controller can be destroyed during the wait, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<WaCallController> self(this);
    const QString action = u"status"_s;
    const WaBridge::Reply reply = co_await m_bridge.get(action, m_timings.statusTimeout);
    if (!self)
        co_return false;
    // A failed request leaves the last known state alone: if calls were available and this one
    // times out, the result is still true.
    if (reply.ok) {
        const bool available = WaBridge::succeeded(reply.value) && JsonRead::flag(reply.value.value(u"enabled"))
            && JsonRead::flag(reply.value.value(u"paired"));
        if (available != m_available) {
            m_available = available;
            notify();
        }
    }
    if (m_available && !m_streamStarted) {
        // Set before the feed starts, so an overlapping refresh cannot start the feed and the poll
        // again.
        m_streamStarted = true;
        // Not awaited: the loop runs to its first suspension and then goes on by itself, while
        // refresh returns its result.
        feedLoop();
        m_ringingPoll.disconnect();
        connect(&m_ringingPoll, &QTimer::timeout, this, [this] { pollRinging(); });
        m_ringingPoll.start(m_timings.ringingPoll);
    }
    co_return m_available;
}

// Keeps the feed connected for as long as the controller lives. m_streaming is not reset here, so
// a second call returns at once. The pause follows every ended connection, good or bad, which
// keeps an unreachable bridge from being asked in a tight loop.
QCoro::Task<void> WaCallController::feedLoop()
{
    if (m_streaming)
        co_return;
    m_streaming = true;
    QPointer<WaCallController> self(this);
    while (self) {
        co_await readFeedOnce();
        if (!self)
            co_return;
        co_await QCoro::sleepFor(m_timings.feedReconnect);
    }
}

// Runs one feed connection from request to end, handing each complete batch of lines to
// handleEventLine. A status other than 200, input the feed refuses, the end of the reply or the
// loss of an object ends it; feedLoop then reconnects.
QCoro::Task<void> WaCallController::readFeedOnce()
{
    QPointer<WaCallController> self(this);
    // A connection of its own, so that the feed never waits behind (or holds up) the bridge's requests.
    QPointer<QNetworkAccessManager> network = new QNetworkAccessManager(this);
    // Zero switches the transfer time-out off; a feed may stay silent for long stretches between
    // events without being broken.
    network->setTransferTimeout(0);
    m_feedNetwork = network;
    QPointer<QNetworkReply> reply = network->get(m_bridge.request(u"events"_s));
    // Lives outside the loop, so one parser sees all chunks of this connection and the next
    // connection starts with a fresh one.
    WaEventFeed feed;
    while (self && reply) {
        co_await nextOf(reply);
        if (!self || !reply)
            break;
        // The attribute is invalid until the headers have arrived, so only a status that is known
        // and not 200 ends the feed.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            break;
        const QByteArray bytes = reply->readAll();
        bool ok = true;
        const QStringList lines = feed.take(bytes, &ok);
        if (!ok)
            break;
        for (const QString &line : lines) {
            handleEventLine(line);
            if (!self)
                co_return;
        }
        // Being finished is not enough: unread bytes get another round, for which nextOf returns
        // without waiting.
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
    }
    if (!self || !network)
        co_return; // the feed went with its controller
    // After an early exit the reply may still be open, and aborting it ends the connection. The
    // reply is a child of the manager and is deleted with it.
    if (reply)
        reply->abort();
    network->deleteLater();
}

// Applies one line of the feed. A line that is not a JSON object, or has an unknown type, is
// skipped without closing the feed.
void WaCallController::handleEventLine(const QString &line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject event = doc.object();
    const QString type = CallJson::toText(event.value(u"type"));
    const QString id = CallJson::toText(event.value(u"id"));
    if (type == u"incoming") {
        offerIncoming(id, CallJson::firstText(event, {"peerPhone", "peer"}));
        return;
    }
    // Only the current call's events count: the id of an ended call is kept, but its late events change nothing.
    const bool current = !id.isEmpty() && id == m_callId && m_phase != WaCallPhase::Idle && isCurrent(m_session)
        && m_session->callId == id;
    if (type == u"call-status") {
        if (!current)
            return;
        const QString status = CallJson::toText(event.value(u"status"));
        if (status == u"connected") {
            markConnected();
        } else if (status == u"rejected" || status == u"busy" || status == u"ended" || status == u"failed") {
            // Recorded before the call ends, so a poll that still lists this id cannot offer it
            // again once the phase is back to idle.
            m_endedCallIds.insert(id);
            endCall(status == u"rejected" ? u"Call declined"_s
                    : status == u"busy"   ? u"Busy"_s
                                          : u"Call ended"_s);
        }
    } else if (type == u"call-ended") {
        // Kept even for a call that is not current: if its end arrives before its offer, a late
        // poll result will not make it ring.
        if (!id.isEmpty())
            m_endedCallIds.insert(id);
        if (current)
            endCall(u"Call ended"_s);
    }
}

// A second source of incoming calls beside the feed. A call reported by both rings once, because
// offerIncoming remembers the ids it has seen.
QCoro::Task<void> WaCallController::pollRinging()
{
    if (!m_available || m_polling)
        co_return;
    QPointer<WaCallController> self(this);
    m_polling = true;
    const QString action = u"ringing"_s;
    const WaBridge::Reply reply = co_await m_bridge.get(action, m_timings.ringingTimeout);
    if (!self)
        co_return;
    // Cleared before the result is looked at; otherwise one failed request would block every later
    // poll.
    m_polling = false;
    if (!reply.ok)
        co_return;
    for (const QJsonValue &entry : reply.value.value(u"calls").toArray()) {
        if (!entry.isObject())
            continue;
        const QJsonObject call = entry.toObject();
        offerIncoming(CallJson::toText(call.value(u"callId")), CallJson::firstText(call, {"peerPhone", "peer"}));
        if (!self)
            co_return;
    }
}

void WaCallController::offerIncoming(const QString &callId, const QString &number)
{
    if (callId.isEmpty() || callId == u"null" || m_endedCallIds.contains(callId))
        return;
    if (m_seenCallIds.contains(callId))
        return;
    m_seenCallIds.insert(callId);
    if (m_phase != WaCallPhase::Idle)
        return; // seen, so it never rings later; the bridge is not told
    m_callId = callId;
    m_peerPhone = digitsOf(number);
    QString name;
    QUrl avatar;
    if (m_peerResolver) {
        const auto [resolvedName, resolvedAvatar] = m_peerResolver(m_peerPhone);
        name = resolvedName;
        avatar = resolvedAvatar;
    }
    if (name.isEmpty())
        name = m_peerPhone.isEmpty() ? u"WhatsApp call"_s : u"+"_s + m_peerPhone;
    m_peerName = name;
    m_peerAvatar = avatar;
    // The previous call's notice and its timer go first, so that the timer cannot fire into the
    // new call.
    m_notice.clear();
    m_noticeTimer.stop();
    m_muted = false;
    m_duration = 0;
    auto *session = new WaCallSession(this);
    // handleEventLine compares an event's id with both m_callId and the session's id, so the two
    // must be set together.
    session->callId = callId;
    m_session = session;
    // The phase changes after the other fields, and notify comes last, so listeners see a complete
    // incoming call.
    m_phase = WaCallPhase::Incoming;
    notify();
}
