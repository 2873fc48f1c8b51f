/*
 * Runs the sign-in form: a phone number is sent to get a one-time code, and that code, typed or
 * picked up from the clipboard, is verified. m_busy lets one request run at a time, and the
 * clipboard watch respects it too. A successful send opens the code step, clears the old code, and
 * starts the resend countdown, the clipboard watch and a delayed focus request. The setters signal
 * only real changes, which keeps bindings from running needlessly. The browser wait is not stored
 * here but read from the session and passed on as waitChanged.
 */
#include "login_form_controller.h"

#include "country_codes.h"
#include "sign_in_rules.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The table's first row is the preselected country, so the table must not be empty.
QVariantMap firstCountry()
{
    const CountryRow &row = countryCodes().front();
    return {{u"flag"_s, row.flag}, {u"name"_s, row.name}, {u"dial"_s, row.dial}, {u"iso"_s, isoOf(row.flag)}};
}

// The browser sign-in's full time, for the ring.
constexpr int waitFullSeconds = 300;

} // namespace

LoginFormController::LoginFormController(QObject *parent)
    : QObject(parent)
    , m_country(firstCountry())
{
    connect(&m_resendTimer, &QTimer::timeout, this, &LoginFormController::resendTick);
    connect(&m_clipTimer, &QTimer::timeout, this, &LoginFormController::clipboardTick);
    // One focus request per sent code, after a short delay; a repeating timer would keep pulling
    // the focus back.
    m_focusTimer.setSingleShot(true);
    connect(&m_focusTimer, &QTimer::timeout, this, &LoginFormController::codeFocusRequested);
    setTimings(Timings{});
}

void LoginFormController::setTimings(const Timings &timings)
{
    m_resendTimer.setInterval(timings.resendTick);
    m_clipTimer.setInterval(timings.clipboardPoll);
    m_focusTimer.setInterval(timings.codeFocusDelay);
}

void LoginFormController::setState(AppState *state)
{
    if (state == m_state)
        return;
    // Drops every connection from the old session to this form, otherwise its countdown would go
    // on triggering waitChanged.
    if (m_state)
        disconnect(m_state->sessionState(), nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state->sessionState(), &SessionState::stageChanged, this, &LoginFormController::waitChanged);
        connect(m_state->sessionState(), &SessionState::loginSecondsLeftChanged, this,
                &LoginFormController::waitChanged);
    }
    Q_EMIT stateChanged();
    // The new state may have a different time left, so the wait texts are read again even though
    // no session signal fired.
    Q_EMIT waitChanged();
}

void LoginFormController::setCountry(const QVariantMap &country)
{
    // A row without a dial code is ignored, since national() and full() are worked out from it.
    if (country == m_country || country.value(u"dial"_s).toString().isEmpty())
        return;
    m_country = country;
    Q_EMIT countryChanged();
    // national and full depend on the dial code but notify through phoneChanged, so a new country
    // has to raise it as well.
    Q_EMIT phoneChanged();
}

void LoginFormController::setPhone(const QString &phone)
{
    if (phone == m_phone)
        return;
    m_phone = phone;
    Q_EMIT phoneChanged();
}

QString LoginFormController::national() const
{
    return SignInRules::nationalNumber(m_phone, m_country.value(u"dial"_s).toString());
}

QString LoginFormController::full() const
{
    return SignInRules::fullNumber(m_phone, m_country.value(u"dial"_s).toString());
}

void LoginFormController::setCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
}

void LoginFormController::setMethod(const QString &method)
{
    if (method == m_method || (method != u"whatsapp" && method != u"sms"))
        return;
    m_method = method;
    Q_EMIT methodChanged();
}

QString LoginFormController::resendText() const
{
    if (m_resendSeconds < 1)
        return u"Resend code"_s;
    return u"Resend in "_s + QString::number(m_resendSeconds) + u's';
}

QString LoginFormController::waitText() const
{
    return SignInRules::minutesSeconds(m_state ? m_state->sessionState()->loginSecondsLeft() : 0);
}

qreal LoginFormController::waitProgress() const
{
    const int left = m_state ? m_state->sessionState()->loginSecondsLeft() : 0;
    // The conversion to qreal avoids integer division: 150 seconds left gives 0.5, not 0. The
    // clamp keeps the ring full when more than 300 seconds are left.
    return std::clamp(qreal(left) / waitFullSeconds, 0.0, 1.0);
}

QString LoginFormController::browserHint() const
{
    return u"Already logged in to "_s + AppState::webHost()
        + u" in your browser? Use \u201cLogin from browser\u201d \u2014 one tap to allow."_s;
}

QRegularExpression LoginFormController::phoneInput() const
{
    return QRegularExpression(u"[0-9+ ]{0,%1}"_s.arg(phoneMaxLength));
}

QRegularExpression LoginFormController::codeInput() const
{
    return QRegularExpression(u"[0-9]{0,6}"_s);
}

