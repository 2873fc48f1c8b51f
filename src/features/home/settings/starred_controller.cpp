#include "starred_controller.h"

#include "account_record.h"
#include "core/api/abs_url.h"
#include "core/api/server_time.h"

using namespace Qt::Literals::StringLiterals;

QString StarredController::messageText(const QJsonObject &message)
{
    const QString content = JsonRead::text(message.value("content"_L1));
    if (!content.isEmpty())
        return content;
    return JsonRead::text(message.value("type"_L1)) == u"image"_s ? u"Photo"_s : u"Message"_s;
}

int StarredController::conversationOf(const QJsonObject &message)
{
    return std::max(0, JsonRead::intOr(message.value("conversation_id"_L1), 0));
}

QVariantMap StarredController::messageRow(const QJsonObject &message)
{
    const std::optional<QDateTime> at = parseServerTime(message.value("created_at"_L1));
    return {
        {u"sender"_s, JsonRead::text(message.value("sender_name"_L1))},
        {u"avatar"_s, absUrl(message.value("sender_avatar"_L1)).value_or(QString())},
        {u"when"_s, AppState::chatWhen(at ? QVariant(*at) : QVariant())},
        {u"text"_s, messageText(message)},
        {u"convId"_s, conversationOf(message)},
    };
}

QCoro::Task<void> StarredController::runLoad()
{
    QPointer self(this);
    const QList<QJsonObject> messages = co_await m_state->messaging()->starredMessages();
    if (!self)
        co_return;
    m_messages = AccountRecord::rowsOf(messages, &StarredController::messageRow);
    m_loaded = true;
    Q_EMIT messagesChanged();
}

void StarredController::open(int convId)
{
    if (m_state && convId > 0)
        m_state->navigation()->openConversation(convId);
}
