/*
 * Compares several ways of reading the same JSON: straight from the bytes through JsonFields, from
 * single QJsonValue objects, and as whole lists of Conv and Msg records. Qt Test runs each slot
 * that has a _data partner once per row of the table the partner fills, and QFETCH picks the row's
 * cells by column name. The scalar tests pass each literal through wrap() and look up member "v"
 * again, so a row holds nothing but the literal and its expected readings. The slots share no
 * state and can run alone.
 */
#include "tst_json_read.h"

#include "core/models/conv.h"
#include "core/models/json_read.h"
#include "core/models/msg.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QByteArray JsonReadTest::wrap(const QByteArray &literal)
{
    // Tests isNull() and not isEmpty(): a row made with QByteArray() means an absent member and
    // gives {}, while the literal 12 gives {"v": 12}. An empty but non-null array would give {"v":
    // }, which is no JSON.
    return literal.isNull() ? QByteArray("{}") : "{\"v\": " + literal + '}';
}

// The two expectation columns part in two rows, 12.0 and 1.2e1: the reader of the text sees the
// point or the exponent and refuses them, while a QJsonValue already holds 12. In the other rows
// both columns agree.
void JsonReadTest::intRule_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<std::optional<qint64>>("expected");
    // QJsonDocument stores whole reals as integers, so a QJsonValue alone reads them as such.
    QTest::addColumn<std::optional<qint64>>("fromValue");
    const std::optional<qint64> none;
    const auto n = [](qint64 v) { return std::optional<qint64>(v); };
    QTest::newRow("number") << "12"_ba << n(12) << n(12);
    QTest::newRow("text") << "\"12\""_ba << n(12) << n(12);
    QTest::newRow("negative") << "-7"_ba << n(-7) << n(-7);
    QTest::newRow("negative text") << "\"-7\""_ba << n(-7) << n(-7);
    QTest::newRow("text with blanks") << "\" 12 \""_ba << n(12) << n(12);
    QTest::newRow("escaped text") << "\"\\u0031\\u0032\""_ba << n(12) << n(12);
    QTest::newRow("real") << "12.5"_ba << none << none;
    QTest::newRow("real .0") << "12.0"_ba << none << n(12);
    QTest::newRow("real exponent") << "1.2e1"_ba << none << n(12);
    QTest::newRow("text of a real") << "\"12.0\""_ba << none << none;
    QTest::newRow("text with letters") << "\"12a\""_ba << none << none;
    QTest::newRow("empty text") << "\"\""_ba << none << none;
    QTest::newRow("sign only") << "\"-\""_ba << none << none;
    QTest::newRow("null") << "null"_ba << none << none;
    QTest::newRow("missing") << QByteArray() << none << none;
    QTest::newRow("boolean") << "true"_ba << none << none;
    QTest::newRow("list") << "[1]"_ba << none << none;
    QTest::newRow("object") << "{\"a\":1}"_ba << none << none;
    QTest::newRow("beyond 64 bits") << "99999999999999999999"_ba << none << none;
    QTest::newRow("text beyond 64 bits") << "\"99999999999999999999\""_ba << none << none;
    QTest::newRow("64-bit text") << "\"-1700000000000000\""_ba << n(-1700000000000000) << n(-1700000000000000);
    QTest::newRow("negative zero") << "-0"_ba << n(0) << n(0);
    QTest::newRow("leading zero") << "012"_ba << none << none; // no JSON: nothing reads
    // Any 18-digit number fits in 64 bits, but with 19 digits some fit and some do not, so the
    // digit count alone cannot settle it. The first of these two would be rounded to
    // -1000000000000000000 on a detour through a double.
    QTest::newRow("18 digits") << "-999999999999999999"_ba << n(-999999999999999999) << n(-999999999999999999);
    QTest::newRow("19 digits") << "1000000000000000000"_ba << n(1000000000000000000) << n(1000000000000000000);
}

void JsonReadTest::intRule()
{
    QFETCH(QByteArray, literal);
    QFETCH(std::optional<qint64>, expected);
    QFETCH(std::optional<qint64>, fromValue);
    const QByteArray text = wrap(literal);
    const JsonFields f(text);
    QCOMPARE(f.int64OrNone("v"_L1), expected);
    // The int readers follow the 64-bit reading and add a range check. The text -1700000000000000
    // is a valid qint64, yet intOrNone gives none and intOr its fallback.
    const bool fitsInt = expected && *expected >= INT_MIN && *expected <= INT_MAX;
    QCOMPARE(f.intOrNone("v"_L1), fitsInt ? std::optional<int>(int(*expected)) : std::nullopt);
    QCOMPARE(f.intOr("v"_L1, -99), fitsInt ? int(*expected) : -99);
    QCOMPARE(JsonRead::int64OrNone(QJsonDocument::fromJson(text).object().value("v"_L1)), fromValue);
}

