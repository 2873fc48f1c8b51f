// The sign-in family: one-time code, browser approval, QR code and link code, each ending in the root's
// completeLogin.
#include "session_state.h"

#include "app_state.h"
#include "family_value.h"

#include "core/models/json_read.h"
#include "plugin_registry.h"
#include "url_launcher.h"

#include <QJsonArray>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noConnection = u"No connection. Check your internet and try again."_s;
const QString loginExpired = u"The login link expired. Start again."_s;

// These requests are made before there is a sign-in, so auth is off. Callers add the body or the
// query themselves.
ApiRequestOptions options(ApiMethod method, std::chrono::milliseconds timeout)
{
    ApiRequestOptions o;
    o.method = method;
    o.auth = false;
    o.timeout = timeout;
    return o;
}

// The text form of "error", else of "message", else `fallback`.
QString errorText(const QJsonObject &reply, const QString &fallback)
{
    if (const auto error = JsonRead::textOrNone(reply.value("error"_L1)))
        return *error;
    if (const auto message = JsonRead::textOrNone(reply.value("message"_L1)))
        return *message;
    return fallback;
}

// The sign-in reply's user object and its text exactly as received.
QByteArray userText(const ApiResult &reply)
{
    // Cut from the raw body because QJsonObject keeps its keys sorted: writing the parsed object
    // again could give a different text.
    return JsonRead::memberText(reply.rawBody(), "user"_L1);
}

bool hasToken(const QJsonObject &reply)
{
    return !JsonRead::isMissing(reply.value("token"_L1));
}

} // namespace

SessionState::SessionState(AppState &root)
    : QObject(&root)
    , m_root(root)
    , m_loginPollTimer(new QTimer(this))
{
    m_loginPollTimer->setInterval(m_root.timings().loginPollInterval);
    // Ticks do not wait for the previous poll's answer; overlapping polls are sorted out by the generations.
    connect(m_loginPollTimer, &QTimer::timeout, this, [this] { pollLogin(); });
}

// This setter and the four after it change one field and pass its signal along, but do not notify
// the root. The flows below call m_root.notify() themselves once a group of changes is complete.
void SessionState::setStage(AuthStage stage)
{
    setFamilyValue(this, m_stage, stage, &SessionState::stageChanged);
}

void SessionState::setMe(std::optional<Me> me)
{
    setFamilyValue(this, m_me, std::move(me), &SessionState::meChanged);
}

void SessionState::setAuthError(std::optional<QString> error)
{
    setFamilyValue(this, m_authError, std::move(error), &SessionState::authErrorChanged);
}

void SessionState::setVerifyUrl(std::optional<QString> url)
{
    setFamilyValue(this, m_verifyUrl, std::move(url), &SessionState::verifyUrlChanged);
}

void SessionState::setLoginSecondsLeft(int seconds)
{
    setFamilyValue(this, m_loginSecondsLeft, seconds, &SessionState::loginSecondsLeftChanged);
}

// Raising the attempt number makes isCurrentBrowserLogin fail for replies still under way, so a
// late approval cannot sign in. The stage is left as it is.
void SessionState::endBrowserLogin()
{
    ++m_browserLogin;
    m_loginPollTimer->stop();
}

// Stops only the ticks. The attempt number stays, so a poll already sent can still bring the
// approval.
void SessionState::stopLoginPoll()
{
    m_loginPollTimer->stop();
}

QVariantMap SessionState::meMap() const
{
    if (!m_me)
        return {};
    // A missing user name or avatar keeps its key with an invalid QVariant, so it can be told from
    // an empty text.
    return {
        {u"id"_s, m_me->id},
        {u"displayName"_s, m_me->displayName},
        {u"username"_s, m_me->username ? QVariant(*m_me->username) : QVariant()},
        {u"avatar"_s, m_me->avatar ? QVariant(*m_me->avatar) : QVariant()},
    };
}

QString SessionState::deviceName()
{
    return u"Kestrivel Desktop ("_s + QSysInfo::machineHostName() + u')';
}

