#pragma once

#include "core/models/json_read.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class JsonFields;

// A conversation of the list, read leniently from the service's JSON; a group when "type" is exactly "group".
struct Conv
{
    int id = 0;
    QString type = u"direct"_s;
    QString title;
    std::optional<QString> avatar;
    std::optional<int> otherUserId;
    std::optional<QString> lastMessageContent;
    std::optional<QString> lastMessageType = u"text"_s; // none only in local-network-only chats
    std::optional<QDateTime> lastMessageAt;
    int unreadCount = 0;
    bool pinned = false;
    bool muted = false;
    bool lanOnly = false;
    bool isAiBot = false;
    bool verified = false;
    bool online = false;
    std::optional<int> lastMessageSenderId;
    bool waShadow = false; // the service's mirror of a WhatsApp contact
    QString channel;
    QString username;
    QString statusMessage;
    QString phone;

    bool isGroup() const { return type == u"group"; }
    // The one-line summary of the last message.
    QString preview() const;

    bool operator==(const Conv &) const = default;

    // From the object's raw text where the caller has it (see Msg::fromJson).
    static Conv fromJson(const JsonFields &fields);
    static Conv fromJson(const QJsonObject &object, const RawJsonObject &raw = {});
    // A list of conversation objects with the list's raw text (or empty); none when an element is not an object.
    static std::optional<QList<Conv>> listFromJson(const QJsonArray &array, QByteArrayView rawArrayText = {});
    // The list under `key` of a reply and the reply's raw text (or empty): empty when missing, none when not a
    // list or when an element is not an object.
    static std::optional<QList<Conv>> listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key);
    // The same from the reply's text alone, in one pass; `listText` receives the list's own text (null when
    // the reply did not read in one pass).
    static std::optional<QList<Conv>> listFromReply(const QByteArray &rawReply, QLatin1StringView key,
                                                    QByteArrayView *listText = nullptr);
    // A list of conversation objects from its text alone: none when it is no list of objects.
    static std::optional<QList<Conv>> listFromJson(const QByteArray &arrayText);
};

// Every member is relocatable: a growing list of them moves by memory.
Q_DECLARE_TYPEINFO(Conv, Q_RELOCATABLE_TYPE);