// Scalars of other types turn into text here, but null and a missing member stay none. An empty
// text is present, which keeps it apart from those two.
void JsonReadTest::textRule_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("text") << "\"abc\""_ba << std::optional<QString>(u"abc"_s);
    QTest::newRow("empty text is present") << "\"\""_ba << std::optional<QString>(u""_s);
    QTest::newRow("integer") << "12"_ba << std::optional<QString>(u"12"_s);
    QTest::newRow("real") << "12.5"_ba << std::optional<QString>(u"12.5"_s);
    QTest::newRow("true") << "true"_ba << std::optional<QString>(u"true"_s);
    QTest::newRow("false") << "false"_ba << std::optional<QString>(u"false"_s);
    QTest::newRow("escapes") << "\"a\\\"\\u00e9\\n\""_ba << std::optional<QString>(u"a\"\u00e9\n"_s);
    QTest::newRow("UTF-8") << "\"caf\xc3\xa9 \xf0\x9f\x91\x8d\""_ba << std::optional<QString>(u"caf\u00e9 \U0001F44D"_s);
    QTest::newRow("negative integer") << "-3"_ba << std::optional<QString>(u"-3"_s);
    // A number is written from its value and not copied from its spelling: 2.5e-3 becomes 0.0025.
    QTest::newRow("exponent") << "2.5e-3"_ba << std::optional<QString>(u"0.0025"_s);
    // A nested object comes back the way QJsonDocument writes it in compact form, so b before a in
    // the source turns into a before b and the blanks go.
    QTest::newRow("object, compact with sorted keys") << "{ \"b\": 1, \"a\": [true, null] }"_ba
                                                      << std::optional<QString>(uR"({"a":[true,null],"b":1})"_s);
    QTest::newRow("null") << "null"_ba << std::optional<QString>();
    QTest::newRow("missing") << QByteArray() << std::optional<QString>();
}

void JsonReadTest::textRule()
{
    QFETCH(QByteArray, literal);
    QFETCH(std::optional<QString>, expected);
    const QByteArray text = wrap(literal);
    const JsonFields f(text);
    QCOMPARE(f.textOrNone("v"_L1), expected);
    // The fallback replaces null and a missing member but not an empty text: for "" expected holds
    // an empty QString, so value_or() gives that and not dflt.
    QCOMPARE(f.text("v"_L1, u"dflt"_s), expected.value_or(u"dflt"_s));
    const QJsonValue value = QJsonDocument::fromJson(text).object().value("v"_L1);
    QCOMPARE(JsonRead::textOrNone(value), expected);
    QCOMPARE(JsonRead::text(value, u"dflt"_s), expected.value_or(u"dflt"_s));
}

// flag accepts the number 1 and true; flagPlus also accepts the text 1 and differs in that one
// row. Neither trims blanks or takes another number such as 2 as set.
void JsonReadTest::flags_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("flagPlus");
    QTest::newRow("1") << "1"_ba << true << true;
    QTest::newRow("true") << "true"_ba << true << true;
    QTest::newRow("text 1") << "\"1\""_ba << false << true;
    QTest::newRow("1.0") << "1.0"_ba << true << true;
    QTest::newRow("0") << "0"_ba << false << false;
    QTest::newRow("2") << "2"_ba << false << false;
    QTest::newRow("false") << "false"_ba << false << false;
    QTest::newRow("text true") << "\"true\""_ba << false << false;
    QTest::newRow("text 1 with blank") << "\" 1\""_ba << false << false;
    QTest::newRow("null") << "null"_ba << false << false;
    QTest::newRow("missing") << QByteArray() << false << false;
}

void JsonReadTest::flags()
{
    QFETCH(QByteArray, literal);
    QFETCH(bool, flag);
    QFETCH(bool, flagPlus);
    const QByteArray text = wrap(literal);
    const JsonFields f(text);
    QCOMPARE(f.flag("v"_L1), flag);
    QCOMPARE(f.flagPlus("v"_L1), flagPlus);
    const QJsonValue value = QJsonDocument::fromJson(text).object().value("v"_L1);
    QCOMPARE(JsonRead::flag(value), flag);
    QCOMPARE(JsonRead::flagPlus(value), flagPlus);
}

