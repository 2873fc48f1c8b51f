#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One status of a group, read once from the service's record. Photos and media are absolute addresses, times
// local date-times.
struct StatusPost
{
    qint64 id = 0;
    QString type;
    QString content;
    QString bgColor;
    std::optional<QString> mediaUrl;
    std::optional<QDateTime> createdAt;

    bool operator==(const StatusPost &) const = default;

    // Anything but an object reads as an empty status.
    static StatusPost fromJson(const QJsonValue &value);
    // {id, type, content, bgColor, mediaUrl, createdAt}: what the viewer and the rows show.
    QVariantMap toMap() const;
};

// One poster's statuses as the service groups them ({"user", "is_me", "all_viewed", "statuses"}). The flags are
// true only when the service sent true itself; names are "" when absent or not text.
struct StatusGroup
{
    Q_GADGET
    Q_PROPERTY(qint64 userId MEMBER userId)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString username MEMBER username)
    Q_PROPERTY(QString avatar READ avatarText)
    Q_PROPERTY(bool isMe MEMBER isMe)
    Q_PROPERTY(bool allViewed MEMBER allViewed)
    Q_PROPERTY(QVariantList statuses READ statusMaps)
public:
    qint64 userId = 0;
    QString displayName;
    QString username;
    std::optional<QString> avatar;
    bool isMe = false;
    bool allViewed = false;
    QList<StatusPost> statuses;

    bool operator==(const StatusGroup &) const = default;

    // None for anything but an object; a group's parts that are missing or of another type read as empty.
    static std::optional<StatusGroup> fromJson(const QJsonValue &value);
    // The `groups` list of a reply: empty when missing, none when it is not a list or an element is not an object.
    static std::optional<QList<StatusGroup>> listFromReply(const QJsonObject &reply);

    QString avatarText() const { return avatar.value_or(QString()); }
    QVariantList statusMaps() const;
    // Has statuses and not all of them viewed.
    bool unseen() const { return !statuses.isEmpty() && !allViewed; }
};

Q_DECLARE_METATYPE(StatusGroup)
