/*
 * Decides from the environment's settings how far the local network code may reach, and lists the
 * machine's own IPv4 addresses. Development mode or a loopback bind address leads to a closed
 * configuration; otherwise the struct's defaults for broadcast and sweep stay in force. Both paths
 * return a plain value that the caller keeps.
 */
#include "lan_network.h"

#include "config/environment_config.h"
#include "log.h"

#include <QDebug>
#include <QNetworkInterface>

LanNetwork LanNetwork::fromEnvironment()
{
    const auto &settings = EnvironmentConfig::settings();
    QHostAddress bind(settings.lanBind.trimmed());
    // Text that is not an address parses to a null address, and IPv6 is refused too; both count as
    // no bind address.
    const bool validBind = !bind.isNull() && bind.protocol() == QAbstractSocket::IPv4Protocol;

    // A loopback-bound service can only ever reach loopback, so it never broadcasts either.
    if (EnvironmentConfig::developmentMode() || (validBind && bind.isLoopback())) {
        if (!(validBind && bind.isLoopback())) {
            if (!settings.lanBind.isEmpty())
                qCDebug(lcLan).noquote().nospace() << "[LAN] development mode binds loopback only, not " << settings.lanBind;
            bind = QHostAddress(QHostAddress::LocalHost);
        }
        return loopback(bind, settings.lanPeers, settings.lanUdpPort, settings.lanTcpPort);
    }

    LanNetwork network;
    if (validBind)
        network.bindAddress = bind;
    network.udpPort = settings.lanUdpPort;
    network.tcpPort = settings.lanTcpPort;
    network.beaconTargets = settings.lanPeers;
    return network;
}

LanNetwork LanNetwork::loopback(const QHostAddress &bind, const QList<QHostAddress> &peers, quint16 udpPort,
                                quint16 tcpPort)
{
    LanNetwork network;
    network.bindAddress = bind;
    network.udpPort = udpPort;
    network.tcpPort = tcpPort;
    // Configured peers outside IPv4 loopback are dropped silently.
    for (const QHostAddress &peer : peers) {
        if (peer.isLoopback() && peer.protocol() == QAbstractSocket::IPv4Protocol)
            network.beaconTargets.append(peer);
    }
    network.broadcast = false;
    network.sweep = false;
    network.loopbackOnly = true;
    // An empty list has to come from a function: left unset, addresses() would fall back to the
    // real interfaces.
    network.ownAddresses = [] { return QList<QNetworkAddressEntry>(); };
    return network;
}

QList<QNetworkAddressEntry> LanNetwork::machineAddresses()
{
    QList<QNetworkAddressEntry> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // Link-local addresses (169.254.x.x) are self-assigned.
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            result.append(entry);
        }
    }
    return result;
}
