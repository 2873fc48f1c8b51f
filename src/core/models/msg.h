#pragma once

#include "core/models/json_read.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

class JsonFields;

// A message of a conversation, read leniently from the service's JSON. Locally made messages have negative ids.
struct Msg
{
    // Emoji and the ids of the users who reacted with it, in first-seen order.
    using Reactions = QList<std::pair<QString, QList<int>>>;

    qint64 id = 0;
    int senderId = 0;
    QString type = u"text"_s;
    QDateTime createdAt; // local (see localDateTime)
    std::optional<QString> content;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<QString> senderName;
    QString status = u"sent"_s; // also "sending" and "failed" for messages made here
    bool deleted = false;
    bool viaLan = false;
    std::optional<qint64> replyToId;
    std::optional<QString> replyContent;
    std::optional<QString> replySenderName;
    std::optional<QString> replyType;
    Reactions reactions;
    int duration = 0; // seconds
    bool edited = false;
    QString waId;
    bool starred = false;

    bool isFile() const { return type == u"file"; }
    bool isVideo() const { return type == u"video"; }
    bool isAudio() const { return type == u"audio" || type == u"voice"; }
    bool isImage() const { return type == u"image"; }
    bool isCall() const { return type == u"call"; }
    bool isSystem() const { return type == u"system"; }

    // What a message of `type` carries beside its text, as the rows, quotes and notices name it: "Photo",
    // "Video", "Voice message", "File", or "" for a type without media (text, call, system or unknown).
    static QString mediaLabel(QStringView type);
    // The same in the conversation rows' glyphs: "camera", "video", "mic", "clip", or "".
    static QString mediaGlyph(QStringView type);

    bool operator==(const Msg &) const = default;

    // Read from the object's raw text where the caller has it: only the text keeps the written order of an
    // object of reactions and shows numbers written as reals. A QJsonObject alone reads with its keys sorted.
    static Msg fromJson(const JsonFields &fields);
    static Msg fromJson(const QJsonObject &object, const RawJsonObject &raw = {});
    // The list under `key` of a reply and the reply's raw text (or empty): empty when missing, none when not a
    // list or when an element is not an object.
    static std::optional<QList<Msg>> listFromReply(const QJsonObject &reply, QByteArrayView rawReply, QLatin1StringView key);
    // The same from the reply's text alone, in one pass (see readRecordList).
    static std::optional<QList<Msg>> listFromReply(const QByteArray &rawReply, QLatin1StringView key);

    // A raw reactions value by its rules: "emoji:userId" entries in a text, or an object of lists or of
    // {"users": [...]}; anything else gives no reactions.
    static Reactions parseReactions(QByteArrayView rawValue);
    // The reactions member of a message object by the same rules.
    static Reactions reactionsOf(const JsonFields &fields);
};

// Every member is relocatable: a growing list of them moves by memory.
Q_DECLARE_TYPEINFO(Msg, Q_RELOCATABLE_TYPE);
