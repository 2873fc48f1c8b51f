// The account family: contacts, call history, the WhatsApp link's state, and the people, profile, device and
// blocking requests, thin wrappers over one or two requests that hand their result to the screen.
#include "account.h"
#include "log.h"

#include "app_state.h"
#include "family_value.h"

#include "core/calls/wa_call_controller.h"
#include "core/models/json_read.h"
#include "multipart_upload.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Fallback texts for requests that bring no message of their own. They reach the screens as
// returned values or through waServiceError, so each one is wording the user reads.
const QString noConnection = u"No connection"_s;
const QString noConnectionCheck = u"No connection. Check your internet."_s;
const QString notOnService = u"This number is not on Kestrivel"_s;

// Options for a GET with its time limit. Each pair in `query` travels separately from the path, so
// a caller passes the plain text, such as a phone number, and does not build it into the address.
ApiRequestOptions get(std::chrono::milliseconds timeout, QList<std::pair<QString, QString>> query = {})
{
    ApiRequestOptions o;
    o.timeout = timeout;
    o.query = std::move(query);
    return o;
}

ApiRequestOptions post(std::chrono::milliseconds timeout, QJsonObject body)
{
    ApiRequestOptions o;
    o.method = ApiMethod::Post;
    o.timeout = timeout;
    o.body = std::move(body);
    return o;
}

// The objects of the list under `key`; anything else in it is left out.
QList<QJsonObject> objectsOf(const QJsonValue &list)
{
    // A value that is not an array turns into an empty one, so a missing key gives an empty list
    // instead of an error. From [{"id":1}, null, 5] only the first entry is kept.
    QList<QJsonObject> out;
    for (const QJsonValue item : list.toArray()) {
        if (item.isObject())
            out.append(item.toObject());
    }
    return out;
}

// The text of a failed WhatsApp connection request, kept in waServiceError.
QString connectionErrorText(const ApiResult &result)
{
    // The service's own answer comes first and carries its status: the message "Busy" with status
    // 503 becomes "Busy (503)". Without such an answer, a timeout is told apart from the remaining
    // failures, which count as no connection.
    if (result.isApiError())
        return result.exception().message + u" ("_s + QString::number(result.statusCode()) + u')';
    if (result.isTimeout())
        return u"The server took too long to answer"_s;
    return noConnection;
}

// The user as a JSON object that can be edited and handed to saveMe. With nobody signed in it
// starts from a default Me, so callers get an object to insert into either way.
QJsonObject meObject(const std::optional<Me> &me)
{
    return QJsonDocument::fromJson(me.value_or(Me{}).toJson()).object();
}

// The objects listed under `key` in the reply to GET `path`; empty on any failure.
// The records under `key`, each read by Record::fromJson.
template<typename Record>
QCoro::Task<QList<Record>> recordList(QPointer<Account> self, const AppState &root, QString path, QString key)
{
    // `root` is read only while the request is being built, before the wait. After the wait the
    // code uses just `self` and the result, because the account may have gone by then.
    const ApiResult result = co_await root.api()->request(path, get(root.timings().accountRequestTimeout));
    if (!self || !result.ok())
        co_return QList<Record>{};
    QList<Record> records;
    for (const QJsonObject &object : objectsOf(result.value().value(key)))
        records.append(Record::fromJson(object));
    co_return records;
}

// A POST whose failure is reported, so that it is never shown as done.
QCoro::Task<std::optional<QString>> postOrError(QPointer<Account> self, const AppState &root, QString path,
                                                QJsonObject body)
{
    // None stands for success and also for an account that went away during the wait, when no
    // screen is left to tell. Other outcomes give a text to show.
    const ApiResult result = co_await root.api()->request(path, post(root.timings().accountRequestTimeout, body));
    if (!self || result.ok())
        co_return std::nullopt;
    co_return result.messageOr(noConnection);
}

} // namespace

