#pragma once

#include "core/models/linked_device.h"
#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// The account pages the settings rows open. Each controller is created by its page, loads once when started and
// again after its own changes, and reports results through `toast`; a reply that comes after the page went
// away changes nothing.

// The other devices of the account, signing one out, and a short-lived code that links a new device once the
// user confirms it here.
class LinkedDevicesController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged)
    // Rows {id, title, subtitle, glyph ("desktop" or "globe"), name}; empty while the first load runs.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY devicesChanged)
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString expiresText READ expiresText NOTIFY secondsLeftChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY countingChanged)
public:
    struct Timings
    {
        std::chrono::milliseconds tick{1000};
    };
    using PendingSource = std::function<QCoro::Task<QList<LinkRequest>>()>;

    explicit LinkedDevicesController(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    // Starts the first load.
    void setState(AppState *state);
    QVariantList devices() const { return m_devices; }
    bool loaded() const { return m_loaded; }
    QString code() const { return m_code; }
    int secondsLeft() const { return m_secondsLeft; }
    QString expiresText() const { return expiresText(m_secondsLeft); }
    bool counting() const { return m_countdown.isActive(); }
    bool checking() const { return m_checking; }

    void setTimings(Timings timings);
    // Where the pending link requests come from; the state's by default.
    void setPendingSource(PendingSource source) { m_pendingSource = std::move(source); }

    static QVariantMap deviceRow(const LinkedDevice &device);
    // "desktop" when the name has "desktop" or the device_name has "windows" (case ignored), else "globe".
    static QString deviceGlyph(const LinkedDevice &device);
    // The last activity in en_US as "d MMM, h:mm AP"; "-" without a readable time.
    static QString deviceWhen(const std::optional<QDateTime> &at);
    // "Expires in m:ss".
    static QString expiresText(int seconds);
    static QString removeText(const QString &name);
    static QString approvalText(const LinkRequest &request);

    Q_INVOKABLE void load();
    Q_INVOKABLE void makeCode();
    // After the alert's yes: signs the device out.
    Q_INVOKABLE void remove(const QString &deviceId);
    // The answer to the alert that `approvalAsked` opened.
    Q_INVOKABLE void answer(const QString &requestId, bool approve);
    // A code that arrived: shown with its lifetime, counting down from there (any earlier countdown replaced).
    void showCode(const QString &code, int seconds);
    // One second of the countdown.
    void tick();

Q_SIGNALS:
    void stateChanged();
    void devicesChanged();
    void codeChanged();
    void secondsLeftChanged();
    void countingChanged();
    void toast(const QString &text);
    // A device asks to link: the page asks "Is this you?" and answers with answer().
    void approvalAsked(const QString &requestId, const QString &text);
    void checkStarted(int secondsLeft);

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runMakeCode();
    QCoro::Task<void> runRemove(QString deviceId);
    QCoro::Task<void> checkPending();
    QCoro::Task<void> runAnswer(QString requestId, bool approve);
    void setCode(const QString &code, int seconds);
    void setSecondsLeft(int seconds);
    void stopCountdown();

    QPointer<AppState> m_state;
    Timings m_timings;
    PendingSource m_pendingSource;
    QTimer m_countdown;
    QVariantList m_devices;
    bool m_loaded = false;
    QString m_code;
    int m_secondsLeft = 0;
    bool m_checking = false;
};
