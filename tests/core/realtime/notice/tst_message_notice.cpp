// Whether a message event becomes a desktop notification, and what it says.
#include "core/realtime/message_notice.h"
#include "core/realtime/notice_ledger.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Drives decideMessageNotice and NoticeLedger with fixed inputs, so no result depends on the real
// clock. QtTest runs each _data slot first and then calls the slot of the same name once per row.
// The decision rows carry an event as JSON bytes plus the window state, and the test slot parses
// them, builds a NoticeContext and compares the outcome. The ledger test is one sequence instead:
// each step relies on the claims before it, so its lines can't be reordered. std::optional<int> is
// declared as a metatype because it serves as a column type.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Noon UTC held as local time, so on a machine outside UTC an age computed by mixing the two
// clocks would be off by the zone offset.
const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC).toLocalTime();

// Turns an age into the zone-less text used for created_at: 30 gives "2024-05-01 11:59:30". Going
// back to UTC first matters, since the text has no offset to tell a reader otherwise.
QString utcText(int secondsBeforeNow)
{
    return now.toUTC().addSecs(-secondsBeforeNow).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

} // namespace

class MessageNoticeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("chatsTab");
        QTest::addColumn<std::optional<int>>("selected");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        // A typed empty value, because QtTest checks the type of each streamed value against its
        // column and a bare std::nullopt is not a std::optional<int>.
        const std::optional<int> none;
        // A fresh message event of conversation 9 with the given members added.
        auto event = [](const QByteArray &members, int ageSeconds = 30) {
            // The members come first and type and conversation_id are then set over them, so a row
            // can't change those two. created_at is filled in only when absent, which lets a row
            // supply its own unreadable time.
            QJsonObject object = QJsonDocument::fromJson(members).object();
            object.insert("type"_L1, "new_message"_L1);
            object.insert("conversation_id"_L1, 9);
            if (!object.contains("created_at"_L1))
                object.insert("created_at"_L1, utcText(ageSeconds));
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        // Focused and on the chats tab, yet shown, because the selected conversation is 3 and the
        // event belongs to 9.
        QTest::newRow("from someone else") << event(R"({"sender_id":4,"sender_name":"Bo","content":"hi"})")
                                           << true << true << std::optional<int>(3) << true << u"Bo"_s << u"hi"_s;
        // Sender 7 equals the myUserId that decision() puts in the context.
        QTest::newRow("own message") << event(R"({"sender_id":7,"content":"hi"})") << false << true << none << false << QString() << QString();
        QTest::newRow("no sender") << event(R"({"content":"hi"})") << false << true << none << false << QString() << QString();
        // A null sender_id counts as absent, so the next key is tried, and an id sent as the text
        // "4" is accepted.
        QTest::newRow("sender null, then from_user_id") << event(R"({"sender_id":null,"from_user_id":"4","from_display_name":"Bo","content":"x"})")
                                                        << false << true << none << true << u"Bo"_s << u"x"_s;
        QTest::newRow("sender not an integer") << event(R"({"sender_id":"4a","content":"hi"})") << false << true << none << false << QString() << QString();
        // Together with the next row this pins the age limit as inclusive: 91 seconds is refused,
        // 90 still passes. Neither the next row nor its event names a sender, so the title there
        // is the fallback.
        QTest::newRow("91 s old") << event(R"({"sender_id":4,"content":"hi"})", 91)
                                  << false << true << none << false << QString() << QString();
        QTest::newRow("90 s old") << event(R"({"sender_id":4,"content":"hi"})", 90)
                                  << false << true << none << true << u"Kestrivel"_s << u"hi"_s;
        // A time that can't be read does not count as old, so the notice still appears.
        QTest::newRow("unreadable time") << event(R"({"sender_id":4,"content":"hi","created_at":"yesterday"})")
                                         << false << true << none << true << u"Kestrivel"_s << u"hi"_s;
        // Suppression takes all three conditions at once: focus, chats tab and the same
        // conversation selected. The next two rows each drop one of them and expect a notice.
        QTest::newRow("that chat open in the focused window") << event(R"({"sender_id":4,"content":"hi"})")
                                                              << true << true << std::optional<int>(9) << false << QString() << QString();
        QTest::newRow("that chat open, window not focused") << event(R"({"sender_id":4,"content":"hi"})")
                                                            << false << true << std::optional<int>(9) << true << u"Kestrivel"_s << u"hi"_s;
        QTest::newRow("that chat selected, other tab") << event(R"({"sender_id":4,"content":"hi"})")
                                                       << true << false << std::optional<int>(9) << true << u"Kestrivel"_s << u"hi"_s;
        QTest::newRow("muted conversation") << event(R"({"sender_id":4,"content":"hi","is_muted":1})")
                                            << false << true << none << true << u"Kestrivel"_s << u"hi"_s;
        // Empty content falls back to a label for the kind, and the type inside message wins over
        // media_type.
        QTest::newRow("voice, kind from the message object") << event(R"({"sender_id":4,"content":"","message":{"type":"voice"},"media_type":"image"})")
                                                             << false << true << none << true << u"Kestrivel"_s << u"Voice message"_s;
        // The mere presence of a message object settles where the kind is read: without a type in
        // it, media_type "image" is ignored and the generic label is used.
        QTest::newRow("message object without type") << event(R"({"sender_id":4,"message":{},"media_type":"image"})")
                                                      << false << true << none << true << u"Kestrivel"_s << u"New message"_s;
        // media_type is preferred to message_type, hence "Photo" and not "File".
        QTest::newRow("photo, kind from media_type") << event(R"({"sender_id":4,"media_type":"image","message_type":"file"})")
                                                     << false << true << none << true << u"Kestrivel"_s << u"Photo"_s;
        QTest::newRow("file, kind from the message type") << event(R"({"sender_id":4,"msg_type":"file"})")
                                                          << false << true << none << true << u"Kestrivel"_s << u"File"_s;
        QTest::newRow("video") << event(R"({"sender_id":4,"type_of_message":"video"})")
                               << false << true << none << true << u"Kestrivel"_s << u"Video"_s;
        QTest::newRow("audio") << event(R"({"sender_id":4,"media_type":"audio"})")
                               << false << true << none << true << u"Kestrivel"_s << u"Voice message"_s;
        QTest::newRow("kind not in the list") << event(R"({"sender_id":4,"media_type":"sticker"})")
                                              << false << true << none << true << u"Kestrivel"_s << u"New message"_s;
        QTest::newRow("plain text message, no content") << event(R"({"sender_id":4})")
                                                        << false << true << none << true << u"Kestrivel"_s << u"New message"_s;
        // Numbers in text fields are turned into text, not treated as missing.
        QTest::newRow("numeric content and name") << event(R"({"sender_id":4,"content":42,"sender_name":7})")
                                                  << false << true << none << true << u"7"_s << u"42"_s;
    }

    void decision()
    {
        QFETCH(QByteArray, event);
        QFETCH(bool, focused);
        QFETCH(bool, chatsTab);
        QFETCH(std::optional<int>, selected);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(QString, body);

        const QJsonObject object = QJsonDocument::fromJson(event).object();
        // Stops a row with mistyped JSON, which would parse to an empty object and could pass as a
        // refused event.
        QVERIFY(!object.isEmpty());
        const NoticeContext context{.myUserId = 7, .now = now, .windowFocused = focused, .chatsTab = chatsTab, .selectedId = selected};
        const auto notice = decideMessageNotice(object, context);
        // Compared before the early return, so a missing notice fails a row that expects one.
        // Refused rows end there and their empty title and body are never compared.
        QCOMPARE(notice.has_value(), shown);
        if (!notice)
            return;
        QCOMPARE(notice->title, title);
        QCOMPARE(notice->body, body);
        QCOMPARE(notice->conversationId, 9);
    }

    void messageIdOfTheEvent_data()
    {
        // The id column is qint64, so the rows wrap their literals; a plain int would not match
        // the column type.
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<qint64>("id");
        QTest::newRow("message_id") << QByteArray(R"({"message_id":41,"message":{"id":40}})") << qint64(41);
        QTest::newRow("message_id as text") << QByteArray(R"({"message_id":"41"})") << qint64(41);
        QTest::newRow("the message object's id") << QByteArray(R"({"message":{"id":40}})") << qint64(40);
        QTest::newRow("none") << QByteArray(R"({})") << qint64(0);
        // A negative id is reported as 0, the same value as no id at all.
        QTest::newRow("negative") << QByteArray(R"({"message_id":-3})") << qint64(0);
    }

    void messageIdOfTheEvent()
    {
        QFETCH(QByteArray, members);
        QFETCH(qint64, id);
        QJsonObject event = QJsonDocument::fromJson(members).object();
        // Only a foreign sender and some content are added. With no created_at, type or
        // conversation_id, a notice is still expected.
        event.insert("sender_id"_L1, 4);
        event.insert("content"_L1, "hi"_L1);
        const auto notice = decideMessageNotice(event, NoticeContext{.myUserId = 7, .now = now});
        QVERIFY(notice);
        QCOMPARE(notice->messageId, id);
    }

    void ledgerKeepsRecentIdsOnly()
    {
        using namespace std::chrono_literals;
        // Ids stay for 90 seconds, and at most 3 are held.
        NoticeLedger ledger(90s, 3);
        QVERIFY(ledger.claim(1, now));
        // A refused claim does not renew the time: id 1 is gone at 91 seconds, though it would be
        // only 86 seconds old if counted from this call.
        QVERIFY(!ledger.claim(1, now.addSecs(5)));
        QVERIFY(ledger.claim(2, now.addSecs(10)));
        // Once its time is past, an id may be shown again.
        QVERIFY(!ledger.contains(1, now.addSecs(91)));
        QVERIFY(ledger.claim(1, now.addSecs(91)));
        QCOMPARE(ledger.size(), 2); // the first claim of 1 went with its time

        // Read back from its text: what is still young, the oldest dropped beyond the cap.
        QVERIFY(ledger.claim(3, now.addSecs(92)));
        // The fourth id exceeds the cap and pushes out id 2, claimed at 10 seconds. At 95 seconds
        // it would be 85 seconds old, so its absence below comes from the cap and not from age.
        QVERIFY(ledger.claim(4, now.addSecs(93)));
        QCOMPARE(ledger.size(), 3);
        NoticeLedger read(90s, 3);
        read.decode(ledger.encode(), now.addSecs(95));
        QCOMPARE(read.size(), 3);
        QVERIFY(!read.contains(2, now.addSecs(95)));
        QVERIFY(read.contains(1, now.addSecs(95)) && read.contains(4, now.addSecs(95)));
        // Decoding replaces what was held: the three ids are now 107 to 109 seconds old, so none
        // is kept and the earlier contents are gone too.
        read.decode(ledger.encode(), now.addSecs(200));
        QCOMPARE(read.size(), 0);
        read.decode("{not json", now);
        QCOMPARE(read.size(), 0);
        // Bad entries are skipped one by one: 5 has text for a time, 6 has no time, and only 7,
        // with its time in milliseconds since the epoch, is kept.
        read.decode(R"([[5,"x"],[6],[7,)" + QByteArray::number(now.toMSecsSinceEpoch()) + "]]", now);
        QCOMPARE(read.size(), 1);
        QVERIFY(read.contains(7, now));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(MessageNoticeTest)
#include "tst_message_notice.moc"
