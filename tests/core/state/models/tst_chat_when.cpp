// The time stamps of the lists count calendar days, so a day of 23 or 25 hours is still one day.
#include "core/state/chat_when.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a local time in a named IANA zone. An id that the system's zone data lacks gives an
// invalid QDateTime, which the isValid check in chatWhen() reports for the `time` column.
QDateTime in(const char *zone, QDate date, QTime time)
{
    return QDateTime(date, time, QTimeZone(zone));
}

} // namespace

class ChatWhenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chatWhen_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");

        const QDate wed(2024, 5, 15); // a Wednesday
        const QDateTime noon(wed, QTime(12, 0));
        QTest::newRow("today, morning") << QDateTime(wed, QTime(9, 5)) << noon << u"9:05 AM"_s;
        QTest::newRow("today, midnight") << QDateTime(wed, QTime(0, 0)) << noon << u"12:00 AM"_s;
        QTest::newRow("today, noon") << QDateTime(wed, QTime(12, 30)) << noon << u"12:30 PM"_s;
        QTest::newRow("today, evening") << QDateTime(wed, QTime(23, 59)) << noon << u"11:59 PM"_s;
        // Only two minutes lie between the times, yet the date has changed, so the text is
        // "Yesterday".
        QTest::newRow("yesterday, late") << QDateTime(wed.addDays(-1), QTime(23, 59))
                                         << QDateTime(wed, QTime(0, 1)) << u"Yesterday"_s;
        QTest::newRow("two days back") << QDateTime(wed.addDays(-2), QTime(23, 0)) << noon << u"Mon"_s;
        // Six days back, 9 May, is the furthest past day shown by its weekday; a seventh would
        // repeat today's own name, so the next row expects the date.
        QTest::newRow("six days back") << QDateTime(wed.addDays(-6), QTime(8, 0)) << noon << u"Thu"_s;
        QTest::newRow("seven days back") << QDateTime(wed.addDays(-7), QTime(8, 0)) << noon << u"08/05/24"_s;
        QTest::newRow("last year") << QDateTime(QDate(2023, 12, 31), QTime(8, 0)) << noon << u"31/12/23"_s;
        QTest::newRow("tomorrow (a clock difference)") << QDateTime(wed.addDays(1), QTime(8, 0)) << noon << u"Thu"_s;
        // 15 May plus 40 days is Monday 24 June: a future day keeps its weekday name however far
        // off, unlike a past one.
        QTest::newRow("next month") << QDateTime(wed.addDays(40), QTime(8, 0)) << noon << u"Mon"_s;

        // The night the clocks go forward: from yesterday's midnight to today's are only 23 hours.
        QTest::newRow("yesterday across spring forward")
            << in("America/New_York", QDate(2024, 3, 10), QTime(23, 30))
            << in("America/New_York", QDate(2024, 3, 11), QTime(9, 0)) << u"Yesterday"_s;
        // The wall clocks are 25 hours apart but only 24 pass. The two midnights are 47 hours
        // apart, so whole 24-hour spans would count one day where the calendar has two.
        QTest::newRow("two days across spring forward")
            << in("America/New_York", QDate(2024, 3, 9), QTime(23, 30))
            << in("America/New_York", QDate(2024, 3, 11), QTime(0, 30)) << u"Sat"_s;
        QTest::newRow("yesterday across fall back")
            << in("Europe/Berlin", QDate(2024, 10, 26), QTime(12, 0))
            << in("Europe/Berlin", QDate(2024, 10, 27), QTime(23, 30)) << u"Yesterday"_s;
        // Seven days and 59 minutes really pass because of the extra hour, but the dates are six
        // apart, so the weekday still stands.
        QTest::newRow("a week across fall back")
            << in("Europe/Berlin", QDate(2024, 10, 21), QTime(0, 0))
            << in("Europe/Berlin", QDate(2024, 10, 27), QTime(23, 59)) << u"Mon"_s;
    }

    void chatWhen()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        QVERIFY(time.isValid());
        // The leading colons are needed: this slot has the same name and would hide the free
        // function.
        QCOMPARE(::chatWhen(time, now), text);
    }

    // Both an absent time and an invalid one give an empty text.
    void noTimeIsEmpty()
    {
        QCOMPARE(::chatWhen(std::nullopt), QString());
        QCOMPARE(::chatWhen(QDateTime()), QString());
    }

    void dayChips_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        // dayChips() passes the same date as its today, so the two must be changed together.
        const QDate today(2025, 3, 9);
        QTest::newRow("today") << today << u"Today"_s;
        QTest::newRow("yesterday") << today.addDays(-1) << u"Yesterday"_s;
        QTest::newRow("two days ago") << today.addDays(-2) << u"7 Mar 2025"_s;
        // Tomorrow has no word of its own and is written as a date.
        QTest::newRow("tomorrow") << today.addDays(1) << u"10 Mar 2025"_s;
        QTest::newRow("long ago") << QDate(2019, 12, 25) << u"25 Dec 2019"_s;
    }

    void dayChips()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(dayChipText(day, QDate(2025, 3, 9)), text);
    }
};

QTEST_GUILESS_MAIN(ChatWhenTest)
#include "tst_chat_when.moc"