// The shared reader for frames and events that are not read through JsonFields.
void JsonReadTest::plainValues()
{
    QCOMPARE(JsonRead::intOr(QJsonValue(u"31"_s), 0), 31);
    QCOMPARE(JsonRead::intOr(QJsonValue(3.5), -1), -1);
    // 4294967296 is 2^32 and would narrow to 0 in a 32-bit int. The fallback shows that the range
    // is checked first, and the next line that the text itself is readable as 64 bits.
    QCOMPARE(JsonRead::intOr(QJsonValue(u"4294967296"_s), -1), -1); // outside int
    QCOMPARE(JsonRead::int64OrNone(QJsonValue(u"4294967296"_s)), std::optional<qint64>(4294967296));
    // The magnitude of the smallest qint64 is one more than the largest positive value, so it
    // cannot be built as a positive qint64 and then negated. The next line drops the sign from the
    // same digits, which puts them out of range.
    QCOMPARE(JsonRead::parseInteger(u"-9223372036854775808"), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    QCOMPARE(JsonRead::parseInteger(u"9223372036854775808"), std::nullopt);
}

// A list read from its own text: strings holding brackets and quotes do not end it; a list that does not close
// or is no list of objects reads as none.
void JsonReadTest::listText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count"); // -1: none
    // The first id decodes to ]},"[{ and the second to x\, whose closing quote follows an escaped
    // backslash. A scan that took that quote for an escaped one, or counted brackets inside
    // strings, would get the end of the list wrong.
    QTest::newRow("strings with brackets and quotes")
            << "[ {\"id\":\"]},\\\"[{\"} , {\"id\":\"x\\\\\",\"l\":[1,[2]]} ]"_ba << 2;
    QTest::newRow("empty") << "[ ]"_ba << 0;
    QTest::newRow("unclosed") << "[{\"a\":1}"_ba << -1;
    QTest::newRow("unclosed string") << "[{\"a\":\"abc]"_ba << -1;
    QTest::newRow("scalars") << "[true,null,-4.5e2,\"\"]"_ba << -1;
    QTest::newRow("not a list") << "{\"a\":1}"_ba << -1;
    QTest::newRow("more after the list") << "[{}] [{}]"_ba << -1;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF[{},{}]"_ba << 2;
}

void JsonReadTest::listText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    const auto list = Conv::listFromJson(text);
    QCOMPARE(list ? int(list->size()) : -1, count);
}

// The list's own text, as the list cache stores it, is a part of the reply's bytes however they were laid out:
// a reply without the reader's room after it is read from a copy, which is gone once the reply is read.
void JsonReadTest::replyListText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("room");
    QTest::addColumn<QByteArray>("list");
    // A member follows the list, so the expected text has to end at the list's own bracket and not
    // at the end of the reply.
    const QByteArray reply = R"({"success":true,"conversations":[{"id":1,"name":"A"},{"id":2}],"more":1})"_ba;
    const QByteArray list = R"([{"id":1,"name":"A"},{"id":2}])"_ba;
    QTest::newRow("with room") << reply << true << list;
    QTest::newRow("without room") << reply << false << list;
    QTest::newRow("byte-order mark, without room") << "\xEF\xBB\xBF"_ba + reply << false << list;
}

void JsonReadTest::replyListText()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, room);
    QFETCH(QByteArray, list);
    QByteArray bytes;
    if (room) {
        bytes.reserve(reply.size() + JsonRead::readPadding);
        bytes.append(reply);
    } else {
        // fromRawData() makes no copy: bytes points into reply, which therefore has to live as
        // long as bytes and listText are used.
        bytes = QByteArray::fromRawData(reply.constData(), reply.size()); // nothing after it is its own
    }
    QByteArrayView listText;
    const auto read = Conv::listFromReply(bytes, "conversations"_L1, &listText);
    QVERIFY(read);
    QCOMPARE(read->size(), 2);
    // The view has to point into bytes itself. If it pointed into the reader's own copy, the text
    // could still compare equal here although its memory was already freed.
    QVERIFY(listText.data() >= bytes.constData());
    QVERIFY(listText.data() + listText.size() <= bytes.constData() + bytes.size());
    QCOMPARE(listText.toByteArray(), list);
}

