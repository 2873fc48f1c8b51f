#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Time stamps of the lists, in en_US. Days are counted between calendar dates, not in spans of 24 hours, so
// that a day of 23 or 25 hours (a daylight-saving change) still counts as one day.

// A row's time: the time of day today ("9:05 AM"), "Yesterday", the short weekday within the last week (and for
// a date after today: a clock difference), else "dd/MM/yy". "" without a time.
QString chatWhen(const std::optional<QDateTime> &time, const QDateTime &now = QDateTime::currentDateTime());

// The chat pane's day chip: "Today", "Yesterday", else "7 Mar 2025" (also for a date after today).
QString dayChipText(QDate day, QDate today = QDate::currentDate());
