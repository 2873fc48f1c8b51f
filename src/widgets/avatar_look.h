#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

// The letter circle of a person without a photo: the colour from the name's code units, the first letter.
struct AvatarLook
{
    static const std::array<QColor, 8> palette;

    static int paletteIndex(const QString &name);
    static QString letter(const QString &name);
};

// The same rules for the QML avatar.
class AvatarRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor colorOf(const QString &name) const { return AvatarLook::palette[AvatarLook::paletteIndex(name)]; }
    Q_INVOKABLE QString letterOf(const QString &name) const { return AvatarLook::letter(name); }
};
