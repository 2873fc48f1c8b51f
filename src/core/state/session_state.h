#pragma once

#include "core/api/me.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class AppState;
class QTimer;

// A QR code to sign in with, as the service generated it.
struct LoginQr
{
    QString value;                 // what the code shows
    QString token;                 // what its scan is polled with
    std::optional<int> expiresIn;  // seconds; none when absent or not a whole number

    bool operator==(const LoginQr &) const = default;

    // None without a `qr_value`.
    static std::optional<LoginQr> fromReply(const QJsonObject &reply);
};

// The sign-in family of AppState: the stage, the signed-in user (`me`) and the sign-in flows (one-time code,
// browser approval, QR code, link code) with what the sign-in screens show of them. Storing a new sign-in and
// entering the app stay with the root, which owns the session generation.
class SessionState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AuthStage stage READ stage NOTIFY stageChanged)
    // An empty map while signed out.
    Q_PROPERTY(QVariantMap me READ meMap NOTIFY meChanged)
    // The signed-in user's display name; "" while signed out.
    Q_PROPERTY(QString displayName READ displayName NOTIFY meChanged)
    Q_PROPERTY(QString authError READ authErrorText NOTIFY authErrorChanged)
    Q_PROPERTY(QString verifyUrl READ verifyUrlText NOTIFY verifyUrlChanged)
    Q_PROPERTY(int loginSecondsLeft READ loginSecondsLeft NOTIFY loginSecondsLeftChanged)

public:
    enum class AuthStage { Starting, LoggedOut, WaitingBrowser, LoggedIn };
    Q_ENUM(AuthStage)

    // A redeemed link code waiting for approval on the phone.
    struct LinkCodeRequest
    {
        QString id; // request id
        QString t;  // poll token
        bool operator==(const LinkCodeRequest &) const = default;
    };

    explicit SessionState(AppState &root);

    // A text result is none on success, else the text to show.
    QCoro::Task<std::optional<QString>> sendOtp(QString phone, QString method);
    QCoro::Task<std::optional<QString>> verifyOtp(QString phone, QString code);
    // The outcome is in stage, authError, verifyUrl and loginSecondsLeft.
    QCoro::Task<void> startBrowserLogin();
    // Opens verifyUrl in the browser, only when it is an http or https address.
    QCoro::Task<void> openLoginLink();
    QCoro::Task<void> cancelBrowserLogin();
    QCoro::Task<std::optional<LoginQr>> qrGenerate();
    // "scanned", "pending" or "expired".
    QCoro::Task<QString> qrPoll(QString token);
    QCoro::Task<std::optional<QString>> codeRedeem(QString code);
    // "approved", "used", "denied", "expired" or "pending".
    QCoro::Task<QString> codePoll();
    // Sends the cancel request without waiting for it.
    void codeCancel();
    // "Kestrivel Desktop (" + host name + ")", sent by the browser sign-in and link-code redemption.
    static QString deviceName();

    AuthStage stage() const { return m_stage; }
    const std::optional<Me> &me() const { return m_me; }
    int myId() const { return m_me ? m_me->id : 0; }
    const std::optional<QString> &authError() const { return m_authError; }
    const std::optional<QString> &verifyUrl() const { return m_verifyUrl; }
    int loginSecondsLeft() const { return m_loginSecondsLeft; }
    const std::optional<QString> &loginRequestId() const { return m_loginRequestId; }
    const std::optional<QString> &loginPollToken() const { return m_loginPollToken; }
    bool loginPolling() const;
    const std::optional<LinkCodeRequest> &linkCodeRequest() const { return m_linkCodeRequest; }

    QVariantMap meMap() const;
    QString displayName() const { return m_me ? m_me->displayName : QString(); }
    QString authErrorText() const { return m_authError.value_or(QString()); }
    QString verifyUrlText() const { return m_verifyUrl.value_or(QString()); }

    // The root's lifecycle steps: the stage and the user of a restored, new or ended sign-in; a new sign-in
    // also ends any browser sign-in under way.
    void setStage(AuthStage stage);
    void setMe(std::optional<Me> me);
    void endBrowserLogin();
    void stopLoginPoll();

Q_SIGNALS:
    void stageChanged();
    void meChanged();
    void authErrorChanged();
    void verifyUrlChanged();
    void loginSecondsLeftChanged();

private:
    QCoro::Task<void> pollLogin();
    void failLogin(const QString &text);
    bool isCurrentBrowserLogin(quint64 session, quint64 attempt) const;
    void setAuthError(std::optional<QString> error);
    void setVerifyUrl(std::optional<QString> url);
    void setLoginSecondsLeft(int seconds);

    AppState &m_root;
    AuthStage m_stage = AuthStage::Starting;
    std::optional<Me> m_me;
    std::optional<QString> m_authError;
    std::optional<QString> m_verifyUrl;
    int m_loginSecondsLeft = 0;
    std::optional<QString> m_loginRequestId;
    std::optional<QString> m_loginPollToken;
    QTimer *m_loginPollTimer = nullptr;
    std::optional<LinkCodeRequest> m_linkCodeRequest;
    // An approved link code is being signed in: polls that overlap it are still waiting, not expired.
    bool m_linkSigningIn = false;
    quint64 m_browserLogin = 0; // raised by each browser sign-in start, failure, cancel and approval
};
