// The account pages' rules: what a device, a starred message and a blocked person show, where a starred message
// leads, the profile's about text, and the link code's countdown with its checks for pending requests.
#include "blocked_controller.h"
#include "edit_profile_controller.h"
#include "linked_devices_controller.h"
#include "starred_controller.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <qcorotimer.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks the display rules of the account settings controllers without a window or a service. Most
// tests parse a JSON literal into a record, pass it through a controller's static function or the
// record's own fromJson, and compare the resulting texts and ids. The link code tests instead
// drive a live controller by calling tick() by hand, with a scripted source standing in for the
// service, so no real seconds pass. That script has to be set before the code is shown and must
// outlive a check still waiting in it. Text that is not a JSON object parses to an empty one, so a
// typo in a literal shows up as missing fields.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The service's text of a local wall-clock time, so the expected text holds in any time zone.
QString serviceTime(int day, int hour, int minute)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toUTC().toString(Qt::ISODate);
}

// Pending requests as the checks see them: what each check returns, and whether it waits for release().
struct PendingScript
{
    // Read when a check ends, not when it starts, so a held check returns whatever is here at its
    // release.
    QList<LinkRequest> requests;
    bool hold = false;
    // Counted before any wait, so a check that is still held is included.
    int started = 0;
    QTimer gate;

