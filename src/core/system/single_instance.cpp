/*
 * Passes a second start on to the copy already running, over a loopback TCP port that also answers
 * browsers. claim tries handOff first; when nobody takes the message, listen opens the port and
 * this process serves it. Each accepted socket goes to serve, which lets readRequest turn one
 * chunk into a Request and then carries it out through UrlRouter and WindowService. The timings
 * and the server pointer are shared by the whole process, so setTimings affects only waits that
 * start after it.
 */
#include "single_instance.h"

#include "config/environment_config.h"
#include "core/system/url_router.h"
#include "core/system/window_service.h"

#include <QCoroAbstractSocket>
#include <QCoroIODevice>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

SingleInstance::Timings g_timings;
QTcpServer *g_server = nullptr;

bool isDeepLink(const QString &text)
{
    return text.toLower().startsWith(u"kestrivel://");
}

QByteArray handOffReply()
{
    const QByteArray body = SingleInstance::handOffReplyBody();
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
           "Connection: close\r\n"
           "\r\n" + body;
}

// Browsers name what a request is for; one that names nothing (an older browser) counts as a navigation.
bool isTopLevelNavigation(const QString &request)
{
    const QStringList lines = request.split(u"\r\n"_s);
    // Index 0 is the request line, and an empty line ends the headers.
    for (qsizetype i = 1; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed().toLower();
        // Both headers count: an image sends the mode no-cors, while a frame does send navigate
        // but names iframe as its destination.
        if ((name == u"sec-fetch-mode" && value != u"navigate") || (name == u"sec-fetch-dest" && value != u"document"))
            return false;
    }
    return true;
}

void serve(QTcpSocket *socket)
{
    // A connection lives for one chunk, at most a few seconds and a few kilobytes.
    QTimer::singleShot(g_timings.connectionLifetime, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // An error and a disconnect may both arrive for one socket; the second deleteLater has no
    // further effect.
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket] { socket->deleteLater(); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        // readyRead can fire again for later data. The mark makes the first chunk the only one
        // acted on, so a request is judged by what arrived with it.
        if (socket->property("kvHandled").toBool())
            return;
        const QByteArray chunk = socket->read(SingleInstance::maxConnectionBytes);
        socket->setProperty("kvHandled", true);
        const SingleInstance::Request request = SingleInstance::readRequest(chunk);
        if (request.push)
            UrlRouter::instance()->push(*request.push);
        if (request.bringToFront)
            WindowService::instance()->bringToFront();
        if (!request.reply.isEmpty()) {
            socket->write(request.reply);
            socket->flush();
            // Closes only after the pending reply has been sent, whereas abort would throw it
            // away.
            socket->disconnectFromHost();
        } else {
            socket->abort();
        }
    });
}

// Settles once: connected, refused or failed. A refusal must not cost the whole time-out.
class ConnectGate : public QObject
{
    Q_OBJECT
public:
    bool connected = false;
Q_SIGNALS:
    void settled();
};

