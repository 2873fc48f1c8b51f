/*
 * Checks how JSON objects turn into Msg, Conv, Person, CallEntry and StatusGroup records: which
 * key wins, what stands in for a missing or mistyped value, and how titles, previews and similar
 * values are derived. The fixtures are JSON texts in _data tables or inline. object() parses them
 * for the overloads that take a QJsonObject, while msg() and conv() also work with the raw text,
 * where a real such as 2.0 and the order of keys are still visible. initTestCase() sets the
 * service host that expected file and avatar addresses start with, so it has to run first.
 */
#include "tst_records.h"

#include "config/environment_config.h"
#include "core/models/call_entry.h"
#include "core/models/conv.h"
#include "core/models/json_read.h"
#include "core/models/msg.h"
#include "core/models/person.h"
#include "core/models/status_group.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Reactions = Msg::Reactions;
using Ids = QList<int>;

namespace {

// Stops the whole run on a fixture that is not a JSON object. Without this a typing slip would
// give an empty object, and a test that expects defaults could pass for the wrong reason.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture: %s", text.constData());
    return doc.object();
}

// As the loaders read one object: from its own raw text.
Msg msg(const QByteArray &text)
{
    // Both arguments come from the same text: the parsed object and its raw form, which still
    // shows that 42.0 is a real and in which order the reactions were written.
    return Msg::fromJson(object(text), RawJsonObject(text));
}

Conv conv(const QByteArray &text)
{
    return Conv::fromJson(JsonFields(text));
}

// Fixtures where the text holds nothing a QJsonObject loses (no reals, no ordered reaction objects): both ways
// of reading must give the same record.
const QList<QByteArray> &sharedFixtures()
{
    // readersAgree() feeds each text to four record types, which is why one object mixes the keys
    // of messages, conversations, people and calls. Each text has a created_at, because a message
    // without one takes the current time and two readings would differ. Where reactions are an
    // object it has a single key, so sorting cannot change it.
    static const QList<QByteArray> fixtures{
        R"({"id":"42","sender_id":7,"type":"image","created_at":"2024-03-05 10:20:30","content":"hi \u00e9","file_url":"/f.png",
            "display_name":"Ann","status":"read","is_deleted":true,"is_deleted_for_all":0,"reply_to_id":"3","reactions":"a:1,b:2,a:3",
            "duration":"9","is_edited":1,"wa_id":7,"is_starred":"1","name":"T","other_user":{"id":"5","username":"WA_12","avatar":"x",
            "is_online":true,"status":"away","is_verified":"1"},"last_message_at":"2024-03-05T10:20:30+02:00","unread_count":3,
            "is_pinned":"1","is_muted":1,"last_message_sender":null,"last_message_sender_id":"8","caller_id":10,"callee_id":"7",
            "callee_name":null,"callee_username":"bo","callee_avatar":"c.png"})"_ba,
        R"({"id":1,"created_at":"2024-01-01 00:00:00","type":"group","name":" ","reactions":{"only":[1,"2"]},"phone":"+1",
            "caller_id":7,"callee_id":10,"caller_name":"Cy","status":"rejected","is_online":"1"})"_ba,
        // A key written twice counts once, with its last value.
        R"({"created_at":"2024-01-01 00:00:00","type":"group","id":4,"type":"VIDEO","name":"N","name":null})"_ba,
        R"({"created_at":"2024-01-01 00:00:00","other_user":"none","username":"u","last_message_type":"call","content":null,
            "file_path":"","sender_name":"","avatar":"data:x","caller_id":10,"callee_id":0})"_ba,
    };
    return fixtures;
}

} // namespace

void RecordsTest::initTestCase()
{
    EnvironmentConfig::Settings s;
    s.serviceHost = u"service.test"_s;
    EnvironmentConfig::setForTests(s);
}

void RecordsTest::msgNumbers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("senderId");
    QTest::addColumn<std::optional<qint64>>("replyToId");
    QTest::addColumn<int>("duration");
    QTest::newRow("text of whole numbers") << R"({"id":"42","sender_id":"7","reply_to_id":"40","duration":"65"})"_ba
                                           << qint64(42) << 7 << std::optional<qint64>(40) << 65;
    QTest::newRow("numbers") << R"({"id":42,"sender_id":7,"reply_to_id":40,"duration":65})"_ba
                             << qint64(42) << 7 << std::optional<qint64>(40) << 65;
    // A fraction is not cut off: 42.5 reads as 0 and not as 42, and a reply id of 40.5 means no
    // reply.
    QTest::newRow("reals with a fraction") << R"({"id":42.5,"sender_id":7.5,"reply_to_id":40.5,"duration":1.5})"_ba
                                           << qint64(0) << 0 << std::optional<qint64>() << 0;
    // Refused because the raw text shows the point; through a QJsonObject alone 42.0 would count
    // as 42.
    QTest::newRow("reals written .0") << R"({"id":42.0,"sender_id":7.0,"reply_to_id":40.0,"duration":65.0})"_ba
                                      << qint64(0) << 0 << std::optional<qint64>() << 0;
    // An empty text, a blank between digits and a boolean are no whole numbers either. The plain
    // fields then hold 0, while replyToId stays empty, which keeps no reply apart from a reply to
    // message 0.
    QTest::newRow("other texts") << R"({"id":"x","sender_id":"","reply_to_id":"4 0","duration":true})"_ba
                                 << qint64(0) << 0 << std::optional<qint64>() << 0;
    QTest::newRow("null reply") << R"({"id":1,"reply_to_id":null})"_ba << qint64(1) << 0 << std::optional<qint64>() << 0;
    QTest::newRow("local message id") << R"({"id":-1718000000123456})"_ba << qint64(-1718000000123456) << 0
                                      << std::optional<qint64>() << 0;
}

