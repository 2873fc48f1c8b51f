#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Web and e-mail addresses in plain text: the first web address of a text, and the text with its addresses
// as links, everything else escaped, for the one rich-text view that shows message and status texts.
class LinkRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor linkColor READ linkColor CONSTANT)
public:
    using QObject::QObject;

    struct Range
    {
        qsizetype start = 0;
        qsizetype end = 0; // one past the last character, in UTF-16 units
        QString target;
        bool operator==(const Range &) const = default;
    };

    // The default colour of links.
    static QColor linkColor() { return QColor(0xFF0B4FC4); }

    // The first web address, made absolute ("https://" in front unless it starts with "http"); none without one.
    static std::optional<QString> firstUrl(const QString &text);
    // The link ranges, by start, none overlapping: web addresses without their trailing punctuation, and
    // e-mail addresses that do not start inside a web address.
    static QList<Range> linkRanges(const QString &text);
    // The text as rich text: links as anchors in `color` (semi-bold, underlined in `color` at 40 %), every other
    // character escaped, spaces and line breaks kept.
    static QString linkedHtml(const QString &text, const QColor &color);

    // The pointer over linked text: the hand over a link (`link` is its target, "" off links), the I-beam over
    // selectable text, the arrow over plain text that cannot be selected.
    Q_INVOKABLE static Qt::CursorShape cursorShapeOver(const QString &link, bool selectable);
    // The entries of the copy menu, {value, label} each, for `selected` of `length` characters selected: "Copy"
    // while something is selected, "Select all" while not everything is. None for an empty text.
    Q_INVOKABLE static QVariantList copyMenuEntries(int selected, int length);

    // For QML: "" when the text has no web address.
    Q_INVOKABLE static QString firstUrlOf(const QString &text) { return firstUrl(text).value_or(QString()); }
    Q_INVOKABLE static QString html(const QString &text, const QColor &color) { return linkedHtml(text, color); }
    // Whether the text holds a web or e-mail address: a text without one needs no rich text.
    Q_INVOKABLE static bool hasLinks(const QString &text) { return !linkRanges(text).isEmpty(); }
    // The address when it is a web address (http or https with a host), else "": what pictures may load from.
    Q_INVOKABLE static QString webAddress(const QString &url);
    // Hands an address to the platform's handler: only http, https and mailto addresses are opened.
    Q_INVOKABLE static bool open(const QString &target);
};
