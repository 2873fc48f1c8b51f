/*
 * Checks the functions that turn loosely typed JSON from the service into values the program can
 * use: times, absolute URLs, profile links and the user's own record. Most tests are tables in
 * which a _data slot lists input and expected output, and many rows cover missing, null or wrongly
 * typed input. The service host is process-wide state, so init() sets it again before every row.
 * The expected local times are written for the Helsinki zone and fail under another TZ.
 */
#include "config/environment_config.h"
#include "core/api/abs_url.h"
#include "core/api/me.h"
#include "core/api/profile_link.h"
#include "core/api/server_time.h"
#include "core/models/json_read.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Runs with TZ=Europe/Helsinki (see CMakeLists), so that "local" differs from UTC.
class ApiReadersTest : public QObject
{
    Q_OBJECT

    static void useHost(const QString &host, const QString &override = {})
    {
        // Starting from default settings means that an override from an earlier row is gone unless
        // this call passes one.
        EnvironmentConfig::Settings s;
        s.serviceHost = host;
        s.serviceUrlOverride = override;
        EnvironmentConfig::setForTests(s);
    }

private Q_SLOTS:
    void init() { useHost(u"service.test"_s); }

    void serverTime_data()
    {
        QTest::addColumn<QJsonValue>("value");
        // An invalid date marks the rows where the reader must give no value; serverTime()
        // compares has_value() with isValid().
        QTest::addColumn<QDateTime>("utc"); // invalid: none
        QTest::addColumn<QTime>("localTime");
        const QDateTime none;
        // Without a zone the text counts as UTC. Helsinki is two hours ahead in winter, so
        // 10:20:30 shows as 12:20:30; the July row has three hours and shows 13:20:30.
        QTest::newRow("blank between, no zone: UTC") << QJsonValue(u"2024-03-05 10:20:30"_s)
                                                     << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC) << QTime(12, 20, 30);
        QTest::newRow("summer time") << QJsonValue(u"2024-07-05 10:20:30"_s)
                                     << QDateTime(QDate(2024, 7, 5), QTime(10, 20, 30), Qt::UTC) << QTime(13, 20, 30);
        QTest::newRow("T and Z") << QJsonValue(u"2024-03-05T10:20:30Z"_s)
                                 << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC) << QTime(12, 20, 30);
        // The offset is taken off to reach UTC: 10:20:30 less 5:30 is 04:50:30, which is 06:50:30
        // in Helsinki.
        QTest::newRow("offset with colon") << QJsonValue(u"2024-03-05T10:20:30+05:30"_s)
                                           << QDateTime(QDate(2024, 3, 5), QTime(4, 50, 30), Qt::UTC) << QTime(6, 50, 30);
        // A negative offset is added instead: 10:20:30 plus two hours is 12:20:30 UTC.
        QTest::newRow("offset without colon") << QJsonValue(u"2024-03-05 10:20:30-0200"_s)
                                              << QDateTime(QDate(2024, 3, 5), QTime(12, 20, 30), Qt::UTC) << QTime(14, 20, 30);
        QTest::newRow("fraction and blanks around") << QJsonValue(u"  2024-03-05 10:20:30.250 \n"_s)
                                                    << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 250), Qt::UTC) << QTime(12, 20, 30, 250);
        // QDateTime holds milliseconds, so .123456 is cut to 123.
        QTest::newRow("microseconds") << QJsonValue(u"2024-03-05T10:20:30.123456Z"_s)
                                      << QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 123), Qt::UTC) << QTime(12, 20, 30, 123);
        QTest::newRow("no seconds") << QJsonValue(u"2024-03-05 10:20"_s)
                                    << QDateTime(QDate(2024, 3, 5), QTime(10, 20), Qt::UTC) << QTime(12, 20);
        QTest::newRow("leap day") << QJsonValue(u"2024-02-29 00:00:00"_s)
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC) << QTime(2, 0);
        QTest::newRow("empty") << QJsonValue(u""_s) << none << QTime();
        QTest::newRow("blank") << QJsonValue(u"   "_s) << none << QTime();
        QTest::newRow("no date") << QJsonValue(u"soon"_s) << none << QTime();
        // A date without a time gives no value; it is not taken as midnight.
        QTest::newRow("date only") << QJsonValue(u"2024-03-05"_s) << none << QTime();
        QTest::newRow("no such day") << QJsonValue(u"2023-02-29 10:00:00"_s) << none << QTime();
        // Refused, not carried over to midnight of the next day.
        QTest::newRow("hour 24") << QJsonValue(u"2024-03-05 24:00:00"_s) << none << QTime();
        QTest::newRow("lower-case z") << QJsonValue(u"2024-03-05T10:20:30z"_s) << none << QTime();
        // A blank may stand between date and time, but not before the offset.
        QTest::newRow("two blanks") << QJsonValue(u"2024-03-05 10:20:30 +02:00"_s) << none << QTime();
        QTest::newRow("offset out of range") << QJsonValue(u"2024-03-05T10:20:30+25:00"_s) << none << QTime();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none << QTime();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << none << QTime();
        // The digits look like a date, but a time must come as text.
        QTest::newRow("number") << QJsonValue(20240305) << none << QTime();
    }

    void serverTime()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QDateTime, utc);
        QFETCH(QTime, localTime);
        const std::optional<QDateTime> t = parseServerTime(value);
        QCOMPARE(t.has_value(), utc.isValid());
        if (!t)
            return;
        QCOMPARE(t->toUTC(), utc);
        QCOMPARE(t->time(), localTime); // the wall clock of the local zone
        // The result must carry the local offset of its own date, besides naming the right
        // instant.
        QCOMPARE(t->offsetFromUtc(), utc.toLocalTime().offsetFromUtc());
        LocalTimeCache cache;
        // Parsing through an empty cache must give the same instant as parsing without one.
        QCOMPARE(parseServerTime(value.toString(), &cache), t);
    }

    // A batch's cache must give what the system's local time gives, on both sides of each change of offset
    // and in any order.
    void localTimeCache()
    {
        // Both changes of 2024 fall at 01:00 UTC: Helsinki goes from +2 to +3 hours here and back
        // to +2 in October.
        const QDateTime spring(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC);
        const QDateTime autumn(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC);
        QList<qint64> instants;
        for (const QDateTime &change : {spring, autumn}) {
            // The steps, in milliseconds, reach from just over an hour before the change to a day
            // after it, with the two instants that touch it. After the autumn change the local
            // hour from 3:00 to 4:00 comes a second time, so the offset has to be compared as well
            // as the clock time.
            for (const qint64 delta : {-3600001LL, -1LL, 0LL, 1LL, 1800000LL, 86400000LL})
                instants.append(change.toMSecsSinceEpoch() + delta);
        }
        // Instants in other years make the cache leave the offsets it has met around the 2024
        // changes.
        instants.append(QDateTime(QDate(2023, 7, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        instants.append(QDateTime(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
        LocalTimeCache cache;
        // One cache serves all three rounds and the list is reversed after each, so entries stored
        // while going forward are also met going backward.
        for (int round = 0; round < 3; ++round) {
            for (const qint64 ms : instants) {
                const QDateTime system = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
                const QDateTime local = cache.toLocal(ms);
                QCOMPARE(local.toMSecsSinceEpoch(), ms);
                QCOMPARE(local.offsetFromUtc(), system.offsetFromUtc());
                QCOMPARE(local.time(), system.time());
                QCOMPARE(local.date(), system.date());
            }
            std::reverse(instants.begin(), instants.end());
        }
        // Fixed numbers, so that the test does not rest on comparing the system with itself: 10800
        // seconds at the change and 7200 one millisecond earlier. They also fail if the TZ is not
        // set.
        QCOMPARE(localDateTime(spring.toMSecsSinceEpoch()).offsetFromUtc(), 3 * 3600);
        QCOMPARE(localDateTime(spring.toMSecsSinceEpoch() - 1).offsetFromUtc(), 2 * 3600);
    }

    void absoluteUrl_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<QString>>("expected");
        // An empty override leaves the service host in force, reached over https.
        const QString prod;
        const QString dev = u"http://127.0.0.1:8787"_s;
        QTest::newRow("relative") << prod << QJsonValue(u"uploads/a.jpg"_s) << std::optional(u"https://service.test/uploads/a.jpg"_s);
        // Joined with a single slash, so the result is the same as for the path without one.
        QTest::newRow("leading slash") << prod << QJsonValue(u"/uploads/a.jpg"_s) << std::optional(u"https://service.test/uploads/a.jpg"_s);
        QTest::newRow("https") << prod << QJsonValue(u"https://cdn.test/a.jpg"_s) << std::optional(u"https://cdn.test/a.jpg"_s);
        QTest::newRow("http") << prod << QJsonValue(u"http://cdn.test/a.jpg"_s) << std::optional(u"http://cdn.test/a.jpg"_s);
        QTest::newRow("data") << prod << QJsonValue(u"data:image/png;base64,AAAA"_s) << std::optional(u"data:image/png;base64,AAAA"_s);
        // A number is read as its text and then treated like any relative path.
        QTest::newRow("number") << prod << QJsonValue(5) << std::optional(u"https://service.test/5"_s);
        QTest::newRow("empty") << prod << QJsonValue(u""_s) << std::optional<QString>();
        QTest::newRow("null") << prod << QJsonValue(QJsonValue::Null) << std::optional<QString>();
        QTest::newRow("development, relative") << dev << QJsonValue(u"uploads/a.jpg"_s) << std::optional(u"http://127.0.0.1:8787/uploads/a.jpg"_s);
        QTest::newRow("development, slash") << dev << QJsonValue(u"/uploads/a.jpg"_s) << std::optional(u"http://127.0.0.1:8787/uploads/a.jpg"_s);
    }

    void absoluteUrl()
    {
        QFETCH(QString, override);
        QFETCH(QJsonValue, value);
        // Replaces the settings from init(), as the override differs from row to row.
        useHost(u"service.test"_s, override);
        QTEST(absUrl(value), "expected");
    }

    // The user name as one URI component, as it is: the screens trim it where it was typed.
    void profileLink_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << u"bob_b-1.x"_s << u"https://kv.example/s/bob_b-1.x"_s;
        QTest::newRow("space") << u"bob brown"_s << u"https://kv.example/s/bob%20brown"_s;
        QTest::newRow("not trimmed") << u" bob"_s << u"https://kv.example/s/%20bob"_s;
        // These marks stay as they are, as in JavaScript's encodeURIComponent. The next row has
        // marks that would change the meaning of the URL and must be encoded.
        QTest::newRow("kept marks") << u"a!~*'()"_s << u"https://kv.example/s/a!~*'()"_s;
        QTest::newRow("reserved marks") << u"a/b?c#d&e+f"_s << u"https://kv.example/s/a%2Fb%3Fc%23d%26e%2Bf"_s;
        QTest::newRow("non-ASCII") << u"zoë"_s << u"https://kv.example/s/zo%C3%AB"_s;
    }
    void profileLink()
    {
        QFETCH(QString, username);
        // The leading :: is needed, because inside the class the name profileLink means this slot
        // and hides the free function.
        QTEST(::profileLink(u"kv.example"_s, username), "link");
    }

    void me_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<std::optional<QString>>("username");
        QTest::addColumn<std::optional<QString>>("avatar");
        // The id may come as text. Without a display name the user name stands in for it.
        QTest::newRow("id text and user name") << R"({"id":"42","username":"ann"})"_ba << 42 << u"ann"_s
                                               << std::optional(u"ann"_s) << std::optional<QString>();
        // With nothing to read, the id is 0 and the name shown is "Me".
        QTest::newRow("empty") << "{}"_ba << 0 << u"Me"_s << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("display name first") << R"({"id":3,"display_name":"Ann","username":"ann","avatar":"/u/3.png"})"_ba
                                            << 3 << u"Ann"_s << std::optional(u"ann"_s) << std::optional(u"https://service.test/u/3.png"_s);
        QTest::newRow("absolute avatar kept") << R"({"avatar":"https://cdn.test/a.png","display_name":7})"_ba << 0 << u"7"_s
                                              << std::optional<QString>() << std::optional(u"https://cdn.test/a.png"_s);
        // An id written as 42.0 is refused and reads as 0. The parsed object cannot show how a
        // number was written; the raw text can.
        QTest::newRow("real id") << R"({"id":42.0})"_ba << 0 << u"Me"_s << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("null user name") << R"({"id":1,"username":null,"display_name":null})"_ba << 1 << u"Me"_s
                                        << std::optional<QString>() << std::optional<QString>();
    }

    void me()
    {
        QFETCH(QByteArray, json);
        // Both arguments must come from the same bytes, since the record is read from the parsed
        // object and its raw text together.
        const Me m = Me::fromJson(QJsonDocument::fromJson(json).object(), RawJsonObject(json));
        QTEST(m.id, "id");
        QTEST(m.displayName, "displayName");
        QTEST(m.username, "username");
        QTEST(m.avatar, "avatar");
    }

    void meToJson()
    {
        Me m;
        m.id = 42;
        m.displayName = u"Ann \"A\" \u00e9"_s;
        m.avatar = u"https://service.test/u.png"_s;
        const QByteArray text = m.toJson();
        // The keys stand in a fixed order that is not alphabetical, an unset user name is written
        // as null, and é goes out as its two UTF-8 bytes without an escape.
        QCOMPARE(text, "{\"id\":42,\"display_name\":\"Ann \\\"A\\\" \xc3\xa9\",\"username\":null,\"avatar\":\"https://service.test/u.png\"}"_ba);
        // Reading the text back must give an equal record. The avatar is already absolute, so
        // reading does not change it.
        QCOMPARE(Me::fromJson(QJsonDocument::fromJson(text).object(), RawJsonObject(text)), m);
    }
};

QTEST_GUILESS_MAIN(ApiReadersTest)
#include "tst_api_readers.moc"
