// Sending and message actions: local-first text and file sends (to the service's messaging script or to the
// WhatsApp relay, by the channel shown, with the local network as fallback), reply targets, edits, deletions,
// reactions and stars; translation and voice-note transcripts.
#include "messaging.h"
#include "log.h"

#include "app_state.h"
#include "conversation_store.h"
#include "family_value.h"

#include "core/lan/lan_service.h"
#include "core/models/json_read.h"
#include "core/storage/support_directory.h"
#include "local_message_id.h"
#include "multipart_upload.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noConnection = u"No connection"_s;
const QString noConnectionCheck = u"No connection. Check your internet."_s;
const QString uploadFailedCheck = u"Upload failed. Check your connection."_s;
const QString lanTextOnly = u"Files need the internet (LAN chat is text only)"_s;

const QString sendScript = u"messages.php?action=send"_s;
const QString relaySend = u"whatsapp-relay.php?action=send"_s;
const QString relaySendMedia = u"whatsapp-relay.php?action=send_media"_s;

// A user has at most one reaction: taken off every emoji (dropping emptied ones), then added to the chosen one.
void setReaction(Msg::Reactions &reactions, int userId, const QString &emoji)
{
    // With a: {4, 7} and b: {2}, user 7 choosing b leaves a: {4} and b: {2, 7}. Choosing the same
    // emoji again keeps the reaction instead of taking it off.
    for (auto &[e, users] : reactions)
        users.removeAll(userId);
    reactions.removeIf([](const auto &entry) { return entry.second.isEmpty(); });
    const auto it = std::find_if(reactions.begin(), reactions.end(), [&](const auto &entry) { return entry.first == emoji; });
    if (it != reactions.end())
        it->second.append(userId);
    else
        reactions.append({emoji, {userId}});
}

} // namespace

// AppState is the QObject parent and deletes this object with itself, possibly while a coroutine
// below waits for a reply. Coroutines that touch members after a wait therefore hold a QPointer to
// this object and test it first.
Messaging::Messaging(AppState &root, ConversationStore &store)
    : QObject(&root)
    , m_root(root)
    , m_store(store)
{
    connect(m_root.navigation(), &Navigation::selectedIdChanged, this, &Messaging::followReplyTarget);
}

// The id is negative, which is how retryMessage and discardMessage tell a message made here from
// one the service numbered. The status stays "sending" until the code that delivers the message
// settles it.
Msg Messaging::localMessage(const QString &type) const
{
    Msg m;
    m.id = nextLocalMessageId();
    m.senderId = m_root.sessionState()->myId();
    m.type = type;
    m.createdAt = QDateTime::currentDateTime();
    m.status = u"sending"_s;
    return m;
}

// `sentWith` is the target the send started with, so a send without a target clears nothing. Sent
// with 40 while the user has since picked 52: the ids differ and 52 stays.
void Messaging::clearReplyIfSentWith(int convId, const std::optional<qint64> &sentWith)
{
    const auto it = m_replyTo.constFind(convId);
    if (it == m_replyTo.constEnd())
        return;
    // A target chosen while the send was under way stays for the next message.
    if (sentWith && it->id == *sentWith)
        m_replyTo.remove(convId);
    followReplyTarget();
}

std::optional<qint64> Messaging::replyTargetId(int convId) const
{
    const auto it = m_replyTo.constFind(convId);
    if (it == m_replyTo.constEnd())
        return std::nullopt;
    return it->id;
}

// Conversation and text are taken by value because the coroutine outlives the caller's arguments
// once it suspends. The session number is read before the wait and compared after it, so that a
// reply arriving in a later session changes nothing there.
QCoro::Task<void> Messaging::sendText(Conv conv, QString text)
{
    QPointer self(this);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_root.sessionState()->me())
        co_return;
    const quint64 session = m_root.session();
    Msg local = localMessage(u"text"_s);
    local.content = trimmed;

    // Without an otherUserId the peer is the negated conversation id: conv.id -7 gives peer 7.
    if (conv.lanOnly) {
        // Only the local network can carry it; the message joins the thread once the attempt is over.
        const int peer = conv.otherUserId.value_or(-conv.id);
        const bool sent = co_await m_root.lan()->sendText(peer, trimmed);
        if (!self || !m_root.isCurrent(session))
            co_return;
        // The outcome is shown on the message alone: this branch neither calls keepUnsent nor sets
        // the send error.
        local.status = sent ? u"sent"_s : u"failed"_s;
        local.viaLan = true;
        m_store.appendLanMessage(peer, local, conv.title);
        m_root.notify();
        co_return;
    }

    m_store.appendMessage(conv.id, local);
    m_root.notify();
    // The reply target is read before the request starts, so a target picked while it is under way
    // does not become part of this message.
    co_await deliverText(conv, local, replyTargetId(conv.id));
}

