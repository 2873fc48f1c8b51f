#pragma once

#include "core/realtime/loop_run.h"
#include "realtime_event.h"
#include "realtime_timings.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class QNetworkAccessManager;
class SseConnection;

// What one line of the stream says: an event id ("id:", 0 when not a number), an event object ("data:" holding
// one JSON object), or nothing (blank and comment lines, other fields, data that is not an object).
struct SseLine
{
    std::optional<qint64> id;
    std::optional<QJsonObject> event;
};
SseLine readSseLine(QStringView line);

// The server-sent event loop on "sse.php": connects, reads "id:" and "data:" lines, keeps the highest event
// id and delivers the events; reconnects after every end or failure. One loop at a time: each start begins a
// new run, and a run that finds itself replaced ends at its next wake without touching anything.
class SseStream : public QObject
{
    Q_OBJECT
public:
    using Timings = SseTimings;

    // `api` gives the address base and the token of each connection; `clientId` names this running copy.
    SseStream(ApiClient *api, QString clientId, Timings timings = {}, QObject *parent = nullptr);
    ~SseStream() override;

    // Asked before every connection; the loop ends when it says no (signed out).
    void setGate(std::function<bool()> mayRun) { m_mayRun = std::move(mayRun); }

    // Starts the loop unless one is running.
    void start();
    // Clears the running flag and closes the current connection at once.
    void stop();

    bool running() const { return m_loop.running(); }
    bool connected() const;
    // The highest event id received; only grows, and outlives stop and start.
    qint64 lastEventId() const { return m_lastEventId; }
    const Timings &timings() const { return m_timings; }

Q_SIGNALS:
    // A connection was accepted with status 200.
    void opened();
    // A call, message or other event (control events are handled here). Call events of a cold connection's
    // first moments are not delivered.
    void eventReceived(RealtimeEventKind kind, const QJsonObject &event);

private:
    QCoro::Task<void> loop(quint64 run);
    bool mayContinue(quint64 run) const;
    void onOpened();
    // Returns false when the connection must end.
    bool handleLine(QStringView line);
    void handleEvent(const QJsonObject &event);

    ApiClient *m_api;
    QString m_clientId;
    Timings m_timings;
    std::function<bool()> m_mayRun;
    QNetworkAccessManager *m_network;
    QPointer<SseConnection> m_connection;
    LoopRun m_loop;
    qint64 m_lastEventId = 0;
    bool m_coldConnection = false;
    QElapsedTimer m_connectedAt;
};
