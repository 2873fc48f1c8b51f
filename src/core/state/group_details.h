#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// A group's details as the service gives them: its members and its description.
struct GroupDetails
{
    QList<QVariantMap> members; // the service's member objects as they came
    QString description;

    // The group-details reply: its "conversation" object, else the reply itself; none when the members are not
    // a list of objects.
    static std::optional<GroupDetails> fromReply(const QJsonObject &reply);
};
