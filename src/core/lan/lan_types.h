#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

// Another running copy of the client heard on the local network; replaced whole on each of its beacons.
struct LanPeer
{
    Q_GADGET
    Q_PROPERTY(int uid MEMBER uid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString address READ addressText)
    Q_PROPERTY(int port MEMBER port)
    Q_PROPERTY(QDateTime lastSeen MEMBER lastSeen)
public:
    int uid = 0;
    QString name;
    QHostAddress address;
    int port = 0;
    QDateTime lastSeen;

    QString addressText() const { return address.toString(); }
    bool operator==(const LanPeer &) const = default;
};

// A text received from a peer over the local network.
struct LanMessage
{
    Q_GADGET
    Q_PROPERTY(int uid MEMBER uid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QDateTime at MEMBER at)
public:
    int uid = 0;
    QString name;
    QString text;
    QDateTime at;

    bool operator==(const LanMessage &) const = default;
};

Q_DECLARE_METATYPE(LanPeer)
Q_DECLARE_METATYPE(LanMessage)