QCoro::Task<bool> connectWithin(QTcpSocket &socket, quint16 port, std::chrono::milliseconds timeout)
{
    // The wait below can watch a single signal, so the gate merges success and error into one and
    // records which it was.
    ConnectGate gate;
    QObject::connect(&socket, &QTcpSocket::connected, &gate, [&gate] {
        gate.connected = true;
        Q_EMIT gate.settled();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &gate, [&gate] { Q_EMIT gate.settled(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // The attempt may already have ended inside connectToHost. Its signal would then have passed
    // before the wait began, and the wait would run to its time-out.
    if (socket.state() == QAbstractSocket::ConnectedState)
        co_return true;
    if (socket.state() == QAbstractSocket::UnconnectedState)
        co_return false;
    const auto settled = co_await qCoro(&gate, &ConnectGate::settled, timeout);
    co_return settled.has_value() && gate.connected;
}

} // namespace

void SingleInstance::setTimings(const Timings &timings)
{
    g_timings = timings;
}

QTcpServer *SingleInstance::server()
{
    return g_server;
}

void SingleInstance::stopServerForTests()
{
    delete g_server;
    g_server = nullptr;
}

QString SingleInstance::ownLink(const QStringList &arguments)
{
    // The first link wins; further ones are ignored.
    for (const QString &arg : arguments) {
        if (isDeepLink(arg))
            return arg;
    }
    return {};
}

QByteArray SingleInstance::handOffReplyBody()
{
    return QByteArrayLiteral("<!doctype html>"
                             "<meta charset=\"utf-8\">"
                             "<title>Kestrivel</title>"
                             "<body style=\"font-family:Segoe UI,Arial;text-align:center;padding-top:18vh;color:#222\">"
                             "<h2>Opened in Kestrivel</h2>"
                             "<p>You can close this tab.</p>"
                             "<script>setTimeout(function(){window.close();history.length>1&&history.back()},900)</script>");
}

// Accepts two kinds of text: a bare message from another copy, or a browser's GET request. It only
// describes what to do, so it can be called without a socket or window.
SingleInstance::Request SingleInstance::readRequest(const QByteArray &chunk)
{
    Request request;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = QString(decoder.decode(chunk)).trimmed();
    if (!text.startsWith(u"GET ")) {
        // Any other text, such as "focus", leaves the defaults: the window comes to the front and
        // nothing is written back.
        if (isDeepLink(text))
            request.push = text;
        return request;
    }

    const QString firstLine = text.section(u"\r\n"_s, 0, 0);
    // A page the user opens is a hand-off; what a web page fetches behind the user's back (an image, a
    // script, a fetch(), a frame) is answered but changes nothing.
    if (!isTopLevelNavigation(text)) {
        request.bringToFront = false;
        request.reply = handOffReply();
        return request;
    }
    const QStringList parts = firstLine.split(u' ');
    QString user;
    if (parts.size() >= 2) {
        const QUrl url(u"http://x"_s + parts.at(1));
        if (url.isValid())
            user = QUrlQuery(url).queryItemValue(u"u"_s, QUrl::FullyDecoded);
    }
    QString kept;
    for (const QChar c : std::as_const(user)) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-')
            kept += c;
    }
    if (!kept.isEmpty())
        request.push = u"kestrivel://chat/"_s + kept;

    request.reply = handOffReply();
    return request;
}

QCoro::Task<bool> SingleInstance::handOff(QString message)
{
    QTcpSocket socket;
    const bool connected = co_await connectWithin(socket, EnvironmentConfig::settings().instancePort, g_timings.connectTimeout);
    if (!connected)
        co_return false;
    const QByteArray bytes = message.toUtf8();
    if (socket.write(bytes) != bytes.size())
        co_return false;
    // write only fills the socket's buffer, so wait until it is empty before closing. The time-out
    // applies to each wait, not to the whole loop.
    while (socket.bytesToWrite() > 0) {
        const auto written = co_await qCoro(socket).waitForBytesWritten(g_timings.connectTimeout);
        if (!written)
            co_return false;
    }
    socket.disconnectFromHost();
    // True means the bytes were handed to the system; no answer from the other copy is awaited.
    co_return true;
}

bool SingleInstance::listen()
{
    auto *server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost, EnvironmentConfig::settings().instancePort)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        // One signal can stand for several waiting connections, so take them until none is left.
        while (QTcpSocket *socket = server->nextPendingConnection())
            serve(socket);
    });
    g_server = server;
    return true;
}

// True tells the caller to go on running, false that another copy took the message.
QCoro::Task<bool> SingleInstance::claim(QStringList arguments)
{
    const QString link = ownLink(arguments);
    const QString message = link.isEmpty() ? u"focus"_s : link;
    const bool handedOff = co_await handOff(message);
    if (handedOff)
        co_return false;
    if (!listen()) {
        // Two copies started together: the other one may have bound the port a moment ago.
        const bool handedOffLate = co_await handOff(message);
        // If this attempt fails too, the process still goes on, without a hand-off server.
        if (handedOffLate)
            co_return false;
    }
    // Nobody else took the link, so this process opens it itself.
    if (!link.isEmpty())
        UrlRouter::instance()->push(link);
    co_return true;
}

#include "single_instance.moc"
