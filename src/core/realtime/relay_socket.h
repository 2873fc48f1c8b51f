#pragma once

#include "core/realtime/loop_run.h"
#include "realtime_event.h"
#include "realtime_timings.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

class ApiClient;
class RelayConnection;

// The WebSocket loop on the relay: connects, sends the auth frame, keeps the connection alive with pings,
// delivers call and message events and carries call signals out (`send`). Reconnects with a growing
// back-off. One loop at a time: each start begins a new run, and a run that finds itself replaced ends at its
// next wake without touching anything.
class RelaySocket : public QObject
{
    Q_OBJECT
public:
    using Timings = RelayTimings;

    // `api` gives the token of each connection.
    RelaySocket(ApiClient *api, QUrl url, Timings timings = {}, QObject *parent = nullptr);
    ~RelaySocket() override;

    // Asked before every connection; the loop ends when it says no (signed out).
    void setGate(std::function<bool()> mayRun) { m_mayRun = std::move(mayRun); }

    // Starts the loop unless one is running.
    void start();
    // Clears the running flag, closes the socket and waits for the close (failures ignored).
    QCoro::Task<void> stop();
    // As stop, without waiting for the close.
    void stopNow();

    // Sends one JSON object; true when an open socket took it.
    bool send(const QJsonObject &frame);
    // Sends one JSON object already written, as it stands (a call signal keeps its key order).
    bool sendText(const QByteArray &json);

    bool running() const { return m_loop.running(); }
    bool connected() const;
    const Timings &timings() const { return m_timings; }

Q_SIGNALS:
    // An attempt to connect begins.
    void connecting();
    // The socket opened and the auth frame went out.
    void opened();
    // The loop waits this long before its next attempt.
    void waiting(std::chrono::milliseconds backoff);
    // A call or message event; other frames are not delivered.
    void eventReceived(RealtimeEventKind kind, const QJsonObject &event);

private:
    QCoro::Task<void> loop(quint64 run);
    bool mayContinue(quint64 run) const;
    void handleFrame(const QString &text);

    ApiClient *m_api;
    QUrl m_url;
    Timings m_timings;
    std::function<bool()> m_mayRun;
    QPointer<RelayConnection> m_connection;
    LoopRun m_loop;
};