void RecordsTest::msgNumbers()
{
    QFETCH(QByteArray, json);
    const Msg m = msg(json);
    QTEST(m.id, "id");
    QTEST(m.senderId, "senderId");
    QTEST(m.replyToId, "replyToId");
    QTEST(m.duration, "duration");
}

void RecordsTest::msgDefaults()
{
    // The default time is taken from the clock during the call, so it cannot be compared with a
    // fixed value; it has to lie between two readings taken around the call.
    const QDateTime before = QDateTime::currentDateTime();
    const Msg m = msg("{}");
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(m.id, 0);
    QCOMPARE(m.type, u"text"_s);
    QCOMPARE(m.status, u"sent"_s);
    QCOMPARE(m.content, std::nullopt);
    QCOMPARE(m.fileUrl, std::nullopt);
    QCOMPARE(m.senderName, std::nullopt);
    QCOMPARE(m.waId, QString());
    QVERIFY(m.reactions.isEmpty());
    QVERIFY(!m.deleted && !m.viaLan && !m.edited && !m.starred);
    QVERIFY(m.createdAt >= before && m.createdAt <= after);

    // An explicit null is treated like a missing key, down to the same default texts.
    const Msg nulls = msg(R"({"type":null,"status":null,"wa_id":null,"content":null,"id":null})");
    QCOMPARE(nulls.type, u"text"_s);
    QCOMPARE(nulls.status, u"sent"_s);
    QCOMPARE(nulls.waId, QString());
    QCOMPARE(nulls.content, std::nullopt);
}

void RecordsTest::msgCreatedAt_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("utc"); // invalid: the current time
    QTest::newRow("missing") << "{}"_ba << QDateTime();
    QTest::newRow("null") << R"({"created_at":null})"_ba << QDateTime();
    QTest::newRow("unreadable") << R"({"created_at":"yesterday"})"_ba << QDateTime();
    // The server's time carries no zone and counts as UTC.
    QTest::newRow("server time") << R"({"created_at":"2024-03-05 10:20:30"})"_ba
                                 << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
}

void RecordsTest::msgCreatedAt()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, utc);
    const QDateTime before = QDateTime::currentDateTime();
    const Msg m = msg(json);
    if (utc.isValid()) {
        QCOMPARE(m.createdAt, utc);
        // QDateTime compares instants, so the line above passes whatever zone the record holds.
        // This one also requires the offset that local time has on that date, summer time
        // included.
        QCOMPARE(m.createdAt.offsetFromUtc(), utc.toLocalTime().offsetFromUtc());
    } else {
        QVERIFY(m.createdAt >= before && m.createdAt <= QDateTime::currentDateTime());
    }
}

// The four keys follow different rules. is_deleted takes the number 1 but not true;
// is_deleted_for_all and is_edited take 1 and true but not the text 1; is_starred takes 1 and the
// text 1. Either of the first two keys sets deleted.
void RecordsTest::msgFlags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("starred");
    QTest::newRow("is_deleted true is not deleted") << R"({"is_deleted":true})"_ba << false << false << false;
    QTest::newRow("is_deleted 1") << R"({"is_deleted":1})"_ba << true << false << false;
    QTest::newRow("is_deleted text 1") << R"({"is_deleted":"1"})"_ba << false << false << false;
    QTest::newRow("deleted for all true") << R"({"is_deleted_for_all":true})"_ba << true << false << false;
    QTest::newRow("deleted for all 1") << R"({"is_deleted_for_all":1})"_ba << true << false << false;
    QTest::newRow("deleted for all text 1") << R"({"is_deleted_for_all":"1"})"_ba << false << false << false;
    QTest::newRow("starred text 1, edited text 1") << R"({"is_starred":"1","is_edited":"1"})"_ba << false << false << true;
    QTest::newRow("starred and edited 1") << R"({"is_starred":1,"is_edited":1})"_ba << false << true << true;
    QTest::newRow("edited true, starred 0") << R"({"is_starred":0,"is_edited":true})"_ba << false << true << false;
}

void RecordsTest::msgFlags()
{
    QFETCH(QByteArray, json);
    const Msg m = msg(json);
    QTEST(m.deleted, "deleted");
    QTEST(m.edited, "edited");
    QTEST(m.starred, "starred");
}

