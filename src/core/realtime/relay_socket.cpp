/*
 * Runs a reconnecting WebSocket loop as a coroutine over connection objects that are used once.
 * Each pass creates a connection, waits for its ended signal and then sits out a back-off before
 * the next pass. Time-outs, socket errors and close requests inside a connection lead to one
 * ending, which is announced a single time. Incoming text returns through a callback, is parsed
 * and classified, and reaches listeners as a signal if it is a call or message event. Run numbers
 * let a stopped loop notice at its next wake that it is over.
 */
#include "relay_socket.h"

#include "core/api/api_client.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// One connection of the loop: opens, authenticates, pings, hands frames on and ends, once, when the socket
// closes, fails or times out. Event-driven; the loop only waits for `ended`.
class RelayConnection : public QObject
{
    Q_OBJECT
public:
    RelayConnection(const QUrl &url, const QString &token, const RelayTimings &timings,
                    std::function<void(const QString &)> onFrame)
        : m_token(token)
        , m_timings(timings)
        , m_onFrame(std::move(onFrame))
    {
        connect(&m_socket, &QWebSocket::connected, this, &RelayConnection::onConnected);
        connect(&m_socket, &QWebSocket::disconnected, this, &RelayConnection::finish);
        connect(&m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                &RelayConnection::close);
        connect(&m_socket, &QWebSocket::textMessageReceived, this, &RelayConnection::onText);
        // The content of a binary frame is ignored, but its arrival restarts the idle countdown.
        // Pongs are not connected, so answers to protocol pings alone do not hold off idleLimit.
        connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this] { m_idleTimer.start(); });

        for (QTimer *timer : {&m_openTimer, &m_idleTimer, &m_closeTimer})
            timer->setSingleShot(true);
        connect(&m_openTimer, &QTimer::timeout, this, &RelayConnection::close);
        connect(&m_idleTimer, &QTimer::timeout, this, &RelayConnection::close);
        // The handshake took too long: the socket is dropped and the connection ends anyway.
        // finish() does nothing if abort() has already led to it.
        connect(&m_closeTimer, &QTimer::timeout, this, [this] {
            m_socket.abort();
            finish();
        });
        m_idleTimer.setInterval(timings.idleLimit);
        m_appPingTimer.setInterval(timings.appPingInterval);
        connect(&m_appPingTimer, &QTimer::timeout, this, [this] { send(compact({{"type"_L1, "ping"_L1}})); });
        m_protocolPingTimer.setInterval(timings.protocolPingInterval);
        connect(&m_protocolPingTimer, &QTimer::timeout, this, [this] { m_socket.ping(); });

        m_openTimer.start(timings.openTimeout);
        m_socket.open(QNetworkRequest(url));
    }

    bool hadOpened() const { return m_opened; }
    bool isOpen() const { return m_opened && !m_closing && m_socket.state() == QAbstractSocket::ConnectedState; }
    bool hasEnded() const { return m_ended; }

    bool send(const QString &text)
    {
        if (!isOpen())
            return false;
        return m_socket.sendTextMessage(text) > 0;
    }

    // Starts the closing handshake; `ended` follows when it is done or has taken too long.
    void close()
    {
        if (m_closing || m_ended)
            return;
        // Set before the socket is touched, because abort() and close() can emit signals that lead
        // back into this object.
        m_closing = true;
        stopTimers();
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.abort(); // nothing to hand-shake with yet
            finish();
            return;
        }
        m_closeTimer.start(m_timings.closeTimeout);
        m_socket.close();
    }

Q_SIGNALS:
    void opened();
    void ended();

private:
    void onConnected()
    {
        if (m_closing || m_ended)
            return;
        m_openTimer.stop();
        // Has to be set before the auth frame, since send() refuses text until isOpen() holds.
        m_opened = true;
        // The auth frame is the first frame of every connection; the token goes nowhere else.
        if (!send(compact({{"type"_L1, "auth"_L1}, {"token"_L1, m_token}}))) {
            close();
            return;
        }
        m_appPingTimer.start();
        m_protocolPingTimer.start();
        m_idleTimer.start();
        Q_EMIT opened();
    }

    void onText(const QString &text)
    {
        if (m_closing || m_ended)
            return;
        m_idleTimer.start();
        m_onFrame(text);
    }

    void stopTimers()
    {
        m_openTimer.stop();
        m_idleTimer.stop();
        m_appPingTimer.stop();
        m_protocolPingTimer.stop();
    }

    void finish()
    {
        if (m_ended)
            return;
        // Flags and timers are settled before the signal goes out, so a slot on ended finds the
        // final state. Setting m_closing here covers a disconnect that close() did not ask for.
        m_closing = true;
        m_ended = true;
        stopTimers();
        m_closeTimer.stop();
        Q_EMIT ended();
    }

    QWebSocket m_socket;
    QString m_token;
    RelayTimings m_timings;
    std::function<void(const QString &)> m_onFrame;
    QTimer m_openTimer;
    QTimer m_idleTimer;
    QTimer m_closeTimer;
    QTimer m_appPingTimer;
    QTimer m_protocolPingTimer;
    bool m_opened = false;
    bool m_closing = false;
    bool m_ended = false;
};

