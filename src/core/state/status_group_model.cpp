/*
 * Picks one section's groups out of the full status list and answers a view's role lookups for
 * them. show() tests each group with belongs() and passes the matches to the base model's sync().
 * key() gives a group its identity there, and value() turns a group into the data of one role.
 */
#include "status_group_model.h"

using namespace Qt::Literals::StringLiterals;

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

// Mine, Recent and Viewed never overlap, but Stories cuts across the last two: another user's
// group with statuses is in Stories and also in Recent or Viewed.
bool StatusGroupModel::belongs(const StatusGroup &group) const
{
    switch (m_section) {
    case Section::Mine: return group.isMe;
    case Section::Recent: return !group.isMe && !group.allViewed;
    case Section::Viewed: return !group.isMe && group.allViewed;
    case Section::Stories: return !group.isMe && !group.statuses.isEmpty();
    }
    return false;
}

void StatusGroupModel::show(const QList<StatusGroup> &groups)
{
    QList<StatusGroup> shown;
    for (const StatusGroup &g : groups) {
        if (belongs(g))
            shown.append(g);
    }
    sync(std::move(shown));
}

qint64 StatusGroupModel::key(const StatusGroup &group) const
{
    if (group.userId > 0)
        return group.userId;
    // Without an id, by its names (negative, apart from every id).
    const QString name = group.username + u'\n' + group.displayName;
    // The mask leaves zero or more, so a hash of 0 gives -1 and a hash of 5 gives -6. Groups
    // without an id that share both names get the same key.
    return -qint64(qHash(name) & 0x7fffffffffffLL) - 1;
}

QVariant StatusGroupModel::value(const StatusGroup &g, int role) const
{
    switch (role) {
    case UserIdRole: return g.userId;
    case DisplayNameRole: {
        for (const QString &name : {g.displayName, g.username}) {
            if (!name.isEmpty())
                return name;
        }
        return u"User"_s;
    }
    case UsernameRole: return g.username;
    case AvatarRole: return optionalValue(g.avatar);
    case IsMeRole: return g.isMe;
    case AllViewedRole: return g.allViewed;
    case UnseenRole: return g.unseen();
    case StatusesRole: return g.statusMaps();
    case StatusCountRole: return int(g.statuses.size());
    case LastStatusRole: return g.statuses.isEmpty() ? QVariant() : QVariant(g.statuses.last().toMap());
    case GroupRole: return QVariant::fromValue(g);
    }
    return {};
}