void RecordsTest::msgTexts()
{
    const Msg m = msg(R"({"type":"image","content":12,"file_path":"uploads/p.jpg","file_url":"https://other/x",
        "file_name":"p.jpg","display_name":"Ann","status":"read","reply_content":"hi","reply_sender_name":"Bo",
        "reply_type":"text","wa_id":"ABC","is_edited":false})");
    QCOMPARE(m.type, u"image"_s);
    QCOMPARE(m.content, u"12"_s);
    QCOMPARE(m.fileUrl, u"https://service.test/uploads/p.jpg"_s); // file_path wins over file_url
    QCOMPARE(m.fileName, u"p.jpg"_s);
    QCOMPARE(m.senderName, u"Ann"_s); // display_name when there is no sender_name
    QCOMPARE(m.status, u"read"_s);
    QCOMPARE(m.replyContent, u"hi"_s);
    QCOMPARE(m.replySenderName, u"Bo"_s);
    QCOMPARE(m.replyType, u"text"_s);
    QCOMPARE(m.waId, u"ABC"_s);

    // A null file_path counts as absent, so file_url is used, and its leading slash is not doubled
    // behind the host. With both names given, sender_name wins over display_name.
    const Msg other = msg(R"({"file_path":null,"file_url":"/media/v.mp4","sender_name":"Cy","display_name":"Ann"})");
    QCOMPARE(other.fileUrl, u"https://service.test/media/v.mp4"_s);
    QCOMPARE(other.senderName, u"Cy"_s);
}

// An empty getter name means that no getter may answer true. audio and voice share isAudio, and
// the comparison is case-sensitive, so Image is no image.
void RecordsTest::msgGetters_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("getter");
    QTest::newRow("file") << u"file"_s << u"isFile"_s;
    QTest::newRow("video") << u"video"_s << u"isVideo"_s;
    QTest::newRow("audio") << u"audio"_s << u"isAudio"_s;
    QTest::newRow("voice") << u"voice"_s << u"isAudio"_s;
    QTest::newRow("image") << u"image"_s << u"isImage"_s;
    QTest::newRow("call") << u"call"_s << u"isCall"_s;
    QTest::newRow("system") << u"system"_s << u"isSystem"_s;
    QTest::newRow("text") << u"text"_s << QString();
    QTest::newRow("case matters") << u"Image"_s << QString();
}

void RecordsTest::msgGetters()
{
    QFETCH(QString, type);
    QFETCH(QString, getter);
    Msg m;
    m.type = type;
    const QList<std::pair<QString, bool>> got{{u"isFile"_s, m.isFile()},   {u"isVideo"_s, m.isVideo()},
                                               {u"isAudio"_s, m.isAudio()}, {u"isImage"_s, m.isImage()},
                                               {u"isCall"_s, m.isCall()},   {u"isSystem"_s, m.isSystem()}};
    for (const auto &[name, value] : got)
        QCOMPARE(value, name == getter);
}

void RecordsTest::reactions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Reactions>("expected");
    // In the text form each part is an emoji, a colon and a user id. Parts are grouped by emoji in
    // the order of first appearance, so the last part joins the first: users 3 and 5, then the
    // heart with 3.
    QTest::newRow("text, first-seen order") << R"({"reactions":"👍:3,❤️:3,👍:5"})"_ba
                                            << Reactions{{u"👍"_s, Ids{3, 5}}, {u"❤️"_s, Ids{3}}};
    QTest::newRow("text, only colon at start skipped") << R"({"reactions":":7,😂:2"})"_ba << Reactions{{u"😂"_s, Ids{2}}};
    QTest::newRow("text, no colon skipped") << R"({"reactions":"😂,,😮:4,"})"_ba << Reactions{{u"😮"_s, Ids{4}}};
    // The last colon separates the id, so a:b:4 is user 4 under a:b.
    QTest::newRow("text, two colons") << R"({"reactions":"a:b:4"})"_ba << Reactions{{u"a:b"_s, Ids{4}}};
    // A bad or empty id does not drop the reaction; it counts as user 0, here twice.
    QTest::newRow("text, id not a number") << R"({"reactions":"👍:x,👍:"})"_ba << Reactions{{u"👍"_s, Ids{0, 0}}};
    QTest::newRow("text, emoji kept unchanged") << R"({"reactions":" 👍 :1"})"_ba << Reactions{{u" 👍 "_s, Ids{1}}};
    QTest::newRow("empty text") << R"({"reactions":""})"_ba << Reactions{};
    // In the object form a value is either a list of ids or an object with such a list under
    // users, and an id may be a text.
    QTest::newRow("object of users lists") << R"({"reactions":{"👍":{"users":["3",5]}}})"_ba
                                           << Reactions{{u"👍"_s, Ids{3, 5}}};
    // The keys are not in sorted order here. A QJsonObject would sort them, so the expected order
    // can come from the raw text alone.
    QTest::newRow("object keeps written order") << R"({"reactions":{"😂":[1],"👍":[2],"❤️":{"users":[3]},"a":[4]}})"_ba
                                                << Reactions{{u"😂"_s, Ids{1}}, {u"👍"_s, Ids{2}}, {u"❤️"_s, Ids{3}}, {u"a"_s, Ids{4}}};
    // A list entry that is no whole number becomes 0 and keeps its place, 2.0 included, and a key
    // with an empty list stays in the result.
    QTest::newRow("object, ids by the int rule") << R"({"reactions":{"z":[1.5,"x",null,"7",2.0],"a":[]}})"_ba
                                                 << Reactions{{u"z"_s, Ids{0, 0, 0, 7, 0}}, {u"a"_s, Ids{}}};
    QTest::newRow("object, other values skipped") << R"({"reactions":{"z":5,"y":{"count":2},"x":"1","w":[9]}})"_ba
                                                  << Reactions{{u"w"_s, Ids{9}}};
    QTest::newRow("object, escaped key") << R"({"reactions":{"\ud83d\udc4d":[1],"\"":[2]}})"_ba
                                         << Reactions{{u"👍"_s, Ids{1}}, {u"\""_s, Ids{2}}};
    // The second b replaces the value of the first but keeps its place, giving b with 3 before a
    // with 2.
    QTest::newRow("object, key written twice") << R"({"reactions":{"b":[1],"a":[2],"b":[3]}})"_ba
                                               << Reactions{{u"b"_s, Ids{3}}, {u"a"_s, Ids{2}}};
    // Reactions come as a text or as an object. A number, null or a list, even one whose entry
    // would be a valid part of the text form, gives no reactions.
    QTest::newRow("number") << R"({"reactions":5})"_ba << Reactions{};
    QTest::newRow("list") << R"({"reactions":["👍:1"]})"_ba << Reactions{};
    QTest::newRow("null") << R"({"reactions":null})"_ba << Reactions{};
}

