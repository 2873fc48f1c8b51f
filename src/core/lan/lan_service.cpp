#include "lan_service.h"

#include "lan_frame_reader.h"
#include "lan_protocol.h"
#include "lan_socket_options.h"
#include "lan_socket_wait.h"
#include "log.h"

#include <QDebug>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

using namespace LanProtocol;

namespace {

// A socket that may still be inside one of its own signals when its owner lets go of it.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QHostAddress plainIPv4(const QHostAddress &address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    return ok ? QHostAddress(ip) : address;
}

} // namespace

LanService::LanService(QObject *parent)
    : LanService(LanNetwork::fromEnvironment(), Timings{}, parent)
{
}

LanService::LanService(LanNetwork network, Timings timings, QObject *parent)
    : QObject(parent), m_network(std::move(network)), m_timings(timings)
{
}

LanService::~LanService() = default;

QCoro::Task<void> LanService::start(int uid, QString name)
{
    if (m_disposed)
        co_return;
    if (m_running && uid == m_myUid) {
        m_myName = name;
        co_return;
    }
    QPointer self(this);
    co_await stop();
    if (!self || m_disposed)
        co_return;
    m_myUid = uid;
    m_myName = name;

    // Peers on the local network are reached directly; a proxy could not reach them (and the proxy
    // lookup that Qt would otherwise run costs more than a whole delivery).
    auto *udp = new QUdpSocket(this);
    udp->setProxy(QNetworkProxy::NoProxy);
    // Address reuse lets a restarted copy bind again at once; the time-to-live keeps beacons on the link.
    QString udpError;
    if (!udp->bind(m_network.bindAddress, m_network.udpPort,
                   QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        udpError = udp->errorString();
    else if (!setDatagramTtl(udp->socketDescriptor(), 1))
        udpError = u"cannot set the time-to-live"_s;
    if (udpError.isEmpty()) {
        connect(udp, &QUdpSocket::readyRead, this, &LanService::readDatagrams);
        m_udp = udp;
    } else {
        qCDebug(lcLan).noquote().nospace() << "[LAN] udp bind failed: " << udpError;
        delete udp;
    }

    auto *listener = new QTcpServer(this);
    listener->setProxy(QNetworkProxy::NoProxy);
    if (listener->listen(m_network.bindAddress, m_network.tcpPort)) {
        connect(listener, &QTcpServer::newConnection, this, &LanService::acceptConnections);
        m_listener = listener;
    } else {
        qCDebug(lcLan).noquote().nospace() << "[LAN] tcp bind failed: " << listener->errorString();
        delete listener;
    }

    m_running = m_udp || m_listener;
    m_beaconCount = 0;
    m_beacon.clear();
    m_beaconTimer = new QTimer(this);
    connect(m_beaconTimer, &QTimer::timeout, this, &LanService::sendBeacon);
    m_beaconTimer->start(m_timings.beaconInterval);
    m_expiryTimer = new QTimer(this);
    connect(m_expiryTimer, &QTimer::timeout, this, &LanService::expirePeers);
    m_expiryTimer->start(m_timings.expiryInterval);

    sendBeacon();
    Q_EMIT peersChanged();
}

QCoro::Task<void> LanService::stop()
{
    closeSockets();
    m_peersByUid.clear();
    m_running = false;
    co_return;
}

void LanService::dispose()
{
    if (m_disposed)
        return;
    closeSockets();
    m_peersByUid.clear();
    m_running = false;
    m_disposed = true;
    disconnect(this, &LanService::peersChanged, nullptr, nullptr);
    disconnect(this, &LanService::messageReceived, nullptr, nullptr);
    disconnect(this, &LanService::signalReceived, nullptr, nullptr);
}

void LanService::closeSockets()
{
    delete m_beaconTimer;
    delete m_expiryTimer;
    if (m_udp) {
        m_udp->close();
        m_udp->deleteLater();
        m_udp = nullptr;
    }
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
}

QList<LanPeer> LanService::peers() const
{
    QList<LanPeer> list = m_peersByUid.values();
    std::stable_sort(list.begin(), list.end(),
                     [](const LanPeer &a, const LanPeer &b) { return a.name.toLower() < b.name.toLower(); });
    return list;
}

void LanService::sendBeacon()
{
    if (!m_udp || m_myUid <= 0 || m_disposed)
        return;
    // The same datagram every time until the user or the name changes: encoded once for them.
    if (m_beacon.isEmpty() || m_beaconUid != m_myUid || m_beaconName != m_myName) {
        m_beacon = encodeBeacon(m_myUid, m_myName, m_network.tcpPort, m_timings.maxBeaconNameLength);
        m_beaconUid = m_myUid;
        m_beaconName = m_myName;
    }
    const QByteArray datagram = m_beacon;
    const bool sweep = m_beaconCount % std::max(1, m_timings.sweepEvery) == 0;
    ++m_beaconCount;

    const bool needAddresses = m_network.broadcast || (sweep && m_network.sweep);
    const auto destinations = beaconDestinations(m_network, sweep, m_peersByUid.values(),
                                                 needAddresses ? m_network.addresses()
                                                               : QList<QNetworkAddressEntry>());
    // One unreachable destination (255.255.255.255 on a network without a gateway, say) must not
    // silence the others, so a failed send skips only its own address.
    for (const QHostAddress &destination : destinations) {
        if (!m_udp)
            return;
        m_udp->writeDatagram(datagram, destination, m_network.udpPort);
    }
}

void LanService::expirePeers()
{
    if (m_peersByUid.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 limit = m_timings.peerTimeout.count();
    bool removed = false;
    for (auto it = m_peersByUid.begin(); it != m_peersByUid.end();) {
        if (it->lastSeen.msecsTo(now) > limit) {
            it = m_peersByUid.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        Q_EMIT peersChanged();
}

void LanService::readDatagrams()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        // An invalid datagram is a queued socket error (an unreachable sweep address); it is consumed here.
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        if (datagram.isValid())
            handleBeacon(datagram.data(), datagram.senderAddress());
    }
}

void LanService::handleBeacon(const QByteArray &datagram, const QHostAddress &from)
{
    const auto beacon = parseBeacon(datagram);
    if (!beacon || beacon->uid <= 0 || beacon->uid == m_myUid)
        return;
    const QHostAddress address = plainIPv4(from);
    const auto known = m_peersByUid.constFind(beacon->uid);
    const bool isNew = known == m_peersByUid.constEnd();
    QString name = beacon->name;
    if (name.isEmpty())
        name = isNew ? defaultName() : known->name;
    const bool change = isNew || known->name != name || known->address != address || known->port != beacon->port;
    m_peersByUid.insert(beacon->uid, LanPeer{beacon->uid, name, address, beacon->port, QDateTime::currentDateTime()});
    if (change)
        Q_EMIT peersChanged();
}

// One accepted connection until its frame is whole.
struct LanService::Inbound
{
    QTcpSocket *socket = nullptr;
    QHostAddress from;
    LanFrameReader reader;
    // Children of the socket, so that they outlive a release from their own time-out.
    QTimer *header = nullptr;   // until the 4-byte length
    QTimer *deadline = nullptr; // until the whole frame

    Inbound(QTcpSocket *s, QHostAddress address, qint64 maxLength)
        : socket(s), from(std::move(address)), reader(maxLength), header(new QTimer(s)), deadline(new QTimer(s))
    {
        header->setSingleShot(true);
        deadline->setSingleShot(true);
    }
};

void LanService::acceptConnections()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            return;
        // Owned by the service, so a connection in progress outlives a stop of the listener.
        socket->setParent(this);
        const QHostAddress from = plainIPv4(socket->peerAddress());

        makeRoomFor(from);

        auto inbound = std::make_unique<Inbound>(socket, from, m_timings.maxFrameLength);
        connect(inbound->header, &QTimer::timeout, this, [this, socket] { releaseInbound(socket); });
        connect(inbound->deadline, &QTimer::timeout, this, [this, socket] { releaseInbound(socket); });
        inbound->header->start(m_timings.headerDeadline);
        inbound->deadline->start(m_timings.frameDeadline);
        m_inbound.push_back(std::move(inbound));

        // What arrived before the end still counts; without a whole frame the end just releases.
        const auto end = [this, socket] {
            readInbound(socket);
            releaseInbound(socket);
        };
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readInbound(socket); });
        connect(socket, &QTcpSocket::disconnected, this, end);
        connect(socket, &QTcpSocket::errorOccurred, this, [end](QAbstractSocket::SocketError error) {
            // The time-out of a look for data that has not come yet (making room) is not an error of the peer.
            if (error != QAbstractSocket::SocketTimeoutError)
                end();
        });
        if (socket->bytesAvailable() > 0)
            readInbound(socket);
    }
}

