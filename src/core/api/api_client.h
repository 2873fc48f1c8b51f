#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

// A failure reported by the service: its text for the user and the HTTP status (0 when raised by the client).
struct ApiException
{
    QString message;
    int statusCode = 0;
};

// The outcome of one request: the reply map, or an ApiException, or a time-out or connection failure.
class ApiResult
{
public:
    enum class Failure { None, Api, Timeout, Connection };

    static ApiResult success(QJsonObject value, QByteArray rawBody = {});
    // A success whose reply map is read from `rawBody` when it is first asked for: the records are read from
    // the bytes themselves, and most replies are never needed as a map.
    static ApiResult success(QByteArray rawBody);
    static ApiResult apiError(ApiException error);
    static ApiResult timeout();
    static ApiResult connectionError(QString detail);
    // A send's result: a success only when the reply is a JSON object whose "success" says so. Any other
    // reply (a portal's page, a body cut short) reads as unreadable, never as sent.
    static ApiResult confirmed(ApiResult result);

    bool ok() const { return m_failure == Failure::None; }
    Failure failure() const { return m_failure; }
    bool isApiError() const { return m_failure == Failure::Api; }
    bool isTimeout() const { return m_failure == Failure::Timeout; }
    bool isConnectionError() const { return m_failure == Failure::Connection; }

    // The reply map: the reply's JSON object, or empty when the bytes are no JSON object.
    const QJsonObject &value() const;
    // The reply's bytes as received, normally with room for the reader after them (see JsonRead::readPadding):
    // the records are read from them in one pass (see JsonFields).
    const QByteArray &rawBody() const { return m_rawBody; }
    const ApiException &exception() const { return m_exception; }
    int statusCode() const { return m_exception.statusCode; }
    // The ApiException's message, else `fallback` (the operation's fixed connection text).
    QString messageOr(const QString &fallback) const;
    QString detail() const { return m_detail; }

private:
    Failure m_failure = Failure::None;
    mutable std::optional<QJsonObject> m_value;
    QByteArray m_rawBody;
    ApiException m_exception;
    QString m_detail;
};

enum class ApiMethod { Get, Post };

// How one request is sent: method, JSON body, extra query, bearer token, time-out of the whole exchange.
struct ApiRequestOptions
{
    ApiMethod method = ApiMethod::Get;
    std::optional<QJsonObject> body;
    // A JSON body already written (its keys in an order of its own), sent as it stands in place of `body`.
    QByteArray rawBody;
    QList<std::pair<QString, QString>> query;
    bool auth = true;
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    // A POST the service acts on (a send, a post): it goes out once, and a connection dropped before the reply
    // is a failure rather than a silent second request.
    bool once = false;
    // A reply read as a success before: a 2xx reply of exactly these bytes is that success again, taken as
    // it is without being read.
    QByteArray knownReply;
};

// The one JSON client of the service API. Holds the bearer token; never logs, never retries.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    using Method = ApiMethod;
    using Options = ApiRequestOptions;

    explicit ApiClient(QObject *parent = nullptr);
    // For tests: a base other than the configured API base.
    ApiClient(const QString &apiBase, QObject *parent);

    QCoro::Task<ApiResult> request(QString path, Options options = {});

    std::optional<QString> token() const { return m_token; }
    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    QString apiBase() const { return m_apiBase; }
    QNetworkAccessManager *network() const { return m_network; }

    // The address of `path` under the API base with the query rules of `request`.
    QUrl buildUrl(const QString &path, const QList<std::pair<QString, QString>> &query) const;
    // Turns a finished reply's status and body into a result, by the service's success rules.
    static ApiResult interpret(int status, const QByteArray &body);

private:
    QString m_apiBase;
    std::optional<QString> m_token;
    QNetworkAccessManager *m_network;
};
