/*
 * Backs four account pages: profile editing, linked devices, starred messages and blocked people.
 * Each controller takes the app state, awaits its requests in coroutines, turns the JSON records
 * into rows or fields and signals the page. Device linking has the longest path: makeCode()
 * fetches a code, tick() counts it down and polls through checkPending(), approvalAsked hands a
 * request to the page, and answer() settles it. m_checking spans the poll and the wait for the
 * user, so the two never overlap with another poll.
 */
#include "account_pages.h"

#include "core/api/abs_url.h"
#include "core/api/server_time.h"
#include "core/models/json_read.h"
#include "settings_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Missing and null count as absent, but an empty string does not: with device_name "" and name
// "Den" the result is "", not "Den". When no key has a value the result is a null QJsonValue.
QJsonValue firstValue(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue();
}

QString firstText(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    return JsonRead::text(firstValue(object, keys));
}

// A page's rows, one for each record the service listed.
template<typename RowOf>
QVariantList rowsOf(const QList<QJsonObject> &records, RowOf rowOf)
{
    QVariantList rows;
    rows.reserve(records.size());
    for (const QJsonObject &record : records)
        rows.append(rowOf(record));
    return rows;
}

} // namespace

// ---- Edit profile ----

void EditProfileController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    if (!m_state)
        return;
    // These fields come from the session at once; only the about text needs a request. Without a
    // signed-in user both become empty, which also clears what an earlier state left.
    const std::optional<Me> &me = m_state->sessionState()->me();
    m_name = me ? me->displayName : QString();
    m_username = me ? me->username.value_or(QString()) : QString();
    emit nameChanged();
    emit usernameChanged();
    loadAbout();
}

QString EditProfileController::usernameFooter()
{
    return u"People can find you with "_s + SettingsController::webHost() + u"/s/username"_s;
}

QString EditProfileController::aboutOf(const std::optional<QJsonObject> &profile)
{
    if (!profile)
        return QString();
    return firstText(*profile, {"status_message"_L1, "about"_L1});
}

QString EditProfileController::localPath(const QUrl &file)
{
    if (file.isEmpty())
        return QString();
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

QCoro::Task<void> EditProfileController::loadAbout()
{
    // The controller can be destroyed while the request runs, and the coroutine still resumes.
    // Touching a member after the await without checking this pointer would use a deleted object;
    // the other coroutines here keep the same rule.
    QPointer self(this);
    const std::optional<QJsonObject> profile = co_await m_state->account()->loadMyProfile();
    if (!self)
        co_return;
    m_about = aboutOf(profile);
    emit aboutChanged();
}

void EditProfileController::save()
{
    if (!m_state || m_saving)
        return;
    // A name of spaces only is refused too, because runSave() sends the trimmed text.
    if (m_name.trimmed().isEmpty()) {
        emit toast(u"Please enter your name"_s);
        return;
    }
    runSave();
}

QCoro::Task<void> EditProfileController::runSave()
{
    QPointer self(this);
    // Held apart from m_state so that the page closes on the state the save began with, even if
    // the property changes during the await. It turns null if that state is destroyed.
    QPointer state(m_state);
    m_saving = true;
    emit savingChanged();
    const std::optional<QString> error =
        co_await m_state->account()->updateProfile(m_about.trimmed(), m_name.trimmed(), m_username.trimmed());
    if (!self)
        co_return;
    m_saving = false;
    emit savingChanged();
    // After an error the page stays open with the fields as typed, so the user can try again.
    emit toast(error.value_or(u"Profile updated"_s));
    if (!error)
        SettingsController::closePage(state);
}

void EditProfileController::uploadPhoto(const QUrl &file)
{
    const QString path = localPath(file);
    if (!m_state || m_uploading || path.isEmpty())
        return;
    runUpload(path);
}

QCoro::Task<void> EditProfileController::runUpload(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        co_return;
    QPointer self(this);
    // Set only once the file has been read, so an unreadable or empty file cannot leave the page
    // stuck in uploading.
    m_uploading = true;
    emit uploadingChanged();
    const std::optional<QString> error = co_await m_state->account()->uploadAvatar(bytes, QFileInfo(path).fileName());
    if (!self)
        co_return;
    m_uploading = false;
    emit uploadingChanged();
    emit toast(error.value_or(u"Profile photo updated"_s));
}

// ---- Linked devices ----

LinkedDevicesController::LinkedDevicesController(QObject *parent) : QObject(parent)
{
    // The timer is only prepared here. It starts when a code arrives, and again after an answer
    // that failed.
    m_countdown.setInterval(m_timings.tick);
    connect(&m_countdown, &QTimer::timeout, this, &LinkedDevicesController::tick);
}

void LinkedDevicesController::setTimings(Timings timings)
{
    m_timings = timings;
    // A tick takes one second off whatever the interval is: at 10 ms, a 60 second code runs out in
    // 0.6 s.
    m_countdown.setInterval(m_timings.tick);
}

void LinkedDevicesController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    load();
}