// The root becomes the QObject parent, so it deletes this object and the m_root reference holds
// for as long as the account lives. Both models are children of the account in the same way, and
// the properties hand out plain pointers to them.
Account::Account(AppState &root)
    : QObject(&root)
    , m_root(root)
    , m_contactModel(new PersonListModel(this))
    , m_callHistoryModel(new CallHistoryModel(this))
{
}

void Account::setContacts(QList<Person> contacts)
{
    // The model follows only when setFamilyValue returns true, and it reads m_contacts after the
    // new list has been stored there. Change the list through this method, or the property's model
    // and contacts() drift apart.
    if (setFamilyValue(this, m_contacts, std::move(contacts), &Account::contactsChanged))
        m_contactModel->show(m_contacts);
}

void Account::setCallHistory(QList<CallEntry> calls)
{
    // Same rule as for the contacts: the member is stored first, and the model is synced from it
    // only on a true return.
    if (setFamilyValue(this, m_callHistory, std::move(calls), &Account::callHistoryChanged))
        m_callHistoryModel->sync(m_callHistory);
}

void Account::setContactsLoading(bool loading)
{
    setFamilyValue(this, m_contactsLoading, loading, &Account::contactsLoadingChanged);
}

void Account::setCallsLoading(bool loading)
{
    setFamilyValue(this, m_callsLoading, loading, &Account::callsLoadingChanged);
}

void Account::setWaServiceError(std::optional<QString> error)
{
    setFamilyValue(this, m_waServiceError, std::move(error), &Account::waServiceErrorChanged);
}

QString Account::initiatorDeviceId()
{
    // Built from the host name alone, so it stays the same between runs until the machine is
    // renamed: a host called "office" gives "desktop-office".
    return u"desktop-"_s + QSysInfo::machineHostName();
}

QCoro::Task<std::optional<QList<Person>>> Account::searchPeople(QString query)
{
    QPointer self(this);
    // Each search takes the next number before it waits. If "an" takes 1 and "ann" takes 2, the
    // reply for "an" finds the counter at 2 and is dropped, even when it arrives last.
    const quint64 search = ++m_peopleSearch;
    QList<Person> people = co_await findPeople(query);
    // Checked before the counter is read, since m_peopleSearch belongs to an object that may have
    // been deleted during the wait.
    if (!self)
        co_return std::nullopt;
    // A newer search was sent meanwhile: its reply is the one to show, whenever it comes.
    if (search != m_peopleSearch)
        co_return std::nullopt;
    // A failed request arrives here as an empty list, so the caller sees "no people" and not the
    // none that marks an outdated search.
    co_return people;
}

QCoro::Task<QList<Person>> Account::findPeople(QString query)
{
    // A QPointer turns null when its object is deleted. The coroutine can outlive the account
    // while it waits for the network, so members are used again only after this pointer has been
    // tested.
    QPointer self(this);
    const QString path = u"users.php?action=search"_s;
    const ApiRequestOptions options = get(m_root.timings().accountRequestTimeout, {{u"q"_s, query}});
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return QList<Person>{};
    const auto people = Person::listFromReply(result.rawBody(), "users"_L1);
    if (!people)
        co_return QList<Person>{};
    // The own id is read after the reply. People with that id are left out, as are records whose
    // id is 0 or negative, because the other requests here address a person by id.
    const int myId = m_root.sessionState()->myId();
    QList<Person> out;
    for (const Person &p : *people) {
        if (p.id > 0 && p.id != myId)
            out.append(p);
    }
    co_return out;
}

QCoro::Task<void> Account::loadAccountList(void (Account::*setLoading)(bool), QString path,
                                           std::function<void(const ApiResult &)> fill)
{
    // Shared course of the contact and call lists: remember the sign-in, raise the flag, wait,
    // fill, lower the flag. The parameters are taken by value because they must survive the wait
    // inside the coroutine.
    QPointer self(this);
    const quint64 session = m_root.session();
    (this->*setLoading)(true);
    m_root.notify();
    const ApiResult result = co_await m_root.api()->request(path, get(m_root.timings().accountRequestTimeout));
    if (!self)
        co_return;
    // A reply sent for under an earlier sign-in is dropped, so one user's list does not end up
    // with the next. On failure `fill` is not called either, and the list already held stays.
    if (result.ok() && m_root.isCurrent(session))
        fill(result);
    (this->*setLoading)(false);
    // The flag is lowered after `fill` and on failure too, so a screen that reacts to the end of
    // loading finds the new list in place and does not wait forever after an error.
    m_root.notify();
}

