#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <optional>
#include <utility>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for transport tests: it answers each request with the next scripted reply
// (stalling, cutting or delaying it on request) and keeps every request it received.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query exactly as sent
        Headers headers;   // in the order sent
        QByteArray body;

        QByteArray path() const;
        QByteArray query() const;
        bool hasHeader(const QByteArray &name) const;        // names compare without case
        QByteArray header(const QByteArray &name) const;     // the first such header, or empty
    };

    struct Reply
    {
        enum class Then { KeepOpen, Close, DropUnanswered }; // the last: close at once, sending nothing

        int status = 200;
        QByteArray reason = "OK";
        Headers headers;                       // Content-Length is added unless given here
        QByteArray body;
        qsizetype bodyBytesSent = -1;          // -1: all of the body; otherwise only that many, then silence
        Then then = Then::KeepOpen;            // after sending: keep the connection or close it
        std::chrono::milliseconds delay{0};    // wait before the first byte
        std::chrono::milliseconds trickle{0};  // when set, the body goes out one byte per interval
        QByteArray path;                       // when set, only for a request to this path (no query)

        static Reply json(int status, const QByteArray &body);
        static Reply text(int status, const QByteArray &contentType, const QByteArray &body);
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const; // http://127.0.0.1:PORT

    // Replies are used in order; a request takes the first one whose path is unset or its own.
    void enqueue(Reply reply);
    // The reply for requests that find the script empty (default: 500 "unscripted").
    void setFallback(Reply reply) { m_fallback = std::move(reply); }

    const QList<Request> &requests() const { return m_requests; }
    // The requests for one API script, e.g. "auth.php?action=me", in the order they came.
    QList<Request> requestsTo(const QByteArray &apiTarget) const;
    std::optional<Request> lastRequest() const;

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Reply &reply);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers; // bytes of a request not yet complete
    QList<Reply> m_script;
    Reply m_fallback;
    QList<Request> m_requests;
};
