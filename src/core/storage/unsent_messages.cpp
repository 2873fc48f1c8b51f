/*
 * Converts the list of unsent messages to JSON and back, keeping its order. encode leaves out
 * optional fields that hold nothing, and decode gives those fields the same empty value when they
 * are missing. The status is not written, because decode sets it itself.
 */
#include "unsent_messages.h"

#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

QByteArray UnsentStore::encode(const QList<UnsentMessage> &messages)
{
    QJsonArray list;
    for (const UnsentMessage &u : messages) {
        QJsonObject entry{
            {"c"_L1, u.convId},
            {"id"_L1, u.msg.id},
            {"s"_L1, u.msg.senderId},
            {"type"_L1, u.msg.type},
            {"at"_L1, u.msg.createdAt.toLocalTime().toString(Qt::ISODateWithMs)},
            {"t"_L1, u.msg.content.value_or(QString())},
        };
        // From here on a field is written only when set: a text message without a reply has no
        // name, dur, file or r.
        if (u.msg.fileName)
            entry.insert("name"_L1, *u.msg.fileName);
        if (u.msg.duration > 0)
            entry.insert("dur"_L1, u.msg.duration);
        if (!u.file.isEmpty())
            entry.insert("file"_L1, u.file);
        if (u.replyTo > 0)
            entry.insert("r"_L1, u.replyTo);
        list.append(entry);
    }
    return QJsonDocument(QJsonObject{{"messages"_L1, list}}).toJson(QJsonDocument::Compact);
}

QList<UnsentMessage> UnsentStore::decode(QByteArrayView json, const QDateTime &now)
{
    QList<UnsentMessage> out;
    // Each step yields an empty value when the one before fails, so broken text, another root or a
    // missing list all end as an empty array.
    const QJsonArray list = QJsonDocument::fromJson(json.toByteArray()).object().value("messages"_L1).toArray();
    for (const QJsonValue &value : list) {
        // An element that is no object becomes an empty one here and is dropped by the check on
        // its ids below.
        const QJsonObject entry = value.toObject();
        const auto conv = JsonRead::intOrNone(entry.value("c"_L1));
        const auto id = JsonRead::int64OrNone(entry.value("id"_L1));
        // Only negative message ids are accepted: -5 is kept, while 0 and 12 are skipped. The
        // conversation id may have either sign but not be 0.
        if (!conv || *conv == 0 || !id || *id >= 0)
            continue;
        UnsentMessage u;
        u.convId = *conv;
        u.msg.id = *id;
        u.msg.senderId = JsonRead::intOrNone(entry.value("s"_L1)).value_or(0);
        u.msg.type = JsonRead::text(entry.value("type"_L1), u"text"_s);
        const QDateTime at = QDateTime::fromString(JsonRead::text(entry.value("at"_L1)), Qt::ISODateWithMs);
        u.msg.createdAt = at.isValid() ? at.toLocalTime() : now;
        u.msg.content = JsonRead::text(entry.value("t"_L1));
        u.msg.fileName = JsonRead::textOrNone(entry.value("name"_L1));
        u.msg.duration = JsonRead::intOrNone(entry.value("dur"_L1)).value_or(0);
        u.msg.status = u"failed"_s;
        u.file = JsonRead::text(entry.value("file"_L1));
        u.replyTo = JsonRead::int64OrNone(entry.value("r"_L1)).value_or(0);
        out.append(u);
    }
    return out;
}