void RecordsTest::reactions()
{
    QFETCH(QByteArray, json);
    QFETCH(Reactions, expected);
    QCOMPARE(msg(json).reactions, expected);
}

// The list loaders hand over the whole reply's text; each message must still see its own reactions' order
// and its own reals, and a list that is not the text of the reply must not be mixed up with it.
void RecordsTest::msgList()
{
    // The list under other holds reactions as well and comes first, and the content of the second
    // message looks like a list of objects. Both would mislead a search through the text that did
    // not keep to the elements of messages.
    const QByteArray reply = R"({"success":true,"other":[{"reactions":{"q":[1],"p":[2]}}],
        "messages":[{"id":1,"reactions":{"y":[1],"x":[2]}},{"id":2.0,"content":"[{\"id\":3}]"},{"id":"3","reactions":"r:1"}]})"_ba;
    const auto list = Msg::listFromReply(object(reply), reply, "messages"_L1);
    QVERIFY(list);
    QCOMPARE(list->size(), 3);
    QCOMPARE(list->at(0).reactions, (Reactions{{u"y"_s, Ids{1}}, {u"x"_s, Ids{2}}}));
    QCOMPARE(list->at(1).id, 0);
    QCOMPARE(list->at(1).content, u"[{\"id\":3}]"_s);
    QCOMPARE(list->at(2).id, 3);

    // A missing or null list is a list without messages. An object in its place, or one element
    // that is no object, makes the entire result none.
    QCOMPARE(Msg::listFromReply(object(R"({"success":true})"), {}, "messages"_L1), QList<Msg>{});
    QCOMPARE(Msg::listFromReply(object(R"({"messages":null})"), {}, "messages"_L1), QList<Msg>{});
    QCOMPARE(Msg::listFromReply(object(R"({"messages":{"id":1}})"), {}, "messages"_L1), std::nullopt);
    QCOMPARE(Msg::listFromReply(object(R"({"messages":[{"id":1},2]})"), {}, "messages"_L1), std::nullopt);
    // A key written twice: the last one, as QJsonObject has it.
    const QByteArray twice = R"({"messages":[{"id":1}],"n":0,"messages":[{"id":2},{"id":3,"reactions":{"b":[1],"a":[2]}}]})"_ba;
    // The parsed object holds the last messages list, so the raw elements have to come from the
    // same one. Taking them from the first would pair id 2 with the text of id 1.
    const auto last = Msg::listFromReply(object(twice), twice, "messages"_L1);
    QCOMPARE(last->size(), 2);
    QCOMPARE(last->at(0).id, 2);
    QCOMPARE(last->at(1).reactions, (Reactions{{u"b"_s, Ids{1}}, {u"a"_s, Ids{2}}}));
    // Raw text that is not this reply's is not used.
    const auto other = Msg::listFromReply(object(R"({"messages":[{"id":7}]})"), reply, "messages"_L1);
    // The text in reply has three messages and none with id 7, so one record with that id shows
    // that the parsed object decides.
    QCOMPARE(other->size(), 1);
    QCOMPARE(other->at(0).id, 7);
    // Without the raw text the records still read, with QJsonObject's key order.
    const auto plain = Msg::listFromReply(object(R"({"messages":[{"reactions":{"y":[1],"x":[2]}}]})"), {}, "messages"_L1);
    QCOMPARE(plain->at(0).reactions, (Reactions{{u"x"_s, Ids{2}}, {u"y"_s, Ids{1}}}));
}

void RecordsTest::convGroup_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    // This user bears the marks that make a direct conversation a bot, verified, online and
    // shadowed. convGroup() requires a group to ignore them.
    const QByteArray botOther = R"("other_user":{"id":5,"username":"tolvik","is_ai_bot":1,"is_verified":1,
        "is_online":1,"status":"online","is_whatsapp_shadow":1,"avatar":"bot-avatar.png"})"_ba;
    // The name is trimmed to decide whether it is blank but not for display: two blanks give
    // Group, while the Team row keeps the blanks around its name.
    QTest::newRow("blank name") << "{\"type\":\"group\",\"name\":\"  \"," + botOther + "}" << u"Group"_s;
    QTest::newRow("no name") << "{\"type\":\"group\"," + botOther + "}" << u"Group"_s;
    QTest::newRow("name kept untrimmed") << "{\"type\":\"group\",\"name\":\" Team \"," + botOther + "}" << u" Team "_s;
    QTest::newRow("number name") << "{\"type\":\"group\",\"name\":7," + botOther + "}" << u"7"_s;
}

