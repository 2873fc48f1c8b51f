#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// The development service in a child process, on a free loopback port with a fresh seeded database in a
// temporary folder, for tests that talk to the service; it is stopped when this object goes.
class DevService
{
public:
    DevService();
    ~DevService();
    DevService(const DevService &) = delete;
    DevService &operator=(const DevService &) = delete;

    // Launches the service and waits (at most 10 s) until it has its port. False, with a warning, on failure.
    bool start();
    void stop();
    bool isRunning() const;

    // http://127.0.0.1:PORT; the client's service URL (API base is this + "/api").
    QUrl baseUrl() const;

    // Synchronous POST of body to /__test/<path> ("fail", "sse/drop", or the full "/__test/..." path).
    // The reply object; on a transport failure {"success": false, "error": ...}, with "status" set for HTTP errors.
    QJsonObject control(const QString &path, const QJsonObject &body = {});
    // The same, true unless the reply says "success": false (then logged with the path).
    bool controlOk(const QString &path, const QJsonObject &body = {});

    // The requests the service received whose path and query contain pathFilter (all when empty), oldest
    // first: each {seq, time, method, path, query, headers, body, status}. WebSocket frames come as method "WS".
    QJsonArray received(const QString &pathFilter = {});

    // A bearer token for a seeded user ("alice", "bob", ... or an id), signed in without a sign-in flow.
    QString tokenFor(const QString &user);

    // What the service printed (one-time codes among it), for failure messages.
    QString output() const;

private:
    QJsonObject exchange(const QByteArray &verb, const QUrl &url, const QJsonObject *body);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