RelaySocket::RelaySocket(ApiClient *api, QUrl url, Timings timings, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_url(std::move(url))
    , m_timings(timings)
{
}

RelaySocket::~RelaySocket()
{
    stopNow();
}

void RelaySocket::start()
{
    // The loop runs at once up to its first wait and goes on from the event loop; dropping the
    // returned task does not end it.
    if (const auto run = m_loop.begin())
        loop(*run);
}

QCoro::Task<void> RelaySocket::stop()
{
    m_loop.stop(); // the current run, wherever it waits, is over
    // The member is cleared before the wait, so send() and connected() report no connection
    // straight away. The local QPointer turns null if the loop's own deleteLater() takes effect
    // first.
    QPointer<RelayConnection> connection = m_connection;
    m_connection = nullptr;
    if (!connection)
        co_return;
    connection->close();
    // A socket that is not connected yet ends inside close(), and a wait begun after that signal
    // would miss it.
    if (!connection->hasEnded()) {
        auto ended = qCoro(connection.data(), &RelayConnection::ended);
        co_await ended;
    }
    if (connection)
        connection->deleteLater();
}

void RelaySocket::stopNow()
{
    m_loop.stop();
    if (RelayConnection *connection = m_connection) {
        m_connection = nullptr;
        // The handshake finishes on its own; the loop that waits for it deletes the connection.
        connection->close();
    }
}

bool RelaySocket::send(const QJsonObject &frame)
{
    return m_connection && m_connection->send(compact(frame));
}

bool RelaySocket::sendText(const QByteArray &json)
{
    return m_connection && m_connection->send(QString::fromUtf8(json));
}

bool RelaySocket::connected() const
{
    return m_connection && m_connection->isOpen();
}

bool RelaySocket::mayContinue(quint64 run) const
{
    return m_loop.mayContinue(run, m_mayRun, *m_api);
}

QCoro::Task<void> RelaySocket::loop(quint64 run)
{
    QPointer self(this);
    std::chrono::milliseconds backoff = m_timings.firstBackoff;
    while (mayContinue(run)) {
        // The token can be dereferenced because mayContinue() has just required one and nothing
        // suspends in between. The connection has no parent, so it can outlive this object while
        // its handshake finishes; that is why the callback checks self, and why the loop deletes
        // the connection itself.
        auto *connection = new RelayConnection(m_url, *m_api->token(), m_timings,
                                               [self](const QString &text) {
                                                   if (self)
                                                       self->handleFrame(text);
                                               });
        m_connection = connection;
        connect(connection, &RelayConnection::opened, this, &RelaySocket::opened);
        Q_EMIT connecting();
        QPointer<RelayConnection> guard(connection);
        auto ended = qCoro(connection, &RelayConnection::ended);
        co_await ended;
        const bool hadOpened = guard && guard->hadOpened();
        if (guard)
            guard->deleteLater();
        // This object may have been destroyed during the wait, so no member is touched before this
        // check; the same holds after the sleep below.
        if (!self)
            co_return;
        // stop() may have cleared the member, and a newer run may have put its own connection
        // there, which must stay.
        if (m_connection == connection)
            m_connection = nullptr;
        if (!mayContinue(run))
            break;
        // A connection that opened, however briefly, starts the back-off again from the first
        // wait.
        if (hadOpened)
            backoff = m_timings.firstBackoff;
        const std::chrono::milliseconds wait = backoff;
        Q_EMIT waiting(wait);
        co_await QCoro::sleepFor(wait);
        if (!self)
            co_return;
        // The limit is compared with the wait just used, before doubling. With the defaults,
        // attempts that never open are followed by waits of 2, 4, 8, 16, 32 and then 30 s each
        // time.
        backoff = backoff >= m_timings.maxBackoff ? m_timings.maxBackoff : backoff * 2;
    }
    if (self)
        m_loop.finished(run);
}

void RelaySocket::handleFrame(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject event = doc.object();
    const RealtimeEventKind kind = classifyRealtimeEvent(realtimeEventType(event));
    // Frames of the other kinds end here unreported, as do those above that are not a JSON object;
    // they have still restarted the connection's idle timer.
    if (kind == RealtimeEventKind::Call || kind == RealtimeEventKind::Message)
        Q_EMIT eventReceived(kind, event);
}

#include "relay_socket.moc"