void RecordsTest::convGroup()
{
    QFETCH(QByteArray, json);
    const Conv c = conv(json);
    QTEST(c.title, "title");
    QVERIFY(c.isGroup());
    QVERIFY(!c.isAiBot);
    QVERIFY(!c.verified);
    QVERIFY(!c.online);
    QVERIFY(!c.waShadow);
    QCOMPARE(c.otherUserId, std::nullopt);
    QCOMPARE(c.avatar, std::nullopt); // a group's own avatar only
    QCOMPARE(c.username, u"tolvik"_s);
}

void RecordsTest::convDirect_data()
{
    // other is the JSON value of other_user; extra is text put behind it, with its own leading
    // comma, for members of the conversation itself.
    QTest::addColumn<QByteArray>("other");
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<bool>("aiBot");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<bool>("online");
    QTest::newRow("plain user") << R"({"id":5,"username":"ann"})"_ba << ""_ba << false << false << false << false;
    // The bot names match in any case but as a whole, so xtolvik further down is no bot. In this
    // table a bot is expected to be verified as well, without an is_verified key.
    QTest::newRow("bot name, mixed case") << R"({"username":"KeStRiVeL_Ai"})"_ba << ""_ba << true << true << false << false;
    QTest::newRow("bot name upper") << R"({"username":"TOLVIK"})"_ba << ""_ba << true << true << false << false;
    QTest::newRow("bot name 3") << R"({"username":"Pelvantor"})"_ba << ""_ba << true << true << false << false;
    QTest::newRow("pe_ prefix") << R"({"username":"PE_helper"})"_ba << ""_ba << true << true << false << false;
    QTest::newRow("bot name inside") << R"({"username":"xtolvik"})"_ba << ""_ba << false << false << false << false;
    QTest::newRow("is_ai_bot true") << R"({"is_ai_bot":true})"_ba << ""_ba << true << true << false << false;
    QTest::newRow("is_ai_bot text 1") << R"({"is_ai_bot":"1"})"_ba << ""_ba << false << false << false << false;
    // The avatar path is enough to mark a bot, whether it belongs to the other user or, in the
    // next row, to the conversation.
    QTest::newRow("bot avatar of the other user") << R"({"avatar":"/a/bot-avatar-3.png"})"_ba << ""_ba
                                                  << true << true << false << false;
    QTest::newRow("bot avatar of the conversation") << R"({})"_ba << R"(,"avatar":"bot-avatar.png")"_ba
                                                    << true << true << false << false;
    QTest::newRow("verified text 1") << R"({"is_verified":"1"})"_ba << ""_ba << false << true << false << false;
    // The name counts when wa_, in either case, is followed by digits up to its end. A letter
    // behind the digits, no digits at all, or digits other than 0 to 9 rule it out, as the rows
    // below show.
    QTest::newRow("wa_ and digits") << R"({"username":"wa_4915123"})"_ba << ""_ba << false << false << true << false;
    QTest::newRow("WA_ upper and digits") << R"({"username":"WA_49"})"_ba << ""_ba << false << false << true << false;
    QTest::newRow("wa_ digits and a letter") << R"({"username":"wa_4915x"})"_ba << ""_ba << false << false << false << false;
    QTest::newRow("wa_ alone") << R"({"username":"wa_"})"_ba << ""_ba << false << false << false << false;
    QTest::newRow("wa_ with other digits") << R"({"username":"wa_١٢"})"_ba << ""_ba << false << false << false << false;
    QTest::newRow("wacontact prefix") << R"({"username":"WaContact77"})"_ba << ""_ba << false << false << true << false;
    QTest::newRow("shadow flag") << R"({"is_whatsapp_shadow":1})"_ba << ""_ba << false << false << true << false;
    QTest::newRow("online flag") << R"({"is_online":true})"_ba << ""_ba << false << false << false << true;
    QTest::newRow("online status") << R"({"status":"online"})"_ba << ""_ba << false << false << false << true;
    QTest::newRow("online text 1") << R"({"is_online":"1","status":"away"})"_ba << ""_ba << false << false << false << false;
    QTest::newRow("other user not an object") << R"("ann")"_ba << ""_ba << false << false << false << false;
}

void RecordsTest::convDirect()
{
    QFETCH(QByteArray, other);
    QFETCH(QByteArray, extra);
    const Conv c = conv("{\"id\":3,\"other_user\":" + other + extra + "}");
    QVERIFY(!c.isGroup());
    QTEST(c.isAiBot, "aiBot");
    QTEST(c.verified, "verified");
    QTEST(c.waShadow, "shadow");
    QTEST(c.online, "online");
}

