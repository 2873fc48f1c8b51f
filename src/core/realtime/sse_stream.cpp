#include "sse_stream.h"

#include "core/api/api_client.h"
#include "core/models/json_read.h"
#include "sse_line_reader.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

// One connection of the loop: waits for the head, reads the body line by line and ends, once, on the end of
// the body, a failure, a time-out or close(). Event-driven; the loop only waits for `ended`.
class SseConnection : public QObject
{
    Q_OBJECT
public:
    using LineHandler = std::function<bool(QStringView)>;

    SseConnection(QNetworkAccessManager *network, const QUrl &url, const SseTimings &timings,
                  std::function<void()> onOpen, LineHandler onLine)
        : m_reader(timings.maxLineBytes)
        , m_onOpen(std::move(onOpen))
        , m_onLine(std::move(onLine))
    {
        // No header of its own: the token travels in the query. The manager has no cache, so nothing is kept.
        m_reply = network->get(QNetworkRequest(url));
        // Read as it comes; a stream has no end for the manager to buffer up to.
        m_reply->setReadBufferSize(256 * 1024);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &SseConnection::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &SseConnection::onData);
        connect(m_reply, &QNetworkReply::finished, this, &SseConnection::onFinished);

        m_headTimer.setSingleShot(true);
        connect(&m_headTimer, &QTimer::timeout, this, &SseConnection::end);
        m_headTimer.start(timings.headTimeout);
        m_idleTimer.setSingleShot(true);
        m_idleTimer.setInterval(timings.idleLimit);
        connect(&m_idleTimer, &QTimer::timeout, this, &SseConnection::end);
    }

    ~SseConnection() override { dropReply(); }

    void close() { end(); }
    bool isOpen() const { return m_open && !m_ended; }

Q_SIGNALS:
    void ended();

private:
    void onHead()
    {
        if (m_open || m_ended || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        const int code = status.toInt();
        if (code >= 300 && code < 400)
            return; // the manager follows it; the final head is still to come
        m_headTimer.stop();
        if (code != 200) {
            end(); // not read
            return;
        }
        m_open = true;
        m_idleTimer.start();
        QPointer self(this);
        m_onOpen();
        if (self && !m_ended)
            onData();
    }

    void onData()
    {
        if (m_ended || !m_reply)
            return;
        if (!m_open) {
            onHead();
            return; // onHead reads what is there once it accepts the head
        }
        QPointer self(this);
        const QByteArray chunk = m_reply->readAll();
        const auto result = m_reader.feed(chunk, [this, self](QStringView line) {
            m_idleTimer.start();
            const bool more = m_onLine(line);
            return self && more && !m_ended;
        });
        if (self && result != SseLineReader::Result::Ok)
            end();
    }

    void onFinished()
    {
        QPointer self(this);
        if (m_open)
            onData(); // whatever arrived with the end
        if (self)
            end();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_headTimer.stop();
        m_idleTimer.stop();
        dropReply();
        Q_EMIT ended();
    }

    void dropReply()
    {
        if (!m_reply)
            return;
        disconnect(m_reply, nullptr, this, nullptr);
        // Often called from one of the reply's own signals: abort once that emission is over.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        reply->deleteLater();
    }

    QPointer<QNetworkReply> m_reply;
    QTimer m_headTimer;
    QTimer m_idleTimer;
    SseLineReader m_reader;
    std::function<void()> m_onOpen;
    LineHandler m_onLine;
    bool m_open = false;
    bool m_ended = false;
};

SseStream::SseStream(ApiClient *api, QString clientId, Timings timings, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clientId(std::move(clientId))
    , m_timings(timings)
    , m_network(new QNetworkAccessManager(this))
{
    m_network->setTransferTimeout(0); // our own head and idle limits apply
}

SseStream::~SseStream()
{
    stop();
}

void SseStream::start()
{
    if (const auto run = m_loop.begin())
        loop(*run);
}

void SseStream::stop()
{
    m_loop.stop(); // the current run, wherever it waits, is over
    if (SseConnection *connection = m_connection) {
        m_connection = nullptr;
        connection->close();
        connection->deleteLater();
    }
}

bool SseStream::connected() const
{
    return m_connection && m_connection->isOpen();
}

bool SseStream::mayContinue(quint64 run) const
{
    return m_loop.mayContinue(run, m_mayRun, *m_api);
}

QCoro::Task<void> SseStream::loop(quint64 run)
{
    QPointer self(this);
    while (mayContinue(run)) {
        const QList<std::pair<QString, QString>> query{
            {u"token"_s, *m_api->token()},
            {u"last_id"_s, QString::number(m_lastEventId)},
            {u"client"_s, m_clientId},
        };
        // The address carries the token: it is never logged.
        const QUrl url = m_api->buildUrl(u"sse.php"_s, query);
        auto *connection = new SseConnection(
            m_network, url, m_timings, [this] { onOpened(); }, [this](QStringView line) { return handleLine(line); });
        m_connection = connection;
        QPointer<SseConnection> guard(connection);
        auto ended = qCoro(connection, &SseConnection::ended);
        co_await ended;
        if (guard)
            guard->deleteLater();
        if (!self)
            co_return;
        if (m_connection == connection)
            m_connection = nullptr;
        if (!mayContinue(run))
            break;
        co_await QCoro::sleepFor(m_timings.reconnectDelay);
        if (!self)
            co_return;
    }
    if (self)
        m_loop.finished(run);
}

void SseStream::onOpened()
{
    m_coldConnection = m_lastEventId == 0;
    m_connectedAt.start();
    Q_EMIT opened();
}

SseLine readSseLine(QStringView line)
{
    SseLine read;
    if (line.startsWith(u"id:")) {
        read.id = JsonRead::parseInteger(line.sliced(3).trimmed()).value_or(0);
    } else if (line.startsWith(u"data:")) {
        const QStringView data = line.sliced(5).trimmed();
        if (data.isEmpty())
            return read;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            read.event = doc.object();
    }
    return read;
}

bool SseStream::handleLine(QStringView line)
{
    const SseLine read = readSseLine(line);
    if (read.id && *read.id > m_lastEventId)
        m_lastEventId = *read.id;
    if (read.event)
        handleEvent(*read.event);
    return true;
}

void SseStream::handleEvent(const QJsonObject &event)
{
    const RealtimeEventKind kind = classifyRealtimeEvent(realtimeEventType(event));
    switch (kind) {
    case RealtimeEventKind::Reconnect: {
        const qint64 id = JsonRead::int64OrNone(event.value("last_id"_L1)).value_or(0);
        if (id > m_lastEventId)
            m_lastEventId = id;
        return;
    }
    case RealtimeEventKind::Ignored:
        return;
    case RealtimeEventKind::Call:
        // A connection that knew no event id gets the recent backlog replayed: old call signals must not ring.
        if (m_coldConnection && m_connectedAt.isValid() && m_connectedAt.elapsed() < m_timings.coldCallWindow.count())
            return;
        break;
    case RealtimeEventKind::Message:
    case RealtimeEventKind::Other:
        break;
    }
    Q_EMIT eventReceived(kind, event);
}

#include "sse_stream.moc"
