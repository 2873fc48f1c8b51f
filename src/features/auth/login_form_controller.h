// The sign-in form's state: the phone step and the code step, the resend countdown and the clipboard watch.
#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

class LoginFormController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    // A row of the country table: {flag, name, dial, iso}.
    Q_PROPERTY(QVariantMap country READ country WRITE setCountry NOTIFY countryChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString national READ national NOTIFY phoneChanged)
    Q_PROPERTY(QString full READ full NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    // "whatsapp" or "sms".
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY methodChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY codeSentChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyLabel READ busyLabel NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int resendSeconds READ resendSeconds NOTIFY resendSecondsChanged)
    Q_PROPERTY(QString resendText READ resendText NOTIFY resendSecondsChanged)
    Q_PROPERTY(bool clipboardWatched READ clipboardWatched NOTIFY clipboardWatchedChanged)
    // The browser wait: "m:ss" and the ring's filled part.
    Q_PROPERTY(QString waitText READ waitText NOTIFY waitChanged)
    Q_PROPERTY(qreal waitProgress READ waitProgress NOTIFY waitChanged)
    Q_PROPERTY(QString browserHint READ browserHint CONSTANT)
    // What the fields let through.
    Q_PROPERTY(QRegularExpression phoneInput READ phoneInput CONSTANT)
    Q_PROPERTY(QRegularExpression codeInput READ codeInput CONSTANT)

public:
    struct Timings
    {
        std::chrono::milliseconds resendTick{1000};
        std::chrono::milliseconds clipboardPoll{900};
        std::chrono::milliseconds codeFocusDelay{250};
    };
    static constexpr int resendFrom = 45;
    static constexpr int phoneMaxLength = 18;

    explicit LoginFormController(QObject *parent = nullptr);

    void setTimings(const Timings &timings);

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QVariantMap country() const { return m_country; }
    void setCountry(const QVariantMap &country);
    QString phone() const { return m_phone; }
    void setPhone(const QString &phone);
    QString national() const;
    QString full() const;
    QString code() const { return m_code; }
    void setCode(const QString &code);
    QString method() const { return m_method; }
    void setMethod(const QString &method);
    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_busy; }
    QString busyLabel() const { return m_busyLabel; }
    QString error() const { return m_error; }
    int resendSeconds() const { return m_resendSeconds; }
    QString resendText() const;
    bool clipboardWatched() const { return m_clipTimer.isActive(); }
    QString waitText() const;
    qreal waitProgress() const;
    QString browserHint() const;
    QRegularExpression phoneInput() const;
    QRegularExpression codeInput() const;

    // The primary button of the phone step, Enter in the phone field, and "Resend code".
    Q_INVOKABLE void send();
    // The primary button of the code step, the sixth digit and a code from the clipboard.
    Q_INVOKABLE void verify();
    // The code as the user typed it: the sixth digit verifies.
    Q_INVOKABLE void typeCode(const QString &code);
    // Back to the phone step; the resend countdown runs on.
    Q_INVOKABLE void changeNumber();

Q_SIGNALS:
    void stateChanged();
    void countryChanged();
    void phoneChanged();
    void codeChanged();
    void methodChanged();
    void codeSentChanged();
    void busyChanged();
    void errorChanged();
    void resendSecondsChanged();
    void clipboardWatchedChanged();
    void waitChanged();
    // The code boxes should take the keyboard focus.
    void codeFocusRequested();

private:
    void setBusy(bool busy, const QString &label = {});
    void setError(const QString &error);
    void setCodeSent(bool sent);
    void setResendSeconds(int seconds);
    void startResend();
    void startClipboardWatch();
    void stopClipboardWatch();
    void resendTick();
    void clipboardTick();
    static QString clipboardCode();

    QPointer<AppState> m_state;
    QVariantMap m_country;
    QString m_phone;
    QString m_code;
    QString m_method = u"whatsapp"_s;
    bool m_codeSent = false;
    bool m_busy = false;
    QString m_busyLabel;
    QString m_error;
    int m_resendSeconds = 0;
    QString m_lastClip;
    QTimer m_resendTimer;
    QTimer m_clipTimer;
    QTimer m_focusTimer;
};
