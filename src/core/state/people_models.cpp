/*
 * Supplies the rows of two keyed lists, people and past calls, as values looked up by role. The
 * people list keeps its whole input beside the search text; a new input and a new text both run
 * the same filter, whose outcome goes to the base's sync. The call list builds its row key from
 * the call's own fields and derives its texts when they are read.
 */
#include "people_models.h"

#include "chat_when.h"

using namespace Qt::Literals::StringLiterals;

QHash<int, QByteArray> PersonListModel::roleNames() const
{
    return {
        {PersonIdRole, "personId"},
        {DisplayNameRole, "displayName"},
        {UsernameRole, "username"},
        {PhoneRole, "phone"},
        {AvatarRole, "avatar"},
        {OnlineRole, "online"},
        {VerifiedRole, "verified"},
        {SubtitleRole, "subtitle"},
    };
}

QVariant PersonListModel::value(const Person &p, int role) const
{
    switch (role) {
    case PersonIdRole: return p.id;
    case DisplayNameRole: return p.displayName;
    case UsernameRole: return optionalValue(p.username);
    case PhoneRole: return optionalValue(p.phone);
    case AvatarRole: return optionalValue(p.avatar);
    case OnlineRole: return p.online;
    case VerifiedRole: return p.verified;
    case SubtitleRole:
        // A user name that is present but empty counts as none, so no bare "@" is shown.
        if (p.username && !p.username->isEmpty())
            return QString(u'@' + *p.username);
        return p.phone.value_or(QString());
    }
    return {};
}

void PersonListModel::show(const QList<Person> &people)
{
    m_all = people;
    refilter();
}

void PersonListModel::setQuery(const QString &query)
{
    // A false result means nothing to do: neither the filter nor the signal runs.
    if (!storeQuery(m_query, query))
        return;
    refilter();
    Q_EMIT queryChanged();
}

bool PersonListModel::passes(const Person &p) const
{
    if (m_query.isEmpty())
        return true;
    // Both sides are lower-cased, so "AN" finds "Anna". A missing user name is compared as an
    // empty text, which cannot hold a non-empty needle.
    const QString needle = m_query.toLower();
    return p.displayName.toLower().contains(needle) || p.username.value_or(QString()).toLower().contains(needle);
}

void PersonListModel::refilter()
{
    if (m_query.isEmpty()) {
        sync(m_all);
        return;
    }
    QList<Person> shown;
    for (const Person &p : std::as_const(m_all)) {
        if (passes(p))
            shown.append(p);
    }
    sync(std::move(shown));
}

QHash<int, QByteArray> CallHistoryModel::roleNames() const
{
    return {
        {PeerIdRole, "peerId"},
        {PeerNameRole, "peerName"},
        {PeerAvatarRole, "peerAvatar"},
        {OutgoingRole, "outgoing"},
        {IsVideoRole, "isVideo"},
        {StatusRole, "status"},
        {MissedRole, "missed"},
        {CreatedAtRole, "createdAt"},
        {DurationRole, "duration"},
        {WhenRole, "when"},
        {KindTextRole, "kindText"},
        {DurationTextRole, "durationText"},
        {DirectionRole, "direction"},
    };
}

qint64 CallHistoryModel::key(const CallEntry &e) const
{
    // The seed is fixed at 0, so the same peer, time and direction give the same key after a
    // reload.
    return qint64(qHashMulti(0, e.peerId, e.createdAt.toMSecsSinceEpoch(), e.outgoing));
}

QString CallHistoryModel::durationText(int seconds)
{
    if (seconds < 1)
        return {};
    // 65 seconds give 65 / 60 = 1 and 65 % 60 = 5, padded to "1:05". Minutes are not split into
    // hours.
    return u" · %1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

QVariant CallHistoryModel::value(const CallEntry &e, int role) const
{
    switch (role) {
    case PeerIdRole: return e.peerId;
    case PeerNameRole: return e.peerName;
    case PeerAvatarRole: return optionalValue(e.peerAvatar);
    case OutgoingRole: return e.outgoing;
    case IsVideoRole: return e.isVideo;
    case StatusRole: return e.status;
    case MissedRole: return e.missed();
    case CreatedAtRole: return e.createdAt;
    case DurationRole: return e.duration;
    case WhenRole: return chatWhen(e.createdAt.isValid() ? std::optional<QDateTime>(e.createdAt) : std::nullopt);
    case KindTextRole: return e.isVideo ? u"Video"_s : u"Voice"_s;
    case DurationTextRole: return durationText(e.duration);
    // Missed is tested first, so it wins over the direction of the call.
    case DirectionRole: return e.missed() ? u"missed"_s : e.outgoing ? u"outgoing"_s : u"incoming"_s;
    }
    return {};
}

void CallHistoryModel::refreshDates()
{
    rowsChanged({WhenRole});
}
