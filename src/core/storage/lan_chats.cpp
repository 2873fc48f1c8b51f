/*
 * Holds the local-network threads in memory and turns them into JSON text and back. The hash gives
 * access by peer while a separate list remembers the order, and thread is the place where both
 * grow together. encode walks that list, and decode feeds each stored entry back through thread,
 * so the order survives a round trip.
 */
#include "lan_chats.h"

#include "core/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The reference points into the hash and may dangle once another peer is inserted, so use it
// before the next call that can add a thread.
QList<Msg> &LanChats::thread(int peer)
{
    auto it = threads.find(peer);
    if (it == threads.end()) {
        order.append(peer);
        it = threads.insert(peer, {});
    }
    return *it;
}

const QList<Msg> *LanChats::findThread(int peer) const
{
    const auto it = threads.constFind(peer);
    return it == threads.cend() ? nullptr : &*it;
}

// Both are emptied together: a peer left in the order list would be appended a second time when
// thread creates it again.
void LanChats::clearThreads()
{
    order.clear();
    threads.clear();
}

namespace {

// Local time, ISO-8601 without a zone.
QString localTimeText(const QDateTime &time)
{
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QJsonObject encodeMessage(const Msg &m)
{
    // A missing text or sender name is written as an empty string and reads back as one, not as
    // none.
    return {
        {"id"_L1, m.id},
        {"s"_L1, m.senderId},
        {"at"_L1, localTimeText(m.createdAt)},
        {"t"_L1, m.content.value_or(QString())},
        {"n"_L1, m.senderName.value_or(QString())},
        {"st"_L1, m.status},
    };
}

Msg decodeMessage(const QJsonObject &object, const QDateTime &now)
{
    Msg m;
    m.id = JsonRead::int64OrNone(object.value("id"_L1)).value_or(-1);
    m.senderId = JsonRead::intOrNone(object.value("s"_L1)).value_or(0);
    const QDateTime at = QDateTime::fromString(JsonRead::text(object.value("at"_L1)), Qt::ISODateWithMs);
    m.createdAt = at.isValid() ? at.toLocalTime() : now;
    m.content = JsonRead::text(object.value("t"_L1));
    m.senderName = JsonRead::text(object.value("n"_L1));
    m.status = JsonRead::text(object.value("st"_L1), u"sent"_s);
    // A send cut short by the end of the last run never completed.
    if (m.status == u"sending")
        m.status = u"failed"_s;
    // Type and route are not stored, because decoding gives every message in this store the same
    // two values.
    m.type = u"text"_s;
    m.viaLan = true;
    return m;
}

} // namespace

QByteArray LanChatsStore::encode(const LanChats &chats, qsizetype maxMessages)
{
    // Written by hand: QJsonObject would sort the peers and lose their order.
    QByteArray out = "{";
    bool first = true;
    for (const int peer : chats.order) {
        const QList<Msg> *thread = chats.findThread(peer);
        // The members are public, so the order list may name a peer that has no thread.
        if (!thread)
            continue;
        QJsonArray msgs;
        // Starts at the first message to keep: 350 messages with a limit of 300 start at index 50,
        // while 120 give -180, raised to 0.
        for (qsizetype i = std::max<qsizetype>(0, thread->size() - maxMessages); i < thread->size(); ++i)
            msgs.append(encodeMessage(thread->at(i)));
        const QJsonObject entry{
            {"name"_L1, chats.names.value(peer)},
            {"unread"_L1, chats.unread.value(peer, 0)},
            {"msgs"_L1, msgs},
        };
        if (!first)
            out += ',';
        first = false;
        out += '"' + QByteArray::number(peer) + "\":" + QJsonDocument(entry).toJson(QJsonDocument::Compact);
    }
    out += '}';
    return out;
}

bool LanChatsStore::decode(QByteArrayView json, LanChats &chats, const QDateTime &now)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    // The written order of the entries decides the order of the peers and where a bad entry ends the reading.
    bool stopped = false;
    // The parsed object is sorted by key text, which would put "10" before "9", so the keys are
    // taken from the raw text and the object serves only for lookup.
    const QStringList keys = JsonRead::objectKeys(json);
    std::for_each(keys.cbegin(), keys.cend(), [&](const QString &key) {
        if (stopped)
            return;
        const auto peer = JsonRead::parseInt(key);
        if (!peer || *peer <= 0)
            return;
        const QJsonValue value = root.value(key);
        if (!value.isObject())
            return;
        const QJsonObject entry = value.toObject();
        chats.names.insert(*peer, JsonRead::text(entry.value("name"_L1)));
        chats.unread.insert(*peer, JsonRead::intOrNone(entry.value("unread"_L1)).value_or(0));
        const QJsonValue msgs = entry.value("msgs"_L1);
        // A missing list passes and becomes an empty thread. When another kind of value stops the
        // reading, this peer's name and unread count have already been replaced, but its thread
        // has not.
        if (!JsonRead::isMissing(msgs) && !msgs.isArray()) {
            stopped = true;
            return;
        }
        QList<Msg> thread;
        const QJsonArray array = msgs.toArray();
        thread.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (element.isObject())
                thread.append(decodeMessage(element.toObject(), now));
        }
        // Going through thread also adds a new peer to the order, even with no messages; a known
        // peer keeps its position.
        chats.thread(*peer) = std::move(thread);
    });
    return true;
}
