#pragma once

#include "core/models/json_read.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class JsonFields;

// A user or contact, read leniently from the service's JSON.
struct Person
{
    int id = 0;
    QString displayName = u"User"_s;
    std::optional<QString> username;
    std::optional<QString> phone;
    std::optional<QString> avatar;
    bool online = false;
    bool verified = false;

    bool operator==(const Person &) const = default;

    // From the object's raw text where the caller has it (see Msg::fromJson).
    static Person fromJson(const JsonFields &fields);
    static Person fromJson(const QJsonObject &object, const RawJsonObject &raw = {});
    // The list under `key` of a reply and the reply's raw text: empty when missing, none when not a list or
    // when an element is not an object.
    static std::optional<QList<Person>> listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key);
    static std::optional<QList<Person>> listFromReply(const QByteArray &rawReply, QLatin1StringView key);
};

// Every member is relocatable: a growing list of them moves by memory.
Q_DECLARE_TYPEINFO(Person, Q_RELOCATABLE_TYPE);