QString LinkedDevicesController::deviceGlyph(const QJsonObject &device)
{
    // The two names differ: the first falls back to the "name" key, the second reads "device_name"
    // alone. A device_name of "Windows laptop" gives "desktop", while the same text under "name"
    // only gives "globe".
    const QString name = firstText(device, {"device_name"_L1, "name"_L1}).toLower();
    const QString deviceName = JsonRead::text(device.value("device_name"_L1)).toLower();
    return name.contains(u"desktop"_s) || deviceName.contains(u"windows"_s) ? u"desktop"_s : u"globe"_s;
}

QString LinkedDevicesController::deviceWhen(const QJsonValue &value)
{
    const std::optional<QDateTime> at = parseServerTime(value);
    if (!at)
        return u"-"_s;
    // The locale is fixed, so the month and AM/PM do not follow the system language. A parsed time
    // of 14:07 on 5 March reads "5 Mar, 2:07 PM".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(*at, u"d MMM, h:mm AP"_s);
}

QVariantMap LinkedDevicesController::deviceRow(const QJsonObject &device)
{
    const QString name = firstText(device, {"device_name"_L1, "name"_L1});
    // "name" keeps the text as read, perhaps empty, while "title" has a fallback to show.
    // removeText() gets the unfilled name because it has its own wording for an empty one. A
    // device without a last activity shows when it was created.
    return {
        {u"id"_s, firstText(device, {"device_id"_L1, "id"_L1})},
        {u"name"_s, name},
        {u"title"_s, name.isEmpty() ? u"Device"_s : name},
        {u"subtitle"_s, u"Last active "_s + deviceWhen(firstValue(device, {"last_active"_L1, "created_at"_L1}))},
        {u"glyph"_s, deviceGlyph(device)},
        {u"removeText"_s, removeText(name)},
    };
}