void LanService::readInbound(QTcpSocket *socket)
{
    const auto it = std::find_if(m_inbound.begin(), m_inbound.end(), [socket](const auto &in) { return in->socket == socket; });
    if (it == m_inbound.end())
        return;
    Inbound &in = **it;
    const auto state = in.reader.append(socket->readAll());
    if (state == LanFrameReader::State::NeedMore) {
        if (in.reader.hasLength())
            in.header->stop();
        return;
    }
    const QHostAddress from = in.from;
    if (state == LanFrameReader::State::Complete) {
        const QByteArray body = in.reader.body();
        releaseInbound(socket);
        handleFrame(body, from);
        return;
    }
    releaseInbound(socket);
}

void LanService::releaseInbound(QTcpSocket *socket)
{
    const auto it = std::find_if(m_inbound.begin(), m_inbound.end(), [socket](const auto &in) { return in->socket == socket; });
    if (it == m_inbound.end())
        return;
    // Taken out first: aborting may re-enter through the socket's own signals.
    const std::unique_ptr<Inbound> in = std::move(*it);
    m_inbound.erase(it);
    in->header->stop();
    in->deadline->stop();
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

void LanService::makeRoomFor(const QHostAddress &from)
{
    const auto fromSource = [&] {
        return std::count_if(m_inbound.begin(), m_inbound.end(), [&](const auto &in) { return in->from == from; });
    };
    const qsizetype perSource = std::max(1, m_timings.maxUnfinishedPerSource);
    const qsizetype overall = std::max(1, m_timings.maxInboundConnections);
    if (fromSource() < perSource && qsizetype(m_inbound.size()) < overall)
        return;
    // A burst of frames (a call's candidates) is unread rather than unfinished: what has arrived is read first.
    std::vector<QPointer<QTcpSocket>> unread;
    for (const auto &in : m_inbound)
        unread.emplace_back(in->socket);
    for (const QPointer<QTcpSocket> &socket : unread) {
        if (socket)
            socket->waitForReadyRead(0);
    }
    // Silent connections must not keep texts and signals out: the new connection is always read, and what
    // makes room is the oldest unfinished one, of its own address first.
    if (fromSource() >= perSource)
        closeOldestInbound(from);
    if (qsizetype(m_inbound.size()) >= overall)
        closeOldestInbound(std::nullopt);
}

void LanService::closeOldestInbound(const std::optional<QHostAddress> &from)
{
    const auto it = std::find_if(m_inbound.begin(), m_inbound.end(),
                                 [&](const auto &in) { return !from || in->from == *from; });
    if (it != m_inbound.end())
        releaseInbound((*it)->socket);
}

void LanService::handleFrame(const QByteArray &body, const QHostAddress &from)
{
    if (m_disposed)
        return;
    const auto object = parseObject(body);
    if (!object)
        return;
    const QString type = object->value(u"t").toString();
    if (type == u"signal" && object->value(u"data").isObject())
        handleSignalFrame(*object, from);
    else if (type == u"msg")
        handleMessageFrame(*object);
}

void LanService::handleSignalFrame(const QJsonObject &object, const QHostAddress &from)
{
    const int uid = lenientUid(object.value(u"uid"));
    if (uid <= 0 || uid == m_myUid)
        return;
    // Call signals steer a call, so they must come from where that user's beacons come from.
    const auto peer = m_peersByUid.constFind(uid);
    if (peer == m_peersByUid.constEnd() || peer->address != from) {
        qCDebug(lcLan).noquote().nospace() << "[LAN] signal dropped: user " << uid << " sent from " << from.toString()
                                     << (peer == m_peersByUid.constEnd()
                                             ? u", no beacon heard"_s
                                             : u", beacons from "_s + peer->address.toString());
        return;
    }
    QVariantMap data = object.value(u"data").toObject().toVariantMap();
    // The frame's sender speaks only for itself: a sender id written into the data would let any host that
    // beacons end or answer another peer's call.
    data.insert(u"from_user_id"_s, uid);
    for (const QString key : {u"answerer_id"_s, u"caller_id"_s}) {
        if (data.contains(key))
            data.insert(key, uid);
    }
    data.insert(u"lan"_s, true);
    Q_EMIT signalReceived(data);
}

void LanService::handleMessageFrame(const QJsonObject &object)
{
    const int uid = lenientUid(object.value(u"uid"));
    const QString text = jsonText(object.value(u"text"));
    if (uid <= 0 || uid == m_myUid || text.isEmpty())
        return;
    const QJsonValue nameValue = object.value(u"name");
    QString name;
    if (!nameValue.isNull() && !nameValue.isUndefined())
        name = jsonText(nameValue);
    else if (const auto peer = m_peersByUid.constFind(uid); peer != m_peersByUid.constEnd())
        name = peer->name;
    else
        name = defaultName();
    const QDateTime sent = QDateTime::fromString(jsonText(object.value(u"at")), Qt::ISODateWithMs);
    const QDateTime at = sent.isValid() ? sent.toLocalTime() : QDateTime::currentDateTime();
    Q_EMIT messageReceived(LanMessage{uid, name, text, at});
}

QCoro::Task<bool> LanService::sendText(int uid, QString text, qint64 conversationId)
{
    if (!m_peersByUid.contains(uid) || text.trimmed().isEmpty())
        co_return false;
    co_return co_await sendFrame(uid, encodeMessage(m_myUid, m_myName, text, QDateTime::currentDateTimeUtc(),
                                                    conversationId));
}

QCoro::Task<bool> LanService::sendSignal(int uid, QVariantMap data)
{
    co_return co_await sendFrame(uid, encodeSignal(m_myUid, m_myName, data));
}

QCoro::Task<bool> LanService::sendSignalJson(int uid, QByteArray data)
{
    co_return co_await sendFrame(uid, encodeSignal(m_myUid, m_myName, data));
}

QCoro::Task<bool> LanService::sendFrame(int uid, QByteArray body)
{
    const auto found = m_peersByUid.constFind(uid);
    if (m_disposed || found == m_peersByUid.constEnd())
        co_return false;
    const LanPeer peer = *found;
    // The receiver drops a frame beyond its limit without a word, so such a send cannot succeed.
    if (body.size() > m_timings.maxFrameLength || !m_network.allows(peer.address))
        co_return false;
    const Timings timings = m_timings;

    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket);
    socket->setProxy(QNetworkProxy::NoProxy);
    // Bound to our own address, the connection comes from where our beacons come from.
    if (m_network.boundToOneAddress() && !socket->bind(m_network.bindAddress))
        co_return false;
    socket->connectToHost(peer.address, quint16(peer.port));
    bool ok = co_await LanSocketWait(socket.get(), LanSocketWait::Goal::Connected, timings.connectTimeout);
    if (ok)
        ok = socket->write(frame(body)) >= 0;
    if (ok)
        ok = co_await LanSocketWait(socket.get(), LanSocketWait::Goal::Flushed, timings.flushTimeout);
    if (ok) {
        socket->disconnectFromHost();
        ok = co_await LanSocketWait(socket.get(), LanSocketWait::Goal::Closed, timings.closeTimeout);
    }
    socket->abort();
    co_return ok;
}
