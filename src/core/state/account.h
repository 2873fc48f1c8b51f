#pragma once

#include "core/api/api_client.h"
#include "core/models/blocked_user.h"
#include "core/models/call_entry.h"
#include "core/models/linked_device.h"
#include "core/models/person.h"
#include "core/models/wa_link_status.h"
#include "core/state/people_models.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class AppState;

// The signed-in user's profile as the service holds it.
struct MyProfile
{
    int id = 0;          // 0 when absent or not a whole number
    QString displayName;
    QString about;       // status_message, else about; "" when neither has a value

    bool operator==(const MyProfile &) const = default;

    static MyProfile fromJson(const QJsonObject &user);
};

// The account family of AppState: the contacts and the call history (and their models), the WhatsApp link's
// state, and the people, profile, linked-device, link-code and blocking requests of the screens.
class Account : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool contactsLoading READ contactsLoading NOTIFY contactsLoadingChanged)
    Q_PROPERTY(bool callsLoading READ callsLoading NOTIFY callsLoadingChanged)
    // None until the link's state is known.
    Q_PROPERTY(QVariant waOnline READ waOnlineValue NOTIFY waOnlineChanged)
    Q_PROPERTY(QString waServiceError READ waServiceErrorText NOTIFY waServiceErrorChanged)
    Q_PROPERTY(PersonListModel *contacts READ contactModel CONSTANT)
    Q_PROPERTY(CallHistoryModel *callHistory READ callHistoryModel CONSTANT)

public:
    explicit Account(AppState &root);

    // None when a newer search was sent before this one's reply came: the newer one is to be shown.
    QCoro::Task<std::optional<QList<Person>>> searchPeople(QString query);
    // People search without the stale-reply rule, for deep links.
    QCoro::Task<QList<Person>> findPeople(QString query);
    QCoro::Task<void> loadContacts();
    QCoro::Task<void> loadCalls();
    QCoro::Task<std::optional<MyProfile>> loadMyProfile();
    QCoro::Task<std::optional<QString>> updateProfile(QString about, QString displayName, QString username);
    QCoro::Task<std::optional<QString>> uploadAvatar(QByteArray bytes, QString fileName);
    QCoro::Task<QList<LinkedDevice>> linkedDevices();
    QCoro::Task<std::optional<QString>> removeLinkedDevice(QString deviceId);
    // (code, lifetime in seconds)
    QCoro::Task<std::optional<std::pair<QString, int>>> generateLinkCode();
    QCoro::Task<QList<LinkRequest>> pendingLinkRequests();
    QCoro::Task<std::optional<QString>> respondLinkRequest(QString requestId, bool approve);
    QCoro::Task<QList<BlockedUser>> blockedUsers();
    QCoro::Task<std::optional<QString>> toggleBlock(int userId);
    QCoro::Task<std::optional<QString>> addContactByPhone(QString phone);
    QCoro::Task<std::optional<WaLinkStatus>> waStatus();
    // Only "connect", "disconnect" and "pair" are sent.
    QCoro::Task<std::optional<WaLinkStatus>> waAction(QString action, QJsonObject body = {});
    // "desktop-" + host name, sent with a device-link code.
    static QString initiatorDeviceId();

    const QList<Person> &contacts() const { return m_contacts; }
    bool contactsLoading() const { return m_contactsLoading; }
    const QList<CallEntry> &callHistory() const { return m_callHistory; }
    bool callsLoading() const { return m_callsLoading; }
    const std::optional<bool> &waOnline() const { return m_waOnline; }
    void setWaOnline(bool online);
    const std::optional<QString> &waServiceError() const { return m_waServiceError; }
    QVariant waOnlineValue() const { return m_waOnline ? QVariant(*m_waOnline) : QVariant(); }
    QString waServiceErrorText() const { return m_waServiceError.value_or(QString()); }
    PersonListModel *contactModel() const { return m_contactModel; }
    CallHistoryModel *callHistoryModel() const { return m_callHistoryModel; }

Q_SIGNALS:
    void contactsLoadingChanged();
    void callsLoadingChanged();
    void waOnlineChanged();
    void waServiceErrorChanged();
    // The lists were replaced by different ones.
    void contactsChanged();
    void callHistoryChanged();

private:
    // One account list request (GET `path`) with its loading flag raised while it runs; `fill` gets a successful
    // reply of the session it was sent in.
    QCoro::Task<void> loadAccountList(void (Account::*setLoading)(bool), QString path,
                                      std::function<void(const ApiResult &)> fill);
    // One request of an operation of sign-in generation `session`: the reply when it succeeded and the session
    // still holds; else none, with the text to show in `failure` (the service's message), which stays empty
    // when this object went or the session changed meanwhile.
    struct SessionReply
    {
        std::optional<ApiResult> result;
        std::optional<QString> failure;
    };
    QCoro::Task<SessionReply> requestInSession(QString path, ApiRequestOptions options, quint64 session);
    void setContacts(QList<Person> contacts);
    void setCallHistory(QList<CallEntry> calls);
    void setContactsLoading(bool loading);
    void setCallsLoading(bool loading);
    // No root notification: the linking page reads the text after its call.
    void setWaServiceError(std::optional<QString> error);

    AppState &m_root;
    QList<Person> m_contacts;
    bool m_contactsLoading = false;
    QList<CallEntry> m_callHistory;
    bool m_callsLoading = false;
    std::optional<bool> m_waOnline;
    std::optional<QString> m_waServiceError;
    quint64 m_peopleSearch = 0; // raised by every people search
    PersonListModel *m_contactModel = nullptr;
    CallHistoryModel *m_callHistoryModel = nullptr;
};