// Shared by sendText and retryMessage, which both have the message in the store as "sending"
// before they call. On success the service's copy replaces it; a refusal marks it failed; an
// unreachable service leads to the local network first, and to failed when that does not work
// either.
QCoro::Task<void> Messaging::deliverText(Conv conv, Msg local, std::optional<qint64> replyTarget)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString trimmed = local.content.value_or(QString());
    // Read once, before the first wait: the user may switch channels while the request runs, and
    // the sent id and the list reload must go by the channel that carried the message.
    const bool whatsApp = m_root.navigation()->isWa();
    QJsonObject body{{u"conversation_id"_s, conv.id}, {u"content"_s, trimmed}};
    if (!whatsApp) {
        body.insert(u"type"_s, u"text"_s);
        // Local messages have negative ids the service does not know, so a reply to one is sent as
        // a plain message. The relay body carries neither a type nor a reply id.
        if (replyTarget && *replyTarget > 0)
            body.insert(u"reply_to_id"_s, *replyTarget);
    }
    const QString path = whatsApp ? relaySend : sendScript;
    ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    options.once = true;
    const ApiResult result = ApiResult::confirmed(co_await m_root.api()->request(path, options));
    if (!self || !m_root.isCurrent(session))
        co_return;

    if (result.ok()) {
        if (whatsApp) {
            // The new id is looked for in the "message" object first, then in a top-level
            // "message_id". It is recorded before the reload starts, so the set already holds it
            // when the reloaded messages arrive.
            const QJsonValue message = result.value().value("message"_L1);
            QJsonValue id = message.toObject().value("id"_L1);
            if (JsonRead::isMissing(id))
                id = result.value().value("message_id"_L1);
            if (const auto sentId = JsonRead::int64OrNone(id); sentId && *sentId > 0)
                m_waSentIds.insert(*sentId);
        }
        clearReplyIfSentWith(conv.id, replyTarget);
        // The service's copy comes back from the reload under its own id, so the local one must go
        // or the text would show twice. forgetUnsent matters for a retry, whose earlier failure
        // left an entry.
        m_store.removeMessage(conv.id, local.id);
        forgetUnsent(local.id);
        const int convId = conv.id;
        co_await m_store.loadMessages(convId, true);
        if (!self || !m_root.isCurrent(session))
            co_return;
        m_store.reloadListOf(whatsApp);
        co_return;
    }

    const QString error = result.messageOr(noConnectionCheck);
    // A reload that finished meanwhile replaced the list: the unsent text must stay visible all the same.
    if (!m_store.findMessage(conv.id, local.id))
        m_store.appendMessage(conv.id, local);

    // A message the service refused is not sent around it; only an unreachable service falls back.
    const bool refused = result.isApiError();
    if (conv.otherUserId && !refused && m_root.lan()->isReachable(*conv.otherUserId)) {
        const int peer = *conv.otherUserId;
        const qint64 convId = conv.id;
        const bool sent = co_await m_root.lan()->sendText(peer, trimmed, convId);
        if (!self || !m_root.isCurrent(session))
            co_return;
        // Taken out in both outcomes: a delivered message moves to the peer's local-network
        // thread, an undelivered one goes back in as failed. Removing and appending also holds
        // when a reload dropped or kept the row during the wait, where editing it in place would
        // need it to be there.
        m_store.removeMessage(conv.id, local.id);
        if (sent) {
            // Delivered after all: nothing to tell the user, nothing left to send.
            local.status = u"sent"_s;
            local.viaLan = true;
            m_store.appendLanMessage(peer, local);
            forgetUnsent(local.id);
            m_root.notify();
            co_return;
        }
        local.status = u"failed"_s;
        m_store.appendMessage(conv.id, local);
    } else if (Msg *mine = m_store.findMessage(conv.id, local.id)) {
        mine->status = u"failed"_s;
    }
    setSendError(error);
    // Must follow the status change and any append above: saveUnsent takes the message itself from
    // the store, leaves out what it does not find there, and would write the old status if called
    // earlier.
    keepUnsent(conv.id, local.id, {}, replyTarget.value_or(0));
    m_root.notify();
}

