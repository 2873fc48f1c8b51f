#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The text rules of the people screens: when the new-chat dialog searches and what its empty list says, the
// phone number an entry gives, the profile link a user name gives and the clipboard text the paste dialog starts
// with. QML binds to these and decides nothing itself.
class PeopleRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Typed text counts UTF-16 code units, so one emoji outside the basic plane is already two.
    static constexpr int searchFrom = 2;
    static constexpr int phoneDigitsAtLeast = 5;

    using QObject::QObject;

    // A panel's list area: "skeleton" while the first load runs on an empty list, else "rows" when it shows
    // rows, else "empty".
    Q_INVOKABLE static QString listState(bool loading, int allCount, int shownCount);

    // The trimmed text is long enough to search for.
    Q_INVOKABLE static bool searchable(const QString &text);
    // The new-chat dialog's line over an empty list.
    Q_INVOKABLE static QString emptyText(const QString &text, bool searching);

    // The decimal digits of an entry with its leading zeros dropped.
    static QString phoneDigits(const QString &entry);
    // The dial code followed by the entry's digits; none when fewer than five digits remain.
    static std::optional<QString> fullPhone(const QString &dial, const QString &entry);

    // "https://", the web host, "/s/" and the trimmed user name as one percent-encoded URI component.
    Q_INVOKABLE static QString profileLink(const QString &webHost, const QString &username);
    // What the paste dialog starts with: the trimmed clipboard text when it names the product in lower case.
    Q_INVOKABLE static QString pastePrefill(const QString &clipboard);
    // One item of the country menu: flag, two blanks, name, two blanks, dial code.
    Q_INVOKABLE static QString countryItem(const QVariantMap &row);
};