QCoro::Task<Account::SessionReply> Account::requestInSession(QString path, ApiRequestOptions options, quint64 session)
{
    // The caller passes the session it read at its own start, which lets several requests of one
    // operation be tied to the same sign-in. A set `result` means that this object still exists
    // and the session holds, so callers may use members again once they have tested it.
    QPointer self(this);
    ApiResult result = co_await m_root.api()->request(path, options);
    if (!self)
        co_return SessionReply{};
    if (!result.ok())
        co_return SessionReply{.failure = result.messageOr(noConnectionCheck)};
    if (!m_root.isCurrent(session))
        co_return SessionReply{};
    co_return SessionReply{.result = std::move(result)};
}

QCoro::Task<void> Account::loadContacts()
{
    // Not a coroutine itself: it returns the task of loadAccountList. The lambda holds a bare
    // `this`, which is sound because `fill` is called only after that method has found the object
    // alive.
    return loadAccountList(&Account::setContactsLoading, u"users.php?action=contacts"_s, [this](const ApiResult &result) {
        // A reply without a readable list leaves the present contacts as they are. A readable but
        // empty list replaces them.
        if (const auto people = Person::listFromReply(result.rawBody(), "contacts"_L1)) {
            QList<Person> contacts;
            for (const Person &p : *people) {
                if (p.id > 0)
                    contacts.append(p);
            }
            // Names are compared in lower case, so "bob" comes after "Anna" and before "Carl". The
            // sort is stable: people whose names match apart from case keep the order in which the
            // service sent them.
            std::stable_sort(contacts.begin(), contacts.end(), [](const Person &a, const Person &b) {
                return a.displayName.toLower() < b.displayName.toLower();
            });
            setContacts(std::move(contacts));
        }
    });
}

QCoro::Task<void> Account::loadCalls()
{
    return loadAccountList(&Account::setCallsLoading, u"calls.php?action=list"_s, [this](const ApiResult &result) {
        // The parser needs the own id to read the entries. It is taken when the reply is there,
        // and loadAccountList has just confirmed that the sign-in is still the one that asked.
        const int myId = m_root.sessionState()->myId();
        if (const auto calls = CallEntry::listFromReply(result.rawBody(), "calls"_L1, myId))
            setCallHistory(*calls);
    });
}

MyProfile MyProfile::fromJson(const QJsonObject &user)
{
    MyProfile profile;
    profile.id = JsonRead::intOr(user.value("id"_L1), 0);
    profile.displayName = JsonRead::text(user.value("display_name"_L1));
    // The keys are tried in this order: status_message, the name under which updateProfile sends
    // the text, comes before about.
    profile.about = JsonRead::text(JsonRead::firstValue(user, {"status_message"_L1, "about"_L1}));
    return profile;
}

QCoro::Task<std::optional<MyProfile>> Account::loadMyProfile()
{
    QPointer self(this);
    const QString path = u"auth.php?action=me"_s;
    const ApiRequestOptions options = get(m_root.timings().accountRequestTimeout);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    const QJsonObject &reply = result.value();
    // Two reply shapes are accepted. {"user":{"id":7}} gives the inner object, while {"id":7} is
    // taken as the user itself. A "user" that is present but not an object, such as a string,
    // gives none.
    const QJsonValue user = JsonRead::isMissing(reply.value("user"_L1)) ? QJsonValue(reply) : reply.value("user"_L1);
    if (!user.isObject())
        co_return std::nullopt;
    co_return MyProfile::fromJson(user.toObject());
}