void JsonReadTest::rawMembers()
{
    // The key list occurs three times, once inside skip, and xyz is spelled with an escape, so a
    // lookup has to decode keys, pass over nested objects and go on to the last match.
    const QByteArray text = R"({"x\u0079z": 1, "list": [3], "skip": {"list": 9}, "list": [4, 5.0]})"_ba;
    QCOMPARE(JsonRead::memberText(text, "xyz"_L1), "1"_ba); // escaped key
    QCOMPARE(JsonRead::memberText(text, "list"_L1), "[4, 5.0]"_ba); // the last one, as QJsonObject
    QVERIFY(JsonRead::memberText(text, "none"_L1).isNull());
    QCOMPARE(JsonRead::decodeString("\"a\\\"b\\\\c\\/d\\n\\u00e9\\ud83d\\ude00\""_ba), u"a\"b\\c/d\n\u00e9\U0001F600"_s);
    QCOMPARE(JsonRead::decodeString("\"\xc3\xa9\""_ba), u"\u00e9"_s);

    // JsonFields: the last of a key written twice, escaped keys, nested objects, and text that is no object.
    const JsonFields f(text);
    QVERIFY(f.isObject());
    QCOMPARE(f.rawValue("list"_L1).toByteArray(), "[4, 5.0]"_ba);
    QCOMPARE(f.intOr("xyz"_L1, 0), 1);
    QCOMPARE(f.child("skip"_L1).intOr("list"_L1, 0), 9);
    QVERIFY(!f.child("list"_L1).isObject());
    QCOMPARE(f.type("skip"_L1), QJsonValue::Object);
    QCOMPARE(f.type("none"_L1), QJsonValue::Undefined);
    // Blanks around the object are not part of it; more text after it is no object, as for QJsonDocument.
    QCOMPARE(JsonFields(" {\"a\":{\"b\":\"}\"}} \n"_ba).rawText().toByteArray(), "{\"a\":{\"b\":\"}\"}}"_ba);
    QVERIFY(!JsonFields("{\"a\":{\"b\":\"}\"}} ,{\"c\":1}]"_ba).isObject());
    QVERIFY(!JsonFields("{\"a\":1} {\"c\":1}"_ba).isObject());
    const JsonFields notObject("[1,2]"_ba);
    QVERIFY(!notObject.isObject());
    QVERIFY(!notObject.has("0"_L1));
}

