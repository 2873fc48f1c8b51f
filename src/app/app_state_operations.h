#pragma once

#include "core/state/app_state.h"

#include <QColor>
#include <QCoro/QCoroQmlTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQmlIntegration>

// The state's asynchronous operations that screens call, as QML calls them: a screen declares one next to the
// state it was given,
//
//     AppStateOperations { id: ops; state: root.appState }
//     ops.openDirect(userId).then(function (error) { if (error) Shell.showSnack(root, error) })
//
// Each returns a QCoro::QmlTask whose function is called once with the answer (its kind is named with each
// operation; see qml_values.h), and only while this object, and so its screen, is still there. Conversations and
// messages are named by id and looked up in the store. Without a state, or for an id that is not (or no longer)
// there, nothing runs and the answer is null. Plain `void` methods start work the screen does not wait for.
class AppStateOperations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
public:
    explicit AppStateOperations(QObject *parent = nullptr);

    AppState *state() const { return m_state; }
    void setState(AppState *state);

    // ---- Lifecycle and sign-in (actions that only run) ----
    Q_INVOKABLE void logout();
    // The window service's quit: the window closes for real and the process ends.
    Q_INVOKABLE void quit();
    Q_INVOKABLE QCoro::QmlTask startBrowserLogin();
    Q_INVOKABLE QCoro::QmlTask openLoginLink();
    Q_INVOKABLE QCoro::QmlTask cancelBrowserLogin();

    // ---- Conversation store ----
    Q_INVOKABLE QCoro::QmlTask select(int convId);
    Q_INVOKABLE QCoro::QmlTask loadConversations(bool silent = false);
    Q_INVOKABLE QCoro::QmlTask loadWaConversations(bool silent = false);
    // May fail: the error text.
    Q_INVOKABLE QCoro::QmlTask deleteChat(int convId);
    Q_INVOKABLE QCoro::QmlTask muteChat(int convId);
    Q_INVOKABLE QCoro::QmlTask pinChat(int convId);

    // ---- Message actions and AI ----
    Q_INVOKABLE QCoro::QmlTask react(int convId, qint64 msgId, const QString &emoji);
    // Values: the text, or null when none came.
    Q_INVOKABLE QCoro::QmlTask aiTranslate(const QString &text, const QString &lang);
    Q_INVOKABLE QCoro::QmlTask aiTranscribe(qint64 msgId);

    // ---- Navigation ----
    // A value: what the page was closed with, or null.
    Q_INVOKABLE QCoro::QmlTask openPage(const QVariant &page, const QColor &bg = QColor());
    // May fail: the error text.
    Q_INVOKABLE QCoro::QmlTask openDirect(int userId);
    Q_INVOKABLE QCoro::QmlTask openAiBot();
    Q_INVOKABLE QCoro::QmlTask openFromQr(const QString &text);

    // ---- Account ----
    Q_INVOKABLE QCoro::QmlTask loadCalls();

Q_SIGNALS:
    void stateChanged();

private:
    // The one guard: `operation(state)` gives the answer's task; without a state nothing runs.
    template<typename Operation>
    QCoro::QmlTask run(Operation operation);
    // The same for a conversation of the store, named by id: `operation(state, conv)`.
    template<typename Operation>
    QCoro::QmlTask onConversation(int convId, Operation operation);

    QPointer<AppState> m_state;
};