QCoro::Task<std::optional<QString>> Account::updateProfile(QString about, QString displayName, QString username)
{
    const QJsonObject body{{u"display_name"_s, displayName}, {u"username"_s, username}, {u"status_message"_s, about}};
    const QString path = u"users.php?action=update_profile"_s;
    const ApiRequestOptions options = post(m_root.timings().accountRequestTimeout, body);
    // The session is read before the request goes out, so a profile saved by one user is not
    // written over another who signed in meanwhile.
    const SessionReply reply = co_await requestInSession(path, options, m_root.session());
    // When the object went or the session changed after a good reply, `failure` is empty and the
    // caller gets none, the same value as for success.
    if (!reply.result)
        co_return reply.failure;
    const QJsonValue user = reply.result->value().value("user"_L1);
    QJsonObject next;
    if (user.isObject()) {
        next = user.toObject();
    } else {
        // Without a user in the reply, the stored one is the base, so its other fields survive
        // when the two names are laid over it.
        next = meObject(m_root.sessionState()->me());
        next.insert(u"display_name"_s, displayName);
        next.insert(u"username"_s, username);
    }
    // saveMe belongs to the root and replaces the whole user, so `next` must be a complete object
    // and not just the changed fields. Nothing of this account is used after the wait.
    co_await m_root.saveMe(next);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> Account::uploadAvatar(QByteArray bytes, QString fileName)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString couldNotUpload = u"Could not upload the photo"_s;

    // The upload is a multipart form and does not pass through ApiClient::request, so address,
    // token and time limit are filled in here. `request` is a local of the coroutine and stays
    // alive until the upload has been answered.
    MultipartUpload::Request request;
    request.url = QUrl(m_root.api()->apiBase() + u"/users.php?action=upload_avatar"_s);
    request.token = m_root.api()->token();
    request.file.field = u"avatar"_s;
    request.file.name = fileName;
    request.file.bytes = bytes;
    request.headTimeout = m_root.timings().avatarHeadTimeout;
    const MultipartUpload::Reply reply = co_await MultipartUpload::post(m_root.api()->network(), request);
    if (!self)
        co_return std::nullopt;
    if (!reply.answered())
        co_return couldNotUpload;
    // An error page in HTML or a cut-off body fails to parse and gets the general text, since it
    // holds no message to show.
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        co_return couldNotUpload;
    const QJsonObject body = doc.object();
    // "success" counts against the upload only when it is a real false; a missing one passes. So
    // {"avatar":"a.png"} with status 200 is accepted, while {"success":true} with status 413 is
    // refused. A JSON array is refused as well, and having no "error" it gives "Upload failed".
    const QJsonValue success = body.value("success"_L1);
    if (!doc.isObject() || (success.isBool() && !success.toBool()) || reply.status >= 300)
        co_return JsonRead::textOrNone(body.value("error"_L1)).value_or(u"Upload failed"_s);

    // The new address is looked for in "avatar", then "url", then "avatar" inside "user"; the
    // first text found wins. When none has one, the user is saved with the picture it had.
    std::optional<QString> photo = JsonRead::textOrNone(body.value("avatar"_L1));
    if (!photo)
        photo = JsonRead::textOrNone(body.value("url"_L1));
    if (!photo && body.value("user"_L1).isObject())
        photo = JsonRead::textOrNone(body.value("user"_L1).toObject().value("avatar"_L1));
    // Tested before the stored user is read, because after a change of sign-in me() would be
    // someone else and would receive this photo.
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    QJsonObject next = meObject(m_root.sessionState()->me());
    if (photo)
        next.insert(u"avatar"_s, *photo);
    co_await m_root.saveMe(next);
    co_return std::nullopt;
}

QCoro::Task<QList<LinkedDevice>> Account::linkedDevices()
{
    // `this` becomes a QPointer parameter here, which lets the free function notice when the
    // account is deleted during its wait.
    return recordList<LinkedDevice>(this, m_root, u"qr.php?action=list_devices"_s, u"devices"_s);
}

