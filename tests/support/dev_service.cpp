/*
 * Runs the development service as a python child process and talks to its test routes over HTTP on
 * 127.0.0.1. start launches the process and learns the port from a file that the process writes;
 * the port together with the process state then decides whether requests are sent at all. The
 * request methods go through exchange, which blocks its caller in a local event loop and turns
 * failures into a JSON object with "success" false. The port file, the database and the captured
 * output share one temporary folder, which lives as long as the object.
 */
#include "dev_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {
// Python with GStreamer and aiohttp takes over 10 s to start on a loaded machine; the limit only ends a hang.
constexpr int startLimitMs = 60000;
constexpr int controlLimitMs = 15000;
constexpr int stopLimitMs = 5000;
}

DevService::DevService() = default;

DevService::~DevService()
{
    // The child works in m_dir, so it is ended before the members, and the folder with them, are
    // destroyed.
    stop();
}

bool DevService::start()
{
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        qWarning() << "DevService: no temporary folder";
        return false;
    }
    const QString portFile = m_dir.filePath(u"port"_s);
    // A port file left by an earlier run of this object would be read below as the new process's
    // port.
    QFile::remove(portFile);

    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PYTHONDONTWRITEBYTECODE"_s, u"1"_s);
    env.insert(u"PYTHONUNBUFFERED"_s, u"1"_s);
    m_process.setProcessEnvironment(env);
    // Errors go straight to the test's own error stream; only standard output lands in the file
    // that output() reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(m_dir.filePath(u"output.txt"_s));
    m_process.start(u"/usr/bin/python3"_s,
                    {QStringLiteral(KESTRIVEL_DEVSERVICE_DIR "/server.py"),
                     u"--port"_s, u"0"_s,
                     u"--db"_s, m_dir.filePath(u"devservice.db"_s),
                     u"--port-file"_s, portFile,
                     u"--parent-pid"_s, QString::number(QCoreApplication::applicationPid())});
    if (!m_process.waitForStarted(startLimitMs)) {
        qWarning() << "DevService: could not start python:" << m_process.errorString();
        return false;
    }

    // The service writes the port file (atomically) once it accepts connections.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < startLimitMs) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const uint port = file.readAll().trimmed().toUInt(&ok);
            // Content that is no number, 0 or above 65535 counts as not ready, so the cast to
            // quint16 cannot cut a value: 65535 passes, 65536 keeps waiting.
            if (ok && port > 0 && port < 65536) {
                m_port = quint16(port);
                return true;
            }
        }
        // Serves as the pause between two looks at the file too: it returns false after 25 ms
        // while the process lives, and true at once when it exits.
        if (m_process.waitForFinished(25)) {
            qWarning().noquote() << "DevService: the service exited early:" << output();
            return false;
        }
    }
    qWarning().noquote() << "DevService: no port after" << startLimitMs / 1000 << "s:" << output();
    stop();
    return false;
}

void DevService::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Asks first and kills only after 5 s, so stopping can block for up to 10 s in all.
        if (!m_process.waitForFinished(stopLimitMs)) {
            m_process.kill();
            m_process.waitForFinished(stopLimitMs);
        }
    }
    m_port = 0;
}

bool DevService::isRunning() const
{
    // The port alone is not enough: it keeps its value when the process dies without stop().
    return m_port != 0 && m_process.state() == QProcess::Running;
}

QUrl DevService::baseUrl() const
{
    return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port));
}

QJsonObject DevService::control(const QString &path, const QJsonObject &body)
{
    // A short path gets the test prefix, a path with a leading slash is taken whole. The query is
    // split off because setPath would encode the question mark as part of the path: "a?b=1"
    // becomes path "/__test/a" and query "b=1".
    QString route = path.startsWith(QLatin1Char('/')) ? path : u"/__test/"_s + path;
    QUrl url = baseUrl();
    const qsizetype q = route.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        url.setQuery(route.mid(q + 1));
        route.truncate(q);
    }
    url.setPath(route);
    return exchange("POST", url, &body);
}

bool DevService::controlOk(const QString &path, const QJsonObject &body)
{
    const QJsonObject reply = control(path, body);
    // Only an explicit false fails; a reply without "success" counts as a success.
    if (reply.value(u"success"_s) == false) {
        qWarning().noquote() << path << QJsonDocument(reply).toJson(QJsonDocument::Compact);
        return false;
    }
    return true;
}

QJsonArray DevService::received(const QString &pathFilter)
{
    QUrl url = baseUrl();
    url.setPath(u"/__test/received"_s);
    if (!pathFilter.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(u"path"_s, pathFilter);
        url.setQuery(query);
    }
    // A failed exchange has no "requests" entry, so it gives an empty array, the same as no
    // matching request.
    return exchange("GET", url, nullptr).value(u"requests"_s).toArray();
}

QString DevService::tokenFor(const QString &user)
{
    return control(u"token"_s, {{u"user"_s, user}})
        .value(u"token"_s)
        .toString();
}

QString DevService::output() const
{
    QFile file(m_dir.filePath(u"output.txt"_s));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject DevService::exchange(const QByteArray &verb, const QUrl &url, const QJsonObject *body)
{
    if (!isRunning())
        return {{u"success"_s, false}, {u"error"_s, u"not running"_s}};
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    request.setTransferTimeout(controlLimitMs);
    // The pointer chooses the verb: null means GET, while an empty object is still posted as "{}".
    QNetworkReply *reply = body ? m_network->post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                                : m_network->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waiting for a reply that has already finished would never end, as its signal is past.
    // Otherwise the transfer timeout finishes a stalled reply and so ends the loop.
    if (!reply->isFinished())
        loop.exec();

    const QByteArray data = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QJsonObject result = QJsonDocument::fromJson(data).object();
    // The status is 0 when no HTTP answer came. Any status but 200 is a failure, even another 2xx.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning().noquote() << "DevService:" << verb << url.path() << "failed:" << status << reply->errorString()
                             << data;
        // The service's own error text is kept; the network's text only fills the gap.
        if (!result.contains(u"error"_s))
            result.insert(u"error"_s, reply->errorString());
        result.insert(u"success"_s, false);
        result.insert(u"status"_s, status);
    }
    reply->deleteLater();
    return result;
}