bool SessionState::loginPolling() const
{
    return m_loginPollTimer->isActive();
}

// The sign-in must be unchanged, no newer attempt begun and the stage still waiting. For example,
// a poll sent in attempt 3 is dropped after a cancel, which raises the number to 4.
bool SessionState::isCurrentBrowserLogin(quint64 session, quint64 attempt) const
{
    return m_root.isCurrent(session) && m_browserLogin == attempt && m_stage == AuthStage::WaitingBrowser;
}

// Gives none on success and the text to show on failure, as verifyOtp and codeRedeem do. After the
// wait only local values are used, so no guarded pointer is needed.
QCoro::Task<std::optional<QString>> SessionState::sendOtp(QString phone, QString method)
{
    const QString path = u"auth.php?action=send_otp"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().otpTimeout);
    o.body = QJsonObject{{u"phone"_s, phone}, {u"method"_s, method}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    if (!result.ok())
        co_return result.messageOr(noConnection);
    // The code itself ("dev_otp" from a development service) is only a success sign: never kept or shown.
    const QJsonObject &reply = result.value();
    // One of the three signs is enough. A reply that arrived well but has none of them is a
    // refusal, shown with the service's own text where it gives one.
    if (JsonRead::flag(reply.value("success"_L1)) || !JsonRead::isMissing(reply.value("dev_otp"_L1))
        || JsonRead::flag(reply.value("sent"_L1)))
        co_return std::nullopt;
    co_return errorText(reply, u"Could not send the code"_s);
}

QCoro::Task<std::optional<QString>> SessionState::verifyOtp(QString phone, QString code)
{
    QPointer self(this);
    // Taken before the request, so the reply can be matched against the sign-in state it was asked
    // in.
    const quint64 session = m_root.session();
    const QString path = u"auth.php?action=verify_otp"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().otpTimeout);
    o.body = QJsonObject{{u"phone"_s, phone}, {u"otp"_s, code}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    if (!self)
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnection);
    const QJsonObject &reply = result.value();
    const QString token = JsonRead::text(reply.value("token"_L1));
    const QJsonValue user = reply.value("user"_L1);
    // A reply without error is not yet a sign-in: it needs both a non-empty token and a user
    // object, or the code counts as wrong.
    if (token.isEmpty() || !user.isObject())
        co_return errorText(reply, u"Invalid code"_s);
    // Someone else signed in (or out) meanwhile: this late reply changes nothing.
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    const QJsonObject userObject = user.toObject();
    const QByteArray userJson = userText(result);
    co_await m_root.completeLogin(token, userObject, userJson);
    co_return std::nullopt;
}

QCoro::Task<void> SessionState::startBrowserLogin()
{
    QPointer self(this);
    const quint64 session = m_root.session();
    // Raised before the request, so replies of an earlier attempt no longer match. The timer is
    // stopped along with it, or a tick could poll with the earlier request's id under the new
    // number.
    const quint64 attempt = ++m_browserLogin;
    m_loginPollTimer->stop();
    setAuthError(std::nullopt);
    m_root.notify();

    const QString path = u"desktop-login.php?action=start"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().loginStartTimeout);
    o.body = QJsonObject{{u"device_name"_s, deviceName()}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    // Cancelled, signed in another way, or started again meanwhile.
    if (!self || !m_root.isCurrent(session) || m_browserLogin != attempt)
        co_return;

    std::optional<QString> failure;
    if (!result.ok()) {
        failure = result.messageOr(noConnection);
    } else {
        const QJsonObject &reply = result.value();
        m_loginRequestId = JsonRead::textOrNone(reply.value("request_id"_L1));
        m_loginPollToken = JsonRead::textOrNone(reply.value("poll_token"_L1));
        setVerifyUrl(JsonRead::textOrNone(reply.value("verify_url"_L1)));
        // A reply without a usable lifetime gets the default, so the countdown has a start value.
        setLoginSecondsLeft(JsonRead::intOr(reply.value("expires_in"_L1), m_root.timings().loginDefaultSeconds));
        // The id and the token are needed for each poll and the address for the browser, so a
        // reply lacking one of them fails the start.
        if (!m_loginRequestId || !m_loginPollToken || !m_verifyUrl)
            failure = u"Could not start login"_s;
    }
    if (failure) {
        setAuthError(failure);
        setStage(AuthStage::LoggedOut);
        m_root.notify();
        co_return;
    }

    // Set before the link is opened, because the check after that wait requires this stage.
    setStage(AuthStage::WaitingBrowser);
    m_root.notify();
    co_await openLoginLink();
    // Without this check, a cancel during the wait would be followed by a timer started for an
    // attempt that is over.
    if (!self || !isCurrentBrowserLogin(session, attempt))
        co_return;
    m_loginPollTimer->start(m_root.timings().loginPollInterval);
}