QCoro::Task<std::optional<QString>> Messaging::sendFile(Conv conv, QByteArray bytes, QString fileName, QString type,
                                                       int duration)
{
    MultipartUpload::File file;
    file.name = fileName;
    file.bytes = std::move(bytes);
    const std::optional<QString> result = co_await sendUpload(conv, file, type, duration);
    co_return result;
}

QCoro::Task<std::optional<QString>> Messaging::sendFileAt(Conv conv, QString path, QString fileName, QString type,
                                                         int duration)
{
    MultipartUpload::File file;
    file.name = fileName;
    file.path = path;
    const std::optional<QString> result = co_await sendUpload(conv, file, type, duration);
    co_return result;
}

// The common path of sendFile (bytes in memory) and sendFileAt (a file on disk). The result is an
// error text to show, or none. None does not prove delivery: it also comes back when nobody is
// signed in or the session changed during the upload.
QCoro::Task<std::optional<QString>> Messaging::sendUpload(Conv conv, MultipartUpload::File file, QString type,
                                                         int duration)
{
    if (conv.lanOnly)
        co_return lanTextOnly;
    if (!m_root.sessionState()->me())
        co_return std::nullopt;
    Msg local = localMessage(type);
    local.content = QString();
    local.fileName = file.name;
    local.duration = duration;
    m_store.appendMessage(conv.id, local);
    m_root.notify();
    const std::optional<QString> result = co_await deliverUpload(conv, local, std::move(file), replyTargetId(conv.id));
    co_return result;
}

// Differs from deliverText in three ways: there is no local-network fallback, the error is
// returned instead of stored as the send error, and the reply id goes to the relay as well. The
// caller must have put the message into the store.
QCoro::Task<std::optional<QString>> Messaging::deliverUpload(Conv conv, Msg local, MultipartUpload::File file,
                                                            std::optional<qint64> replyTarget)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const bool whatsApp = m_root.navigation()->isWa();
    MultipartUpload::Request request;
    request.url = QUrl(m_root.api()->apiBase() + u'/' + (whatsApp ? relaySendMedia : sendScript));
    request.token = m_root.api()->token();
    request.fields.append({u"conversation_id"_s, QString::number(conv.id)});
    request.fields.append({u"type"_s, local.type});
    if (local.duration > 0)
        request.fields.append({u"duration"_s, QString::number(local.duration)});
    if (replyTarget && *replyTarget > 0)
        request.fields.append({u"reply_to_id"_s, QString::number(*replyTarget)});
    // Copied, not moved: the failure path below still needs the name, path or bytes to keep the
    // file for a retry.
    request.file = file;
    request.headTimeout = m_root.timings().fileHeadTimeout;
    const MultipartUpload::Reply reply = co_await MultipartUpload::post(m_root.api()->network(), request);
    if (!self || !m_root.isCurrent(session))
        co_return std::nullopt;

    // Removed whatever the outcome. After a success the reload brings the service's copy; after a
    // failure the lambda below puts this one back as failed, which also covers a reload that
    // dropped it during the upload.
    m_store.removeMessage(conv.id, local.id);
    local.status = u"failed"_s;
    const auto failed = [&](const QString &error) {
        m_store.appendMessage(conv.id, local);
        keepUnsent(conv.id, local.id, file, replyTarget.value_or(0));
        m_root.notify();
        return error;
    };
    if (!reply.answered())
        co_return failed(uploadFailedCheck);
    // Sent only when the reply is a JSON object that says so; an error status is never taken as sent.
    const std::optional<QJsonObject> answer = reply.object();
    if (!reply.statusOk() || !answer || !JsonRead::flag(answer->value("success"_L1))) {
        // A page that is no reply of the service (a portal's, a body cut short) is a failed connection.
        co_return failed(reply.statusOk() && !answer ? uploadFailedCheck : reply.refusal(u"Upload failed"_s));
    }

    clearReplyIfSentWith(conv.id, replyTarget);
    forgetUnsent(local.id);
    const int convId = conv.id;
    co_await m_store.loadMessages(convId, true);
    if (!self || !m_root.isCurrent(session))
        co_return std::nullopt;
    m_store.reloadListOf(whatsApp);
    co_return std::nullopt;
}

