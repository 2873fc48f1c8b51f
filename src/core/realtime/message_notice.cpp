/*
 * Turns one message event into the title, body and ids of a desktop notification, or into nothing
 * when the event should stay silent. The checks that drop an event come first, so text is built
 * only for events that pass them. Several facts are looked up under more than one key, and the
 * first key with a value wins. The result depends on the event and the given context; no state is
 * kept between calls.
 */
#include "message_notice.h"

#include "core/api/server_time.h"
#include "core/models/json_read.h"
#include "core/models/msg.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The first of the keys whose value is present (not missing and not null).
QJsonValue firstPresent(const QJsonObject &event, std::initializer_list<QLatin1StringView> keys)
{
    for (const QLatin1StringView key : keys) {
        const QJsonValue value = event.value(key);
        if (!JsonRead::isMissing(value))
            return value;
    }
    return {};
}

QString bodyForMediaKind(const QString &kind)
{
    const QString media = Msg::mediaLabel(kind);
    return media.isEmpty() ? u"New message"_s : media;
}

} // namespace

std::optional<MessageNotice> decideMessageNotice(const QJsonObject &event, const NoticeContext &context)
{
    const QJsonValue senderValue = firstPresent(event, {"sender_id"_L1, "from_user_id"_L1});
    const int sender = JsonRead::parseInt(JsonRead::text(senderValue)).value_or(0);
    if (sender <= 0 || sender == context.myUserId)
        return std::nullopt;

    const int conversationId = JsonRead::intOrNone(event.value("conversation_id"_L1)).value_or(0);

    // An event without a usable time skips the age check and can still be shown. With the default
    // limit of 90 s, an age of 90 s passes and 91 s is dropped; a time ahead of the local clock
    // gives a negative age and passes.
    if (const auto created = parseServerTime(event.value("created_at"_L1))) {
        if (created->secsTo(context.now) > context.maxAge.count())
            return std::nullopt;
    }

    // An empty selectedId equals no number, so with nothing selected even conversation id 0 is not
    // held back here.
    if (context.windowFocused && context.chatsTab && context.selectedId == conversationId)
        return std::nullopt;

    MessageNotice notice;
    notice.conversationId = conversationId;
    QJsonValue idValue = event.value("message_id"_L1);
    if (JsonRead::isMissing(idValue))
        idValue = event.value("message"_L1).toObject().value("id"_L1);
    // Negative ids become 0, the value that stands for no id.
    notice.messageId = std::max<qint64>(JsonRead::int64OrNone(idValue).value_or(0), 0);
    notice.body = JsonRead::text(event.value("content"_L1));
    if (notice.body.isEmpty()) {
        const QJsonValue typeValue = firstPresent(event, {"type_of_message"_L1, "message_type"_L1, "msg_type"_L1});
        const QString messageType = JsonRead::text(typeValue, u"text"_s);
        QString kind;
        const QJsonValue message = event.value("message"_L1);
        if (message.isObject())
            kind = JsonRead::text(message.toObject().value("type"_L1));
        else if (!JsonRead::isMissing(event.value("media_type"_L1)))
            kind = JsonRead::text(event.value("media_type"_L1));
        else
            kind = messageType;
        notice.body = bodyForMediaKind(kind);
    }
    notice.title = JsonRead::text(firstPresent(event, {"sender_name"_L1, "from_display_name"_L1}), u"Kestrivel"_s);
    return notice;
}
