/*
 * Builds a person from a set of JSON fields; both list readers hand each element to the same
 * JsonFields overload, so single and listed records read alike.
 */
#include "person.h"

#include "core/models/json_read.h"
#include "core/models/record_list.h"

using namespace Qt::Literals::StringLiterals;

Person Person::fromJson(const QJsonObject &object, const RawJsonObject &raw)
{
    return raw.isEmpty() ? fromJson(JsonFields(object)) : fromJson(JsonFields(raw.text()));
}

Person Person::fromJson(const JsonFields &f)
{
    Person p;
    p.id = f.intOr("id"_L1, 0);
    // Here p.displayName still holds the struct's default "User", which goes in as the last
    // argument.
    p.displayName = f.text({"display_name"_L1, "username"_L1}, p.displayName);
    p.username = f.textOrNone("username"_L1);
    p.phone = f.textOrNone("phone"_L1);
    p.avatar = f.address("avatar"_L1);
    // Either sign is enough; the status text is looked at only when the flag did not read as true.
    p.online = f.flag("is_online"_L1) || f.isText("status"_L1, "online"_L1);
    p.verified = f.flagPlus("is_verified"_L1);
    return p;
}

std::optional<QList<Person>> Person::listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key)
{
    // Wrapped in a lambda because the bare name fromJson is overloaded and could not be deduced as
    // the template's Read.
    return readRecordList<Person>(reply, rawReply, key, [](const JsonFields &f) { return fromJson(f); });
}

std::optional<QList<Person>> Person::listFromReply(const QByteArray &rawReply, QLatin1StringView key)
{
    return readRecordList<Person>(rawReply, key, [](const JsonFields &f) { return fromJson(f); });
}
