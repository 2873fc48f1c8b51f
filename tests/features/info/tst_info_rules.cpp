// The information panel's rules as tables: reading the group details in both shapes, the member rows and their
// filter, the subtitle and the about text.
#include "info_rules.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that fails to parse gives a null document, whose object() is an empty object. A typo in a
// table row therefore shows up as a reply with no keys, not as a parse error here.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Goes through QVariant because the member rules take QVariantMap. An element that is not an
// object becomes an empty map and malformed text an empty list, so the lists written in this file
// have to be well formed.
QList<QVariantMap> members(const char *text)
{
    QList<QVariantMap> out;
    for (const QVariant &v : QJsonDocument::fromJson(QByteArray(text)).toVariant().toList())
        out.append(v.toMap());
    return out;
}

} // namespace

// Each slot with a _data partner runs once per row of that table. QFETCH looks a column up by name
// and type, so a renamed or retyped column must be changed in both functions.
class InfoRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readDetails_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("count"); // -1: not read
        QTest::addColumn<QString>("description");
        QTest::newRow("nested") << json(R"({"success":true,"conversation":{"members":[{"id":1},{"id":2}],"description":"Trip"}})")
                                << 2 << u"Trip"_s;
        QTest::newRow("top level") << json(R"({"members":[{"id":1}],"description":"Top"})") << 1 << u"Top"_s;
        // A "conversation" that is a string is passed over and the members beside it are read,
        // hence a count of 1.
        QTest::newRow("conversation not an object: the reply itself")
            << json(R"({"conversation":"x","members":[{"id":3}]})") << 1 << QString();
        QTest::newRow("no members, no description") << json(R"({"conversation":{}})") << 0 << QString();
        QTest::newRow("number as description") << json(R"({"conversation":{"description":42}})") << 0 << u"42"_s;
        QTest::newRow("members not a list") << json(R"({"conversation":{"members":{"id":1}}})") << -1 << QString();
        // One bad element rejects the whole list: {"id":1} is valid, yet the expected result is no
        // details at all, not a count of 1.
        QTest::newRow("a member not an object") << json(R"({"conversation":{"members":[{"id":1},7]}})") << -1 << QString();
    }
    void readDetails()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(int, count);
        QFETCH(QString, description);
        const auto details = InfoRules::readDetails(reply);
        // Zero members still counts as read: an empty conversation object expects a value with an
        // empty list, and only -1 expects none.
        QCOMPARE(details.has_value(), count >= 0);
        if (details) {
            QCOMPARE(details->members.size(), count);
            QCOMPARE(details->description, description);
        }
    }

    void memberRow_data()
    {
        QTest::addColumn<QVariantMap>("member");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatarName");
        QTest::addColumn<int>("userId");
        QTest::addColumn<bool>("hasId");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("status");
        // value(0) takes the single member out of the list, or an empty map if the text gave none.
        auto m = [](const char *text) { return members(text).value(0); };
        QTest::newRow("display name, admin")
            << m(R"([{"id":2,"display_name":"Bob","username":"bob","role":"admin","status_message":"Hi"}])")
            << u"Bob"_s << u"Bob"_s << 2 << true << true << u"Hi"_s;
        // The id may come under "user_id" and as text: "3" must become 3. A status of spaces only
        // is expected back empty.
        QTest::newRow("user name, id as text")
            << m(R"([{"user_id":"3","username":"carol","role":"member","status_message":"  "}])")
            << u"carol"_s << u"carol"_s << 3 << true << false << QString();
        // Id 1 is the viewer's id passed in memberRow(), so the label turns into "You" while the
        // avatar keeps the real name.
        QTest::newRow("own row") << m(R"([{"id":1,"display_name":"Alice"}])") << u"You"_s << u"Alice"_s << 1 << true
                                 << false << QString();
        // A missing id reads as 0, so hasId is what tells it from a real one. The label stays
        // empty, but the avatar still gets "?".
        QTest::newRow("no name, no id") << m(R"([{"role":"admin"}])") << QString() << u"?"_s << 0 << false << true
                                        << QString();
        QTest::newRow("id not a whole number") << m(R"([{"id":"x7","display_name":"Z"}])") << u"Z"_s << u"Z"_s << 0
                                               << false << false << QString();
    }
    void memberRow()
    {
        QFETCH(QVariantMap, member);
        QFETCH(QString, name);
        QFETCH(QString, avatarName);
        QFETCH(int, userId);
        QFETCH(bool, hasId);
        QFETCH(bool, admin);
        QFETCH(QString, status);
        const QVariantMap row = InfoRules::memberRow(member, 1);
        // A key missing from the row reads as an empty string, 0 or false, so rows expecting those
        // values pass whether the key is absent or set to them.
        QCOMPARE(row.value(u"name"_s).toString(), name);
        QCOMPARE(row.value(u"avatarName"_s).toString(), avatarName);
        QCOMPARE(row.value(u"userId"_s).toInt(), userId);
        QCOMPARE(row.value(u"hasId"_s).toBool(), hasId);
        QCOMPARE(row.value(u"admin"_s).toBool(), admin);
        QCOMPARE(row.value(u"status"_s).toString(), status);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // The last, empty name is member 5, who has neither name; an empty query must keep that
        // member too.
        QTest::newRow("empty: all") << QString() << QStringList{u"Bob Brown"_s, u"carol"_s, u"Émile"_s, QString()};
        QTest::newRow("spaces only: all") << u"   "_s << QStringList{u"Bob Brown"_s, u"carol"_s, u"Émile"_s, QString()};
        QTest::newRow("case ignored") << u"BRO"_s << QStringList{u"Bob Brown"_s};
        QTest::newRow("user name when no display name") << u"car"_s << QStringList{u"carol"_s};
        QTest::newRow("non-ASCII case") << u"émi"_s << QStringList{u"Émile"_s};
        // Trimmed to "o", the query matches inside "Bob Brown" and "carol" but not "Émile".
        QTest::newRow("trimmed") << u" o "_s << QStringList{u"Bob Brown"_s, u"carol"_s};
        // "zed" is Émile's user name, but a display name hides the user name from the search, so
        // nothing matches.
        QTest::newRow("none") << u"zed"_s << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        const auto all = members(R"([{"id":2,"display_name":"Bob Brown"},{"id":3,"username":"carol"},
                                     {"id":4,"display_name":"Émile","username":"zed"},{"id":5}])");
        QStringList got;
        for (const QVariantMap &m : InfoRules::filterMembers(all, query))
            got << InfoRules::memberName(m);
        // Comparing whole lists checks the order as well: matches must keep the order of the
        // input.
        QCOMPARE(got, names);
    }

    void subtitle_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("expected");
        // With a count of 0 the text ends after the separator instead of saying "0 members".
        QTest::newRow("group before members") << true << 0 << QString() << false << u"Group · "_s;
        QTest::newRow("group with members") << true << 3 << QString() << false << u"Group · 3 members"_s;
        // Online is true here on purpose: a user name takes precedence over the presence text.
        QTest::newRow("user name") << false << 0 << u"bob"_s << true << u"@bob"_s;
        QTest::newRow("online") << false << 0 << QString() << true << u"Online"_s;
        QTest::newRow("offline") << false << 0 << QString() << false << u"Offline"_s;
    }
    void subtitle()
    {
        QFETCH(bool, group);
        QFETCH(int, count);
        QFETCH(QString, username);
        QFETCH(bool, online);
        QFETCH(QString, expected);
        QCOMPARE(InfoRules::subtitle(group, count, username, online), expected);
    }

    void aboutText()
    {
        // Whitespace alone, line breaks included, counts as no text and gives the default, as a
        // null string does.
        QCOMPARE(InfoRules::aboutText(u" \n "_s), u"Hey there! I am using Kestrivel."_s);
        QCOMPARE(InfoRules::aboutText(QString()), u"Hey there! I am using Kestrivel."_s);
        QCOMPARE(InfoRules::aboutText(u"Busy"_s), u"Busy"_s);
    }
};

// The rules work on plain values, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(InfoRulesTest)
#include "tst_info_rules.moc"
