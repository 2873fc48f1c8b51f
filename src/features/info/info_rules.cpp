/*
 * Turns the raw maps of a group's members into the rows the information panel shows, and picks its
 * fallback texts. Names and ids are each read by one function, so the row and the filter agree on
 * what a member is called. Missing and null values are treated alike. The functions keep no state
 * and can be called in any order.
 */
#include "info_rules.h"

#include "core/api/abs_url.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace InfoRules {

namespace {

QString text(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

} // namespace

QString memberName(const QVariantMap &member)
{
    const QString display = text(member.value(u"display_name"_s));
    // A display name that is present but empty still wins; only a missing or null one falls back
    // to the username.
    if (member.contains(u"display_name"_s) && !member.value(u"display_name"_s).isNull())
        return display;
    return text(member.value(u"username"_s));
}

std::optional<int> memberId(const QVariantMap &member)
{
    QVariant id = member.value(u"id"_s);
    if (!id.isValid() || id.isNull())
        id = member.value(u"user_id"_s);
    bool ok = false;
    // Going through text accepts 42 and "42" alike, while "4a" gives no id.
    const int parsed = text(id).toInt(&ok);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

QVariantMap memberRow(const QVariantMap &member, int myId)
{
    const std::optional<int> id = memberId(member);
    // A member without an id is never the own row, even when myId is 0.
    const bool isMe = id && *id == myId;
    const QString name = memberName(member);
    return {
        {u"userId"_s, id.value_or(0)},
        {u"hasId"_s, id.has_value()},
        {u"name"_s, isMe ? u"You"_s : name},
        {u"avatarName"_s, name.isEmpty() ? u"?"_s : name},
        {u"avatar"_s, absUrl(text(member.value(u"avatar"_s))).value_or(QString())},
        {u"status"_s, text(member.value(u"status_message"_s)).trimmed().isEmpty()
                          ? QString() : text(member.value(u"status_message"_s))},
        {u"admin"_s, text(member.value(u"role"_s)) == u"admin"},
        {u"isMe"_s, isMe},
    };
}

QList<QVariantMap> filterMembers(const QList<QVariantMap> &members, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return members;
    QList<QVariantMap> kept;
    for (const QVariantMap &m : members) {
        // Looks in the real name, not in the "You" that the own row shows.
        if (memberName(m).toLower().contains(q))
            kept.append(m);
    }
    return kept;
}

QString subtitle(bool group, int memberCount, const QString &username, bool online)
{
    if (group)
        return memberCount > 0 ? u"Group · %1 members"_s.arg(memberCount) : u"Group · "_s;
    if (!username.isEmpty())
        return u"@"_s + username;
    return online ? u"Online"_s : u"Offline"_s;
}

QString aboutText(const QString &statusMessage)
{
    return statusMessage.trimmed().isEmpty() ? u"Hey there! I am using Kestrivel."_s : statusMessage;
}

} // namespace InfoRules
