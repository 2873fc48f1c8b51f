/*
 * Lists the linked devices and runs the linking of a new one. makeCode fetches a code, showCode
 * starts the countdown, and tick lowers it and polls for requests through checkPending. A found
 * request pauses the countdown and goes out as approvalAsked; answer must follow, because
 * m_checking stays set until then and blocks further polls. An accepted answer clears the code and
 * reloads the list, while a failed one resumes the countdown. The coroutines hold a QPointer to
 * this object and stop after a wait if it is gone.
 */
#include "linked_devices_controller.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

LinkedDevicesController::LinkedDevicesController(QObject *parent) : QObject(parent)
{
    m_countdown.setInterval(m_timings.tick);
    connect(&m_countdown, &QTimer::timeout, this, &LinkedDevicesController::tick);
}

void LinkedDevicesController::setTimings(Timings timings)
{
    m_timings = timings;
    m_countdown.setInterval(m_timings.tick);
}

void LinkedDevicesController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    load();
}

QString LinkedDevicesController::deviceGlyph(const LinkedDevice &device)
{
    const bool desktop = device.name.toLower().contains(u"desktop"_s) || device.deviceName.toLower().contains(u"windows"_s);
    return desktop ? u"desktop"_s : u"globe"_s;
}

QString LinkedDevicesController::deviceWhen(const std::optional<QDateTime> &at)
{
    if (!at)
        return u"-"_s;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*at, u"d MMM, h:mm AP"_s);
}

QVariantMap LinkedDevicesController::deviceRow(const LinkedDevice &device)
{
    // The row keeps the name as stored, even when empty; title and removeText each put in their
    // own fallback.
    const QString &name = device.name;
    return {
        {u"id"_s, device.id},
        {u"name"_s, name},
        {u"title"_s, name.isEmpty() ? u"Device"_s : name},
        {u"subtitle"_s, u"Last active "_s + deviceWhen(device.lastActive)},
        {u"glyph"_s, deviceGlyph(device)},
        {u"removeText"_s, removeText(name)},
    };
}

