#pragma once

#include "core/realtime/notice_ledger.h"
#include "core/realtime/realtime_event.h"
#include "core/storage/json_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>

using namespace Qt::Literals::StringLiterals;

class AppState;
class QTimer;
class RelaySocket;
class SseStream;

// The realtime carriers of AppState: the event stream and the WebSocket relay, both gated on being signed in,
// and what their events do: call signals to the peer-call controller, message notifications (one per message,
// remembered across restarts), and a debounced silent reload beside the periodic one.
class Realtime : public QObject
{
    Q_OBJECT

public:
    explicit Realtime(AppState &root);

    // Entering the app: both carriers and the periodic refresh start.
    void start();
    // Sign-out: the relay closed (awaited), the event stream closed, the periodic refresh stopped.
    QCoro::Task<void> stop();
    void dispose();
    // The messages notified lately, of the signed-in user, read at entering the app.
    void loadNoticeLedger();

    // Sends one call signal over the open relay socket; false without one. The peer-call controller's hook.
    bool wsSend(const QJsonObject &signal);
    // The same with the signal's text as written, so its keys keep their order.
    bool wsSendText(const QByteArray &signal);
    bool sseRunning() const;
    bool wsRunning() const;
    // The highest event id of the event stream; kept across sign-out.
    qint64 lastEventId() const;
    SseStream *sseStream() const { return m_sse; }
    RelaySocket *relaySocket() const { return m_relay; }

Q_SIGNALS:
    // A call signal from the event stream or the relay, for the peer-call controller's handleSignal.
    void callSignalReceived(const QJsonObject &signal);

private:
    void onEvent(RealtimeEventKind kind, const QJsonObject &event, bool fromEventStream);
    void notifyMessage(const QJsonObject &event);
    void scheduleRefresh();
    QCoro::Task<void> refresh();

    AppState &m_root;
    SseStream *m_sse = nullptr;
    RelaySocket *m_relay = nullptr;
    NoticeLedger m_noticeLedger;
    JsonStore m_noticeStore{u"notified"_s};
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_refreshDebounce = nullptr;
};