QCoro::Task<std::optional<QString>> Account::removeLinkedDevice(QString deviceId)
{
    return postOrError(this, m_root, u"qr.php?action=remove_device"_s, {{u"device_id"_s, deviceId}});
}

QCoro::Task<std::optional<std::pair<QString, int>>> Account::generateLinkCode()
{
    QPointer self(this);
    const QJsonObject body{{u"device_name"_s, SessionState::deviceName()},
                           {u"platform"_s, u"desktop"_s},
                           {u"initiator_device_id"_s, initiatorDeviceId()}};
    const QString path = u"device_link_codes.php?action=generate"_s;
    const ApiRequestOptions options = post(m_root.timings().accountRequestTimeout, body);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    // A successful reply without a code is treated like a failure, so the screen has no empty code
    // to show. The lifetime is less strict: without a usable "expires_in" the default from the
    // timings is taken.
    const QString code = JsonRead::text(result.value().value("code"_L1));
    if (code.isEmpty())
        co_return std::nullopt;
    const int lifetime = JsonRead::intOr(result.value().value("expires_in"_L1), m_root.timings().linkCodeDefaultSeconds);
    co_return std::pair{code, lifetime};
}

QCoro::Task<QList<LinkRequest>> Account::pendingLinkRequests()
{
    return recordList<LinkRequest>(this, m_root, u"device_link_codes.php?action=pending"_s, u"requests"_s);
}

QCoro::Task<std::optional<QString>> Account::respondLinkRequest(QString requestId, bool approve)
{
    // A failed approval is never shown as a linked device.
    const QJsonObject body{{u"request_id"_s, requestId}, {u"approve"_s, approve}};
    // Approving and refusing use the same request and differ only in the "approve" value, so a
    // failed refusal is reported too.
    return postOrError(this, m_root, u"device_link_codes.php?action=respond"_s, body);
}

QCoro::Task<QList<BlockedUser>> Account::blockedUsers()
{
    QPointer self(this);
    // Blocked people come from the contacts request, filtered by their flag. The result goes to
    // the caller alone; m_contacts and its model are not touched.
    const QString path = u"users.php?action=contacts"_s;
    const ApiRequestOptions options = get(m_root.timings().accountRequestTimeout);
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return QList<BlockedUser>{};
    const QJsonObject &reply = result.value();
    const QJsonValue contacts = reply.value("contacts"_L1);
    // The list is taken from "contacts" when that is an array, otherwise from "users". If neither
    // is one, objectsOf gives an empty list.
    const QJsonValue list = contacts.isArray() ? contacts : reply.value("users"_L1);
    QList<BlockedUser> blocked;
    for (const QJsonObject &entry : objectsOf(list)) {
        if (JsonRead::flagPlus(entry.value("is_blocked"_L1)))
            blocked.append(BlockedUser::fromJson(entry));
    }
    co_return blocked;
}

QCoro::Task<std::optional<QString>> Account::toggleBlock(int userId)
{
    // Only the user id is sent, not the state wanted, and nothing is changed locally. A screen has
    // to load the blocked users again to show the outcome.
    return postOrError(this, m_root, u"users.php?action=block"_s, {{u"user_id"_s, userId}});
}