// ---- Messages the service has not taken ----

void Messaging::keepUnsent(int convId, qint64 id, const MultipartUpload::File &file, qint64 replyTo)
{
    if (!m_root.sessionState()->me())
        return;
    // Creates the entry at the first failure and finds it again at later ones, so a file copy made
    // then is kept and not made anew.
    UnsentMessage &kept = m_unsent[id];
    kept.convId = convId;
    kept.replyTo = replyTo;
    // A file stays to be sent again: the copy is made once, beside the stores, whatever became of the original.
    if (kept.file.isEmpty() && (!file.path.isEmpty() || !file.bytes.isEmpty())) {
        const QString folder = applicationSupportDirectory() + u"/unsent_%1"_s.arg(m_root.sessionState()->me()->id);
        const QString copy = folder + u'/' + QString::number(-id);
        QDir().mkpath(folder);
        // QFile::copy does not overwrite, so a leftover of the same name has to go first. On a
        // retry file.path is this very copy; the kept.file test above is what stops this line from
        // deleting its own source. The name is the id without its sign: -1700 is stored as "1700".
        QFile::remove(copy);
        bool written = false;
        if (!file.path.isEmpty()) {
            written = QFile::copy(file.path, copy);
        } else {
            QFile out(copy);
            // A short write, as on a full disk, counts as not written, so that a truncated file is
            // not recorded as the copy to send.
            written = out.open(QIODevice::WriteOnly) && out.write(file.bytes) == file.bytes.size() && out.flush();
        }
        if (written)
            kept.file = copy;
        else
            qCDebug(lcSend).noquote() << "[STORE] unsent file not kept";
    }
    saveUnsent();
}

void Messaging::forgetUnsent(qint64 id)
{
    // An unknown id returns early, so a message sent at the first attempt causes no write. For a
    // known one the file is deleted before the entry, which holds its path, is erased.
    const auto it = m_unsent.constFind(id);
    if (it == m_unsent.cend())
        return;
    if (!it->file.isEmpty())
        QFile::remove(it->file);
    m_unsent.erase(it);
    saveUnsent();
}

// Joins the two halves of an unsent message: m_unsent has the conversation, reply target and file
// copy, the store has the message. An entry whose message is not in the store is left out of the
// written list but stays in m_unsent.
void Messaging::saveUnsent()
{
    if (!m_root.sessionState()->me())
        return;
    QList<UnsentMessage> list;
    for (auto it = m_unsent.cbegin(); it != m_unsent.cend(); ++it) {
        const auto messages = m_store.messages().constFind(it->convId);
        if (messages == m_store.messages().cend())
            continue;
        const qint64 id = it.key();
        const auto m = std::find_if(messages->cbegin(), messages->cend(), [id](const Msg &m) { return m.id == id; });
        if (m == messages->cend())
            continue;
        UnsentMessage entry = *it;
        entry.msg = *m;
        list.append(entry);
    }
    // In the order they were written.
    std::stable_sort(list.begin(), list.end(), [](const UnsentMessage &a, const UnsentMessage &b) {
        // Local ids fall over time, so at equal times the larger one is older: -1000 comes before
        // -1001.
        return a.msg.createdAt != b.msg.createdAt ? a.msg.createdAt < b.msg.createdAt : a.msg.id > b.msg.id;
    });
    if (!m_unsentStore.write(m_root.sessionState()->me()->id, UnsentStore::encode(list)))
        qCDebug(lcSend).noquote() << "[STORE] unsent not written";
}