// A reply read from its bytes alone gives what its reply map gives: a text that is no JSON object is an empty
// map, so its list is empty. Rows where a one-pass reader could differ from QJsonDocument.
void JsonReadTest::replyText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("count"); // -1: none
    QTest::addColumn<qint64>("firstId");
    QTest::addColumn<QString>("firstContent");
    const auto deep = [](int levels) {
        return QByteArray(levels, '[') + QByteArray(levels, ']');
    };
    QTest::newRow("key written twice in the reply") << R"({"messages":[{"id":1}],"messages":[{"id":2,"content":"b"},{}]})"_ba
                                                    << 2 << qint64(2) << u"b"_s;
    QTest::newRow("key written twice in a message") << R"({"messages":[{"id":1,"content":"a","id":"5","content":null,"content":"c"}]})"_ba
                                                    << 1 << qint64(5) << u"c"_s;
    // An unpaired surrogate is kept as the single UTF-16 unit it names, neither dropped nor
    // replaced. The id is missing and reads as 0.
    QTest::newRow("lone high surrogate") << R"({"messages":[{"content":"\ud800x"}]})"_ba << 1 << qint64(0)
                                         << QString(QChar(0xD800)) + u'x';
    QTest::newRow("lone low surrogate first") << R"({"messages":[{"content":"\ude00\ud83d"}]})"_ba << 1 << qint64(0)
                                              << QString(QChar(0xDE00)) + QChar(0xD83D);
    QTest::newRow("surrogate pair") << R"({"messages":[{"content":"\ud83d\ude00"}]})"_ba << 1 << qint64(0) << u"\U0001F600"_s;
    // Neither number fits in 64 bits. The id falls back to 0, while the content takes the text of
    // the nearest double: 2^64 in its shortest digits, filled up with zeros.
    QTest::newRow("beyond 64 bits") << R"({"messages":[{"id":99999999999999999999,"content":18446744073709551616}]})"_ba
                                    << 1 << qint64(0) << u"18446744073709552000"_s;
    QTest::newRow("largest 64-bit") << R"({"messages":[{"id":9223372036854775807,"content":-0}]})"_ba
                                    << 1 << std::numeric_limits<qint64>::max() << u"0"_s;
    // The depth that QJsonDocument accepts lies between the two sizes used here. With 1100 levels
    // the entire reply counts as no JSON, even though x itself is passed over by the records.
    QTest::newRow("deep nesting passed over") << "{\"x\":" + deep(1000) + ",\"messages\":[{\"id\":3}]}" << 1 << qint64(3) << QString();
    QTest::newRow("deeper than JSON is read") << "{\"x\":" + deep(1100) + ",\"messages\":[{\"id\":3}]}" << 0 << qint64(0) << QString();
    QTest::newRow("deep inside a message") << "{\"messages\":[{\"id\":3,\"x\":" + deep(1100) + "}]}" << 0 << qint64(0) << QString();
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF{\"messages\":[{\"id\":4}]}"_ba << 1 << qint64(4) << QString();
    QTest::newRow("blanks after") << "{\"messages\":[{\"id\":4}]} \r\n"_ba << 1 << qint64(4) << QString();
    QTest::newRow("text after") << R"({"messages":[{"id":4}]} x)"_ba << 0 << qint64(0) << QString();
    QTest::newRow("object after") << R"({"messages":[{"id":4}]} {})"_ba << 0 << qint64(0) << QString();
    QTest::newRow("cut short") << R"({"messages":[{"id":4},{"id":)"_ba << 0 << qint64(0) << QString();
    QTest::newRow("bad escape") << R"({"messages":[{"id":4,"content":"\u12"}]})"_ba << 0 << qint64(0) << QString();
    // Members that are not read are checked as well, so a bad escape in zz discards the reply just
    // like one in content.
    QTest::newRow("bad escape in a member not read") << R"({"messages":[{"id":4,"zz":"\u12"}]})"_ba << 0 << qint64(0) << QString();
    QTest::newRow("bad literal") << R"({"messages":[{"id":4,"zz":tru}]})"_ba << 0 << qint64(0) << QString();
    QTest::newRow("bad number") << R"({"messages":[{"id":4,"zz":1e400}]})"_ba << 0 << qint64(0) << QString();
    QTest::newRow("bad UTF-8") << "{\"messages\":[{\"id\":4,\"content\":\"\xff\"}]}"_ba << 0 << qint64(0) << QString();
    // Not strict JSON, yet read by QJsonDocument, so read as before.
    QTest::newRow("unknown escape") << R"({"messages":[{"id":4,"content":"\q"}]})"_ba << 1 << qint64(4) << u"q"_s;
    QTest::newRow("raw tab") << "{\"messages\":[{\"id\":4,\"content\":\"a\tb\"}]}"_ba << 1 << qint64(4) << u"a\tb"_s;
    QTest::newRow("number ending in a point") << R"({"messages":[{"id":4,"duration":1.}]})"_ba << 1 << qint64(4) << QString();
    QTest::newRow("not an object") << R"([{"messages":[{"id":4}]}])"_ba << 0 << qint64(0) << QString();
    // An object under the key, or one element that is no object, gives none, whereas the null list
    // below gives an empty list. This tells an unreadable list from one without entries.
    QTest::newRow("not a list") << R"({"messages":{"id":4}})"_ba << -1 << qint64(0) << QString();
    QTest::newRow("an element not an object") << R"({"messages":[{"id":4},[]]})"_ba << -1 << qint64(0) << QString();
    QTest::newRow("null list") << R"({"messages":null,"n":1})"_ba << 0 << qint64(0) << QString();
    QTest::newRow("empty text") << QByteArray() << 0 << qint64(0) << QString();
}

void JsonReadTest::replyText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, count);
    const auto list = Msg::listFromReply(text, "messages"_L1);
    QCOMPARE(list ? int(list->size()) : -1, count);
    if (list && !list->isEmpty()) {
        QTEST(list->first().id, "firstId");
        QFETCH(QString, firstContent);
        QCOMPARE(list->first().content.value_or(QString()), firstContent);
    }
    // The same reply in a buffer with the reader's room after it, as replies arrive.
    QByteArray padded;
    padded.reserve(text.size() + JsonRead::readPadding);
    padded.append(text);
    const auto inPlace = Msg::listFromReply(padded, "messages"_L1);
    // Both optionals have to agree first, because *inPlace is dereferenced below on the strength
    // of list alone.
    QCOMPARE(inPlace.has_value(), list.has_value());
    if (list) {
        // Messages without a time get the current one, so only what was read is compared.
        const auto read = [](const QList<Msg> &l) {
            QList<std::pair<qint64, std::optional<QString>>> out;
            for (const Msg &m : l)
                out.append({m.id, m.content});
            return out;
        };
        QCOMPARE(read(*inPlace), read(*list));
    }
    // And as the reply map gives it.
    const QJsonObject map = QJsonDocument::fromJson(text).object();
    const auto fromMap = Msg::listFromReply(map, {}, "messages"_L1);
    QCOMPARE(fromMap ? int(fromMap->size()) : -1, count);
}

