/*
 * Answers HTTP requests on the loopback interface from a queue of prepared replies, and records
 * each request it has parsed. Bytes gather per connection until a head and its declared body are
 * complete; then the request is stored, a reply is picked, requestReceived is emitted and the
 * reply is written, at once or through timers. All of it runs on the event loop, so a test has to
 * keep that loop turning while it waits. listen() comes first: port() and origin() mean nothing
 * before a port is bound.
 */
#include "scripted_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray ScriptedHttpServer::Request::path() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QByteArray ScriptedHttpServer::Request::query() const
{
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QByteArray() : target.mid(q + 1);
}

bool ScriptedHttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return true;
    }
    return false;
}

QByteArray ScriptedHttpServer::Request::header(const QByteArray &name) const
{
    // A header sent with an empty value and a missing one both give an empty result; hasHeader()
    // tells them apart.
    for (const auto &[n, v] : headers) {
        if (sameName(n, name))
            return v;
    }
    return {};
}

ScriptedHttpServer::Reply ScriptedHttpServer::Reply::json(int status, const QByteArray &body)
{
    return text(status, "application/json", body);
}

ScriptedHttpServer::Reply ScriptedHttpServer::Reply::text(int status, const QByteArray &contentType, const QByteArray &body)
{
    Reply r;
    r.status = status;
    r.reason = status >= 200 && status < 300 ? "OK" : "Status";
    r.headers = {{"Content-Type", contentType}};
    r.body = body;
    return r;
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
{
    m_fallback = Reply::text(500, "text/plain", "unscripted");
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

bool ScriptedHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString ScriptedHttpServer::origin() const
{
    return u"http://127.0.0.1:%1"_s.arg(port());
}

void ScriptedHttpServer::enqueue(Reply reply)
{
    m_script.append(std::move(reply));
}

std::optional<ScriptedHttpServer::Request> ScriptedHttpServer::lastRequest() const
{
    if (m_requests.isEmpty())
        return std::nullopt;
    return m_requests.last();
}

void ScriptedHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // The socket starts as a child of m_server, which is destroyed after m_buffers; left
        // there, its destroyed signal would run the handler below on a table already gone. As a
        // child of this object it is deleted in ~QObject, once the connections to this object are
        // cut.
        socket->setParent(this);
        // The head and the body leave as two writes: with Nagle's delay the body of a short reply waits for the
        // client's delayed acknowledgement of the head (about 40 ms), as no real server's reply does.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer serves only as a key here. Without the removal, a later socket at the same
        // address would inherit these bytes.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
    }
}

void ScriptedHttpServer::onReadyRead(QTcpSocket *socket)
{
    // Taken out while requests are answered: slots of requestReceived may touch the table.
    QByteArray buffer = m_buffers.take(socket) + socket->readAll();
    // One read may bring part of a request or several at once, so each complete one is answered
    // and the rest waits for the next readyRead.
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            break;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        // value() yields an empty string for a missing part, so a malformed first line gives an
        // empty method or target instead of an out-of-range access.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (sameName(name, "Content-Length"))
                length = value.toLongLong();
        }
        const qsizetype bodyStart = headEnd + 4;
        // Nothing has been removed from the buffer yet, so an incomplete request is parsed again
        // from its head when more arrives. With the blank line at 60 and a Content-Length of 5,
        // the body starts at 64 and 69 bytes are needed.
        if (buffer.size() < bodyStart + length)
            break;
        request.body = buffer.mid(bodyStart, length);
        buffer.remove(0, bodyStart + length);
        m_requests.append(request);
        const auto scripted = std::find_if(m_script.begin(), m_script.end(), [&](const Reply &r) {
            return r.path.isEmpty() || r.path == request.path();
        });
        // Copied out before the erase, which invalidates the iterator.
        Reply reply = m_fallback;
        if (scripted != m_script.end()) {
            reply = *scripted;
            m_script.erase(scripted);
        }
        // Emitted after the request is stored and its reply taken: a slot can read lastRequest(),
        // and what it enqueues serves later requests, not this one.
        Q_EMIT requestReceived();
        answer(socket, reply);
    }
    if (!buffer.isEmpty())
        m_buffers.insert(socket, buffer);
}

void ScriptedHttpServer::answer(QTcpSocket *socket, const Reply &reply)
{
    if (reply.then == Reply::Then::DropUnanswered) {
        socket->abort();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || sameName(name, "Content-Length");
    }
    // Counts the whole body even if bodyBytesSent cuts it: 10 bytes cut to 4 still announce 10,
    // which leaves the client waiting for 6.
    if (!hasLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.then == Reply::Then::Close)
        head += "Connection: close\r\n";
    head += "\r\n";
    const QByteArray body = reply.bodyBytesSent < 0 ? reply.body : reply.body.left(reply.bodyBytesSent);

    QPointer<QTcpSocket> guard(socket);
    const auto finish = [guard, then = reply.then] {
        if (!guard)
            return;
        // disconnectFromHost() first sends what is still queued, whereas abort() would discard it.
        if (then == Reply::Then::Close)
            guard->disconnectFromHost();
    };
    // Everything is captured by value, because a delayed send runs after the caller's reply is
    // gone.
    const auto send = [guard, head, body, finish, trickle = reply.trickle] {
        if (!guard)
            return;
        guard->write(head);
        if (trickle.count() <= 0 || body.isEmpty()) {
            guard->write(body);
            finish();
            return;
        }
        // The timer belongs to the socket and dies with it. A 3-byte body at 10 ms goes out at
        // about 10, 20 and 30 ms, and only then does finish run.
        auto *timer = new QTimer(guard);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, guard, [guard, timer, body, sent, finish] {
            guard->write(body.mid(*sent, 1));
            if (++*sent >= body.size()) {
                timer->deleteLater();
                finish();
            }
        });
        timer->start(trickle);
    };
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, socket, send);
    else
        send();
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::requestsTo(const QByteArray &apiTarget) const
{
    QList<Request> out;
    for (const Request &r : m_requests) {
        // A prefix match: "auth.php" also collects "auth.php?action=me".
        if (r.target.startsWith("/api/" + apiTarget))
            out.append(r);
    }
    return out;
}
