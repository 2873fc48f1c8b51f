/*
 * Loads the starred messages, turns each into a row for the page and opens the conversation of a
 * chosen row. runLoad uses m_state unchecked, so load() needs a state to be set first. The
 * finished rows replace the old ones in one step, and messagesChanged announces them together with
 * the loaded flag.
 */
#include "starred_controller.h"

using namespace Qt::Literals::StringLiterals;

QString StarredController::messageText(const StarredMessage &message)
{
    if (!message.content.isEmpty())
        return message.content;
    return message.type == u"image"_s ? u"Photo"_s : u"Message"_s;
}

QVariantMap StarredController::messageRow(const StarredMessage &message)
{
    const std::optional<QDateTime> &at = message.createdAt;
    // A missing time is passed on as an invalid QVariant, which keeps it distinct from a real
    // date.
    return {
        {u"sender"_s, message.senderName},
        {u"avatar"_s, message.senderAvatar.value_or(QString())},
        {u"when"_s, AppState::chatWhen(at ? QVariant(*at) : QVariant())},
        {u"text"_s, messageText(message)},
        {u"convId"_s, message.conversationId},
    };
}

QCoro::Task<void> StarredController::runLoad()
{
    QPointer self(this);
    const QList<StarredMessage> messages = co_await m_state->messaging()->starredMessages();
    if (!self)
        co_return;
    QVariantList rows;
    rows.reserve(messages.size());
    for (const StarredMessage &message : messages)
        rows.append(messageRow(message));
    m_messages = std::move(rows);
    m_loaded = true;
    Q_EMIT messagesChanged();
}

void StarredController::open(int convId)
{
    if (m_state && convId > 0)
        m_state->navigation()->openConversation(convId);
}
