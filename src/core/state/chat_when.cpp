/*
 * Formats list times and day chips by the number of calendar days between a date and today, with
 * English names whatever the system's language.
 */
#include "chat_when.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale &enUs()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString chatWhen(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return {};
    // Each date as it is carried: the time's own calendar day against today's.
    const qint64 days = time->date().daysTo(now.date());
    if (days == 0) {
        const QTime t = time->time();
        // Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM", 13:07 gives "1:07 PM".
        const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
        return u"%1:%2 %3"_s.arg(hour12).arg(t.minute(), 2, 10, QChar(u'0')).arg(t.hour() < 12 ? u"AM"_s : u"PM"_s);
    }
    if (days == 1)
        return u"Yesterday"_s;
    // Seven days back falls on today's weekday, so a name would be ambiguous from there on; a
    // negative count, a later date, passes on to the weekday.
    if (days > 6)
        return time->date().toString(u"dd/MM/yy"_s);
    return enUs().dayName(time->date().dayOfWeek(), QLocale::ShortFormat);
}

QString dayChipText(QDate day, QDate today)
{
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Yesterday"_s;
    return enUs().toString(day, u"d MMM yyyy"_s);
}