QCoro::Task<std::optional<QString>> Account::addContactByPhone(QString phone)
{
    // One session covers both steps. If the user signs out during the lookup, `found.result` is
    // empty and add_contact is not sent.
    const quint64 session = m_root.session();
    const QString foundPath = u"users.php?action=search_by_phone"_s;
    const ApiRequestOptions foundOptions = get(m_root.timings().accountRequestTimeout, {{u"phone"_s, phone}});
    const SessionReply found = co_await requestInSession(foundPath, foundOptions, session);
    if (!found.result)
        co_return found.failure;
    const QJsonValue user = found.result->value().value("user"_L1);
    // A reply without a user object can still explain itself in "error"; that text is preferred to
    // the general one.
    if (!user.isObject())
        co_return JsonRead::textOrNone(found.result->value().value("error"_L1)).value_or(notOnService);
    // A missing or unreadable id becomes 0 and ends here together with negative ones, so
    // add_contact goes out only with an id of 1 or more.
    const int id = JsonRead::intOr(user.toObject().value("id"_L1), 0);
    if (id < 1)
        co_return notOnService;
    if (id == m_root.sessionState()->myId())
        co_return u"That's your own number"_s;

    const QString addedPath = u"users.php?action=add_contact"_s;
    const ApiRequestOptions addedOptions = post(m_root.timings().accountRequestTimeout, {{u"contact_id"_s, id}});
    const SessionReply added = co_await requestInSession(addedPath, addedOptions, session);
    if (!added.result)
        co_return added.failure;
    // Not awaited: the task starts at once and refreshes the list on its own while the chat is
    // being opened. A failed refresh therefore does not hold up or fail the adding.
    loadContacts();
    const std::optional<QString> opened = co_await m_root.navigation()->openDirectInChats(id);
    co_return opened;
}

QCoro::Task<std::optional<WaLinkStatus>> Account::waStatus()
{
    QPointer self(this);
    // The current time in milliseconds makes the address differ from one call to the next, so a
    // cached reply to an earlier status request does not match it.
    const QString now = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString path = u"whatsapp-connection.php?action=status"_s;
    const ApiRequestOptions options = get(m_root.timings().waStatusTimeout, {{u"_"_s, now}});
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        // No notification here; the linking page reads the text after the call. Its property still follows.
        setWaServiceError(connectionErrorText(result));
        co_return std::nullopt;
    }
    const QJsonObject &reply = result.value();
    // Only a JSON true counts; a missing value, 1 or "true" gives none. In that case the link
    // state and the error text keep their earlier values.
    if (reply.value("success"_L1) != QJsonValue(true))
        co_return std::nullopt;
    WaLinkStatus status = WaLinkStatus::fromJson(reply);
    // Both flags are needed: a link that is connected but not online is stored as false, which
    // differs from the none that stands for an unknown state.
    const bool isOnline = status.connected && status.online;
    if (isOnline)
        m_root.refreshWaCallsIfUnavailable();
    setWaOnline(isOnline);
    setWaServiceError(std::nullopt);
    co_return status;
}

QCoro::Task<std::optional<WaLinkStatus>> Account::waAction(QString action, QJsonObject body)
{
    QPointer self(this);
    // Only the linking page's three actions go out; the action travels as an encoded query value.
    static const QStringList actions{u"connect"_s, u"disconnect"_s, u"pair"_s};
    // Tested before a request is built, so an unknown action causes no traffic and leaves
    // waServiceError unchanged.
    if (!actions.contains(action)) {
        qCWarning(lcApi).noquote() << "[WA] unknown connection action refused: " + action;
        co_return std::nullopt;
    }
    const QString path = u"whatsapp-connection.php"_s;
    ApiRequestOptions options = post(m_root.timings().waActionTimeout, body);
    options.query = {{u"action"_s, action}};
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self)
        co_return std::nullopt;
    if (!result.ok()) {
        // No notification here; the linking page reads the text after the call. Its property still follows.
        setWaServiceError(connectionErrorText(result));
        co_return std::nullopt;
    }
    // An answered request clears the earlier error text. The link state itself is not set from
    // this reply; waOnline follows with the next waStatus.
    setWaServiceError(std::nullopt);
    co_return WaLinkStatus::fromJson(result.value());
}

void Account::setWaOnline(bool online)
{
    // The value is wrapped in an optional so that a first false is stored as a known state in
    // place of none. The root is notified only when setFamilyValue returns true, so repeated
    // status checks with the same answer do not redraw the screens.
    if (setFamilyValue(this, m_waOnline, std::optional<bool>(online), &Account::waOnlineChanged))
        m_root.notify();
}
