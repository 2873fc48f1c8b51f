/*
 * Turns the rows of the country table into maps for QML and passes searches on to filterCountries.
 * rows, defaultRow and filter share rowMap, so their rows have the same keys.
 */
#include "country_table.h"

#include "country_codes.h"
#include "shell.h"

using namespace Qt::Literals::StringLiterals;

namespace {
QVariantMap rowMap(const CountryRow &row)
{
    // The code is worked out from the flag, as CountryRow does not store it.
    return {{u"flag"_s, row.flag}, {u"name"_s, row.name}, {u"dial"_s, row.dial}, {u"iso"_s, isoOf(row.flag)}};
}
}

QVariantList CountryTable::rows() const
{
    QVariantList list;
    for (const CountryRow &row : countryCodes())
        list.append(rowMap(row));
    return list;
}

QVariantMap CountryTable::defaultRow() const
{
    return rowMap(countryCodes().first());
}

QVariantList CountryTable::filter(const QString &query) const
{
    QVariantList list;
    // The hits are table indices, so the result keeps the table's order.
    for (int i : filterCountries(query))
        list.append(rowMap(countryCodes().at(i)));
    return list;
}

QString CountryTable::iso(const QString &text) const
{
    return isoOf(text);
}

QCoro::QmlTask CountryTable::pick(QQuickItem *context) const
{
    return Shell::pending(context, Shell::open(context, QUrl(u"qrc:/qt/qml/Kestrivel/Auth/CountryDialog.qml"_s), {}));
}
