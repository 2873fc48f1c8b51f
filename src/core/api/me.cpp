/*
 * Converts between JSON and Me. Both readers end in the JsonFields one, and toJson joins the text
 * by hand, which is what fixes the order of the keys.
 */
#include "me.h"

#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

Me Me::fromJson(const QJsonObject &object, const RawJsonObject &raw)
{
    return raw.isEmpty() ? fromJson(JsonFields(object)) : fromJson(JsonFields(raw.text()));
}

Me Me::fromJson(const JsonFields &f)
{
    Me me;
    me.id = f.intOr("id"_L1, 0);
    // me.displayName still holds the default "Me" here, and that is the fallback handed over.
    me.displayName = f.text({"display_name"_L1, "username"_L1}, me.displayName);
    me.username = f.textOrNone("username"_L1);
    me.avatar = f.address("avatar"_L1);
    return me;
}

namespace {

QByteArray encode(const std::optional<QString> &text)
{
    if (!text)
        return QByteArrayLiteral("null");
    // The writer's own escaping, taken from a one-element array.
    const QByteArray array = QJsonDocument(QJsonArray{*text}).toJson(QJsonDocument::Compact);
    // Cuts the brackets off: ["Ann"] is 7 bytes, and the 5 from index 1 are "Ann" with its quotes.
    return array.sliced(1, array.size() - 2);
}

} // namespace

QByteArray Me::toJson() const
{
    return "{\"id\":" + QByteArray::number(id) + ",\"display_name\":" + encode(displayName)
            + ",\"username\":" + encode(username) + ",\"avatar\":" + encode(avatar) + '}';
}
