/*
 * Turns call records into rows seen from one user's side. The fromJson on JsonFields compares
 * caller_id with myId to find the direction, then takes the other party's id, name and avatar from
 * the matching side. The list readers hand that function to readRecordList.
 */
#include "call_entry.h"

#include "core/api/server_time.h"
#include "core/models/json_read.h"
#include "core/models/record_list.h"

using namespace Qt::Literals::StringLiterals;

std::optional<CallEntry> CallEntry::fromJson(const QJsonObject &object, int myId, const RawJsonObject &raw)
{
    // Without raw text the object has to be written out as JSON again before JsonFields can read
    // it.
    return raw.isEmpty() ? fromJson(JsonFields(object), myId) : fromJson(JsonFields(raw.text()), myId);
}

std::optional<CallEntry> CallEntry::fromJson(const JsonFields &f, int myId)
{
    const int callerId = f.intOr("caller_id"_L1, 0);
    const int calleeId = f.intOr("callee_id"_L1, 0);
    CallEntry e;
    e.outgoing = callerId == myId;
    e.peerId = e.outgoing ? calleeId : callerId;
    // A missing or non-numeric id was read as 0, so this rejects it together with 0 and negative
    // ids.
    if (e.peerId < 1)
        return std::nullopt;
    e.peerName = e.outgoing ? f.text({"callee_name"_L1, "callee_username"_L1}, u"User"_s)
                            : f.text({"caller_name"_L1, "caller_username"_L1}, u"User"_s);
    e.peerAvatar = f.address(e.outgoing ? "callee_avatar"_L1 : "caller_avatar"_L1);
    e.status = f.text("status"_L1, u"missed"_s);
    e.isVideo = f.isText("type"_L1, "video"_L1); // only a text can have the text form "video"
    // A record without a usable time is dated now.
    if (auto created = f.time("created_at"_L1))
        e.createdAt = *created;
    else
        e.createdAt = localDateTime(QDateTime::currentMSecsSinceEpoch());
    e.duration = f.intOr("duration"_L1, 0);
    return e;
}

std::optional<QList<CallEntry>> CallEntry::listFromReply(const QJsonObject &reply, QByteArrayView rawReply,
                                                         QLatin1StringView key, int myId)
{
    return readRecordList<CallEntry>(reply, rawReply, key, [myId](const JsonFields &f) { return fromJson(f, myId); });
}

std::optional<QList<CallEntry>> CallEntry::listFromReply(const QByteArray &rawReply, QLatin1StringView key, int myId)
{
    return readRecordList<CallEntry>(rawReply, key, [myId](const JsonFields &f) { return fromJson(f, myId); });
}
