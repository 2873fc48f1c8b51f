/*
 * Builds JSON requests to the call bridge, turns each HTTP answer into a Reply, and cuts the
 * bridge's event stream into data lines. get() and post() both run through send(), which tells
 * them apart by whether a body is given. The ok flag only says that a usable answer came; whether
 * the bridge agreed is a second question, put to succeeded(). WaEventFeed stands apart and keeps
 * the unfinished tail of the stream between calls.
 */
#include "wa_bridge.h"

#include "config/environment_config.h"
#include "core/api/api_client.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

WaBridge::WaBridge(ApiClient *api)
    : m_api(api)
{
}

QUrl WaBridge::url(const QString &action)
{
    QUrl url(EnvironmentConfig::siteUrl(u"voip-bridge.php"_s));
    QUrlQuery query;
    query.addQueryItem(u"action"_s, action);
    query.addQueryItem(u"cid"_s, u"desk"_s);
    url.setQuery(query);
    return url;
}

QNetworkRequest WaBridge::request(const QString &action) const
{
    QNetworkRequest req(url(action));
    req.setRawHeader("Accept", "application/json");
    req.setRawHeader("Content-Type", "application/json");
    // The token is read anew for each request; without a client or a token the header is left out.
    if (m_api && m_api->token())
        req.setRawHeader("Authorization", "Bearer " + m_api->token()->toUtf8());
    return req;
}

bool WaBridge::succeeded(const QJsonObject &reply)
{
    const QJsonValue success = reply.value(u"success");
    return success.isBool() && success.toBool();
}

QCoro::Task<WaBridge::Reply> WaBridge::get(QString action, std::chrono::milliseconds timeout)
{
    return send(std::move(action), std::nullopt, timeout);
}

QCoro::Task<WaBridge::Reply> WaBridge::post(QString action, QJsonObject body, std::chrono::milliseconds timeout)
{
    return send(std::move(action), std::move(body), timeout);
}

void WaBridge::postAndForget(const QString &action, const QJsonObject &body, std::chrono::milliseconds timeout)
{
    // The task starts at once and runs on after its handle is dropped; send() works on its own
    // copies of the arguments.
    post(action, body, timeout);
}

QCoro::Task<WaBridge::Reply> WaBridge::send(QString action, std::optional<QJsonObject> body,
                                            std::chrono::milliseconds timeout)
{
    if (!m_api)
        co_return Reply{false, {}, u"no client"_s};
    const QNetworkRequest req = request(action);
    QNetworkReply *reply = body ? m_api->network()->post(req, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                                : m_api->network()->get(req);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The flag is set before abort(), because abort() finishes the reply and so ends the wait
    // below, which has no limit of its own.
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    timer.start(timeout);
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    timer.stop();
    reply->deleteLater();

    if (timedOut)
        co_return Reply{false, {}, u"timed out"_s};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came; an error status such as 500 still goes on to the
    // body.
    if (!status.isValid())
        co_return Reply{false, {}, reply->errorString()};
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &parseError);
    const bool isJson = parseError.error == QJsonParseError::NoError;
    if (body) {
        if (isJson && doc.isObject())
            co_return Reply{true, doc.object(), {}};
        // A 502 with an HTML page ends here with ok true, so callers treat it as a refusal by the
        // bridge.
        co_return Reply{true,
                        QJsonObject{{u"success"_s, false},
                                    {u"error"_s, u"Server error (%1)"_s.arg(status.toInt())}},
                        {}};
    }
    if (!isJson)
        co_return Reply{false, {}, u"unreadable reply"_s};
    co_return Reply{true, doc.isObject() ? doc.object() : QJsonObject(), {}};
}

QStringList WaEventFeed::take(const QByteArray &bytes, bool *ok)
{
    QStringList lines;
    // The decoder holds back a character cut by the end of a chunk until its remaining bytes come.
    m_buffer += m_decoder.decode(bytes);
    if (m_decoder.hasError()) {
        if (ok)
            *ok = false;
        return lines;
    }
    if (ok)
        *ok = true;
    qsizetype end;
    // For "data: 1\n\nda" the loop yields "1" and leaves "da" in the buffer for the next call.
    while ((end = m_buffer.indexOf(u"\n\n"_s)) >= 0) {
        const QString event = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        for (const QString &line : event.split(u'\n')) {
            if (line.startsWith(u"data: "_s))
                lines << line.mid(6);
        }
    }
    return lines;
}
