/*
 * Turns the service's status groups into records, and their posts into variant maps for QML. A
 * list goes group by group through StatusGroup::fromJson, which reads the poster and hands each
 * entry of `statuses` to StatusPost::fromJson; statusMaps later passes the stored posts through
 * toMap. Strictness differs by level: one group that is not an object fails the whole list, while
 * such a status becomes an empty post and keeps its place.
 */
#include "status_group.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"
#include "core/models/json_read.h"
#include "core/models/optional_value.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// A number, or digits as text.
qint64 idOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInteger();
    // Text "42" gives 42; a missing value becomes empty text, which fails to convert and gives 0.
    return value.toString().toLongLong();
}

} // namespace

StatusPost StatusPost::fromJson(const QJsonValue &value)
{
    const QJsonObject s = value.toObject();
    StatusPost post;
    post.id = idOf(s.value("id"_L1));
    post.type = s.value("type"_L1).toString();
    post.content = s.value("content"_L1).toString();
    post.bgColor = s.value("bg_color"_L1).toString();
    post.mediaUrl = absUrl(s.value("media_url"_L1));
    post.createdAt = parseServerTime(s.value("created_at"_L1));
    return post;
}

QVariantMap StatusPost::toMap() const
{
    // An absent address or time keeps its key with an empty QVariant, so the map has the same keys
    // for every post.
    return {
        {u"id"_s, id},
        {u"type"_s, type},
        {u"content"_s, content},
        {u"bgColor"_s, bgColor},
        {u"mediaUrl"_s, optionalValue(mediaUrl)},
        {u"createdAt"_s, optionalValue(createdAt)},
    };
}

std::optional<StatusGroup> StatusGroup::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject g = value.toObject();
    const QJsonObject user = g.value("user"_L1).toObject();
    StatusGroup group;
    group.userId = idOf(user.value("id"_L1));
    group.displayName = user.value("display_name"_L1).toString();
    group.username = user.value("username"_L1).toString();
    group.avatar = absUrl(user.value("avatar"_L1));
    // Compared as JSON values, without conversion: the number 1 or the text "true" leaves the flag
    // false.
    group.isMe = g.value("is_me"_L1) == QJsonValue(true);
    group.allViewed = g.value("all_viewed"_L1) == QJsonValue(true);
    for (const QJsonValue s : g.value("statuses"_L1).toArray())
        group.statuses.append(StatusPost::fromJson(s));
    return group;
}

std::optional<QList<StatusGroup>> StatusGroup::listFromReply(const QJsonObject &reply)
{
    const QJsonValue groups = reply.value("groups"_L1);
    // A missing list passes this check, and toArray then gives an empty array, so the loop does
    // not run.
    if (!JsonRead::isMissing(groups) && !groups.isArray())
        return std::nullopt;
    QList<StatusGroup> out;
    for (const QJsonValue g : groups.toArray()) {
        std::optional<StatusGroup> group = fromJson(g);
        if (!group)
            return std::nullopt;
        out.append(std::move(*group));
    }
    return out;
}

QVariantList StatusGroup::statusMaps() const
{
    QVariantList list;
    for (const StatusPost &s : statuses)
        list.append(s.toMap());
    return list;
}
