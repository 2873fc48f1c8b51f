#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A person the user blocked, as the contacts list names them.
struct BlockedUser
{
    int id = 0;         // 0 when absent or not a whole number
    QString name;       // the first of display_name and username that has a value; "" when neither
    std::optional<QString> avatar; // absolute

    bool operator==(const BlockedUser &) const = default;

    static BlockedUser fromJson(const QJsonObject &record);
};