// Each tick counts down and then asks the service once. The countdown follows the ticks and not
// the replies, so a slow or failing service cannot keep the wait open beyond it.
QCoro::Task<void> SessionState::pollLogin()
{
    QPointer self(this);
    if (m_stage != AuthStage::WaitingBrowser) {
        m_loginPollTimer->stop();
        co_return;
    }
    // With 2 seconds left and a step of 3, say, the difference of -1 is clamped to 0, which ends
    // the login just below. The upper bound cuts down an overlong lifetime sent by the service.
    setLoginSecondsLeft(std::clamp(m_loginSecondsLeft - m_root.timings().loginCountdownStep, 0, m_root.timings().loginMaxSeconds));
    if (m_loginSecondsLeft == 0) {
        failLogin(loginExpired);
        co_return;
    }
    m_root.notify();

    const quint64 session = m_root.session();
    // Read here, not raised: all polls of one attempt share its number until failLogin, a cancel
    // or a new start changes it.
    const quint64 attempt = m_browserLogin;
    const QString path = u"desktop-login.php?action=poll"_s;
    ApiRequestOptions o = options(ApiMethod::Get, m_root.timings().loginPollTimeout);
    o.query = {{u"r"_s, m_loginRequestId.value_or(QString())}, {u"t"_s, m_loginPollToken.value_or(QString())}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    // Only the first approval counts; after approval, failure or cancel a reply changes nothing.
    if (!self || !isCurrentBrowserLogin(session, attempt))
        co_return;
    // A failed poll is not a failed login. The next tick asks again, until the countdown runs out.
    if (!result.ok())
        co_return;
    const QJsonObject &reply = result.value();
    const QString status = JsonRead::text(reply.value("status"_L1));
    if (status == u"approved" && hasToken(reply)) {
        // Stopped before the wait below, so no further tick polls while the sign-in is being
        // completed.
        m_loginPollTimer->stop();
        const QString token = JsonRead::text(reply.value("token"_L1));
        const QJsonObject user = reply.value("user"_L1).toObject();
        const QByteArray userJson = userText(result);
        co_await m_root.completeLogin(token, user, userJson);
    } else if (status == u"cancelled") {
        failLogin(u"Login was cancelled."_s);
    } else if (status == u"expired" || status == u"delivered") {
        // "delivered" ends the attempt with the same text as an expired link. Other answers, such
        // as an approval without a token, leave the wait running.
        failLogin(loginExpired);
    }
}

// The common end of an expired, cancelled or used-up attempt. The raised number drops polls still
// under way, and the error is set before the stage, so whoever reacts to the stage already finds
// the text.
void SessionState::failLogin(const QString &text)
{
    m_loginPollTimer->stop();
    ++m_browserLogin;
    setAuthError(text);
    setStage(AuthStage::LoggedOut);
    m_root.notify();
}

QCoro::Task<void> SessionState::openLoginLink()
{
    if (!m_verifyUrl)
        co_return;
    // The address comes from the service: only a web address may reach the browser.
    const QUrl url(*m_verifyUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A refused address gives no error: the stage stays at waiting and polling goes on. Strict
    // parsing makes a malformed address invalid instead of repairing it.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        co_return;
    if (UrlLauncher *launcher = PluginRegistry::instance().get<UrlLauncher>())
        launcher->openUrl(url);
}

// The local state is reset and shown first and the service is told last, so the user need not wait
// for the network. The outcome of that request is not looked at.
QCoro::Task<void> SessionState::cancelBrowserLogin()
{
    // A wait view pressed just as the approval landed: the sign-in stands.
    if (m_stage == AuthStage::LoggedIn)
        co_return;
    m_loginPollTimer->stop();
    ++m_browserLogin;
    setStage(AuthStage::LoggedOut);
    setAuthError(std::nullopt);
    m_root.notify();
    // Without both values there is no request to name to the service.
    if (!m_loginRequestId || !m_loginPollToken)
        co_return;
    const QString path = u"desktop-login.php?action=cancel"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().loginCancelTimeout);
    o.body = QJsonObject{{u"request_id"_s, *m_loginRequestId}, {u"poll_token"_s, *m_loginPollToken}};
    co_await m_root.api()->request(path, o);
}

// Only the QR value is required. A missing lifetime stays none instead of getting a default, so
// the caller can tell that the service named none.
std::optional<LoginQr> LoginQr::fromReply(const QJsonObject &reply)
{
    const QJsonValue value = reply.value("qr_value"_L1);
    if (JsonRead::isMissing(value))
        return std::nullopt;
    return LoginQr{JsonRead::text(value), JsonRead::text(reply.value("token"_L1)),
                   JsonRead::intOrNone(reply.value("expires_in"_L1))};
}

// Gives none both for a failed request and for a reply without a QR value; no error text is passed
// on.
QCoro::Task<std::optional<LoginQr>> SessionState::qrGenerate()
{
    const QString path = u"qr.php?action=generate"_s;
    const ApiRequestOptions o = options(ApiMethod::Get, m_root.timings().qrGenerateTimeout);
    const ApiResult result = co_await m_root.api()->request(path, o);
    if (!result.ok())
        co_return std::nullopt;
    co_return LoginQr::fromReply(result.value());
}

// Answers "scanned" once the sign-in has been completed, "expired" when the code is gone, and
// "pending" for the rest, including failures that may pass.
QCoro::Task<QString> SessionState::qrPoll(QString token)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString path = u"qr.php?action=poll"_s;
    ApiRequestOptions o = options(ApiMethod::Get, m_root.timings().qrPollTimeout);
    o.query = {{u"token"_s, token}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    // The sign-in changed during the wait, so the reply is dropped, even if it holds a token.
    if (!self || !m_root.isCurrent(session))
        co_return u"pending"_s;
    if (!result.ok()) {
        // The status code is read only for an error from the service; other failures count as 0.
        // So 410 gives "expired", while 500 or a lost connection gives "pending" and the caller
        // can ask again.
        const int status = result.isApiError() ? result.statusCode() : 0;
        co_return status == 404 || status == 410 ? u"expired"_s : u"pending"_s;
    }
    const QJsonObject &reply = result.value();
    // "scanned" without a token or a user object cannot sign anyone in yet, so it is still
    // reported as pending.
    if (JsonRead::text(reply.value("status"_L1)) != u"scanned" || !hasToken(reply) || !reply.value("user"_L1).isObject())
        co_return u"pending"_s;
    const QString sessionToken = JsonRead::text(reply.value("token"_L1));
    const QJsonObject user = reply.value("user"_L1).toObject();
    const QByteArray userJson = userText(result);
    co_await m_root.completeLogin(sessionToken, user, userJson);
    co_return u"scanned"_s;
}

// Trades the typed code for a request id and a poll token; nobody is signed in yet, that is left
// to codePoll. None means the request was stored, or that the reply no longer mattered.
QCoro::Task<std::optional<QString>> SessionState::codeRedeem(QString code)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString path = u"device_link_codes.php?action=redeem"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().linkCodeTimeout);
    o.body = QJsonObject{{u"code"_s, code}, {u"device_name"_s, deviceName()}, {u"platform"_s, u"desktop"_s}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        // These two statuses are tested before the general case, so their fixed texts win over the
        // message in the result.
        if (result.isApiError() && result.statusCode() == 429)
            co_return u"Too many attempts. Please wait a moment."_s;
        if (result.isApiError() && result.statusCode() == 404)
            co_return u"Invalid or expired code"_s;
        co_return result.messageOr(noConnection);
    }
    const QJsonObject &reply = result.value();
    const QJsonValue requestId = reply.value("request_id"_L1);
    const QJsonValue pollToken = reply.value("poll_token"_L1);
    if (JsonRead::isMissing(requestId) || JsonRead::isMissing(pollToken))
        co_return errorText(reply, u"Invalid or expired code"_s);
    // Signed in another way meanwhile: nothing is left to wait for.
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    // Replaces an earlier request. A codePoll still waiting on that one sees the difference and
    // drops its answer.
    m_linkCodeRequest = LinkCodeRequest{JsonRead::text(requestId), JsonRead::text(pollToken)};
    co_return std::nullopt;
}

