#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A device signed in to the account. Each text is the first of its keys that the record holds with a value,
// numbers as their digits; "" when none.
struct LinkedDevice
{
    QString id;         // device_id, else id
    QString name;       // device_name, else name
    QString deviceName; // device_name alone
    std::optional<QDateTime> lastActive; // last_active, else created_at; none when that one is unreadable

    bool operator==(const LinkedDevice &) const = default;

    static LinkedDevice fromJson(const QJsonObject &record);
};

// Another device asking to be linked with a code this one made.
struct LinkRequest
{
    QString id;         // request_id, else id
    QString deviceName;

    bool operator==(const LinkRequest &) const = default;

    static LinkRequest fromJson(const QJsonObject &record);
};