void RecordsTest::convFields()
{
    // Ids and counts may be texts or numbers and read alike. The conversation has no name or
    // avatar of its own, so both come from the other user.
    const Conv c = conv(R"({"id":"9","type":"direct","other_user":{"id":"5","display_name":"Ann B","username":"AnnB",
        "status_message":"hey","phone":"+44","avatar":"u/5.png"},"last_message_content":"  hi  ","last_message_type":"text",
        "last_message_at":"2024-03-05 10:20:30","unread_count":"3","is_pinned":"1","is_muted":true,
        "last_message_sender_id":5,"channel":"whatsapp"})");
    QCOMPARE(c.id, 9);
    QCOMPARE(c.type, u"direct"_s);
    QCOMPARE(c.title, u"Ann B"_s);
    QCOMPARE(c.avatar, u"https://service.test/u/5.png"_s);
    QCOMPARE(c.otherUserId, 5);
    QCOMPARE(c.lastMessageAt, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    QCOMPARE(c.unreadCount, 3);
    QVERIFY(c.pinned);
    QVERIFY(c.muted);
    QCOMPARE(c.lastMessageSenderId, 5);
    QCOMPARE(c.channel, u"whatsapp"_s);
    QCOMPARE(c.username, u"AnnB"_s); // case kept
    QCOMPARE(c.statusMessage, u"hey"_s);
    QCOMPARE(c.phone, u"+44"_s);
    QCOMPARE(c.preview(), u"hi"_s);
    QVERIFY(!c.lanOnly);

    // last_message_sender wins over last_message_sender_id, giving 8 and not 5. The avatar is the
    // conversation's own, and the text true does not pin, although the text 1 above does.
    const Conv d = conv(R"({"other_user":{"id":5.0},"last_message_sender":"8","last_message_sender_id":5,
        "avatar":"/c.png","is_pinned":"true"})");
    QCOMPARE(d.otherUserId, std::nullopt); // a real, seen through the raw text of the nested object
    QCOMPARE(d.lastMessageSenderId, 8);
    QCOMPARE(d.avatar, u"https://service.test/c.png"_s);
    QVERIFY(!d.pinned);
    QCOMPARE(d.type, u"direct"_s);
    QCOMPARE(d.lastMessageType, u"text"_s);
    // Unlike a message's createdAt, a missing time stays empty here and is not replaced by the
    // current one.
    QCOMPARE(d.lastMessageAt, std::nullopt);
}

void RecordsTest::convTitle_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    // The title is the first one present of name, the other user's display_name, the username and
    // finally Chat. The first four rows take these away one after another.
    QTest::newRow("name") << R"({"name":"N","other_user":{"display_name":"D","username":"u"}})"_ba << u"N"_s;
    QTest::newRow("display name") << R"({"name":null,"other_user":{"display_name":"D","username":"u"}})"_ba << u"D"_s;
    QTest::newRow("user name") << R"({"other_user":{"username":"u"}})"_ba << u"u"_s;
    QTest::newRow("nothing") << R"({"other_user":{}})"_ba << u"Chat"_s;
    QTest::newRow("no other user") << R"({})"_ba << u"Chat"_s;
    // The type has to be group in lower case. Group is therefore a direct conversation, whose
    // blank name is kept as it is and not replaced by the word Group.
    QTest::newRow("type other than group") << R"({"type":"Group","name":" "})"_ba << u" "_s;
}

void RecordsTest::convTitle()
{
    QFETCH(QByteArray, json);
    QTEST(conv(json).title, "title");
}

void RecordsTest::convPreview_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("preview");
    // For calls and media the label comes from the type and the content is ignored. Types without
    // a label, such as sticker below, fall through to the trimmed content.
    QTest::newRow("call whatever its content") << R"({"last_message_type":"call","last_message_content":"audio|missed|0"})"_ba << u"Call"_s;
    QTest::newRow("image") << R"({"last_message_type":"image","last_message_content":"x"})"_ba << u"Photo"_s;
    QTest::newRow("video") << R"({"last_message_type":"video"})"_ba << u"Video"_s;
    QTest::newRow("audio") << R"({"last_message_type":"audio"})"_ba << u"Voice message"_s;
    QTest::newRow("voice") << R"({"last_message_type":"voice"})"_ba << u"Voice message"_s;
    QTest::newRow("file") << R"({"last_message_type":"file"})"_ba << u"File"_s;
    QTest::newRow("text trimmed") << R"({"last_message_content":"\n hi \t"})"_ba << u"hi"_s;
    QTest::newRow("blank text") << R"({"last_message_content":"   "})"_ba << u"No messages yet"_s;
    QTest::newRow("no content") << R"({"last_message_type":"text"})"_ba << u"No messages yet"_s;
    QTest::newRow("other type shows content") << R"({"last_message_type":"sticker","last_message_content":"s"})"_ba << u"s"_s;
}

void RecordsTest::convPreview()
{
    QFETCH(QByteArray, json);
    QTEST(conv(json).preview(), "preview");
}

void RecordsTest::convList()
{
    // The other user's id is written 2.0 in the first element and 2 in the second. Just the second
    // may be read, which needs each element's own text, down to the nested object.
    const QByteArray reply = R"({"conversations":[{"id":1,"other_user":{"id":2.0}},{"id":2,"other_user":{"id":2}}]})"_ba;
    const auto list = Conv::listFromReply(object(reply), reply, "conversations"_L1);
    QVERIFY(list);
    QCOMPARE(list->size(), 2);
    QCOMPARE(list->at(0).otherUserId, std::nullopt);
    QCOMPARE(list->at(1).otherUserId, 2);
    // The conversation cache keeps the array alone.
    const QByteArray cached = R"([{"id":"4"},{"id":5.0}])"_ba;
    // The text passed along is the list itself, without a reply around it. With it the text 4
    // reads as 4 and 5.0 as 0, the same rules as in a reply.
    const auto fromCache = Conv::listFromJson(QJsonDocument::fromJson(cached).array(), cached);
    QCOMPARE(fromCache->at(0).id, 4);
    QCOMPARE(fromCache->at(1).id, 0);
    QCOMPARE(Conv::listFromJson(QJsonDocument::fromJson("[{},[]]").array()), std::nullopt);
    QCOMPARE(Conv::listFromReply(object(R"({"conversations":"none"})"), {}, "conversations"_L1), std::nullopt);
}

