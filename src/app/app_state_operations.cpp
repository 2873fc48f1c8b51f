/*
 * Turns calls from QML into core operations and their results into answers QML can read. A call
 * passes through run, which checks for a state, or through onConversation, which also looks the
 * conversation up by id; the lambda then starts the core task and wraps it with outcome, finished
 * or value. These checks happen once, when the call is made. logout and quit bypass this path
 * because they give no answer.
 */
#include "app_state_operations.h"

#include "qml_answer.h"
#include "qml_values.h"

#include "core/state/app_state.h"
#include "core/system/window_service.h"

#include <algorithm>

using namespace QmlValues;

AppStateOperations::AppStateOperations(QObject *parent)
    : QObject(parent)
{
}

void AppStateOperations::setState(AppState *state)
{
    // Setting the same state again must not emit, or bindings would be evaluated for nothing.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

template<typename Operation>
QCoro::QmlTask AppStateOperations::run(Operation operation)
{
    // Both branches must be a QCoro::Task<QVariant>, so an operation has to wrap its core task
    // before returning it. m_state is a QPointer and reads null after the state is deleted, even
    // if setState was not called again.
    return qmlAnswer(this, m_state ? operation(*m_state) : notRun());
}

template<typename Operation>
QCoro::QmlTask AppStateOperations::onConversation(int convId, Operation operation)
{
    return run([&](AppState &state) {
        const std::optional<Conv> conv = state.store()->conversation(convId);
        return conv ? operation(state, *conv) : notRun();
    });
}

static std::optional<Msg> findMsg(AppState &state, const Conv &conv, qint64 id)
{
    const QList<Msg> list = state.store()->messagesFor(conv);
    const auto it = std::find_if(list.cbegin(), list.cend(), [id](const Msg &m) { return m.id == id; });
    // The first message with the id wins, and the copy returned does not depend on the local list.
    return it == list.cend() ? std::nullopt : std::optional<Msg>(*it);
}

// ---- Lifecycle and sign-in ----

void AppStateOperations::logout()
{
    if (m_state)
        m_state->logout();
}

void AppStateOperations::quit()
{
    // Goes to the process-wide service, so it does not need a state.
    WindowService::instance()->quit();
}

QCoro::QmlTask AppStateOperations::startBrowserLogin()
{
    return run([](AppState &s) { return finished(s.sessionState()->startBrowserLogin()); });
}

QCoro::QmlTask AppStateOperations::openLoginLink()
{
    return run([](AppState &s) { return finished(s.sessionState()->openLoginLink()); });
}

QCoro::QmlTask AppStateOperations::cancelBrowserLogin()
{
    return run([](AppState &s) { return finished(s.sessionState()->cancelBrowserLogin()); });
}

// ---- Conversation store ----

QCoro::QmlTask AppStateOperations::select(int convId)
{
    return run([convId](AppState &s) { return finished(s.store()->select(convId)); });
}

QCoro::QmlTask AppStateOperations::loadConversations(bool silent)
{
    return run([silent](AppState &s) { return finished(s.store()->loadConversations(silent)); });
}

QCoro::QmlTask AppStateOperations::loadWaConversations(bool silent)
{
    return run([silent](AppState &s) { return finished(s.store()->loadWaConversations(silent)); });
}

QCoro::QmlTask AppStateOperations::deleteChat(int convId)
{
    // outcome, not value: both accept an optional text, but value would report a successful delete
    // as null, the answer for an unknown id.
    return onConversation(convId, [](AppState &s, const Conv &conv) { return outcome(s.store()->deleteChat(conv)); });
}

QCoro::QmlTask AppStateOperations::muteChat(int convId)
{
    return onConversation(convId, [](AppState &s, const Conv &conv) { return finished(s.store()->muteChat(conv)); });
}

QCoro::QmlTask AppStateOperations::pinChat(int convId)
{
    return onConversation(convId, [](AppState &s, const Conv &conv) { return finished(s.store()->pinChat(conv)); });
}

// ---- Message actions and AI ----

QCoro::QmlTask AppStateOperations::react(int convId, qint64 msgId, const QString &emoji)
{
    return onConversation(convId, [&](AppState &s, const Conv &conv) {
        // Two lookups can fail, the conversation and then the message. Either gives null, while a
        // finished reaction gives undefined.
        const std::optional<Msg> msg = findMsg(s, conv, msgId);
        return msg ? finished(s.messaging()->react(conv, *msg, emoji)) : notRun();
    });
}

QCoro::QmlTask AppStateOperations::aiTranslate(const QString &text, const QString &lang)
{
    return run([&](AppState &s) { return value(s.messaging()->aiTranslate(text, lang)); });
}

QCoro::QmlTask AppStateOperations::aiTranscribe(qint64 msgId)
{
    return run([msgId](AppState &s) { return value(s.messaging()->aiTranscribe(msgId)); });
}

// ---- Navigation ----

QCoro::QmlTask AppStateOperations::openPage(const QVariant &page, const QColor &bg)
{
    // The header's default QColor() is invalid and becomes the default page background. A fully
    // transparent colour is valid and is kept. fromRgba keeps the alpha that the QRgb constructor
    // would drop.
    const QColor background = bg.isValid() ? bg : QColor::fromRgba(Navigation::defaultPageBackground);
    return run([&](AppState &s) { return value(s.navigation()->openPage(page, background)); });
}

QCoro::QmlTask AppStateOperations::openDirect(int userId)
{
    return run([userId](AppState &s) { return outcome(s.navigation()->openDirect(userId)); });
}

QCoro::QmlTask AppStateOperations::openAiBot()
{
    return run([](AppState &s) { return outcome(s.navigation()->openAiBot()); });
}

QCoro::QmlTask AppStateOperations::openFromQr(const QString &text)
{
    return run([&](AppState &s) { return outcome(s.navigation()->openFromQr(text)); });
}

// ---- Account ----

QCoro::QmlTask AppStateOperations::loadCalls()
{
    return run([](AppState &s) { return finished(s.account()->loadCalls()); });
}
