#pragma once

#include "core/models/json_read.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class JsonFields;

// A row of the call history, seen from the signed-in user.
struct CallEntry
{
    int peerId = 0;
    QString peerName;
    std::optional<QString> peerAvatar;
    bool outgoing = false;
    QString status; // "answered", "missed", "rejected" or whatever the service sends
    bool isVideo = false;
    QDateTime createdAt;
    int duration = 0; // seconds

    bool missed() const { return status == u"missed" || status == u"rejected"; }

    bool operator==(const CallEntry &) const = default;

    // None when the row names no usable other party (a peer id below 1). From the object's raw text where the
    // caller has it (see Msg::fromJson).
    static std::optional<CallEntry> fromJson(const JsonFields &fields, int myId);
    static std::optional<CallEntry> fromJson(const QJsonObject &object, int myId, const RawJsonObject &raw = {});
    // The rows under `key` of a reply, rejected rows left out: empty when missing, none when not a list or when
    // an element is not an object.
    static std::optional<QList<CallEntry>> listFromReply(const QJsonObject &reply, QByteArrayView rawReply,
                                                         QLatin1StringView key, int myId);
    static std::optional<QList<CallEntry>> listFromReply(const QByteArray &rawReply, QLatin1StringView key, int myId);
};

// Every member is relocatable: a growing list of them moves by memory.
Q_DECLARE_TYPEINFO(CallEntry, Q_RELOCATABLE_TYPE);
