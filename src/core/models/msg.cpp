/*
 * Reads messages from JSON and names the media they carry. A QJsonObject, its raw text and a whole
 * reply all end in the fromJson that takes JsonFields, which fills one Msg and falls back to a
 * default where a value is missing. Reactions come as a text or as an object, each with its own
 * parser, shared by reactionsOf and parseReactions.
 */
#include "msg.h"

#include "core/api/server_time.h"
#include "core/models/json_read.h"
#include "core/models/record_list.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A kind of media: its name in the rows, quotes and notices, and its glyph in the rows.
struct Media
{
    QStringView label;
    QStringView glyph;
};

const Media *mediaOf(QStringView type)
{
    // Static, because callers get the address of one of these. The comparisons below are exact,
    // case included.
    static constexpr Media photo{u"Photo", u"camera"};
    static constexpr Media video{u"Video", u"video"};
    static constexpr Media voice{u"Voice message", u"mic"};
    static constexpr Media file{u"File", u"clip"};
    if (type == u"image")
        return &photo;
    if (type == u"video")
        return &video;
    if (type == u"audio" || type == u"voice")
        return &voice;
    if (type == u"file")
        return &file;
    return nullptr;
}

// The linear search keeps emojis in first-seen order. Ids are appended unchecked, so a user named
// twice is listed twice.
void addReaction(Msg::Reactions &reactions, QStringView emoji, int userId)
{
    for (auto &[e, ids] : reactions) {
        if (e == emoji) {
            ids.append(userId);
            return;
        }
    }
    reactions.append({emoji.toString(), {userId}});
}

Msg::Reactions reactionsFromText(QStringView text)
{
    Msg::Reactions reactions;
    for (const QStringView entry : text.tokenize(u',')) {
        // The last colon splits the entry, so the emoji part may hold colons itself: ":smile::7"
        // gives ":smile:" and user 7.
        const qsizetype colon = entry.lastIndexOf(u':');
        // Drops entries without a colon (-1) or with nothing before it (0), among them the empty
        // entry an empty text yields.
        if (colon <= 0)
            continue;
        addReaction(reactions, entry.first(colon), JsonRead::parseInt(entry.sliced(colon + 1)).value_or(0));
    }
    return reactions;
}

// In written order. A key written twice keeps its first place and its last value, as a JSON object read into
// an insertion-ordered map does. A value is a list of user ids, or an object whose "users" is one.
Msg::Reactions reactionsFromObject(const JsonFields &object)
{
    Msg::Reactions reactions;
    for (qsizetype i = 0; i < object.memberCount(); ++i) {
        std::optional<QList<int>> ids = object.intListAt(i);
        if (!ids) {
            if (const JsonFields *inner = object.objectAt(i))
                ids = inner->intList("users"_L1);
        }
        // An empty list still adds its emoji, with no ids; a value of neither form is skipped.
        if (ids)
            reactions.append({object.keyAt(i), std::move(*ids)});
    }
    return reactions;
}

} // namespace

Msg::Reactions Msg::parseReactions(QByteArrayView rawValue)
{
    // The first byte decides, so the value must start without white space. A malformed text or
    // object ends as no reactions.
    if (rawValue.startsWith('"'))
        return reactionsFromText(JsonRead::decodeString(rawValue).value_or(QString()));
    if (rawValue.startsWith('{'))
        return reactionsFromObject(JsonFields(rawValue));
    return {};
}

Msg::Reactions Msg::reactionsOf(const JsonFields &f)
{
    switch (f.type("reactions"_L1)) {
    case QJsonValue::String:
        return reactionsFromText(f.text("reactions"_L1));
    case QJsonValue::Object:
        return reactionsFromObject(f.child("reactions"_L1));
    default:
        return {};
    }
}

Msg Msg::fromJson(const QJsonObject &object, const RawJsonObject &raw)
{
    return raw.isEmpty() ? fromJson(JsonFields(object)) : fromJson(JsonFields(raw.text()));
}

QString Msg::mediaLabel(QStringView type)
{
    const Media *media = mediaOf(type);
    return media ? media->label.toString() : QString();
}

QString Msg::mediaGlyph(QStringView type)
{
    const Media *media = mediaOf(type);
    return media ? media->glyph.toString() : QString();
}

Msg Msg::fromJson(const JsonFields &f)
{
    Msg m;
    m.id = f.int64OrNone("id"_L1).value_or(0);
    m.senderId = f.intOr("sender_id"_L1, 0);
    m.type = f.sharedText("type"_L1, m.type);
    // Without a readable time the message counts as made now, so two reads of the same record can
    // differ in createdAt.
    if (auto created = f.time("created_at"_L1))
        m.createdAt = *created;
    else
        m.createdAt = localDateTime(QDateTime::currentMSecsSinceEpoch());
    m.content = f.textOrNone("content"_L1);
    m.fileUrl = f.address({"file_path"_L1, "file_url"_L1});
    m.fileName = f.textOrNone("file_name"_L1);
    m.senderName = f.sharedTextOrNone({"sender_name"_L1, "display_name"_L1});
    m.status = f.sharedText("status"_L1, m.status);
    // The two keys follow different rules: is_deleted_for_all takes 1 or true, is_deleted only the
    // number 1, so "is_deleted": true alone leaves the message undeleted.
    m.deleted = f.flag("is_deleted_for_all"_L1) || f.isNumberOne("is_deleted"_L1);
    m.replyToId = f.int64OrNone("reply_to_id"_L1);
    m.replyContent = f.textOrNone("reply_content"_L1);
    m.replySenderName = f.sharedTextOrNone("reply_sender_name"_L1);
    m.replyType = f.sharedTextOrNone("reply_type"_L1);
    m.reactions = reactionsOf(f);
    m.duration = f.intOr("duration"_L1, 0);
    m.edited = f.flag("is_edited"_L1);
    m.waId = f.text("wa_id"_L1);
    m.starred = f.flagPlus("is_starred"_L1);
    return m;
}

std::optional<QList<Msg>> Msg::listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key)
{
    // The lambda picks the JsonFields overload, since the bare name fromJson would be ambiguous as
    // an argument.
    return readRecordList<Msg>(reply, rawReply, key, [](const JsonFields &f) { return fromJson(f); });
}

std::optional<QList<Msg>> Msg::listFromReply(const QByteArray &rawReply, QLatin1StringView key)
{
    return readRecordList<Msg>(rawReply, key, [](const JsonFields &f) { return fromJson(f); });
}
