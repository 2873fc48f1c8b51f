// The status viewer's playing: which status is shown after taps and timer ends, which ids are reported as
// viewed, the bars' fills, and closing after the last status.

#include "status_viewer_controller.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one text status per id. The ids stay variants, so a row may pass numbers or strings and
// the controller meets them just as given. The taps test builds its own records instead, with an
// id and nothing else.
QVariantList statusesWithIds(const QVariantList &ids)
{
    QVariantList out;
    for (const QVariant &id : ids)
        out.append(QVariantMap{{u"id"_s, id}, {u"type"_s, u"text"_s}, {u"content"_s, u"s"_s}});
    return out;
}

// Takes the parsed group without asking whether parsing worked, so a record given here must be one
// that fromJson accepts.
StatusGroup groupFrom(const QVariantMap &record)
{
    return StatusGroup::fromJson(QJsonObject::fromVariantMap(record)).value();
}

// The user has a display name but no username, and the avatar is a path without a host; names_data
// and avatarIsAbsolute both build on that.
QVariantMap groupOf(bool mine)
{
    return {{u"user"_s, QVariantMap{{u"display_name"_s, u"Bob Brown"_s}, {u"avatar"_s, u"/uploads/b.png"_s}}},
            {u"is_me"_s, mine}};
}

// The first argument of every recorded emission, in the order they were emitted, so a test can
// compare the order and repeats of reports and not just their number.
QList<int> reportsOf(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &call : spy)
        out.append(call.at(0).toInt());
    return out;
}

} // namespace

