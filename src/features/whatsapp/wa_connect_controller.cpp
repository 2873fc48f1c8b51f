/*
 * Keeps the page's WhatsApp link status current by polling the service and by running the user's
 * actions. Replies pass through setStatus into m_view, from which WaLinkRules works out the status
 * line, the main button and whether to reconnect. m_busy marks a running connect, disconnect or
 * relink: no poll starts meanwhile, and a poll reply that lands during one is dropped. The pairing
 * code has its own flag, so polling goes on while it is fetched. Requests run as coroutines that
 * check their pointer to the controller after a wait before touching it.
 */
#include "wa_connect_controller.h"

#include "brand.h"
#include "core/state/page_host.h"

#include <QClipboard>
#include <QCoroTask>
#include <QCoroTimer>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

WaConnectController::WaConnectController(QObject *parent)
    : QObject(parent)
{
    connect(&m_pollTimer, &QTimer::timeout, this, &WaConnectController::refresh);
    setTimings(Timings{});
}

void WaConnectController::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_pollTimer.setInterval(timings.poll);
}

void WaConnectController::componentComplete()
{
    start();
}

void WaConnectController::start()
{
    if (m_started)
        return;
    m_started = true;
    // Asks at once, as the timer's first tick comes a full interval later. Without a state this
    // call does nothing, and a later tick does the asking.
    refresh();
    m_pollTimer.start();
}

void WaConnectController::setState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

QString WaConnectController::statusText() const
{
    // Must pass the same arguments as statusColor, or the text and its colour could come from
    // different status lines.
    return WaLinkRules::statusLine(m_view, m_failed, m_connectRequested, Brand::sub()).text;
}

QColor WaConnectController::statusColor() const
{
    return WaLinkRules::statusLine(m_view, m_failed, m_connectRequested, Brand::sub()).color;
}

QString WaConnectController::mainActionName() const
{
    switch (WaLinkRules::mainAction(m_view)) {
    case WaLinkRules::MainAction::Connect:
        return u"connect"_s;
    case WaLinkRules::MainAction::Relink:
        return u"relink"_s;
    case WaLinkRules::MainAction::Disconnect:
        break;
    }
    return u"disconnect"_s;
}

QString WaConnectController::mainLabel() const
{
    return WaLinkRules::mainLabel(WaLinkRules::mainAction(m_view));
}

QString WaConnectController::errorText(const QString &serverError)
{
    return WaLinkRules::errorText(serverError);
}

// Derives the view and the QR image together, so they always belong to the same status. It sends
// no signal: callers emit viewChanged once their other fields are set. They skip this call when no
// reply came, which leaves the last known view in place beside m_failed.
void WaConnectController::setStatus(const std::optional<WaLinkStatus> &status)
{
    m_status = status;
    m_view = WaLinkRules::read(status);
    m_qrImage = WaLinkRules::decodePng(m_view.qrPng);
}

void WaConnectController::refresh()
{
    if (m_busy || !m_state)
        return;
    // The lambda captures nothing and takes everything as parameters. Those are copied into the
    // coroutine's frame, while captures would go with the temporary lambda at the first wait.
    [](QPointer<WaConnectController> self, QPointer<AppState> state) -> QCoro::Task<void> {
        const std::optional<WaLinkStatus> reply = co_await state->account()->waStatus();
        // An action may have started while this poll was under way, and its outcome must not be
        // overwritten by the older status.
        if (!self || self->m_busy)
            co_return;
        self->m_failed = !reply;
        if (reply)
            self->setStatus(reply);
        // Comes after setStatus, so it judges the fresh view; after a failed poll m_view is still
        // the previous one.
        const WaLinkRules::PollStep step = WaLinkRules::afterPoll(self->m_emptyPolls, reply.has_value(),
                                                                  self->m_connectRequested, self->m_view);
        self->m_emptyPolls = step.emptyPolls;
        Q_EMIT self->viewChanged();
        // Comes last, because runAction changes m_busy, m_connectRequested and m_failed right
        // away, before its first wait.
        if (step.reconnect)
            self->runAction(u"connect"_s);
    }(this, m_state);
}