QCoro::Task<QString> SessionState::codePoll()
{
    QPointer self(this);
    // An approved poll empties the request while the sign-in is still being completed. The flag
    // tells that case from having no request at all, so an overlapping poll does not report
    // "expired" in the middle of a sign-in.
    if (!m_linkCodeRequest)
        co_return m_linkSigningIn ? u"pending"_s : u"expired"_s;
    const quint64 session = m_root.session();
    // Copied because the member can be reset or replaced during the wait; the copy is compared
    // with it afterwards.
    const LinkCodeRequest request = *m_linkCodeRequest;
    const QString path = u"device_link_codes.php?action=poll"_s;
    ApiRequestOptions o = options(ApiMethod::Get, m_root.timings().linkCodeTimeout);
    o.query = {{u"request_id"_s, request.id}, {u"poll_token"_s, request.t}};
    const ApiResult result = co_await m_root.api()->request(path, o);
    // Cancelled, replaced or signed in meanwhile: the answer belongs to nothing any more.
    if (!self || !m_root.isCurrent(session) || m_linkCodeRequest != request)
        co_return u"pending"_s;
    if (!result.ok())
        co_return u"pending"_s;
    const QJsonObject &reply = result.value();
    const QString status = JsonRead::text(reply.value("status"_L1));
    if (status == u"approved") {
        // An approval that brings no token or no user object gets its own answer, since no sign-in
        // can follow from it.
        if (!hasToken(reply) || !reply.value("user"_L1).isObject())
            co_return u"used"_s;
        // Emptied and flagged before the wait: a new poll then finds no request and answers
        // "pending", and one already under way no longer matches. So one approval completes the
        // sign-in once.
        m_linkCodeRequest.reset();
        m_linkSigningIn = true;
        const QString token = JsonRead::text(reply.value("token"_L1));
        const QJsonObject user = reply.value("user"_L1).toObject();
        const QByteArray userJson = userText(result);
        co_await m_root.completeLogin(token, user, userJson);
        // This object may be gone after the wait, so the flag is cleared only while it still
        // exists.
        if (self)
            m_linkSigningIn = false;
        co_return u"approved"_s;
    }
    // The service's word is passed on as it is. The request stays stored until codeCancel or
    // another redeem.
    if (status == u"denied" || status == u"expired")
        co_return status;
    co_return u"pending"_s;
}

void SessionState::codeCancel()
{
    // Taken out before anything is sent, so a poll under way finds its request gone and a second
    // cancel does nothing.
    const std::optional<LinkCodeRequest> request = std::exchange(m_linkCodeRequest, std::nullopt);
    if (!request)
        return;
    const QString path = u"device_link_codes.php?action=cancel"_s;
    ApiRequestOptions o = options(ApiMethod::Post, m_root.timings().linkCodeTimeout);
    o.body = QJsonObject{{u"request_id"_s, request->id}, {u"poll_token"_s, request->t}};
    // Not awaited: the request runs on by itself and its outcome is ignored.
    m_root.api()->request(path, o);
}
