#include "status_group_model.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isTrue(const QJsonValue &value)
{
    return value == QJsonValue(true);
}

QJsonArray statusesOf(const QJsonObject &group)
{
    return group.value("statuses"_L1).toArray();
}

QVariant optional(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// A number, or digits as text.
qint64 idOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toInteger();
    return value.toString().toLongLong();
}

} // namespace

StatusGroupModel::StatusGroupModel(Section section, QObject *parent)
    : KeyedListModel(parent)
    , m_section(section)
{
}

QHash<int, QByteArray> StatusGroupModel::roleNames() const
{
    return {
        {UserIdRole, "userId"},
        {DisplayNameRole, "displayName"},
        {UsernameRole, "username"},
        {AvatarRole, "avatar"},
        {IsMeRole, "isMe"},
        {AllViewedRole, "allViewed"},
        {UnseenRole, "unseen"},
        {StatusesRole, "statuses"},
        {StatusCountRole, "statusCount"},
        {LastStatusRole, "lastStatus"},
        {GroupRole, "group"},
    };
}

bool StatusGroupModel::belongs(const QJsonObject &group) const
{
    const bool mine = isTrue(group.value("is_me"_L1));
    switch (m_section) {
    case Section::Mine: return mine;
    case Section::Recent: return !mine && !isTrue(group.value("all_viewed"_L1));
    case Section::Viewed: return !mine && isTrue(group.value("all_viewed"_L1));
    case Section::Stories: return !mine && !statusesOf(group).isEmpty();
    }
    return false;
}

void StatusGroupModel::show(const QList<QJsonObject> &groups)
{
    QList<StatusGroup> shown;
    for (const QJsonObject &g : groups) {
        if (belongs(g))
            shown.append(StatusGroup{g});
    }
    sync(std::move(shown));
}

qint64 StatusGroupModel::key(const StatusGroup &group) const
{
    const QJsonObject user = group.record.value("user"_L1).toObject();
    const qint64 id = idOf(user.value("id"_L1));
    if (id > 0)
        return id;
    // Without an id, by its names (negative, apart from every id).
    const QString name = user.value("username"_L1).toString() + u'\n' + user.value("display_name"_L1).toString();
    return -qint64(qHash(name) & 0x7fffffffffffLL) - 1;
}

QVariantMap StatusGroupModel::statusMap(const QJsonObject &s)
{
    const std::optional<QDateTime> created = parseServerTime(s.value("created_at"_L1));
    return {
        {u"id"_s, idOf(s.value("id"_L1))},
        {u"type"_s, s.value("type"_L1).toString()},
        {u"content"_s, s.value("content"_L1).toString()},
        {u"bgColor"_s, s.value("bg_color"_L1).toString()},
        {u"mediaUrl"_s, optional(absUrl(s.value("media_url"_L1)))},
        {u"createdAt"_s, created ? QVariant(*created) : QVariant()},
    };
}

QVariant StatusGroupModel::value(const StatusGroup &group, int role) const
{
    const QJsonObject &g = group.record;
    const QJsonObject user = g.value("user"_L1).toObject();
    switch (role) {
    case UserIdRole: return idOf(user.value("id"_L1));
    case DisplayNameRole: {
        for (const auto key : {"display_name"_L1, "username"_L1}) {
            const QString name = user.value(key).toString();
            if (!name.isEmpty())
                return name;
        }
        return u"User"_s;
    }
    case UsernameRole: return user.value("username"_L1).toString();
    case AvatarRole: return optional(absUrl(user.value("avatar"_L1)));
    case IsMeRole: return isTrue(g.value("is_me"_L1));
    case AllViewedRole: return isTrue(g.value("all_viewed"_L1));
    case UnseenRole: return !statusesOf(g).isEmpty() && !isTrue(g.value("all_viewed"_L1));
    case StatusesRole: {
        QVariantList list;
        for (const QJsonValue s : statusesOf(g))
            list.append(statusMap(s.toObject()));
        return list;
    }
    case StatusCountRole: return int(statusesOf(g).size());
    case LastStatusRole: {
        const QJsonArray statuses = statusesOf(g);
        return statuses.isEmpty() ? QVariant() : QVariant(statusMap(statuses.last().toObject()));
    }
    case GroupRole: return g.toVariantMap();
    }
    return {};
}
