/*
 * Sends GET and POST requests as coroutines and turns their outcomes into ApiResult values.
 * request() builds the address with buildUrl(), bounds the exchange with its own timer and hands a
 * finished reply to interpret(), which decides success from the status and body. A success found
 * by the quick scan carries only bytes; value() parses them when first asked and keeps the map.
 */
#include "api_client.h"

#include "config/environment_config.h"
#include "core/models/json_read.h"
#include "core/models/record_list.h"
#include "once_body.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

ApiResult ApiResult::success(QJsonObject value, QByteArray rawBody)
{
    ApiResult r;
    r.m_value = std::move(value);
    r.m_rawBody = std::move(rawBody);
    return r;
}

ApiResult ApiResult::success(QByteArray rawBody)
{
    ApiResult r;
    r.m_rawBody = std::move(rawBody);
    return r;
}

// Fills the mutable cache from a const method. Bytes that are no JSON object are cached as an
// empty map, so they are not parsed again. The reference is valid only as long as this result.
const QJsonObject &ApiResult::value() const
{
    if (!m_value) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(m_rawBody, &error);
        m_value = error.error == QJsonParseError::NoError && doc.isObject() ? doc.object() : QJsonObject();
    }
    return *m_value;
}

ApiResult ApiResult::apiError(ApiException error)
{
    ApiResult r;
    r.m_failure = Failure::Api;
    r.m_exception = std::move(error);
    return r;
}

ApiResult ApiResult::timeout()
{
    ApiResult r;
    r.m_failure = Failure::Timeout;
    r.m_detail = u"timed out"_s;
    return r;
}

ApiResult ApiResult::connectionError(QString detail)
{
    ApiResult r;
    r.m_failure = Failure::Connection;
    r.m_detail = std::move(detail);
    return r;
}

// Stricter than interpret(), which accepts a 2xx reply without a "success" member; here that
// becomes a connection error. Results that already failed pass through unchanged.
ApiResult ApiResult::confirmed(ApiResult result)
{
    if (result.ok() && !JsonRead::flag(result.value().value("success"_L1)))
        return connectionError(u"the reply does not confirm it"_s);
    return result;
}

QString ApiResult::messageOr(const QString &fallback) const
{
    return m_failure == Failure::Api ? m_exception.message : fallback;
}

ApiClient::ApiClient(QObject *parent)
    : ApiClient(EnvironmentConfig::apiBase(), parent)
{
}

ApiClient::ApiClient(const QString &apiBase, QObject *parent)
    : QObject(parent)
    , m_apiBase(apiBase)
    , m_network(new QNetworkAccessManager(this))
{
    // Our own time-out bounds each exchange; the manager's idle timer would cut long downloads short.
    m_network->setTransferTimeout(0);
}

namespace {

// Percent-encodes everything outside the unreserved set, "+" included, which PHP would read as a space.
QByteArray encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// The whole body, with room after it for the reader, so that a large reply is not copied again to be read.
QByteArray readBody(QNetworkReply *reply)
{
    QByteArray body;
    const qint64 size = reply->bytesAvailable();
    // Reserving before resizing leaves the padding as spare capacity beyond size(), so it never
    // counts as part of the body.
    body.reserve(size + JsonRead::readPadding);
    body.resize(size);
    // read() returns -1 on failure, which becomes an empty body; a short read trims the array to
    // what arrived.
    body.resize(qMax<qint64>(0, reply->read(body.data(), size)));
    if (reply->bytesAvailable() > 0)
        body += reply->readAll();
    return body;
}

} // namespace