// The reverse of saveUnsent: each stored message goes back into the store and the rest of its
// entry into m_unsent. The old entries are dropped first, even when nobody is signed in or nothing
// was stored.
void Messaging::loadUnsent()
{
    m_unsent.clear();
    if (!m_root.sessionState()->me())
        return;
    const auto bytes = m_unsentStore.read(m_root.sessionState()->me()->id);
    if (!bytes)
        return;
    QList<std::pair<int, Msg>> kept;
    for (UnsentMessage &u : UnsentStore::decode(*bytes, QDateTime::currentDateTime())) {
        kept.append({u.convId, u.msg});
        const qint64 id = u.msg.id;
        // The store becomes the one holder of the message, so an entry cannot keep an outdated
        // copy; saveUnsent fills it in again.
        u.msg = {};
        m_unsent.insert(id, u);
    }
    m_store.restoreMessages(kept);
    m_root.notify();
}

QCoro::Task<std::optional<QString>> Messaging::retryMessage(int convId, qint64 id)
{
    Msg *failed = m_store.findMessage(convId, id);
    // Only a failed message is sent again: a second tap while it is on its way sends nothing.
    if (!failed || failed->id >= 0 || failed->status != u"failed" || !m_root.sessionState()->me())
        co_return std::nullopt;
    const std::optional<Conv> conv = m_store.conversation(convId);
    if (!conv)
        co_return std::nullopt;
    // Without a kept entry this is a default one. The entry is copied because delivery may erase
    // it from m_unsent while the coroutine still needs the path.
    const UnsentMessage kept = m_unsent.value(id);
    const std::optional<qint64> replyTarget = kept.replyTo > 0 ? std::optional<qint64>(kept.replyTo) : std::nullopt;
    // Set before the copy and before any wait, so that a second call finds "sending" and stops.
    // `failed` points into the store's list, which delivery changes, so from here on the copy is
    // used.
    failed->status = u"sending"_s;
    const Msg local = *failed;
    m_root.notify();
    if (local.type == u"text") {
        co_await deliverText(*conv, local, replyTarget);
        co_return std::nullopt;
    }
    MultipartUpload::File file;
    file.name = local.fileName.value_or(QString());
    file.path = kept.file;
    const std::optional<QString> result = co_await deliverUpload(*conv, local, file, replyTarget);
    co_return result;
}

// Works on failed local messages alone. One still being sent is left as it is, because its
// delivery will remove or mark it when the reply comes.
void Messaging::discardMessage(int convId, qint64 id)
{
    const Msg *failed = m_store.findMessage(convId, id);
    if (!failed || failed->id >= 0 || failed->status != u"failed")
        return;
    m_store.removeMessage(convId, id);
    if (m_unsent.contains(id))
        forgetUnsent(id);
    m_root.notify();
}

// Targets are kept per conversation, so one chosen here is still there after visiting another. No
// message takes the target off.
void Messaging::setReply(int convId, std::optional<Msg> msg)
{
    if (msg)
        m_replyTo.insert(convId, *msg);
    else
        m_replyTo.remove(convId);
    followReplyTarget();
    m_root.notify();
}

std::optional<Msg> Messaging::replyTo(int convId) const
{
    const auto it = m_replyTo.constFind(convId);
    if (it == m_replyTo.constEnd())
        return std::nullopt;
    return *it;
}

