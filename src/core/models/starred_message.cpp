/*
 * Turns one service record into a StarredMessage, reading each field on its own, so an odd or
 * missing one does not fail the record.
 */
#include "starred_message.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"
#include "core/models/json_read.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

StarredMessage StarredMessage::fromJson(const QJsonObject &record)
{
    StarredMessage message;
    message.id = record.value("id"_L1).toInteger();
    message.content = JsonRead::text(record.value("content"_L1));
    message.type = JsonRead::text(record.value("type"_L1));
    // Negative ids fold into 0, the value for no conversation: -5 gives 0, 7 stays 7.
    message.conversationId = std::max(0, JsonRead::intOr(record.value("conversation_id"_L1), 0));
    message.senderName = JsonRead::text(record.value("sender_name"_L1));
    message.senderAvatar = absUrl(record.value("sender_avatar"_L1));
    message.createdAt = parseServerTime(record.value("created_at"_L1));
    return message;
}
