#pragma once

#include "lan_network.h"
#include "lan_types.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// Every interval and limit of the local-network service.
struct LanTimings
{
    std::chrono::milliseconds beaconInterval{2000};
    std::chrono::milliseconds expiryInterval{3000};
    // A peer whose last beacon is older than this is dropped at the next expiry check.
    std::chrono::milliseconds peerTimeout{14000};
    // An accepted connection must deliver its 4-byte length within this, and its whole frame within the next.
    std::chrono::milliseconds headerDeadline{5000};
    std::chrono::milliseconds frameDeadline{30000};
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds flushTimeout{3000};
    std::chrono::milliseconds closeTimeout{2000};
    // Every this many beacons (the first one after each start included) sweeps the subnet.
    int sweepEvery = 8;
    int maxBeaconNameLength = 64;
    qint64 maxFrameLength = 4 * 1024 * 1024;
    // Unfinished connections: at most this many per source address, and this many in all; a new connection
    // closes the oldest unfinished one instead of being refused.
    int maxUnfinishedPerSource = 4;
    int maxInboundConnections = 64;
};

// Finds other running copies of the client on the local IPv4 network (UDP beacons) and exchanges texts and
// call signals with them (one length-prefixed JSON frame per TCP connection), without the service.
class LanService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY peersChanged)
    Q_PROPERTY(QList<LanPeer> peers READ peers NOTIFY peersChanged)
public:
    using Timings = LanTimings;

    // Binds and sends as EnvironmentConfig says (loopback only in development mode).
    explicit LanService(QObject *parent = nullptr);
    LanService(LanNetwork network, Timings timings, QObject *parent = nullptr);
    ~LanService() override;

    // Begins discovery and listening as user `uid` named `name`; with the same user while running only
    // the name changes.
    QCoro::Task<void> start(int uid, QString name);
    // Closes both sockets and forgets every peer; listeners stay connected for a later start.
    QCoro::Task<void> stop();
    // Closes everything and emits nothing more; the object is not used afterwards.
    void dispose();

    // The known peers ordered by their lower-cased names.
    QList<LanPeer> peers() const;
    bool isReachable(int uid) const { return m_peersByUid.contains(uid); }
    // True when the frame was written, flushed and closed; false at once without a peer.
    QCoro::Task<bool> sendText(int uid, QString text, qint64 conversationId = 0);
    QCoro::Task<bool> sendSignal(int uid, QVariantMap data);
    // The same with the data a JSON object already written, carried as it stands.
    QCoro::Task<bool> sendSignalJson(int uid, QByteArray data);

    int myUid() const { return m_myUid; }
    QString myName() const { return m_myName; }
    bool running() const { return m_running; }
    int beaconCount() const { return m_beaconCount; }
    const QHash<int, LanPeer> &peersByUid() const { return m_peersByUid; }
    const LanNetwork &network() const { return m_network; }
    const Timings &timings() const { return m_timings; }

Q_SIGNALS:
    // After start and whenever the peer table gains a peer, a peer's name, address or port changes,
    // or peers expire.
    void peersChanged();
    void messageReceived(const LanMessage &message);
    // The "data" map of a received signal frame, with "from_user_id" and "lan" set.
    void signalReceived(const QVariantMap &data);

private:
    void sendBeacon();
    void expirePeers();
    void readDatagrams();
    void handleBeacon(const QByteArray &datagram, const QHostAddress &from);
    struct Inbound;
    void acceptConnections();
    void readInbound(QTcpSocket *socket);
    void releaseInbound(QTcpSocket *socket);
    void makeRoomFor(const QHostAddress &from);
    void closeOldestInbound(const std::optional<QHostAddress> &from);
    void handleFrame(const QByteArray &body, const QHostAddress &from);
    void handleSignalFrame(const QJsonObject &object, const QHostAddress &from);
    void handleMessageFrame(const QJsonObject &object);
    QCoro::Task<bool> sendFrame(int uid, QByteArray body);
    void closeSockets();

    LanNetwork m_network;
    Timings m_timings;
    int m_myUid = 0;
    QString m_myName;
    QByteArray m_beacon; // encoded for m_beaconUid and m_beaconName
    int m_beaconUid = 0;
    QString m_beaconName;
    bool m_running = false;
    bool m_disposed = false;
    int m_beaconCount = 0;
    std::vector<std::unique_ptr<Inbound>> m_inbound; // unfinished accepted connections, oldest first
    QPointer<QUdpSocket> m_udp;
    QPointer<QTcpServer> m_listener;
    QPointer<QTimer> m_beaconTimer;
    QPointer<QTimer> m_expiryTimer;
    QHash<int, LanPeer> m_peersByUid;
};