QString LinkedDevicesController::expiresText(int seconds)
{
    // Below zero counts as zero. 125 gives 125 / 60 = 2 and 125 % 60 = 5, padded to two digits:
    // "Expires in 2:05".
    const int s = std::max(0, seconds);
    return u"Expires in %1:%2"_s.arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

QString LinkedDevicesController::removeText(const QString &name)
{
    return (name.isEmpty() ? u"This device"_s : name) + u" will be signed out of Kestrivel."_s;
}

QString LinkedDevicesController::approvalText(const QJsonObject &request)
{
    const QString name = firstText(request, {"device_name"_L1});
    return (name.isEmpty() ? u"A new device"_s : name) + u" wants to link to your Kestrivel account."_s;
}

QString LinkedDevicesController::requestId(const QJsonObject &request)
{
    return firstText(request, {"request_id"_L1, "id"_L1});
}

void LinkedDevicesController::load()
{
    if (m_state)
        runLoad();
}

QCoro::Task<void> LinkedDevicesController::runLoad()
{
    QPointer self(this);
    const QList<QJsonObject> devices = co_await m_state->account()->linkedDevices();
    if (!self)
        co_return;
    // Rows and flag change together before the one signal that both properties share. During a
    // later load the old rows stay up and loaded stays true.
    m_devices = rowsOf(devices, &LinkedDevicesController::deviceRow);
    m_loaded = true;
    emit devicesChanged();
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
    // An earlier code and its countdown go on untouched when a new one cannot be had.
    if (!made) {
        emit toast(u"Could not make a code. Check your internet."_s);
        co_return;
    }
    // Two requests in flight: the code that arrives last is shown, with one countdown from its lifetime.
    showCode(made->first, made->second);
}

void LinkedDevicesController::showCode(const QString &code, int seconds)
{
    setCode(code, seconds);
    // start() on a running timer begins its interval afresh, so the new code's first second is a
    // full one. The signal is sent only if the timer was idle, since otherwise counting was true
    // already.
    const bool was = m_countdown.isActive();
    m_countdown.start();
    if (!was)
        emit countingChanged();
}

void LinkedDevicesController::setCode(const QString &code, int seconds)
{
    if (m_code != code) {
        m_code = code;
        emit codeChanged();
    }
    // Set even when the code is the same, so a repeated code still gets its new lifetime.
    setSecondsLeft(seconds);
}

void LinkedDevicesController::setSecondsLeft(int seconds)
{
    if (m_secondsLeft == seconds)
        return;
    m_secondsLeft = seconds;
    emit secondsLeftChanged();
}

void LinkedDevicesController::stopCountdown()
{
    if (!m_countdown.isActive())
        return;
    m_countdown.stop();
    emit countingChanged();
}

void LinkedDevicesController::tick()
{
    // While no check is under way, a 10 second code is polled at 9, 6, 3 and 0 seconds left.
    setSecondsLeft(m_secondsLeft - 1);
    // On reaching 0 the timer stops and the code goes, but the test below still passes as 0 % 3 is
    // 0. That gives one last check for a request made just before the code ran out.
    if (m_secondsLeft < 1) {
        stopCountdown();
        setCode(QString(), m_secondsLeft);
    }
    if (m_secondsLeft % 3 == 0 && !m_checking)
        checkPending();
}

QCoro::Task<void> LinkedDevicesController::checkPending()
{
    QPointer self(this);
    // Set before the first await, so a tick that comes while the reply is pending starts no second
    // check.
    m_checking = true;
    emit checkStarted(m_secondsLeft);
    QList<QJsonObject> requests;
    if (m_pendingSource)
        requests = co_await m_pendingSource();
    else if (m_state)
        requests = co_await m_state->account()->pendingLinkRequests();
    if (!self)
        co_return;
    // Nothing is waiting, so the flag is released and a later tick can check again.
    if (requests.isEmpty()) {
        m_checking = false;
        co_return;
    }
    // The check goes on until the request is answered: no other one starts meanwhile.
    stopCountdown();
    // Only the first request goes to the page, even if several wait. The stop above leaves m_code
    // and m_secondsLeft alone, which lets runAnswer() resume the countdown.
    emit approvalAsked(requestId(requests.first()), approvalText(requests.first()));
}

void LinkedDevicesController::answer(const QString &requestId, bool approve)
{
    runAnswer(requestId, approve);
}

// The id is taken by value so that the coroutine owns it while suspended; the caller's string may
// be gone by then.
QCoro::Task<void> LinkedDevicesController::runAnswer(QString requestId, bool approve)
{
    QPointer self(this);
    std::optional<QString> error;
    if (m_state)
        error = co_await m_state->account()->respondLinkRequest(requestId, approve);
    if (!self)
        co_return;
    // Ends the hold that checkPending() left on, whatever the answer's outcome.
    m_checking = false;
    if (error) {
        // Not linked: the code stays and keeps counting, so another answer can still come.
        emit toast(*error);
        // With 40 seconds left the countdown resumes from 40. A request found by the last check at
        // 0 has no code to bring back, so the timer stays off.
        if (!m_code.isEmpty() && m_secondsLeft > 0) {
            m_countdown.start();
            emit countingChanged();
        }
        co_return;
    }
    // Approval and denial both use up the code, and the reload lets a newly linked device appear.
    setCode(QString(), 0);
    emit toast(approve ? u"Device linked"_s : u"Request denied"_s);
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
    emit toast(error.value_or(u"Device logged out"_s));
    // Runs after an error too, so the page shows what the service now lists. load() tests m_state
    // again, as the state may have gone during the await.
    load();
}

// ---- Starred ----

void StarredController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    if (m_state)
        runLoad();
}

