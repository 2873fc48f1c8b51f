#pragma once

#include "core/models/conv.h"
#include "core/models/msg.h"
#include "core/models/starred_message.h"
#include "core/state/multipart_upload.h"
#include "core/state/transcript_cache.h"
#include "core/storage/json_store.h"
#include "core/storage/unsent_messages.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class AppState;
class ConversationStore;

// The messaging family of AppState: local-first text and file sends (to the service's messaging script or to the
// WhatsApp relay, by the channel shown, with the local network as fallback), reply targets, the failed messages
// kept across restarts, edits, deletions, reactions and stars; translation, voice-note transcripts and the
// assistant's suggested answers (messaging_ai.cpp). The
// messages themselves live in the conversation store, written through its few steps for them.
class Messaging : public QObject
{
    Q_OBJECT
    // Operations a screen awaits give none on success, else the text to show.
    Q_PROPERTY(QString sendError READ sendErrorText NOTIFY sendErrorChanged)
    // The reply target of the selected conversation, as a row of the message model, or none.
    Q_PROPERTY(QVariant replyTarget READ replyTargetValue NOTIFY replyTargetChanged)

public:
    Messaging(AppState &root, ConversationStore &store);

    // Local first: the text shows at once as "sending"; a failure ends in `sendError` and the message's status,
    // or moves the message to the peer's local-network thread when the service could not be reached.
    QCoro::Task<void> sendText(Conv conv, QString text);
    // `sendFileAt` streams the file at `path`; `fileName` is the name sent with it.
    QCoro::Task<std::optional<QString>> sendFile(Conv conv, QByteArray bytes, QString fileName, QString type,
                                                 int duration = 0);
    QCoro::Task<std::optional<QString>> sendFileAt(Conv conv, QString path, QString fileName, QString type,
                                                   int duration = 0);
    void setReply(int convId, std::optional<Msg> msg);
    // A failed message of the conversation is sent again (the service's copy replaces it on success) or
    // dropped; nothing happens for a message that is not failed.
    QCoro::Task<std::optional<QString>> retryMessage(int convId, qint64 id);
    void discardMessage(int convId, qint64 id);
    QCoro::Task<std::optional<QString>> editMessage(Conv conv, Msg msg, QString text);
    QCoro::Task<std::optional<QString>> deleteMessage(Conv conv, Msg msg, bool forAll);
    QCoro::Task<void> react(Conv conv, Msg msg, QString emoji);
    QCoro::Task<void> toggleStar(Msg msg);
    // Empty on any failure.
    QCoro::Task<QList<StarredMessage>> starredMessages();
    QCoro::Task<std::optional<QString>> aiTranslate(QString text, QString lang);
    QCoro::Task<std::optional<QString>> aiTranscribe(qint64 messageId);
    // The suggested answers to `message` in the assistant's conversation; none on failure.
    QCoro::Task<std::optional<QStringList>> aiSmartReplies(int convId, QString message);
    static constexpr int maxSmartReplies = 3;
    // The suggestions of a reply: its `replies` as texts, blank ones dropped, the first three.
    static QStringList smartRepliesOf(const QJsonObject &reply);
    // The chat pane shows the error once, then clears it.
    Q_INVOKABLE void clearSendError();

    // Entering the app: the failed messages kept for the signed-in user join their conversations.
    void loadUnsent();
    // Sign-out: the failed messages stay in their store for the next sign-in.
    void clear();

    std::optional<Msg> replyTo(int convId) const;
    // The failed messages kept across restarts, by local id.
    const QHash<qint64, UnsentMessage> &unsent() const { return m_unsent; }
    const QSet<qint64> &waSentIds() const { return m_waSentIds; }
    const std::optional<QString> &sendError() const { return m_sendError; }
    QString sendErrorText() const { return m_sendError.value_or(QString()); }
    const TranscriptCache &transcripts() const { return m_transcripts; }
    QVariant replyTargetValue() const;

Q_SIGNALS:
    void sendErrorChanged();
    void replyTargetChanged();

private:
    Msg localMessage(const QString &type) const;
    std::optional<qint64> replyTargetId(int convId) const;
    // After a successful send: the reply target goes only when it is still the one sent with.
    void clearReplyIfSentWith(int convId, const std::optional<qint64> &sentWith);
    void followReplyTarget();
    void setSendError(std::optional<QString> error);
    QCoro::Task<std::optional<QString>> sendUpload(Conv conv, MultipartUpload::File file, QString type, int duration);
    // A local message already in its conversation goes to the service (a text falls back to the local network).
    QCoro::Task<void> deliverText(Conv conv, Msg local, std::optional<qint64> replyTarget);
    QCoro::Task<std::optional<QString>> deliverUpload(Conv conv, Msg local, MultipartUpload::File file,
                                                      std::optional<qint64> replyTarget);
    // The "unsent" store follows every failed message until it is sent or dropped; a file keeps a copy.
    void keepUnsent(int convId, qint64 id, const MultipartUpload::File &file, qint64 replyTo);
    void forgetUnsent(qint64 id);
    void saveUnsent();
    QCoro::Task<std::optional<QString>> messageAction(Conv conv, QString path, QJsonObject body);
    QCoro::Task<void> fireAndForget(QString path, QJsonObject body);

    AppState &m_root;
    ConversationStore &m_store;
    QHash<int, Msg> m_replyTo;
    std::optional<Msg> m_replyTarget; // of the selected conversation
    QHash<qint64, UnsentMessage> m_unsent; // the message itself lives in the store's messages
    JsonStore m_unsentStore{u"unsent"_s};
    QSet<qint64> m_waSentIds;
    std::optional<QString> m_sendError;
    TranscriptCache m_transcripts;
};
