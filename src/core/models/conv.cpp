/*
 * Builds conversation rows from the service's JSON and words their preview line. The readers all
 * end in fromJson on JsonFields, which reads "type" first: a group takes its title and avatar from
 * the record itself, while a direct chat falls back to the nested other_user object and gets its
 * bot, verified, online and shadow marks from there. The list readers pass that function to
 * readRecordList.
 */
#include "conv.h"

#include "core/models/json_read.h"
#include "core/models/msg.h"
#include "core/models/record_list.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Expects a lower-cased name; fromJson lowers the username once for this and the checks for
// waShadow.
bool isBotName(const QString &lowerName)
{
    return lowerName == u"kestrivel_ai" || lowerName == u"tolvik" || lowerName == u"pelvantor"
            || lowerName.startsWith(u"pe_");
}

// "^wa_\d+$" with ASCII digits, as the pattern means.
bool isWaNumberName(QStringView lowerName)
{
    // A bare "wa_" is no match, since the pattern wants at least one digit.
    if (!lowerName.startsWith(u"wa_") || lowerName.size() == 3)
        return false;
    for (const QChar c : lowerName.sliced(3)) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString Conv::preview() const
{
    // When mediaLabel has a word for the type, it wins over any text stored with the message.
    if (lastMessageType) {
        if (const QString media = Msg::mediaLabel(*lastMessageType); !media.isEmpty())
            return media;
        if (*lastMessageType == u"call")
            return u"Call"_s;
    }
    const QString trimmed = lastMessageContent ? lastMessageContent->trimmed() : QString();
    return trimmed.isEmpty() ? u"No messages yet"_s : trimmed;
}

Conv Conv::fromJson(const QJsonObject &object, const RawJsonObject &raw)
{
    return raw.isEmpty() ? fromJson(JsonFields(object)) : fromJson(JsonFields(raw.text()));
}

Conv Conv::fromJson(const JsonFields &f)
{
    Conv c;
    c.id = f.intOr("id"_L1, 0);
    c.type = f.sharedText("type"_L1, c.type);
    const bool group = c.isGroup();
    const JsonFields &other = f.child("other_user"_L1); // no members unless "other_user" is an object

    if (group) {
        const QString name = f.text("name"_L1);
        // A group name of blanks alone becomes "Group", but any other name keeps its own spaces.
        c.title = name.trimmed().isEmpty() ? u"Group"_s : name;
        c.avatar = f.address("avatar"_L1);
    } else {
        // Presence decides here, not content: an empty "name" gives an empty title and the
        // other_user names are not tried.
        if (f.has("name"_L1))
            c.title = f.text("name"_L1);
        else if (other.has("display_name"_L1))
            c.title = other.text("display_name"_L1);
        else if (other.has("username"_L1))
            c.title = other.text("username"_L1);
        else
            c.title = u"Chat"_s;
        c.avatar = f.has("avatar"_L1) ? f.address("avatar"_L1) : other.address("avatar"_L1);
        c.otherUserId = other.intOrNone("id"_L1);
    }

    c.lastMessageContent = f.textOrNone("last_message_content"_L1);
    // The member still holds its default "text" here, so the dereference is valid and "text"
    // becomes the fallback.
    c.lastMessageType = f.sharedText("last_message_type"_L1, *c.lastMessageType);
    c.lastMessageAt = f.time("last_message_at"_L1);
    c.unreadCount = f.intOr("unread_count"_L1, 0);
    c.pinned = f.flagPlus("is_pinned"_L1);
    c.muted = f.flagPlus("is_muted"_L1);
    c.lastMessageSenderId = f.intOrNone({"last_message_sender"_L1, "last_message_sender_id"_L1});
    c.channel = f.sharedText("channel"_L1);
    c.username = other.text("username"_L1);
    c.statusMessage = other.text("status_message"_L1);
    c.phone = other.text("phone"_L1);

    if (!group) {
        const QString lowerName = c.username.toLower();
        // Used for the bot check alone. It prefers the avatar of other_user, whereas c.avatar
        // above prefers the record's own.
        const QString avatarText = other.has("avatar"_L1) ? other.text("avatar"_L1) : f.text("avatar"_L1);
        c.isAiBot = other.flag("is_ai_bot"_L1) || isBotName(lowerName)
                || avatarText.contains(u"bot-avatar");
        // Bots count as verified, so isAiBot has to be settled first.
        c.verified = other.flagPlus("is_verified"_L1) || c.isAiBot;
        c.online = other.flag("is_online"_L1) || other.isText("status"_L1, "online"_L1);
        c.waShadow = other.flag("is_whatsapp_shadow"_L1) || lowerName.startsWith(u"wacontact")
                || isWaNumberName(lowerName);
    }
    return c;
}

std::optional<QList<Conv>> Conv::listFromJson(const QJsonArray &array, QByteArrayView rawArrayText)
{
    return readRecordList<Conv>(array, rawArrayText, [](const JsonFields &f) { return fromJson(f); });
}

std::optional<QList<Conv>> Conv::listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key)
{
    return readRecordList<Conv>(reply, rawReply, key, [](const JsonFields &f) { return fromJson(f); });
}

std::optional<QList<Conv>> Conv::listFromReply(const QByteArray &rawReply, QLatin1StringView key, QByteArrayView *listText)
{
    return readRecordList<Conv>(rawReply, key, [](const JsonFields &f) { return fromJson(f); }, listText);
}

std::optional<QList<Conv>> Conv::listFromJson(const QByteArray &arrayText)
{
    return readRecordList<Conv>(arrayText, [](const JsonFields &f) { return fromJson(f); });
}