QString StarredController::messageText(const QJsonObject &message)
{
    const QString content = JsonRead::text(message.value("content"_L1));
    if (!content.isEmpty())
        return content;
    return JsonRead::text(message.value("type"_L1)) == u"image"_s ? u"Photo"_s : u"Message"_s;
}

int StarredController::conversationOf(const QJsonObject &message)
{
    // A negative id such as -1 becomes 0, which open() ignores.
    return std::max(0, JsonRead::intOr(message.value("conversation_id"_L1), 0));
}

QVariantMap StarredController::messageRow(const QJsonObject &message)
{
    const std::optional<QDateTime> at = parseServerTime(message.value("created_at"_L1));
    // An unreadable time reaches chatWhen() as an invalid QVariant and an unusable avatar becomes
    // an empty string, so the row has the same keys for every message.
    return {
        {u"sender"_s, JsonRead::text(message.value("sender_name"_L1))},
        {u"avatar"_s, absUrl(message.value("sender_avatar"_L1)).value_or(QString())},
        {u"when"_s, AppState::chatWhen(at ? QVariant(*at) : QVariant())},
        {u"text"_s, messageText(message)},
        {u"convId"_s, conversationOf(message)},
    };
}

QCoro::Task<void> StarredController::runLoad()
{
    QPointer self(this);
    const QList<QJsonObject> messages = co_await m_state->starredMessages();
    if (!self)
        co_return;
    m_messages = rowsOf(messages, &StarredController::messageRow);
    m_loaded = true;
    emit messagesChanged();
}

void StarredController::open(int convId)
{
    if (m_state && convId > 0)
        m_state->navigation()->openConversation(convId);
}

// ---- Blocked ----

void BlockedController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    if (m_state)
        runLoad();
}

QString BlockedController::personName(const QJsonObject &person)
{
    return firstText(person, {"display_name"_L1, "username"_L1});
}

int BlockedController::personId(const QJsonObject &person)
{
    return JsonRead::intOr(person.value("id"_L1), 0);
}

QVariantList BlockedController::people() const
{
    // Rows are built on each read because "busy" depends on m_busy. A change to m_people or m_busy
    // therefore has to be followed by peopleChanged, or the page keeps old rows.
    return rowsOf(m_people, [this](const QJsonObject &person) {
        const int id = personId(person);
        return QVariantMap{
            {u"id"_s, id},
            {u"name"_s, personName(person)},
            {u"avatar"_s, absUrl(person.value("avatar"_L1)).value_or(QString())},
            {u"busy"_s, m_busy.contains(id)},
        };
    });
}

QCoro::Task<void> BlockedController::runLoad()
{
    QPointer self(this);
    QList<QJsonObject> people = co_await m_state->account()->blockedUsers();
    if (!self)
        co_return;
    m_people = std::move(people);
    m_loaded = true;
    emit peopleChanged();
}

void BlockedController::unblock(int userId)
{
    // The guard is per person, so unblocking several different people at once is allowed.
    if (!m_state || m_busy.contains(userId))
        return;
    runUnblock(userId);
}

QCoro::Task<void> BlockedController::runUnblock(int userId)
{
    QPointer self(this);
    // Marked before the await, so a quick second tap is already turned away by unblock().
    m_busy.insert(userId);
    emit peopleChanged();
    const std::optional<QString> error = co_await m_state->account()->toggleBlock(userId);
    if (!self)
        co_return;
    m_busy.remove(userId);
    emit peopleChanged();
    emit toast(error.value_or(u"Unblocked"_s));
    // The person's row goes only when this reload brings a list without them. After an error the
    // row is usable again meanwhile, since the busy mark is off.
    if (m_state)
        runLoad();
}
