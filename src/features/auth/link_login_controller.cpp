/*
 * Signs in through the phone along two paths on one page: a QR code that is fetched, counted down
 * and polled, or a typed code that is redeemed and then polled for approval. Requests run as
 * coroutines that outlive the call that started them, so they hold guarded pointers and check the
 * controller after the wait. The counters m_qrRequest and m_approval mark which answers still
 * belong to the current attempt. Changing tabs ends an approval wait and, towards the QR side,
 * starts over with a new code.
 */
#include "link_login_controller.h"

#include "core/models/json_read.h"
#include "sign_in_rules.h"

#include <QCoroTask>
#include <QCoroTimer>

using namespace Qt::Literals::StringLiterals;

LinkLoginController::LinkLoginController(QObject *parent)
    : QObject(parent)
{
    connect(&m_qrTimer, &QTimer::timeout, this, &LinkLoginController::qrTick);
    connect(&m_approvalTimer, &QTimer::timeout, this, &LinkLoginController::approvalTick);
    setTimings(Timings{});
}

LinkLoginController::~LinkLoginController()
{
    if (m_awaiting && m_state)
        m_state->sessionState()->codeCancel();
}

void LinkLoginController::setTimings(const Timings &timings)
{
    // Kept as a whole because pollQr reads qrPollPause before each pause; the two timers take
    // their intervals here.
    m_timings = timings;
    m_qrTimer.setInterval(timings.qrTick);
    m_approvalTimer.setInterval(timings.approvalPoll);
}

void LinkLoginController::componentComplete()
{
    // QML has assigned the initial properties by now, so start() sees both state and startOnCode.
    start();
}

void LinkLoginController::start()
{
    if (m_started)
        return;
    m_started = true;
    m_codeTab = m_startOnCode;
    Q_EMIT codeTabChanged();
    if (!m_codeTab)
        newQr();
}

void LinkLoginController::setState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void LinkLoginController::setStartOnCode(bool code)
{
    if (code == m_startOnCode)
        return;
    m_startOnCode = code;
    Q_EMIT startOnCodeChanged();
}

void LinkLoginController::setCode(const QString &code)
{
    m_code = SignInRules::formatLinkCode(code);
    // Also when the text did not change: the field then drops what the rule took out.
    Q_EMIT codeChanged();
}

QRegularExpression LinkLoginController::codeInput() const
{
    return QRegularExpression(u"[A-Za-z0-9\\- ]*"_s);
}

void LinkLoginController::showTab(bool code)
{
    if (code == m_codeTab)
        return;
    // Comes first so that a poll answer still on its way is dropped. The cancel below must run
    // before m_awaiting is cleared, as it depends on that flag.
    stopApproval();
    if (m_awaiting && m_state)
        m_state->sessionState()->codeCancel();
    m_codeTab = code;
    m_awaiting = false;
    m_error.clear();
    Q_EMIT codeTabChanged();
    Q_EMIT codeStateChanged();
    // A fresh QR every time; the old one's poll ends by itself.
    if (!code)
        newQr();
}

void LinkLoginController::newQr()
{
    if (!m_state)
        return;
    m_qrTimer.stop();
    m_qrLoading = true;
    m_qrFailed = false;
    Q_EMIT qrChanged();
    // Two quick calls get the numbers 1 and 2; the answer to 1 then finds 2 in m_qrRequest and is
    // ignored, whichever arrives first.
    const quint64 request = ++m_qrRequest;
    // The lambda captures nothing: it is a temporary that is gone once the coroutine suspends,
    // while parameters are copied into the coroutine's own frame.
    [](QPointer<LinkLoginController> self, QPointer<AppState> state, quint64 request) -> QCoro::Task<void> {
        const std::optional<LoginQr> qr = co_await state->sessionState()->qrGenerate();
        if (!self || self->m_qrRequest != request)
            co_return;
        self->m_qrLoading = false;
        if (!qr) {
            self->m_qrFailed = true;
            Q_EMIT self->qrChanged();
            co_return;
        }
        self->m_qrValue = qr->value;
        self->m_qrToken = qr->token;
        self->m_qrSeconds = qr->expiresIn.value_or(defaultQrSeconds);
        Q_EMIT self->qrChanged();
        self->m_qrTimer.start();
        self->pollQr(self->m_qrToken);
    }(this, m_state, request);
}

QCoro::Task<void> LinkLoginController::pollQr(QString token)
{
    QPointer self(this);
    // The poll ends on its own when the code tab opens, another token takes over or the countdown
    // reaches zero. self is tested first, because the controller may have been destroyed during
    // the pause.
    while (self && m_state && !m_codeTab && m_qrToken == token && m_qrSeconds > 0) {
        const QString status = co_await m_state->sessionState()->qrPoll(token);
        if (!self)
            co_return;
        if (status == u"scanned") {
            Q_EMIT done();
            co_return;
        }
        if (status == u"expired")
            co_return;
        co_await QCoro::sleepFor(m_timings.qrPollPause);
    }
}

void LinkLoginController::qrTick()
{
    m_qrSeconds -= 1;
    if (m_qrSeconds <= 0)
        m_qrTimer.stop();
    Q_EMIT qrChanged();
}

void LinkLoginController::redeem()
{
    if (!m_state)
        return;
    // The field's dash must go before counting: "ABCD-EFGH" has nine characters, its normal form
    // eight. The dash is put back for the request.
    const QString code = SignInRules::normalLinkCode(m_code);
    if (code.size() != 8) {
        m_error = u"Enter the 8-character code shown on your phone"_s;
        Q_EMIT codeStateChanged();
        return;
    }
    m_busy = true;
    m_error.clear();
    Q_EMIT codeStateChanged();
    [](QPointer<LinkLoginController> self, QPointer<AppState> state, QString code) -> QCoro::Task<void> {
        const std::optional<QString> failure = co_await state->sessionState()->codeRedeem(code);
        if (!self)
            co_return;
        self->m_busy = false;
        // A value is the error text to show; no value means the code was accepted and the wait for
        // approval begins.
        if (failure) {
            self->m_error = *failure;
        } else {
            self->m_awaiting = true;
            ++self->m_approval;
            self->m_approvalTimer.start();
        }
        Q_EMIT self->codeStateChanged();
    }(this, m_state, code.left(4) + u'-' + code.mid(4));
}

void LinkLoginController::approvalTick()
{
    if (!m_state)
        return;
    // Each tick asks on its own; answers may overlap and the first final one ends the wait.
    [](QPointer<LinkLoginController> self, QPointer<AppState> state, quint64 approval) -> QCoro::Task<void> {
        const QString status = co_await state->sessionState()->codePoll();
        // The number was taken when the tick fired, so an answer from an ended wait no longer
        // matches.
        if (!self || self->m_approval != approval || !self->m_approvalTimer.isActive())
            co_return;
        QString error;
        if (status == u"denied")
            error = u"Request denied on your phone"_s;
        else if (status == u"used")
            error = u"This code was already used. Make a new one."_s;
        else if (status == u"expired")
            error = u"Code expired. Make a new one."_s;
        else if (status != u"approved")
            co_return;
        // Ends the wait before signalling, so overlapping answers cannot report a second result.
        // done() goes last, since its receivers may take the page away.
        self->stopApproval();
        self->m_awaiting = false;
        self->m_error = error;
        Q_EMIT self->codeStateChanged();
        if (status == u"approved")
            Q_EMIT self->done();
    }(this, m_state, m_approval);
}

void LinkLoginController::stopApproval()
{
    m_approvalTimer.stop();
    // Stopping the timer does not recall requests already sent; the new number makes their answers
    // stale.
    ++m_approval;
}