void RecordsTest::person_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("verified");
    QTest::newRow("empty") << "{}"_ba << 0 << u"User"_s << false << false;
    QTest::newRow("display name") << R"({"id":"4","display_name":"Ann","username":"ann"})"_ba << 4 << u"Ann"_s << false << false;
    // The text 1 is accepted for is_verified, but the row "online text 1" below shows that
    // is_online refuses it.
    QTest::newRow("user name") << R"({"id":4,"username":"ann","is_verified":"1"})"_ba << 4 << u"ann"_s << false << true;
    QTest::newRow("online status") << R"({"status":"online","is_verified":true})"_ba << 0 << u"User"_s << true << true;
    QTest::newRow("online 1") << R"({"is_online":1,"is_verified":0})"_ba << 0 << u"User"_s << true << false;
    QTest::newRow("online text 1") << R"({"is_online":"1"})"_ba << 0 << u"User"_s << false << false;
    QTest::newRow("real id") << R"({"id":4.0})"_ba << 0 << u"User"_s << false << false;
}

void RecordsTest::person()
{
    QFETCH(QByteArray, json);
    const Person p = Person::fromJson(JsonFields(json));
    QTEST(p.id, "id");
    QTEST(p.displayName, "displayName");
    QTEST(p.online, "online");
    QTEST(p.verified, "verified");
}

void RecordsTest::personFields()
{
    const Person p = Person::fromJson(object(R"({"username":"ann","phone":"+1","avatar":"a.png"})"));
    QCOMPARE(p.username, u"ann"_s);
    QCOMPARE(p.phone, u"+1"_s);
    QCOMPARE(p.avatar, u"https://service.test/a.png"_s);
    QCOMPARE(Person::fromJson(object("{}")).username, std::nullopt);
}

void RecordsTest::callEntry_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("peerId");
    QTest::addColumn<QString>("peerName");
    QTest::addColumn<bool>("outgoing");
    QTest::addColumn<bool>("isVideo");
    QTest::addColumn<bool>("missed");
    // The signed-in user is 10.
    QTest::newRow("outgoing to nobody") << R"({"caller_id":10,"callee_id":0,"callee_name":"X"})"_ba
                                        << false << 0 << QString() << false << false << false;
    // A call without another party gives no entry. The remaining cells of such a row are fillers,
    // since callEntry() returns before it looks at them.
    QTest::newRow("incoming from nobody") << R"({"caller_id":0,"callee_id":10})"_ba
                                          << false << 0 << QString() << false << false << false;
    // The caller is user 10, so the call is outgoing and the callee keys describe the peer;
    // caller_name is the user's own name and must not appear.
    QTest::newRow("outgoing names the callee") << R"({"caller_id":10,"callee_id":"7","callee_name":"Bo","caller_name":"Me",
        "status":"answered","type":"video"})"_ba << true << 7 << u"Bo"_s << true << true << false;
    QTest::newRow("incoming names the caller") << R"({"caller_id":7,"callee_id":10,"caller_username":"bo","callee_name":"Me",
        "status":"rejected"})"_ba << true << 7 << u"bo"_s << false << false << true;
    QTest::newRow("video in capitals") << R"({"caller_id":7,"callee_id":10,"type":"VIDEO","status":"answered"})"_ba
                                       << true << 7 << u"User"_s << false << false << false;
    // The one name present belongs to the user, so the peer is called User. A missing status reads
    // as missed, which makes the last column true.
    QTest::newRow("outgoing without names") << R"({"caller_id":10,"callee_id":7,"caller_name":"Me"})"_ba
                                            << true << 7 << u"User"_s << true << false << true;
    QTest::newRow("incoming without names") << R"({"caller_id":7,"callee_id":10,"callee_name":"Me"})"_ba
                                            << true << 7 << u"User"_s << false << false << true;
    // A status such as busy does not count as missed. callee_id is absent, and the call is still
    // an incoming one from 7.
    QTest::newRow("status of its own") << R"({"caller_id":7,"status":"busy"})"_ba
                                       << true << 7 << u"User"_s << false << false << false;
}

void RecordsTest::callEntry()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    const auto e = CallEntry::fromJson(JsonFields(json), 10);
    QCOMPARE(e.has_value(), present);
    if (!present)
        return;
    QTEST(e->peerId, "peerId");
    QTEST(e->peerName, "peerName");
    QTEST(e->outgoing, "outgoing");
    QTEST(e->isVideo, "isVideo");
    QTEST(e->missed(), "missed");
}

