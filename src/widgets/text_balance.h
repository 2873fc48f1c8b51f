#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Wrapping that leaves no word alone on a last line: the narrowest width at which a text takes no more lines
// than at the width it has, so a centred text breaks into lines of about equal length.
class TextBalance : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The width to give a word-wrapped text in `available` (at most `available`); `available` when it fits on
    // one line.
    Q_INVOKABLE static qreal width(const QString &text, const QFont &font, qreal available);
    // The lines the text takes at `width`, wrapped as Qt Quick's Text wraps it (at words, else anywhere).
    static int lines(const QString &text, const QFont &font, qreal width);
};
