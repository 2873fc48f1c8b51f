#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// What the new-chat tools need of the platform: a picture's QR text, the clipboard.
class NewChatTools : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    // A picture file's QR code: {empty: true} for a file without contents (passed over without a message),
    // else {text}, empty when the picture is unreadable or holds no code.
    Q_INVOKABLE QVariantMap readPicture(const QUrl &file) const;
    // The paste dialog's starting text, from the clipboard.
    Q_INVOKABLE QString pastePrefill() const;
    Q_INVOKABLE void copy(const QString &text) const;
};