void RecordsTest::callEntryFields()
{
    // The second call has callee 0 and drops out, so at(1) below is the third one.
    const QByteArray json = R"({"calls":[{"caller_id":10,"callee_id":7,"callee_avatar":"c.png","caller_avatar":"x.png",
        "created_at":"2024-03-05T10:20:30+02:00","duration":"61"},{"caller_id":10,"callee_id":0},{"caller_id":3,
        "callee_id":10,"caller_avatar":"https://cdn/x.png"}]})"_ba;
    const auto list = CallEntry::listFromReply(object(json), json, "calls"_L1, 10);
    QVERIFY(list);
    QCOMPARE(list->size(), 2); // the row without a peer is dropped
    QCOMPARE(list->at(0).peerAvatar, u"https://service.test/c.png"_s);
    // 10:20:30 at +02:00 is 08:20:30 UTC.
    QCOMPARE(list->at(0).createdAt, QDateTime(QDate(2024, 3, 5), QTime(8, 20, 30), Qt::UTC));
    QCOMPARE(list->at(0).duration, 61);
    QCOMPARE(list->at(0).status, u"missed"_s);
    QCOMPARE(list->at(1).peerAvatar, u"https://cdn/x.png"_s);
    // A call without a peer is dropped alone, but an element that is no object makes the whole
    // list none.
    QCOMPARE(CallEntry::listFromReply(object(R"({"calls":[1]})"), {}, "calls"_L1, 10), std::nullopt);
}

// A reply that is not a list of objects is no list (the groups shown stay); inside a group, parts that are
// missing or of another type read as empty, and the flags count only as true.
void RecordsTest::statusGroups_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("userId");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("username");
    QTest::addColumn<bool>("isMe");
    QTest::addColumn<bool>("allViewed");
    QTest::addColumn<QList<qint64>>("statusIds");
    const QList<qint64> none;
    QTest::newRow("no groups") << "{}"_ba << true << 0 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("groups not a list") << R"({"groups":"none"})"_ba << false << 0 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("numbers for groups") << R"({"groups":[1,2]})"_ba << false << 0 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("one not an object") << R"({"groups":[{"user":{"id":2}},null]})"_ba << false << 0 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("empty group") << R"({"groups":[{}]})"_ba << true << 1 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("full group")
        << R"({"groups":[{"user":{"id":3,"display_name":"Ann","username":"ann"},"is_me":true,"all_viewed":true,"statuses":[{"id":5},{"id":6}]}]})"_ba
        << true << 1 << qint64(3) << u"Ann"_s << u"ann"_s << true << true << QList<qint64>{5, 6};
    QTest::newRow("user not an object") << R"({"groups":[{"user":"ann","statuses":[{"id":1}]}]})"_ba << true << 1 << qint64(0) << QString() << QString() << false << false << QList<qint64>{1};
    // The id is read from the text 12, but a number as display_name reads as empty and does not
    // become the text 5, unlike a message's content.
    QTest::newRow("id as digits, name a number")
        << R"({"groups":[{"user":{"id":"12","display_name":5,"username":"cy"}}]})"_ba << true << 1 << qint64(12) << QString() << u"cy"_s << false << false << none;
    QTest::newRow("flags as 1 and text") << R"({"groups":[{"is_me":1,"all_viewed":"true"}]})"_ba << true << 1 << qint64(0) << QString() << QString() << false << false << none;
    QTest::newRow("statuses not a list") << R"({"groups":[{"statuses":{"id":1}}]})"_ba << true << 1 << qint64(0) << QString() << QString() << false << false << none;
    // Bad statuses are not dropped: 7 is no object and x is no number, and both keep their place
    // with id 0 around the 9.
    QTest::newRow("a status not an object") << R"({"groups":[{"statuses":[7,{"id":"9"},{"id":"x"}]}]})"_ba << true << 1 << qint64(0) << QString() << QString() << false << false << QList<qint64>{0, 9, 0};
}

void RecordsTest::statusGroups()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, readable);
    QFETCH(int, count);
    const std::optional<QList<StatusGroup>> groups = StatusGroup::listFromReply(object(reply));
    QCOMPARE(groups.has_value(), readable);
    if (!groups)
        return;
    QCOMPARE(groups->size(), count);
    if (count == 0)
        return;
    const StatusGroup &g = groups->first();
    QTEST(g.userId, "userId");
    QTEST(g.displayName, "displayName");
    QTEST(g.username, "username");
    QTEST(g.isMe, "isMe");
    QTEST(g.allViewed, "allViewed");
    QList<qint64> ids;
    for (const StatusPost &s : g.statuses)
        ids.append(s.id);
    QTEST(ids, "statusIds");
}

void RecordsTest::readersAgree()
{
    // Each pair reads one text through JsonFields and through a parsed QJsonObject. For calls two
    // optionals are compared, so the readers may also agree on none, as with the text whose
    // callee_id is 0. The 10 is the user's own id.
    for (const QByteArray &text : sharedFixtures()) {
        const QJsonObject o = object(text);
        QCOMPARE(Msg::fromJson(JsonFields(text)), Msg::fromJson(o));
        QCOMPARE(Conv::fromJson(JsonFields(text)), Conv::fromJson(o));
        QCOMPARE(Person::fromJson(JsonFields(text)), Person::fromJson(o));
        QCOMPARE(CallEntry::fromJson(JsonFields(text), 10), CallEntry::fromJson(o, 10));
    }
}

QTEST_GUILESS_MAIN(RecordsTest)