// Each test, and each data row, builds its own controller, so no playing state carries over. The
// taps rows keep the timer out of the way and check input alone; playsByItself checks the timer,
// with one tap in between.
class StatusViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Taps: "n" right half, "p" left half. Reports happen on every showing, never for the own group, never
    // for an id that is no number (reported as 0).
    void taps_data()
    {
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<QString>("taps");
        QTest::addColumn<QList<int>>("reported");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("closed");
        const QVariantList three{1, 2, 3};
        QTest::newRow("opened") << false << three << "" << QList<int>{1} << 0 << false;
        QTest::newRow("forward") << false << three << "nn" << QList<int>{1, 2, 3} << 2 << false;
        // The third tap finds no status to go to: the viewer closes, and the index stays on the
        // last status, 2, instead of moving to 3.
        QTest::newRow("past the last closes") << false << three << "nnn" << QList<int>{1, 2, 3} << 2 << true;
        QTest::newRow("back reports again") << false << three << "np" << QList<int>{1, 2, 1} << 0 << false;
        // Starting the first status over is not a new showing: two taps back leave the single
        // report made on opening.
        QTest::newRow("back at the first only restarts") << false << three << "pp" << QList<int>{1} << 0 << false;
        QTest::newRow("one status, right closes") << false << QVariantList{7} << "n" << QList<int>{7} << 0 << true;
        QTest::newRow("one status, left stays") << false << QVariantList{7} << "p" << QList<int>{7} << 0 << false;
        // Index runs 0, 1, 2, 1. The taps work as in any other group; just the reports are
        // missing.
        QTest::newRow("own group reports nothing") << true << three << "nnp" << QList<int>{} << 1 << false;
        QTest::newRow("ids as digits") << false << QVariantList{u"41"_s, 42} << "n" << QList<int>{41, 42} << 1 << false;
        QTest::newRow("no number, no report") << false << QVariantList{0, 5} << "n" << QList<int>{5} << 1 << false;
        QTest::newRow("negative") << false << QVariantList{-4} << "" << QList<int>{} << 0 << false;
        // The cast comes before the shift because shifting a plain int by 33 is undefined. The
        // result, 8589934592, does not fit an int and must be left out, not cut down to some other
        // id.
        QTest::newRow("beyond an int") << false << QVariantList{qint64(1) << 33, 9} << "n" << QList<int>{9} << 1 << false;
        QTest::newRow("taps after closing do nothing") << false << QVariantList{1} << "npn" << QList<int>{1} << 0 << true;
    }
    void taps()
    {
        QFETCH(bool, mine);
        QFETCH(QVariantList, ids);
        QFETCH(QString, taps);
        QFETCH(QList<int>, reported);
        QFETCH(int, index);
        QFETCH(bool, closed);
        StatusViewerController c;
        // A minute per status keeps the timer from moving the index while the taps run, so the
        // taps alone decide the result.
        c.setTimings({.perStatus = std::chrono::minutes(1)});
        c.setGroup(groupFrom(groupOf(mine)));
        QVariantList statuses;
        for (const QVariant &id : ids)
            statuses.append(QVariantMap{{u"id"_s, id}});
        c.setStatuses(statuses);
        // The spies must exist before begin(), which already reports the first status. No event
        // loop runs between here and the comparisons, so reports and closing have to be emitted
        // directly within the calls.
        QSignalSpy reports(&c, &StatusViewerController::reported);
        QSignalSpy finished(&c, &StatusViewerController::finished);
        c.begin();
        for (const QChar tap : taps) {
            if (tap == u'n')
                c.next();
            else
                c.previous();
        }
        QCOMPARE(reportsOf(reports), reported);
        QCOMPARE(c.index(), index);
        QCOMPARE(c.isClosed(), closed);
        // Closing is announced exactly once. For "npn" the first tap closes, and the two after it
        // must not emit finished again.
        QCOMPARE(finished.count(), closed ? 1 : 0);
    }

    // Each status plays for its time, the bars before it full, its own filling, those after it empty; after
    // the last the viewer closes and nothing runs any more.
    void playsByItself()
    {
        StatusViewerController c;
        c.setTimings({.perStatus = std::chrono::milliseconds(600)});
        c.setGroup(groupFrom(groupOf(false)));
        c.setStatuses(statusesWithIds({1, 2, 3}));
        QSignalSpy reports(&c, &StatusViewerController::reported);
        QSignalSpy finished(&c, &StatusViewerController::finished);
        c.begin();
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(c.fills(), (QVariantList{0.0, 0.0, 0.0}));
        // Catches the first bar while it is filling: above 0.2 means about 120 of the 600 ms have
        // passed, with the first status still showing.
        QTRY_VERIFY(c.progress() > 0.2 && c.index() == 0);
        QTRY_COMPARE(c.index(), 1);
        // One copy for all three checks, so they describe the same moment. The second bar has
        // already started, hence an upper limit of 0.9 instead of an exact value.
        const QVariantList fills = c.fills();
        QCOMPARE(fills[0].toReal(), 1.0);
        QVERIFY(fills[1].toReal() < 0.9);
        QCOMPARE(fills[2].toReal(), 0.0);
        // A tap back gives the first status its whole time again.
        c.previous();
        QCOMPARE(c.index(), 0);
        QCOMPARE(c.progress(), 0.0);
        QCOMPARE(c.fills(), (QVariantList{0.0, 0.0, 0.0}));
        // Three statuses of 600 ms need about 1.8 s from here; the longer limit leaves room for a
        // slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 6000);
        QCOMPARE(c.index(), 2);
        // 1 and 2 come from before the tap back, then 1, 2 and 3 from the run that starts over.
        QCOMPARE(reportsOf(reports), (QList<int>{1, 2, 1, 2, 3}));
        // Longer than one status's time, so a timer still running after closing would show up as a
        // second finished or a sixth report.
        QTest::qWait(900);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(reports.count(), 5);
    }

    // The statuses and group it was opened with stay while it plays.
    void keepsItsCopy()
    {
        StatusViewerController c;
        c.setGroup(groupFrom(groupOf(false)));
        c.setStatuses(statusesWithIds({1, 2}));
        c.begin();
        // Had these two calls reached the running viewer, the count would be 1, the name "My
        // status", and the next tap would close instead of reaching index 1.
        c.setStatuses(statusesWithIds({5}));
        c.setGroup(groupFrom(groupOf(true)));
        QCOMPARE(c.count(), 2);
        QCOMPARE(c.name(), u"Bob Brown"_s);
        c.next();
        QCOMPARE(c.index(), 1);
    }

    void names_data()
    {
        QTest::addColumn<QVariantMap>("group");
        QTest::addColumn<QString>("name");
        // The own group's record carries "Bob Brown" as well; is_me wins over the display name.
        QTest::newRow("own") << groupOf(true) << u"My status"_s;
        QTest::newRow("display name") << groupOf(false) << u"Bob Brown"_s;
        // Without is_me the group counts as someone else's, and without a display name the
        // username is used.
        QTest::newRow("user name") << QVariantMap{{u"user"_s, QVariantMap{{u"username"_s, u"bob"_s}}}} << u"bob"_s;
        QTest::newRow("nameless") << QVariantMap{{u"user"_s, QVariantMap{}}} << QString();
    }
    void names()
    {
        QFETCH(QVariantMap, group);
        QFETCH(QString, name);
        StatusViewerController c;
        c.setGroup(groupFrom(group));
        QCOMPARE(c.name(), name);
    }

    void avatarIsAbsolute()
    {
        StatusViewerController c;
        c.setGroup(groupFrom(groupOf(false)));
        // The prefix also matches https, so the test does not depend on the scheme of the
        // configured server.
        QVERIFY(c.avatar().startsWith(u"http"_s));
        QVERIFY(c.avatar().endsWith(u"/uploads/b.png"_s));
    }

    void noStatusesCloses()
    {
        StatusViewerController c;
        QSignalSpy finished(&c, &StatusViewerController::finished);
        // Neither a group nor statuses were set; begin() must cope with that and close at once,
        // without waiting for a timer.
        c.begin();
        QCOMPARE(finished.count(), 1);
    }
};

// The controller needs an event loop for its timer but no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(StatusViewerTest)
#include "tst_status_viewer.moc"
