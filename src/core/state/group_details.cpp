/*
 * Reads a group's members and description from the service's reply. Missing or null members leave
 * the list empty, while one element that is not an object discards the whole result.
 */
#include "group_details.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

std::optional<GroupDetails> GroupDetails::fromReply(const QJsonObject &reply)
{
    const QJsonValue nested = reply.value(u"conversation"_s);
    const QJsonObject conv = nested.isObject() ? nested.toObject() : reply;
    GroupDetails details;
    const QJsonValue members = conv.value(u"members"_s);
    if (!members.isUndefined() && !members.isNull()) {
        if (!members.isArray())
            return std::nullopt;
        for (const QJsonValue &m : members.toArray()) {
            if (!m.isObject())
                return std::nullopt;
            details.members.append(m.toObject().toVariantMap());
        }
    }
    const QJsonValue description = conv.value(u"description"_s);
    // Through QVariant a numeric description becomes text too; QJsonValue::toString() would give
    // an empty string for it.
    const QVariant text = description.toVariant();
    details.description = description.isUndefined() || description.isNull() || !text.isValid() || text.isNull()
            ? QString()
            : text.toString();
    return details;
}