// The records of one list read in one pass are those of its objects read one by one, however the objects
// differ: members moved or missing, keys written twice or escaped, texts that recur, nested objects of other
// shapes, a first element much shorter than the rest.
void JsonReadTest::listRecords_data()
{
    QTest::addColumn<QByteArrayList>("elements");
    // Each element has a fixed time, since a message without one gets the current time and two
    // readings of it would not be equal.
    const QByteArray at = R"("created_at":"2024-01-01 00:00:00")"_ba;
    QTest::newRow("members moved or missing") << QByteArrayList{
            "{" + at + R"(,"id":1,"status":"read","sender_name":"Ann","content":"a","is_starred":"1"})",
            R"({"content":"b","sender_name":"Ann","status":"read","id":2,"is_starred":1,)" + at + "}",
            "{" + at + R"(,"display_name":"Ann","id":"3","type":"image","file_url":"/f.png"})",
            "{" + at + R"(,"sender_name":null,"display_name":"Bo","status":"sent"})"};
    QTest::newRow("keys written twice or escaped") << QByteArrayList{
            "{" + at + R"(,"id":1,"status":"read","type":"text"})",
            "{" + at + R"(,"id":2,"st\u0061tus":"seen","type":"text","type":"video"})",
            "{" + at + R"(,"id":3,"status":"read","status":"seen","type":"te\u0078t"})",
            "{" + at + R"(,"id":4,"status":"read","type":"text"})"};
    QTest::newRow("reactions of other shapes") << QByteArrayList{
            "{" + at + R"(,"id":1,"reactions":{"a":[1,2],"b":{"users":[3]}}})",
            "{" + at + R"(,"id":2,"reactions":{"b":[4],"a":[5],"b":[6]}})",
            "{" + at + R"(,"id":3,"reactions":"a:7,b:8"})",
            "{" + at + R"(,"id":4,"reactions":{"users":[9]}})"};
    // The first element holds nothing but its time, while the 40 after it carry 200 characters of
    // content each, so a count of elements guessed from the first one's length comes out far too
    // high. The sender names recur as N0, N1 and N2.
    QByteArrayList longer{"{" + at + "}"};
    for (int i = 0; i < 40; ++i) {
        longer.append("{" + at + R"(,"id":)" + QByteArray::number(i) + R"(,"content":")" + QByteArray(200, 'x')
                      + R"(","sender_name":"N)" + QByteArray::number(i % 3) + "\"}");
    }
    QTest::newRow("short first element") << longer;
}

void JsonReadTest::listRecords()
{
    QFETCH(QByteArrayList, elements);
    const QByteArray reply = R"({"messages":[)" + elements.join(',') + "]}";
    const auto list = Msg::listFromReply(reply, "messages"_L1);
    QVERIFY(list);
    QCOMPARE(list->size(), elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i)
        QVERIFY2(list->at(i) == Msg::fromJson(JsonFields(elements[i])), elements[i].constData());
    // With the 41 elements of the longest row the limit is 98.
    QVERIFY(list->capacity() <= 2 * list->size() + 16); // room guessed from the short first one is given back
}

// Past the hashed members, lookups scan; the last of a key written twice still wins.
void JsonReadTest::manyMembers()
{
    // k0 to k199 hold their own number; then k5 and k150 come again with texts, which makes 202
    // members. One repeated key first appears near the start, the other far behind it.
    QByteArray text = "{";
    for (int i = 0; i < 200; ++i)
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    text += "\"k5\":\"five\",\"k150\":\"late\"}";
    const JsonFields f(text);
    QCOMPARE(f.intOr("k0"_L1, -1), 0);
    QCOMPARE(f.intOr("k199"_L1, -1), 199);
    QCOMPARE(f.text("k5"_L1), u"five"_s);
    QCOMPARE(f.text("k150"_L1), u"late"_s);
    QVERIFY(!f.has("k200"_L1));
    QCOMPARE(QJsonDocument::fromJson(text).object().value("k150"_L1).toString(), u"late"_s);
}

QTEST_GUILESS_MAIN(JsonReadTest)
