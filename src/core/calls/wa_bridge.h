#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <chrono>

class ApiClient;
class QNetworkAccessManager;
class QNetworkReply;

// The requests of the WhatsApp call bridge ("voip-bridge.php" at the site root), with the API client's token.
class WaBridge
{
public:
    struct Reply
    {
        bool ok = false;   // false: the request itself failed (network, time-out, a GET reply that is no JSON)
        QJsonObject value; // the reply map
        QString error;     // why it failed
    };

    explicit WaBridge(ApiClient *api);

    static QUrl url(const QString &action);
    QNetworkRequest request(const QString &action) const;

    // The HTTP status is not looked at: JSON that is no object reads as an empty map, anything else fails.
    QCoro::Task<Reply> get(QString action, std::chrono::milliseconds timeout);
    // A body that is no JSON object becomes {"success": false, "error": "Server error (<status>)"}.
    QCoro::Task<Reply> post(QString action, QJsonObject body, std::chrono::milliseconds timeout);
    // Best effort: the reply is not read.
    void postAndForget(const QString &action, const QJsonObject &body, std::chrono::milliseconds timeout);

    // "success" counts only as the JSON value true.
    static bool succeeded(const QJsonObject &reply);

private:
    QCoro::Task<Reply> send(QString action, std::optional<QJsonObject> body, std::chrono::milliseconds timeout);

    QPointer<ApiClient> m_api;
};

// The bridge's event feed: events end with an empty line; each "data: " line of an event is one JSON text.
class WaEventFeed
{
public:
    // Takes the next bytes of the stream; returns the data lines of the events completed by them, in order.
    // False in `ok` when the bytes are not UTF-8.
    QStringList take(const QByteArray &bytes, bool *ok);

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_buffer;
};