QString LinkedDevicesController::expiresText(int seconds)
{
    // Clamped so that a count below zero reads 0:00. Seconds are padded to two digits: 125 gives
    // 125 / 60 = 2 and 125 % 60 = 5, shown as "Expires in 2:05".
    const int s = std::max(0, seconds);
    return u"Expires in %1:%2"_s.arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

QString LinkedDevicesController::removeText(const QString &name)
{
    return (name.isEmpty() ? u"This device"_s : name) + u" will be signed out of Kestrivel."_s;
}

QString LinkedDevicesController::approvalText(const LinkRequest &request)
{
    const QString &name = request.deviceName;
    return (name.isEmpty() ? u"A new device"_s : name) + u" wants to link to your Kestrivel account."_s;
}

void LinkedDevicesController::load()
{
    // runLoad uses m_state without a check of its own. It runs straight on to its first wait, so
    // this test still holds there.
    if (m_state)
        runLoad();
}

QCoro::Task<void> LinkedDevicesController::runLoad()
{
    QPointer self(this);
    const QList<LinkedDevice> devices = co_await m_state->account()->linkedDevices();
    if (!self)
        co_return;
    QVariantList rows;
    rows.reserve(devices.size());
    for (const LinkedDevice &device : devices)
        rows.append(deviceRow(device));
    // The rows are built aside and put in place together with m_loaded, since one devicesChanged
    // announces both properties.
    m_devices = std::move(rows);
    m_loaded = true;
    Q_EMIT devicesChanged();
}

void LinkedDevicesController::makeCode()
{
    if (m_state)
        runMakeCode();
}

QCoro::Task<void> LinkedDevicesController::runMakeCode()
{
    QPointer self(this);
    const std::optional<std::pair<QString, int>> made = co_await m_state->account()->generateLinkCode();
    if (!self)
        co_return;
    if (!made) {
        Q_EMIT toast(u"Could not make a code. Check your internet."_s);
        co_return;
    }
    // Two requests in flight: the code that arrives last is shown, with one countdown from its lifetime.
    showCode(made->first, made->second);
}

void LinkedDevicesController::showCode(const QString &code, int seconds)
{
    setCode(code, seconds);
    // Restarting a running timer begins a full interval again but does not change `counting`, so
    // countingChanged goes out only when the timer was stopped before.
    const bool was = m_countdown.isActive();
    m_countdown.start();
    if (!was)
        Q_EMIT countingChanged();
}

void LinkedDevicesController::setCode(const QString &code, int seconds)
{
    // Code and seconds are compared separately, so a repeated code with a new lifetime signals
    // only the seconds.
    if (m_code != code) {
        m_code = code;
        Q_EMIT codeChanged();
    }
    setSecondsLeft(seconds);
}

void LinkedDevicesController::setSecondsLeft(int seconds)
{
    if (m_secondsLeft == seconds)
        return;
    m_secondsLeft = seconds;
    Q_EMIT secondsLeftChanged();
}

void LinkedDevicesController::stopCountdown()
{
    // `counting` is read from the timer itself, so the timer has to stop before the signal, and a
    // timer already stopped sends none.
    if (!m_countdown.isActive())
        return;
    m_countdown.stop();
    Q_EMIT countingChanged();
}

void LinkedDevicesController::tick()
{
    setSecondsLeft(m_secondsLeft - 1);
    // At the end the code is cleared, while the seconds are passed back unchanged and so send no
    // second signal.
    if (m_secondsLeft < 1) {
        stopCountdown();
        setCode(QString(), m_secondsLeft);
    }
    // Polls on each multiple of three: a code of 60 seconds is first checked at 57, then at 54.
    // Zero counts too, so a last check runs as the code expires. A check still waiting for its
    // reply or its answer makes tick skip the poll.
    if (m_secondsLeft % 3 == 0 && !m_checking)
        checkPending();
}

QCoro::Task<void> LinkedDevicesController::checkPending()
{
    QPointer self(this);
    // Set before the first wait, so that ticks arriving during the request see it.
    m_checking = true;
    Q_EMIT checkStarted(m_secondsLeft);
    QList<LinkRequest> requests;
    // A source that was set takes precedence over the state. With neither, the list stays empty
    // and the check ends below.
    if (m_pendingSource)
        requests = co_await m_pendingSource();
    else if (m_state)
        requests = co_await m_state->account()->pendingLinkRequests();
    if (!self)
        co_return;
    if (requests.isEmpty()) {
        m_checking = false;
        co_return;
    }
    // The check goes on until the request is answered: no other one starts meanwhile.
    stopCountdown();
    // Only the first request is put to the user. m_secondsLeft keeps its value during the pause,
    // which lets runAnswer resume from it.
    Q_EMIT approvalAsked(requests.first().id, approvalText(requests.first()));
}

void LinkedDevicesController::answer(const QString &requestId, bool approve)
{
    runAnswer(requestId, approve);
}

// The id is taken by value because the caller's string may be gone while the coroutine waits.
QCoro::Task<void> LinkedDevicesController::runAnswer(QString requestId, bool approve)
{
    QPointer self(this);
    std::optional<QString> error;
    if (m_state)
        error = co_await m_state->account()->respondLinkRequest(requestId, approve);
    if (!self)
        co_return;
    // Ends the check that checkPending left open; without this, tick would never poll again.
    m_checking = false;
    if (error) {
        // Not linked: the code stays and keeps counting, so another answer can still come.
        Q_EMIT toast(*error);
        // Resumes only a code that is still valid. Paused at 57, it goes on to 56 and polls again
        // at 54; after expiry the code is empty and the timer stays off.
        if (!m_code.isEmpty() && m_secondsLeft > 0) {
            m_countdown.start();
            Q_EMIT countingChanged();
        }
        co_return;
    }
    setCode(QString(), 0);
    Q_EMIT toast(approve ? u"Device linked"_s : u"Request denied"_s);
    load();
}

void LinkedDevicesController::remove(const QString &deviceId)
{
    if (m_state)
        runRemove(deviceId);
}

QCoro::Task<void> LinkedDevicesController::runRemove(QString deviceId)
{
    QPointer self(this);
    const std::optional<QString> error = co_await m_state->account()->removeLinkedDevice(deviceId);
    if (!self)
        co_return;
    // An empty error means success. The list is reloaded in both cases, so it shows what the
    // service now holds.
    Q_EMIT toast(error.value_or(u"Device logged out"_s));
    load();
}