// Merges the query written in `path` with `query`, which wins on equal names while the position is
// kept: "list?a=1&b=2" with b=3 and c=4 gives "a=1&b=3&c=4".
QUrl ApiClient::buildUrl(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    QString base = m_apiBase + u'/' + path;
    QString existing;
    const qsizetype q = base.indexOf(u'?');
    if (q >= 0) {
        existing = base.mid(q + 1);
        base.truncate(q);
    }
    QList<std::pair<QString, QString>> params;
    // Decoded here because every pair is encoded again below; otherwise "%20" would turn into
    // "%2520".
    for (const auto &[name, value] : QUrlQuery(existing).queryItems(QUrl::FullyDecoded))
        params.append({name, value});
    for (const auto &[name, value] : query) {
        auto it = std::find_if(params.begin(), params.end(), [&name = name](const auto &p) { return p.first == name; });
        if (it != params.end())
            it->second = value;
        else
            params.append({name, value});
    }
    QUrl url(base);
    if (!params.isEmpty()) {
        QByteArray encoded;
        for (const auto &[name, value] : params) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += encodeComponent(name) + '=' + encodeComponent(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

ApiResult ApiClient::interpret(int status, const QByteArray &body)
{
    // A success needs no map: only a "success" of false turns a 2xx reply into a failure. One pass over the
    // reply's members reads it (the values are passed over unread); a reply that is not strict JSON is read
    // into the map below.
    if (status >= 200 && status <= 299) {
        // Only a definite "not false" returns early, without building a map. An empty optional or
        // a "success" of false goes on to the full parse.
        if (const auto failed = JsonRead::isMemberFalse(body, JsonRead::detail::roomAfter(body), "success"_L1);
            failed && !*failed) {
            return ApiResult::success(body);
        }
    }
    QJsonObject map;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject())
        map = doc.object();
    const QJsonValue success = map.value(u"success");
    // Only the JSON boolean counts: a "success" of 0 or "false" in quotes is not a failure.
    const bool failedFlag = success.isBool() && !success.toBool();
    // A 2xx body that is no JSON object leaves the map empty and still counts as a success.
    if (status >= 200 && status <= 299 && !failedFlag)
        return ApiResult::success(map, body);
    ApiException e;
    e.statusCode = status;
    const QJsonValue err = map.value(u"error");
    const QJsonValue msg = map.value(u"message");
    // "error" takes precedence over "message"; with neither, a 503 reads "Request failed (503)". A
    // 2xx reply with "success" false also arrives here and keeps its 2xx status code.
    if (!err.isUndefined() && !err.isNull())
        e.message = JsonRead::text(err);
    else if (!msg.isUndefined() && !msg.isNull())
        e.message = JsonRead::text(msg);
    else
        e.message = u"Request failed (%1)"_s.arg(status);
    return ApiResult::apiError(e);
}

// The parameters are taken by value because the coroutine outlives the caller's expression;
// references could dangle once it suspends.
QCoro::Task<ApiResult> ApiClient::request(QString path, Options options)
{
    QNetworkRequest req(buildUrl(path, options.query));
    req.setRawHeader("Accept", "application/json");
    req.setRawHeader("Content-Type", "application/json");
    if (options.auth && m_token)
        req.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
    // Follows redirects except from https to http.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *reply = nullptr;
    if (options.method == Method::Post) {
        // An empty rawBody means `body` is used, and a POST with neither sends "{}".
        const QByteArray body = !options.rawBody.isEmpty()
            ? options.rawBody
            : QJsonDocument(options.body.value_or(QJsonObject{})).toJson(QJsonDocument::Compact);
        if (options.once) {
            auto *once = new OnceBody;
            once->append(body);
            once->prepare(req);
            reply = m_network->post(req, once);
            // The device must last as long as the transfer reads from it, so the reply becomes its
            // owner and deletes it along with itself.
            once->setParent(reply);
        } else {
            reply = m_network->post(req, body);
        }
    } else {
        reply = m_network->get(req);
    }

    QPointer<QNetworkReply> guard(reply);
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // abort() finishes the reply, which ends the wait below. The flag lives in the coroutine frame
    // together with the timer, so the captured reference stays valid while the timer can fire.
    QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, guard] {
        timedOut = true;
        if (guard)
            guard->abort();
    });
    timer.start(options.timeout);

    // -1 sets no limit on the wait itself; the timer above provides it.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    timer.stop();
    // Covers every co_return below. The coroutine may resume inside the reply's own finished
    // signal, where deleting it directly is not allowed.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    // Tested before the error code, since an aborted reply would otherwise be reported as a
    // connection error.
    if (timedOut)
        co_return ApiResult::timeout();
    // A 404 sets ContentNotFoundError (203) and goes on to interpret(), while
    // RemoteHostClosedError (2) after a 200 head ends as a connection error.
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transfer cut short after the head is a lost connection, not an empty reply; HTTP error statuses
    // (codes from 200 up) are replies like any other.
    if (!statusAttr.isValid() || (reply->error() != QNetworkReply::NoError && reply->error() < 200))
        co_return ApiResult::connectionError(reply->errorString());
    const int status = statusAttr.toInt();
    QByteArray body = readBody(reply);
    // A null knownReply means there is nothing to compare with. On a match the result shares the
    // caller's bytes, and the newly read copy is released.
    if (status >= 200 && status <= 299 && !options.knownReply.isNull() && body == options.knownReply)
        co_return ApiResult::success(options.knownReply);
    co_return interpret(status, body);
}