void LoginFormController::send()
{
    if (m_busy || !m_state)
        return;
    // Counts the digits without the dial code: with "+92", the input "+92 300 12" leaves 30012,
    // five digits, and is refused.
    if (national().size() < 6) {
        setError(u"Enter your phone number"_s);
        return;
    }
    setBusy(true, u"Sending code\u2026"_s);
    setError({});
    // Phone and method are copied when the call is made, so edits during the request do not affect
    // it.
    [](QPointer<LoginFormController> self, QPointer<AppState> state, QString phone, QString method) -> QCoro::Task<void> {
        const std::optional<QString> failure = co_await state->sessionState()->sendOtp(phone, method);
        if (!self)
            co_return;
        self->setBusy(false);
        if (failure) {
            self->setError(*failure);
            co_return;
        }
        self->setCodeSent(true);
        // Also matters on a resend, where digits of the previous code may still be in the boxes.
        self->setCode({});
        self->startResend();
        self->startClipboardWatch();
        self->m_focusTimer.start();
    }(this, m_state, full(), m_method);
}

// Reached from the button, the sixth typed digit and the clipboard, so it checks the busy flag and
// the length itself.
void LoginFormController::verify()
{
    if (m_busy || !m_state)
        return;
    const QString code = m_code.trimmed();
    if (code.size() != 6) {
        setError(u"Enter the 6-digit code"_s);
        return;
    }
    setBusy(true, u"Checking code\u2026"_s);
    setError({});
    [](QPointer<LoginFormController> self, QPointer<AppState> state, QString phone, QString code) -> QCoro::Task<void> {
        const std::optional<QString> failure = co_await state->sessionState()->verifyOtp(phone, code);
        // Signed in: the form stays busy until the screen goes.
        if (!self || !failure)
            co_return;
        self->setBusy(false);
        self->setError(*failure);
        // Emptied before asking for focus, so that the user can type the next attempt straight
        // away.
        self->setCode({});
        Q_EMIT self->codeFocusRequested();
    }(this, m_state, full(), code);
}

void LoginFormController::typeCode(const QString &code)
{
    setCode(code);
    if (code.size() == 6)
        verify();
}

void LoginFormController::changeNumber()
{
    if (m_busy)
        return;
    // m_code and the resend countdown are left alone; the code is cleared by the next successful
    // send.
    setCodeSent(false);
    setError({});
    stopClipboardWatch();
}

void LoginFormController::setBusy(bool busy, const QString &label)
{
    // The label counts only while busy: going from one busy label to another signals, while a
    // second setBusy(false) does not. The last label stays in place after the work ends.
    if (busy == m_busy && (!busy || label == m_busyLabel))
        return;
    m_busy = busy;
    if (busy)
        m_busyLabel = label;
    Q_EMIT busyChanged();
}

void LoginFormController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void LoginFormController::setCodeSent(bool sent)
{
    if (sent == m_codeSent)
        return;
    m_codeSent = sent;
    Q_EMIT codeSentChanged();
}

void LoginFormController::setResendSeconds(int seconds)
{
    if (seconds == m_resendSeconds)
        return;
    m_resendSeconds = seconds;
    Q_EMIT resendSecondsChanged();
}

void LoginFormController::startResend()
{
    setResendSeconds(resendFrom);
    m_resendTimer.start();
}

void LoginFormController::resendTick()
{
    // Counts down from 45 and stops the timer at 0, where resendText() changes from "Resend in 1s"
    // to "Resend code".
    setResendSeconds(std::clamp(m_resendSeconds - 1, 0, 99));
    if (m_resendSeconds == 0)
        m_resendTimer.stop();
}

void LoginFormController::startClipboardWatch()
{
    // Whatever code is on the clipboard already was copied before this code was sent.
    m_lastClip = clipboardCode();
    // A resend restarts a watch that is already running; the signal is due only when
    // clipboardWatched really changes.
    const bool was = m_clipTimer.isActive();
    m_clipTimer.start();
    if (!was)
        Q_EMIT clipboardWatchedChanged();
}

void LoginFormController::stopClipboardWatch()
{
    if (!m_clipTimer.isActive())
        return;
    m_clipTimer.stop();
    Q_EMIT clipboardWatchedChanged();
}

void LoginFormController::clipboardTick()
{
    // A tick during a request returns before touching m_lastClip, so a code copied in the meantime
    // is still new to a later tick.
    if (!m_codeSent || m_busy)
        return;
    const QString code = clipboardCode();
    if (code.isEmpty() || code == m_lastClip || m_busy)
        return;
    // Remembered before verifying; otherwise a rejected code still on the clipboard would be
    // submitted again at each tick.
    m_lastClip = code;
    setCode(code);
    verify();
}

QString LoginFormController::clipboardCode()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? SignInRules::clipboardCode(clipboard->text()) : QString();
}
