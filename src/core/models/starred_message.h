#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A starred message as the service lists it across conversations.
struct StarredMessage
{
    qint64 id = 0;
    QString content;     // numbers as their digits, "" when absent
    QString type;
    int conversationId = 0; // 0 when there is none to open (absent, not a whole number, or not positive)
    QString senderName;
    std::optional<QString> senderAvatar; // absolute
    std::optional<QDateTime> createdAt;  // local

    bool operator==(const StarredMessage &) const = default;

    static StarredMessage fromJson(const QJsonObject &record);
};
