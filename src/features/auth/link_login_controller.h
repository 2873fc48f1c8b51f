// The link sign-in page's state: a QR code polled until the phone scans it, or a link code redeemed and polled
// until the phone approves it.
#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QRegularExpression>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class LinkLoginController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    // Open on the code tab; read once, when the page starts.
    Q_PROPERTY(bool startOnCode READ startOnCode WRITE setStartOnCode NOTIFY startOnCodeChanged)
    Q_PROPERTY(bool codeTab READ codeTab NOTIFY codeTabChanged)
    Q_PROPERTY(QString qrValue READ qrValue NOTIFY qrChanged)
    Q_PROPERTY(QString qrToken READ qrToken NOTIFY qrChanged)
    Q_PROPERTY(bool hasQr READ hasQr NOTIFY qrChanged)
    Q_PROPERTY(int qrSeconds READ qrSeconds NOTIFY qrChanged)
    Q_PROPERTY(bool qrLoading READ qrLoading NOTIFY qrChanged)
    Q_PROPERTY(bool qrFailed READ qrFailed NOTIFY qrChanged)
    Q_PROPERTY(bool qrExpired READ qrExpired NOTIFY qrChanged)
    // The code field's text, kept in the form "ABCD-EFGH".
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY codeStateChanged)
    Q_PROPERTY(bool awaiting READ awaiting NOTIFY codeStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY codeStateChanged)
    Q_PROPERTY(QRegularExpression codeInput READ codeInput CONSTANT)

public:
    struct Timings
    {
        std::chrono::milliseconds qrTick{1000};
        std::chrono::milliseconds qrPollPause{800};
        std::chrono::milliseconds approvalPoll{1500};
    };
    static constexpr int defaultQrSeconds = 120;

    explicit LinkLoginController(QObject *parent = nullptr);
    // Leaving while an approval is awaited withdraws the redeemed code.
    ~LinkLoginController() override;

    void setTimings(const Timings &timings);

    void classBegin() override {}
    void componentComplete() override;
    // The page has started (for use without QML): requests the first QR unless it opens on the code tab.
    void start();

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    bool startOnCode() const { return m_startOnCode; }
    void setStartOnCode(bool code);
    bool codeTab() const { return m_codeTab; }
    QString qrValue() const { return m_qrValue.value_or(QString()); }
    QString qrToken() const { return m_qrToken; }
    bool hasQr() const { return m_qrValue.has_value(); }
    int qrSeconds() const { return m_qrSeconds; }
    bool qrLoading() const { return m_qrLoading; }
    bool qrFailed() const { return m_qrFailed; }
    bool qrExpired() const { return m_qrValue && m_qrSeconds <= 0; }
    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool busy() const { return m_busy; }
    bool awaiting() const { return m_awaiting; }
    QString error() const { return m_error; }
    QRegularExpression codeInput() const;

    // The tab bar: true shows the code tab.
    Q_INVOKABLE void showTab(bool code);
    Q_INVOKABLE void newQr();
    // The "Link" button and Enter in the code field.
    Q_INVOKABLE void redeem();

Q_SIGNALS:
    void stateChanged();
    void startOnCodeChanged();
    void codeTabChanged();
    void qrChanged();
    void codeChanged();
    void codeStateChanged();
    // Signed in: the page should leave, back to the stack's first page.
    void done();

private:
    QCoro::Task<void> pollQr(QString token);
    void qrTick();
    void approvalTick();
    void stopApproval();

    QPointer<AppState> m_state;
    bool m_startOnCode = false;
    bool m_started = false;
    bool m_codeTab = false;
    std::optional<QString> m_qrValue;
    QString m_qrToken;
    int m_qrSeconds = 0;
    bool m_qrLoading = false;
    bool m_qrFailed = false;
    // Counts QR requests: only the newest one's answer is shown.
    quint64 m_qrRequest = 0;
    QString m_code;
    bool m_busy = false;
    bool m_awaiting = false;
    QString m_error;
    // Counts approval waits: answers of an earlier one are dropped.
    quint64 m_approval = 0;
    Timings m_timings;
    QTimer m_qrTimer;
    QTimer m_approvalTimer;
};
