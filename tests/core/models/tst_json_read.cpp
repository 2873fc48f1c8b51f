#include "tst_json_read.h"

#include "core/models/json_read.h"
#include "core/models/raw_json.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

QByteArray JsonReadTest::wrap(const QByteArray &literal)
{
    return literal.isNull() ? QByteArray("{}") : "{\"v\": " + literal + '}';
}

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
}

void JsonReadTest::intRule()
{
    QFETCH(QByteArray, literal);
    QFETCH(std::optional<qint64>, expected);
    QFETCH(std::optional<qint64>, fromValue);
    const QByteArray text = wrap(literal);
    const JsonFields f(text);
    QCOMPARE(f.int64OrNone("v"_L1), expected);
    const bool fitsInt = expected && *expected >= INT_MIN && *expected <= INT_MAX;
    QCOMPARE(f.intOrNone("v"_L1), fitsInt ? std::optional<int>(int(*expected)) : std::nullopt);
    QCOMPARE(f.intOr("v"_L1, -99), fitsInt ? int(*expected) : -99);
    QCOMPARE(JsonRead::int64OrNone(QJsonDocument::fromJson(text).object().value("v"_L1)), fromValue);
}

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
    QTest::newRow("exponent") << "2.5e-3"_ba << std::optional<QString>(u"0.0025"_s);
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
    QCOMPARE(f.text("v"_L1, u"dflt"_s), expected.value_or(u"dflt"_s));
    const QJsonValue value = QJsonDocument::fromJson(text).object().value("v"_L1);
    QCOMPARE(JsonRead::textOrNone(value), expected);
    QCOMPARE(JsonRead::text(value, u"dflt"_s), expected.value_or(u"dflt"_s));
}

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
    QCOMPARE(JsonRead::intOr(QJsonValue(u"4294967296"_s), -1), -1); // outside int
    QCOMPARE(JsonRead::int64OrNone(QJsonValue(u"4294967296"_s)), std::optional<qint64>(4294967296));
    QCOMPARE(JsonRead::parseInteger(u"-9223372036854775808"), std::optional<qint64>(std::numeric_limits<qint64>::min()));
    QCOMPARE(JsonRead::parseInteger(u"9223372036854775808"), std::nullopt);
}

void JsonReadTest::rawArrayElements_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("elements");
    QTest::newRow("strings with brackets and quotes")
            << "[ {\"a\":\"]},\\\"[{\"} , \"x\\\\\" ,[1,[2]] ]"_ba
            << QList<QByteArray>{"{\"a\":\"]},\\\"[{\"}"_ba, "\"x\\\\\""_ba, "[1,[2]]"_ba};
    QTest::newRow("scalars") << "[true,null,-4.5e2,\"\"]"_ba << QList<QByteArray>{"true"_ba, "null"_ba, "-4.5e2"_ba, "\"\""_ba};
    QTest::newRow("empty") << "[ ]"_ba << QList<QByteArray>{};
    QTest::newRow("unclosed") << "[{\"a\":1}"_ba << QList<QByteArray>{};
    QTest::newRow("unclosed string") << "[\"abc]"_ba << QList<QByteArray>{};
    QTest::newRow("not a list") << "{\"a\":1}"_ba << QList<QByteArray>{};
}

void JsonReadTest::rawArrayElements()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, elements);
    QList<QByteArray> got;
    for (const QByteArrayView e : RawJson::arrayElements(text))
        got.append(e.toByteArray());
    QCOMPARE(got, elements);
}

void JsonReadTest::rawMembers()
{
    const QByteArray text = R"({"x\u0079z": 1, "list": [3], "skip": {"list": 9}, "list": [4, 5.0]})"_ba;
    QCOMPARE(RawJson::memberValue(text, "xyz"_L1).toByteArray(), "1"_ba); // escaped key
    QCOMPARE(RawJson::memberValue(text, "list"_L1).toByteArray(), "[4, 5.0]"_ba); // the last one, as QJsonObject
    QVERIFY(RawJson::memberValue(text, "none"_L1).isNull());
    QCOMPARE(RawJson::decodeString("\"a\\\"b\\\\c\\/d\\n\\u00e9\\ud83d\\ude00\""_ba), u"a\"b\\c/d\n\u00e9\U0001F600"_s);
    QCOMPARE(RawJson::decodeString("\"\xc3\xa9\""_ba), u"\u00e9"_s);

    // JsonFields: the last of a key written twice, escaped keys, nested objects, and text that is no object.
    const JsonFields f(text);
    QVERIFY(f.isObject());
    QCOMPARE(f.rawValue("list"_L1).toByteArray(), "[4, 5.0]"_ba);
    QCOMPARE(f.intOr("xyz"_L1, 0), 1);
    QCOMPARE(f.child("skip"_L1).intOr("list"_L1, 0), 9);
    QVERIFY(!f.child("list"_L1).isObject());
    QCOMPARE(f.type("skip"_L1), QJsonValue::Object);
    QCOMPARE(f.type("none"_L1), QJsonValue::Undefined);
    // An object followed by more text: the fields span the object alone.
    const QByteArray followed = "{\"a\":{\"b\":\"}\"}} ,{\"c\":1}]"_ba;
    QCOMPARE(JsonFields(followed).rawText().toByteArray(), "{\"a\":{\"b\":\"}\"}}"_ba);
    const JsonFields notObject("[1,2]"_ba);
    QVERIFY(!notObject.isObject());
    QVERIFY(!notObject.has("0"_L1));
}

// Past the hashed members, lookups scan; the last of a key written twice still wins.
void JsonReadTest::manyMembers()
{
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
