#pragma once

#include "core/state/group_details.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The rules of the conversation information panel: reading a group's details, its member rows and their filter,
// the subtitle, the about text and the public profile link.
namespace InfoRules {

using Details = GroupDetails;

// The group-details reply, read as the conversation store reads it (GroupDetails::fromReply).
inline std::optional<Details> readDetails(const QJsonObject &reply)
{
    return GroupDetails::fromReply(reply);
}

// One member as its row shows it: {userId (0 when none), name, avatarName, avatar, status, admin, isMe}.
QVariantMap memberRow(const QVariantMap &member, int myId);
// The member's name, "display_name" else "username" else "".
QString memberName(const QVariantMap &member);
// "id" else "user_id", read as text and parsed as a whole number.
std::optional<int> memberId(const QVariantMap &member);
// The members whose name holds the query (case ignored); all of them for a blank query.
QList<QVariantMap> filterMembers(const QList<QVariantMap> &members, const QString &query);

// "Group · N members" once members are there, "@user", "Online" or "Offline".
QString subtitle(bool group, int memberCount, const QString &username, bool online);
// The status message, or the default about text when it is blank.
QString aboutText(const QString &statusMessage);

} // namespace InfoRules
