#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <functional>

// Where the local-network service may bind and send. Production: every IPv4 interface, broadcast and the
// subnet sweep. Development mode and tests: a loopback bind address and a fixed list of loopback peers,
// so nothing leaves the machine.
struct LanNetwork
{
    QHostAddress bindAddress{QHostAddress::AnyIPv4};
    quint16 udpPort = 47778;
    quint16 tcpPort = 47779;
    // Beacons go here on every tick, besides the peers already heard.
    QList<QHostAddress> beaconTargets;
    // 255.255.255.255 and each interface's subnet broadcast.
    bool broadcast = true;
    // Every a.b.c.1..254 of each own address on a sweep beacon.
    bool sweep = true;
    // Refuse every beacon or frame destination outside 127.0.0.0/8.
    bool loopbackOnly = false;
    // The machine's own IPv4 addresses with their broadcast addresses; unset means the real interfaces.
    std::function<QList<QNetworkAddressEntry>()> ownAddresses;

    // From EnvironmentConfig: development mode stays on loopback.
    static LanNetwork fromEnvironment();
    // Only loopback: bind `bind`, beacon to `peers`, no broadcast, no sweep.
    static LanNetwork loopback(const QHostAddress &bind, const QList<QHostAddress> &peers, quint16 udpPort,
                               quint16 tcpPort);
    // The up, non-loopback interfaces' IPv4 addresses that are neither loopback nor link-local.
    static QList<QNetworkAddressEntry> machineAddresses();

    QList<QNetworkAddressEntry> addresses() const { return ownAddresses ? ownAddresses() : machineAddresses(); }
    bool boundToOneAddress() const { return bindAddress != QHostAddress(QHostAddress::AnyIPv4); }
    bool allows(const QHostAddress &destination) const { return !loopbackOnly || destination.isLoopback(); }
};