void WaConnectController::activate()
{
    if (m_busy)
        return;
    switch (WaLinkRules::mainAction(m_view)) {
    case WaLinkRules::MainAction::Connect:
        runAction(u"connect"_s);
        break;
    case WaLinkRules::MainAction::Relink:
        relink();
        break;
    case WaLinkRules::MainAction::Disconnect:
        // Nothing is sent yet; the action runs only when the answer comes back through
        // confirmDisconnect.
        Q_EMIT disconnectAsked();
        break;
    }
}

void WaConnectController::confirmDisconnect(const QVariant &answer)
{
    // The type is checked too, because a string such as "true" would also convert to true.
    if (answer.typeId() == QMetaType::Bool && answer.toBool())
        runAction(u"disconnect"_s);
}

void WaConnectController::runAction(const QString &action)
{
    if (!m_state)
        return;
    // Set before the request starts, so that no poll begins and none still under way is applied
    // until the reply is in.
    m_busy = true;
    m_connectRequested = action == u"connect";
    m_failed = false;
    // A pairing code does not outlast a new action; remembering whether there was one spares a
    // needless codeChanged.
    const bool hadCode = m_code.has_value();
    m_code.reset();
    Q_EMIT viewChanged();
    if (hadCode)
        Q_EMIT codeChanged();
    [](QPointer<WaConnectController> self, QPointer<AppState> state, QString action) -> QCoro::Task<void> {
        const std::optional<WaLinkStatus> reply = co_await state->account()->waAction(action);
        if (!self)
            co_return;
        self->m_busy = false;
        self->m_failed = !reply;
        if (reply)
            self->setStatus(reply);
        Q_EMIT self->viewChanged();
        if (action == u"disconnect" && self->m_state)
            self->m_state->account()->setWaOnline(false);
    }(this, m_state, action);
}

// Disconnects, waits for relinkPause, then connects, holding m_busy throughout so that no poll
// shows the state in between. The first reply is ignored: connect is tried even when the
// disconnect failed.
void WaConnectController::relink()
{
    if (!m_state)
        return;
    m_busy = true;
    Q_EMIT viewChanged();
    [](QPointer<WaConnectController> self, QPointer<AppState> state) -> QCoro::Task<void> {
        co_await state->account()->waAction(u"disconnect"_s);
        if (!self)
            co_return;
        co_await QCoro::sleepFor(self->m_timings.relinkPause);
        if (!self || !state)
            co_return;
        const std::optional<WaLinkStatus> reply = co_await state->account()->waAction(u"connect"_s);
        if (!self)
            co_return;
        self->m_busy = false;
        self->m_connectRequested = true;
        self->m_failed = !reply;
        if (reply)
            self->setStatus(reply);
        Q_EMIT self->viewChanged();
    }(this, m_state);
}

void WaConnectController::getCode(const QString &typed, const QString &dialCode)
{
    if (!m_state)
        return;
    const std::optional<QString> number = WaLinkRules::pairNumber(typed, dialCode);
    // Without a usable number nothing is sent, and only the error text changes.
    if (!number) {
        m_codeError = u"Enter your WhatsApp number with country code"_s;
        Q_EMIT codeChanged();
        return;
    }
    m_codeBusy = true;
    m_codeError.reset();
    m_code.reset();
    Q_EMIT codeChanged();
    // The body is built out here: an initializer list inside the coroutine trips the compiler.
    QJsonObject body{{u"phone"_s, *number}};
    [](QPointer<WaConnectController> self, QPointer<AppState> state, QJsonObject body) -> QCoro::Task<void> {
        const std::optional<WaLinkStatus> reply = co_await state->account()->waAction(u"pair"_s, body);
        if (!self)
            co_return;
        self->m_codeBusy = false;
        if (reply && reply->code) {
            self->m_code = *reply->code;
        } else {
            // The service's own error text comes first; the fixed text covers both a missing reply
            // and one that has neither a code nor an error.
            const std::optional<QString> error = reply ? reply->error : std::nullopt;
            self->m_codeError = error.value_or(u"Could not create a code. Try again."_s);
        }
        Q_EMIT self->codeChanged();
    }(this, m_state, body);
}

void WaConnectController::copyCode() const
{
    if (m_code && !m_code->isEmpty())
        QGuiApplication::clipboard()->setText(*m_code);
}

void WaConnectController::closePage() const
{
    if (!m_state)
        return;
    if (PageHost *host = m_state->navigation()->pageHost(); host && host->canPop())
        host->pop();
}