// Shared by edit and delete. Neither touches the message locally; the change shows through the
// reload after the service agreed. An error text is returned even if the session has changed
// meanwhile, but the reload is skipped then.
QCoro::Task<std::optional<QString>> Messaging::messageAction(Conv conv, QString path, QJsonObject body)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self)
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnection);
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    const int convId = conv.id;
    co_await m_store.loadMessages(convId, true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Messaging::editMessage(Conv conv, Msg msg, QString text)
{
    const QString path = u"messages.php?action=edit"_s;
    const QJsonObject body{{u"message_id"_s, msg.id}, {u"content"_s, text}};
    const std::optional<QString> result = co_await messageAction(conv, path, body);
    co_return result;
}

QCoro::Task<std::optional<QString>> Messaging::deleteMessage(Conv conv, Msg msg, bool forAll)
{
    const QString path = u"messages.php?action=delete"_s;
    const QJsonObject body{{u"message_id"_s, msg.id}, {u"for_all"_s, forAll}};
    const std::optional<QString> result = co_await messageAction(conv, path, body);
    co_return result;
}

// Touches no member after the wait, so it needs no QPointer. A failure is dropped without a word
// to the caller.
QCoro::Task<void> Messaging::fireAndForget(QString path, QJsonObject body)
{
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    Q_UNUSED(result);
}

// The reaction is shown at once and the service asked afterwards. `msg` is the caller's copy, so
// the store's own message is looked up: in this conversation first, then in all of them.
QCoro::Task<void> Messaging::react(Conv conv, Msg msg, QString emoji)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const int myId = m_root.sessionState()->myId();
    Msg *target = m_store.findMessage(conv.id, msg.id);
    if (!target)
        target = m_store.findMessageAnywhere(msg.id);
    if (target)
        setReaction(target->reactions, myId, emoji);
    m_root.notify();

    const QString path = u"messages.php?action=react"_s;
    const QJsonObject body{{u"message_id"_s, msg.id}, {u"emoji"_s, emoji}};
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !m_root.isCurrent(session))
        co_return;
    // Neither this call nor the reload below is awaited. A QCoro task starts running when called
    // and goes on after its Task object is dropped, so react ends without waiting for them.
    if (result.ok() && m_root.navigation()->isWa())
        fireAndForget(u"whatsapp-relay.php?action=wa_react"_s, body);
    // Runs after a failed request as well, so that the service's reactions replace the ones shown
    // in advance.
    m_store.loadMessages(conv.id, true);
}

QCoro::Task<void> Messaging::toggleStar(Msg msg)
{
    if (Msg *target = m_store.findMessageAnywhere(msg.id))
        target->starred = !target->starred;
    m_root.notify();
    const QString path = u"messages.php?action=star"_s;
    const QJsonObject body{{u"message_id"_s, msg.id}};
    co_await fireAndForget(path, body);
}

// A failed request, a malformed element and no starred messages all give an empty list; the caller
// cannot tell them apart.
QCoro::Task<QList<StarredMessage>> Messaging::starredMessages()
{
    QPointer self(this);
    const QString path = u"messages.php?action=starred"_s;
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Get, {});
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return {};
    const QJsonValue messages = result.value().value("messages"_L1);
    QList<StarredMessage> out;
    for (const QJsonValue item : messages.toArray()) {
        // One element that is not a message spoils the whole list, as any other failure does.
        if (!item.isObject())
            co_return {};
        out.append(StarredMessage::fromJson(item.toObject()));
    }
    co_return out;
}

void Messaging::clearSendError()
{
    // No general change notification here, but the property's own signal still fires.
    setSendError(std::nullopt);
}

// The same error twice in a row emits no second signal, since setFamilyValue compares first;
// clearSendError in between makes the next one count as a change.
void Messaging::setSendError(std::optional<QString> error)
{
    setFamilyValue(this, m_sendError, std::move(error), &Messaging::sendErrorChanged);
}

// m_replyTarget is a copy of the selected conversation's entry in m_replyTo, kept so that a real
// change can be told from a repeated one. Call this after every change to m_replyTo; selection
// changes arrive through the connection made in the constructor.
void Messaging::followReplyTarget()
{
    const std::optional<int> selectedId = m_root.navigation()->selectedId();
    setFamilyValue(this, m_replyTarget, selectedId ? replyTo(*selectedId) : std::nullopt,
                   &Messaging::replyTargetChanged);
}

// The map uses the message model's role names, so a view reads the reply target by the same names
// as a row of the list. Without a target the QVariant is invalid.
QVariant Messaging::replyTargetValue() const
{
    return m_replyTarget ? QVariant(m_store.messageModel()->toMap(*m_replyTarget)) : QVariant();
}

// Empties memory alone: the written list and the file copies stay on disk for loadUnsent. Calling
// saveUnsent here while signed in would overwrite that list with an empty one.
void Messaging::clear()
{
    m_unsent.clear();
}
