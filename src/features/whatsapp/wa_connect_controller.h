// The WhatsApp linking page's state: the link state polled from the service, the actions that change it and the
// pairing code asked for a phone number.
#pragma once

#include "core/state/app_state.h"
#include "wa_link_rules.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

class WaConnectController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY viewChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY viewChanged)
    Q_PROPERTY(bool online READ online NOTIFY viewChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY viewChanged)
    Q_PROPERTY(QString qrRaw READ qrRaw NOTIFY viewChanged)
    Q_PROPERTY(QImage qrPng READ qrPng NOTIFY viewChanged)
    Q_PROPERTY(bool hasQrPng READ hasQrPng NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY viewChanged)
    Q_PROPERTY(bool connectRequested READ connectRequested NOTIFY viewChanged)
    Q_PROPERTY(int emptyPolls READ emptyPolls NOTIFY viewChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY viewChanged)
    // "connect", "relink" or "disconnect", and the main button's label for it.
    Q_PROPERTY(QString mainAction READ mainActionName NOTIFY viewChanged)
    Q_PROPERTY(QString mainLabel READ mainLabel NOTIFY viewChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY codeChanged)
    Q_PROPERTY(bool codeBusy READ codeBusy NOTIFY codeChanged)

public:
    struct Timings
    {
        std::chrono::milliseconds poll{4000};
        std::chrono::milliseconds relinkPause{3000};
    };

    explicit WaConnectController(QObject *parent = nullptr);

    void setTimings(const Timings &timings);

    void classBegin() override {}
    void componentComplete() override;
    // The page has started (for use without QML): one poll at once, then one every period.
    void start();

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    bool hasStatus() const { return m_view.hasStatus; }
    bool connected() const { return m_view.connected; }
    bool online() const { return m_view.online; }
    bool offline() const { return m_view.offline; }
    QString qrRaw() const { return m_view.qrRaw; }
    QImage qrPng() const { return m_qrImage; }
    bool hasQrPng() const { return !m_qrImage.isNull(); }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }
    bool connectRequested() const { return m_connectRequested; }
    int emptyPolls() const { return m_emptyPolls; }
    QString statusText() const;
    QColor statusColor() const;
    QString mainActionName() const;
    QString mainLabel() const;
    QString code() const { return m_code.value_or(QString()); }
    QString codeError() const { return m_codeError.value_or(QString()); }
    bool codeBusy() const { return m_codeBusy; }

    // The error card's text with what the server said.
    Q_INVOKABLE static QString errorText(const QString &serverError);

    Q_INVOKABLE void refresh();
    // The main button: connects, links again, or asks to disconnect (`disconnectAsked`).
    Q_INVOKABLE void activate();
    // The disconnect dialog's answer: only true disconnects.
    Q_INVOKABLE void confirmDisconnect(const QVariant &answer);
    Q_INVOKABLE void getCode(const QString &typed, const QString &dialCode);
    Q_INVOKABLE void copyCode() const;
    // Back: the page closes.
    Q_INVOKABLE void closePage() const;

    void runAction(const QString &action);
    void relink();

Q_SIGNALS:
    void stateChanged();
    void viewChanged();
    void codeChanged();
    void disconnectAsked();

private:
    void setStatus(const std::optional<WaLinkStatus> &status);

    QPointer<AppState> m_state;
    Timings m_timings;
    QTimer m_pollTimer;
    bool m_started = false;
    std::optional<WaLinkStatus> m_status;
    WaLinkRules::View m_view;
    QImage m_qrImage;
    bool m_busy = false;
    bool m_failed = false;
    bool m_connectRequested = false;
    int m_emptyPolls = 0;
    std::optional<QString> m_code;
    std::optional<QString> m_codeError;
    bool m_codeBusy = false;
};