    // The returned function keeps a pointer to this script, so the script must stay alive and in
    // place while checks can still run.
    LinkedDevicesController::PendingSource source()
    {
        return [this]() -> QCoro::Task<QList<LinkRequest>> {
            // The capture lives in the lambda object, not in the coroutine's frame. Copying the
            // pointer into a local keeps it usable after the wait, even if the lambda object has
            // gone by then.
            PendingScript *self = this;
            ++self->started;
            if (self->hold) {
                self->gate.setSingleShot(true);
                // A minute is far longer than the test needs, so in practice release() ends the
                // wait; the timeout only keeps a forgotten check from hanging forever.
                self->gate.start(60000);
                co_await self->gate;
            }
            co_return self->requests;
        };
    }
    void release()
    {
        // Restarting the running timer with 0 makes it fire on the next pass of the event loop, so
        // the check resumes after this call returns, not inside it. With no check held the timer
        // is left alone; it would not be single-shot yet and would fire repeatedly.
        if (gate.isActive())
            gate.start(0);
    }
};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. The names and
// types in QFETCH must match the columns declared there.
class AccountPagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceRow_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("id");

        const QString at = serviceTime(5, 14, 7);
        const QString morning = serviceTime(12, 9, 5);
        QTest::newRow("desktop in the name") << uR"({"device_name":"Office DESKTOP","device_id":"d1","last_active":"%1"})"_s.arg(at)
                                             << u"desktop"_s << u"Office DESKTOP"_s << u"Last active 5 Mar, 2:07 PM"_s << u"d1"_s;
        // Without last_active the time comes from created_at, and the numeric id 7 comes out as
        // the text "7".
        QTest::newRow("windows in device_name") << uR"({"device_name":"Windows laptop","id":7,"created_at":"%1"})"_s.arg(morning)
                                                << u"desktop"_s << u"Windows laptop"_s << u"Last active 12 Mar, 9:05 AM"_s << u"7"_s;
        // The same words as the row above, but under name: they still become the title, yet the
        // glyph stays a globe because only device_name gave the desktop one. With no time at all
        // the subtitle ends in a dash.
        QTest::newRow("windows only in name") << uR"({"name":"Windows laptop","device_id":"d2"})"_s
                                              << u"globe"_s << u"Windows laptop"_s << u"Last active -"_s << u"d2"_s;
        // Both times are present and the 5 March one wins. A record with no id gives an empty id.
        QTest::newRow("last_active before created_at") << uR"({"name":"Phone","last_active":"%1","created_at":"%2"})"_s.arg(at, morning)
                                                       << u"globe"_s << u"Phone"_s << u"Last active 5 Mar, 2:07 PM"_s << u""_s;
        // A time that can't be parsed is treated like a missing one.
        QTest::newRow("no name, unreadable time") << uR"({"device_id":"d3","last_active":"yesterday"})"_s
                                                  << u"globe"_s << u"Device"_s << u"Last active -"_s << u"d3"_s;
        QTest::newRow("device_id before id") << uR"({"device_id":"abc","id":9,"name":"x"})"_s
                                             << u"globe"_s << u"x"_s << u"Last active -"_s << u"abc"_s;
    }
    void deviceRow()
    {
        QFETCH(QString, record);
        QFETCH(QString, glyph);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, id);
        // The temporary byte array lives until the end of this full expression, so the raw pointer
        // stays valid while json() copies from it.
        const QVariantMap row = LinkedDevicesController::deviceRow(LinkedDevice::fromJson(json(record.toUtf8().constData())));
        QCOMPARE(row.value(u"glyph"_s).toString(), glyph);
        QCOMPARE(row.value(u"title"_s).toString(), title);
        QCOMPARE(row.value(u"subtitle"_s).toString(), subtitle);
        QCOMPARE(row.value(u"id"_s).toString(), id);
    }

    void alertTexts()
    {
        QCOMPARE(LinkedDevicesController::removeText(u"Office PC"_s), u"Office PC will be signed out of Kestrivel."_s);
        // An empty name falls back to a general wording; the approval text below does the same for
        // a request that carries no device name.
        QCOMPARE(LinkedDevicesController::removeText(QString()), u"This device will be signed out of Kestrivel."_s);
        QCOMPARE(LinkedDevicesController::approvalText(LinkRequest::fromJson(json(R"({"device_name":"Pixel"})"))),
                 u"Pixel wants to link to your Kestrivel account."_s);
        QCOMPARE(LinkedDevicesController::approvalText(LinkRequest::fromJson(json(R"({"request_id":"r"})"))),
                 u"A new device wants to link to your Kestrivel account."_s);
        // When both ids are given request_id wins; a numeric id alone is turned into text.
        QCOMPARE(LinkRequest::fromJson(json(R"({"request_id":"r1","id":4})")).id, u"r1"_s);
        QCOMPARE(LinkRequest::fromJson(json(R"({"id":4})")).id, u"4"_s);
    }

    void expiresText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("default lifetime") << 300 << u"Expires in 5:00"_s;
        QTest::newRow("one short") << 299 << u"Expires in 4:59"_s;
        // 65 seconds are one minute and 5 seconds; the seconds are padded to two digits, the
        // minutes are not.
        QTest::newRow("leading zero") << 65 << u"Expires in 1:05"_s;
        QTest::newRow("under a minute") << 5 << u"Expires in 0:05"_s;
        QTest::newRow("zero") << 0 << u"Expires in 0:00"_s;
    }
    void expiresText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(LinkedDevicesController::expiresText(seconds), text);
    }

    // Each tick takes a second off; checks start at the multiples of 3 (0 included), never two at once; at 0
    // the code goes. `held`: the first check is still waiting when later multiples come.
    void countdown_data()
    {
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QList<int>>("checksAt");
        // Five ticks leave 4, 3, 2, 1 and 0 seconds, so checks start at 3 and at 0.
        QTest::newRow("5 s") << 5 << false << QList<int>{3, 0};
        QTest::newRow("7 s") << 7 << false << QList<int>{6, 3, 0};
        // The check begun at 6 is still waiting when 3 and 0 come, so both are skipped rather than
        // queued.
        QTest::newRow("a check still running") << 7 << true << QList<int>{6};
        QTest::newRow("1 s") << 1 << false << QList<int>{0};
    }
    // All ticks run in a plain loop without returning to the event loop. Checks that aren't held
    // must therefore finish within their own tick, or the 7 s row would record only the 6.
    void countdown()
    {
        QFETCH(int, lifetime);
        QFETCH(bool, held);
        QFETCH(QList<int>, checksAt);
        LinkedDevicesController controller;
        PendingScript script;
        script.hold = held;
        controller.setPendingSource(script.source());
        QSignalSpy checks(&controller, &LinkedDevicesController::checkStarted);
        controller.showCode(u"ABCD-1234"_s, lifetime);
        QVERIFY(controller.counting());
        QCOMPARE(controller.expiresText(), LinkedDevicesController::expiresText(lifetime));
        for (int i = 0; i < lifetime; ++i)
            controller.tick();
        QList<int> at;
        // The signal's argument is the number of seconds left when the check started.
        for (const QList<QVariant> &check : checks)
            at.append(check.first().toInt());
        QCOMPARE(at, checksAt);
        QCOMPARE(controller.secondsLeft(), 0);
        QCOMPARE(controller.code(), QString());
        QVERIFY(!controller.counting());
        // Running out clears the code but does not cancel a check already under way.
        QCOMPARE(controller.checking(), held);
        // The script is declared after the controller and so destroyed first; the held check has
        // to finish before this function returns. The wait below runs the event loop that lets the
        // gate fire.
        script.release();
        QTRY_VERIFY(!controller.checking());
    }

    // A request stops the countdown where it stands and asks once; the answer clears the code.
    void pendingRequestStopsTheCountdown()
    {
        LinkedDevicesController controller;
        PendingScript script;
        script.requests = {LinkRequest::fromJson(json(R"({"request_id":"r9","device_name":"Pixel"})"))};
        controller.setPendingSource(script.source());
        QSignalSpy asked(&controller, &LinkedDevicesController::approvalAsked);
        QSignalSpy toasts(&controller, &LinkedDevicesController::toast);
        // From 8 the first tick leaves 7 and starts nothing; the second leaves 6, where the check
        // finds the request. That is why 6 seconds remain below.
        controller.showCode(u"ABCD-1234"_s, 8);
        controller.tick();
        controller.tick();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), u"r9"_s);
        QCOMPARE(asked.first().at(1).toString(), u"Pixel wants to link to your Kestrivel account."_s);
        QVERIFY(!controller.counting());
        QCOMPARE(controller.secondsLeft(), 6);
        QCOMPARE(controller.code(), u"ABCD-1234"_s);
        // Ticks that still come (none should) start no second check while the first waits for its answer.
        controller.tick();
        controller.tick();
        controller.tick();
        // Had the countdown gone on, the three extra ticks would have taken it from 6 to 3 and
        // started a second check.
        QCOMPARE(script.started, 1);
        controller.answer(u"r9"_s, false);
        // The answer completes asynchronously, so the toast is waited for; the code and the
        // checking state are compared only after it has come.
        QTRY_COMPARE(toasts.size(), 1);
        QCOMPARE(toasts.first().first().toString(), u"Request denied"_s);
        QCOMPARE(controller.code(), QString());
        QVERIFY(!controller.checking());
    }

    void starredRow_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("convId");
        QTest::addColumn<QString>("sender");
        QTest::newRow("text") << uR"({"content":"See you","type":"text","conversation_id":12,"sender_name":"Bob"})"_s
                              << u"See you"_s << 12 << u"Bob"_s;
        // A type label replaces the text only when the content is empty, and an id sent as text is
        // read as a number.
        QTest::newRow("empty image") << uR"({"content":"","type":"image","conversation_id":"5"})"_s
                                     << u"Photo"_s << 5 << u""_s;
        QTest::newRow("image with a caption") << uR"({"content":"Sunset","type":"image","conversation_id":5})"_s
                                              << u"Sunset"_s << 5 << u""_s;
        // Only the image rows expect a label of their own; audio without content gets the general
        // one.
        QTest::newRow("audio") << uR"({"type":"audio","conversation_id":3})"_s << u"Message"_s << 3 << u""_s;
        QTest::newRow("number content") << uR"({"content":42,"conversation_id":3})"_s << u"42"_s << 3 << u""_s;
        // 0 means there is no conversation to open. Zero as text, negative and fractional ids all
        // end up there too, so 4.5 is not rounded to a neighbouring conversation.
        QTest::newRow("no conversation") << uR"({"content":"x"})"_s << u"x"_s << 0 << u""_s;
        QTest::newRow("conversation 0 as text") << uR"({"content":"x","conversation_id":"0"})"_s << u"x"_s << 0 << u""_s;
        QTest::newRow("negative conversation") << uR"({"content":"x","conversation_id":-4})"_s << u"x"_s << 0 << u""_s;
        QTest::newRow("real conversation id") << uR"({"content":"x","conversation_id":4.5})"_s << u"x"_s << 0 << u""_s;
    }
    void starredRow()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        QFETCH(int, convId);
        QFETCH(QString, sender);
        const QVariantMap row = StarredController::messageRow(StarredMessage::fromJson(json(record.toUtf8().constData())));
        QCOMPARE(row.value(u"text"_s).toString(), text);
        QCOMPARE(row.value(u"convId"_s).toInt(), convId);
        QCOMPARE(row.value(u"sender"_s).toString(), sender);
    }

    void blockedPerson_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("display name") << uR"({"id":4,"display_name":"Dan","username":"dan"})"_s << u"Dan"_s << 4;
        QTest::newRow("username only") << uR"({"id":"6","username":"eve"})"_s << u"eve"_s << 6;
        // No substitute is made up here: the name stays empty, while the id is still read.
        QTest::newRow("neither") << uR"({"id":8})"_s << u""_s << 8;
        QTest::newRow("no id") << uR"({"display_name":"X"})"_s << u"X"_s << 0;
        // Text that isn't a number gives 0, the same as a missing id.
        QTest::newRow("text id") << uR"({"id":"abc","display_name":"X"})"_s << u"X"_s << 0;
    }
    void blockedPerson()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QFETCH(int, id);
        const QJsonObject person = json(record.toUtf8().constData());
        const BlockedUser user = BlockedUser::fromJson(person);
        QCOMPARE(user.name, name);
        QCOMPARE(user.id, id);
    }

    void aboutOf_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("about");
        QTest::newRow("status message first") << uR"({"status_message":"Hiking","about":"Busy"})"_s << u"Hiking"_s;
        QTest::newRow("about without status") << uR"({"about":"Busy"})"_s << u"Busy"_s;
        // A JSON null counts as absent, so about is used instead.
        QTest::newRow("null status") << uR"({"status_message":null,"about":"Busy"})"_s << u"Busy"_s;
        QTest::newRow("neither") << uR"({"display_name":"Alice"})"_s << u""_s;
    }
    void aboutOf()
    {
        QFETCH(QString, record);
        QFETCH(QString, about);
        QCOMPARE(EditProfileController::aboutOf(MyProfile::fromJson(json(record.toUtf8().constData()))), about);
        // With no profile at all the about text is empty; this holds regardless of the row, so it
        // is simply repeated for each.
        QCOMPARE(EditProfileController::aboutOf(std::nullopt), QString());
    }
};

// Starts a core application without a GUI, which is enough for the timers and the event loop these
// tests wait on.
QTEST_GUILESS_MAIN(AccountPagesTest)
#include "tst_account_pages.moc"
