#pragma once

#include "operation_result.h"

#include "core/state/app_state.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQmlIntegration>

// The operations of AppState as QML calls them: a screen declares one next to the state it was given and calls
// through it,
//
//     AppStateOperations { id: ops; state: root.appState }
//     ops.sendOtp(phone, "sms").then(function(error) { ... })
//
// Results handed to the `then` function (only while this object, and so its screen, is still there):
//   - a text result: undefined on success, else the text to show;
//   - no result: undefined once the operation has finished;
//   - an object: a JS object, or undefined where the operation gives none;
//   - a list: a JS array (of objects for records, keys as in the models' roles).
// Conversations and messages are named by id; the records are looked up in the store. An id that is not (or no
// longer) there runs nothing and gives null.
// Plain `void` methods start work the screen does not wait for.
// Without a state every call does nothing and gives null.
class AppStateOperations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
public:
    explicit AppStateOperations(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    // ---- Lifecycle and sign-in ----
    Q_INVOKABLE void logout();
    // The window service's quit: the window closes for real and the process ends.
    Q_INVOKABLE void quit();
    Q_INVOKABLE OperationResult sendOtp(const QString &phone, const QString &method);
    Q_INVOKABLE OperationResult verifyOtp(const QString &phone, const QString &code);
    Q_INVOKABLE OperationResult startBrowserLogin();
    Q_INVOKABLE OperationResult openLoginLink();
    Q_INVOKABLE OperationResult cancelBrowserLogin();
    Q_INVOKABLE OperationResult qrGenerate();
    Q_INVOKABLE OperationResult qrPoll(const QString &token);
    Q_INVOKABLE OperationResult codeRedeem(const QString &code);
    Q_INVOKABLE OperationResult codePoll();
    Q_INVOKABLE void codeCancel();

    // ---- Conversation store ----
    Q_INVOKABLE OperationResult select(int convId);
    Q_INVOKABLE OperationResult loadConversations(bool silent = false);
    Q_INVOKABLE OperationResult loadWaConversations(bool silent = false);
    Q_INVOKABLE OperationResult loadMessages(int convId, bool silent = false);
    Q_INVOKABLE OperationResult deleteChat(int convId);
    Q_INVOKABLE OperationResult muteChat(int convId);
    Q_INVOKABLE OperationResult pinChat(int convId);

    // ---- Sending, message actions, statuses and AI ----
    Q_INVOKABLE OperationResult sendText(int convId, const QString &text);
    // `file` is a local path or a file: URL.
    Q_INVOKABLE OperationResult sendFile(int convId, const QString &file, const QString &fileName, const QString &type,
                                        int duration = 0);
    // msgId 0 clears the reply target.
    Q_INVOKABLE void setReply(int convId, qint64 msgId);
    Q_INVOKABLE OperationResult editMessage(int convId, qint64 msgId, const QString &text);
    Q_INVOKABLE OperationResult deleteMessage(int convId, qint64 msgId, bool forAll);
    Q_INVOKABLE OperationResult react(int convId, qint64 msgId, const QString &emoji);
    Q_INVOKABLE OperationResult toggleStar(int convId, qint64 msgId);
    Q_INVOKABLE OperationResult starredMessages();
    Q_INVOKABLE OperationResult loadStatuses();
    Q_INVOKABLE OperationResult postTextStatus(const QString &text, const QString &bgColor);
    Q_INVOKABLE OperationResult postMediaStatus(const QString &file, const QString &fileName, const QString &caption);
    Q_INVOKABLE OperationResult markStatusViewed(int statusId);
    Q_INVOKABLE OperationResult aiTranslate(const QString &text, const QString &lang);
    Q_INVOKABLE OperationResult aiTranscribe(qint64 msgId);

    // ---- Navigation and deep links ----
    // Gives the value the page was closed with, undefined when none.
    Q_INVOKABLE OperationResult openPage(const QVariant &page, const QColor &bg = QColor());
    Q_INVOKABLE OperationResult openDirect(int userId);
    Q_INVOKABLE OperationResult openConversation(int convId);
    Q_INVOKABLE OperationResult openAiBot();
    Q_INVOKABLE OperationResult openFromQr(const QString &text);
    Q_INVOKABLE OperationResult handleUrl(const QString &link);

    // ---- Account, people, devices and WhatsApp link ----
    // An array of people; undefined when a newer search has replaced this one.
    Q_INVOKABLE OperationResult searchPeople(const QString &query);
    Q_INVOKABLE OperationResult loadContacts();
    Q_INVOKABLE OperationResult loadCalls();
    Q_INVOKABLE OperationResult loadMyProfile();
    Q_INVOKABLE OperationResult updateProfile(const QString &about, const QString &displayName, const QString &username);
    // `file` is a local path or a file: URL.
    Q_INVOKABLE OperationResult uploadAvatar(const QString &file, const QString &fileName);
    Q_INVOKABLE OperationResult linkedDevices();
    Q_INVOKABLE OperationResult removeLinkedDevice(const QString &deviceId);
    // {code, seconds}, or undefined.
    Q_INVOKABLE OperationResult generateLinkCode();
    Q_INVOKABLE OperationResult pendingLinkRequests();
    Q_INVOKABLE OperationResult respondLinkRequest(const QString &requestId, bool approve);
    Q_INVOKABLE OperationResult blockedUsers();
    Q_INVOKABLE OperationResult toggleBlock(int userId);
    Q_INVOKABLE OperationResult addContactByPhone(const QString &phone);
    Q_INVOKABLE OperationResult waStatus();
    Q_INVOKABLE OperationResult waAction(const QString &action, const QVariantMap &body = {});

Q_SIGNALS:
    void stateChanged();

private:
    QPointer<AppState> m_state;
};
