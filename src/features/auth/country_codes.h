// The fixed table of countries a phone number's dial code is picked from; the first row is everyone's default.
#pragma once

#include <QList>
#include <QString>

struct CountryRow
{
    QString flag; // the flag emoji: two regional-indicator characters
    QString name;
    QString dial; // "+" and digits
};

const QList<CountryRow> &countryCodes();

// The two capital letters a flag emoji stands for; any other text unchanged.
QString isoOf(const QString &text);

// Indices into countryCodes(), in table order: every row for a blank query, else the rows whose lower-cased name
// contains the lower-cased query or whose dial code contains the query as typed. The query is trimmed first.
QList<int> filterCountries(const QString &query);
