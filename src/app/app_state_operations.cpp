#include "app_state_operations.h"

#include "qml_values.h"

#include "core/state/app_state.h"
#include "core/system/window_service.h"

#include <QFile>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Awaits `task` and hands its value to QML through `convert`.
template<typename T, typename Convert>
QCoro::Task<QVariant> mapped(QCoro::Task<T> task, Convert convert)
{
    co_return convert(co_await std::move(task));
}

QCoro::Task<QVariant> finished(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QVariant();
}

QCoro::Task<QVariant> ready(QVariant value)
{
    co_return value;
}

QCoro::Task<QVariant> text(QCoro::Task<std::optional<QString>> task)
{
    return mapped(std::move(task), [](const std::optional<QString> &t) { return QmlValues::text(t); });
}

QCoro::Task<QVariant> object(QCoro::Task<std::optional<QJsonObject>> task)
{
    return mapped(std::move(task), [](const std::optional<QJsonObject> &o) { return QmlValues::object(o); });
}

QCoro::Task<QVariant> objects(QCoro::Task<QList<QJsonObject>> task)
{
    return mapped(std::move(task), [](const QList<QJsonObject> &list) { return QmlValues::objects(list); });
}

QCoro::Task<QVariant> plain(QCoro::Task<QString> task)
{
    return mapped(std::move(task), [](const QString &t) { return QVariant(t); });
}

QCoro::Task<QVariant> done(QCoro::Task<void> task)
{
    return finished(std::move(task));
}

// What QML gets without a state, or for a conversation or message that is not in the store.
QCoro::Task<QVariant> unknown()
{
    return ready(QmlValues::null());
}

QString localPath(const QString &file)
{
    const QUrl url(file);
    return url.isLocalFile() ? url.toLocalFile() : file;
}

} // namespace

AppStateOperations::AppStateOperations(QObject *parent)
    : QObject(parent)
{
}

void AppStateOperations::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

static std::optional<Msg> findMsg(AppState *state, const Conv &conv, qint64 id)
{
    const QList<Msg> list = state->store()->messagesFor(conv);
    const auto it = std::find_if(list.cbegin(), list.cend(), [id](const Msg &m) { return m.id == id; });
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
    WindowService::instance()->quit();
}

OperationResult AppStateOperations::sendOtp(const QString &phone, const QString &method)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->sessionState()->sendOtp(phone, method)));
}

OperationResult AppStateOperations::verifyOtp(const QString &phone, const QString &code)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->sessionState()->verifyOtp(phone, code)));
}

OperationResult AppStateOperations::startBrowserLogin()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->sessionState()->startBrowserLogin()));
}

OperationResult AppStateOperations::openLoginLink()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->sessionState()->openLoginLink()));
}

OperationResult AppStateOperations::cancelBrowserLogin()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->sessionState()->cancelBrowserLogin()));
}

OperationResult AppStateOperations::qrGenerate()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, object(m_state->sessionState()->qrGenerate()));
}

OperationResult AppStateOperations::qrPoll(const QString &token)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, plain(m_state->sessionState()->qrPoll(token)));
}

OperationResult AppStateOperations::codeRedeem(const QString &code)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->sessionState()->codeRedeem(code)));
}

OperationResult AppStateOperations::codePoll()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, plain(m_state->sessionState()->codePoll()));
}

void AppStateOperations::codeCancel()
{
    if (m_state)
        m_state->sessionState()->codeCancel();
}

// ---- Conversation store ----

OperationResult AppStateOperations::select(int convId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->store()->select(convId)));
}

OperationResult AppStateOperations::loadConversations(bool silent)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->store()->loadConversations(silent)));
}

OperationResult AppStateOperations::loadWaConversations(bool silent)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->store()->loadWaConversations(silent)));
}

OperationResult AppStateOperations::loadMessages(int convId, bool silent)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->store()->loadMessages(convId, silent)));
}

OperationResult AppStateOperations::deleteChat(int convId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    return OperationResult(this, conv ? text(m_state->store()->deleteChat(*conv)) : unknown());
}

OperationResult AppStateOperations::muteChat(int convId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    return OperationResult(this, conv ? done(m_state->store()->muteChat(*conv)) : unknown());
}

OperationResult AppStateOperations::pinChat(int convId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    return OperationResult(this, conv ? done(m_state->store()->pinChat(*conv)) : unknown());
}

// ---- Sending, message actions, statuses and AI ----

OperationResult AppStateOperations::sendText(int convId, const QString &message)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    return OperationResult(this, conv ? done(m_state->messaging()->sendText(*conv, message)) : unknown());
}

OperationResult AppStateOperations::sendFile(int convId, const QString &file, const QString &fileName,
                                            const QString &type, int duration)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    return OperationResult(this, conv ? text(m_state->messaging()->sendFileAt(*conv, localPath(file), fileName, type, duration)) : unknown());
}

void AppStateOperations::setReply(int convId, qint64 msgId)
{
    if (!m_state)
        return;
    if (msgId == 0) {
        m_state->messaging()->setReply(convId, std::nullopt);
        return;
    }
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    if (const std::optional<Msg> msg = conv ? findMsg(m_state, *conv, msgId) : std::nullopt)
        m_state->messaging()->setReply(convId, msg);
}

OperationResult AppStateOperations::editMessage(int convId, qint64 msgId, const QString &message)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    const std::optional<Msg> msg = conv ? findMsg(m_state, *conv, msgId) : std::nullopt;
    return OperationResult(this, msg ? text(m_state->messaging()->editMessage(*conv, *msg, message)) : unknown());
}

OperationResult AppStateOperations::deleteMessage(int convId, qint64 msgId, bool forAll)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    const std::optional<Msg> msg = conv ? findMsg(m_state, *conv, msgId) : std::nullopt;
    return OperationResult(this, msg ? text(m_state->messaging()->deleteMessage(*conv, *msg, forAll)) : unknown());
}

OperationResult AppStateOperations::react(int convId, qint64 msgId, const QString &emoji)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    const std::optional<Msg> msg = conv ? findMsg(m_state, *conv, msgId) : std::nullopt;
    return OperationResult(this, msg ? done(m_state->messaging()->react(*conv, *msg, emoji)) : unknown());
}

OperationResult AppStateOperations::toggleStar(int convId, qint64 msgId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const std::optional<Conv> conv = m_state->store()->conversation(convId);
    const std::optional<Msg> msg = conv ? findMsg(m_state, *conv, msgId) : std::nullopt;
    return OperationResult(this, msg ? done(m_state->messaging()->toggleStar(*msg)) : unknown());
}

OperationResult AppStateOperations::starredMessages()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, objects(m_state->messaging()->starredMessages()));
}

OperationResult AppStateOperations::loadStatuses()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->statuses()->loadStatuses()));
}

OperationResult AppStateOperations::postTextStatus(const QString &message, const QString &bgColor)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->statuses()->postTextStatus(message, bgColor)));
}

OperationResult AppStateOperations::postMediaStatus(const QString &file, const QString &fileName,
                                                   const QString &caption)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->statuses()->postMediaStatusAt(localPath(file), fileName, caption)));
}

OperationResult AppStateOperations::markStatusViewed(int statusId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->statuses()->markStatusViewed(statusId)));
}

OperationResult AppStateOperations::aiTranslate(const QString &message, const QString &lang)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->messaging()->aiTranslate(message, lang)));
}

OperationResult AppStateOperations::aiTranscribe(qint64 msgId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->messaging()->aiTranscribe(msgId)));
}

// ---- Navigation and deep links ----

OperationResult AppStateOperations::openPage(const QVariant &page, const QColor &bg)
{
    if (!m_state)
        return OperationResult(this, unknown());
    const QColor background = bg.isValid() ? bg : QColor::fromRgba(Navigation::defaultPageBackground);
    return OperationResult(this, mapped(m_state->navigation()->openPage(page, background),
                  [](const std::optional<QVariant> &value) { return value.value_or(QVariant()); }));
}

OperationResult AppStateOperations::openDirect(int userId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->navigation()->openDirect(userId)));
}

OperationResult AppStateOperations::openConversation(int convId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->navigation()->openConversation(convId)));
}

OperationResult AppStateOperations::openAiBot()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->navigation()->openAiBot()));
}

OperationResult AppStateOperations::openFromQr(const QString &message)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->navigation()->openFromQr(message)));
}

OperationResult AppStateOperations::handleUrl(const QString &link)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->navigation()->handleUrl(link)));
}

// ---- Account, people, devices and WhatsApp link ----

OperationResult AppStateOperations::searchPeople(const QString &query)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, mapped(m_state->account()->searchPeople(query), [](const std::optional<QList<Person>> &people) {
        return people ? QmlValues::people(*people) : QVariant();
    }));
}

OperationResult AppStateOperations::loadContacts()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->account()->loadContacts()));
}

OperationResult AppStateOperations::loadCalls()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, done(m_state->account()->loadCalls()));
}

OperationResult AppStateOperations::loadMyProfile()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, object(m_state->account()->loadMyProfile()));
}

OperationResult AppStateOperations::updateProfile(const QString &about, const QString &displayName,
                                                 const QString &username)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->account()->updateProfile(about, displayName, username)));
}

OperationResult AppStateOperations::uploadAvatar(const QString &file, const QString &fileName)
{
    if (!m_state)
        return OperationResult(this, unknown());
    QFile source(localPath(file));
    if (!source.open(QIODevice::ReadOnly))
        return OperationResult(this, ready(u"Could not upload the photo"_s));
    return OperationResult(this, text(m_state->account()->uploadAvatar(source.readAll(), fileName)));
}

OperationResult AppStateOperations::linkedDevices()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, objects(m_state->account()->linkedDevices()));
}

OperationResult AppStateOperations::removeLinkedDevice(const QString &deviceId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->account()->removeLinkedDevice(deviceId)));
}

OperationResult AppStateOperations::generateLinkCode()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, mapped(m_state->account()->generateLinkCode(), [](const std::optional<std::pair<QString, int>> &code) {
        if (!code)
            return QVariant();
        return QVariant(QVariantMap{{u"code"_s, code->first}, {u"seconds"_s, code->second}});
    }));
}

OperationResult AppStateOperations::pendingLinkRequests()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, objects(m_state->account()->pendingLinkRequests()));
}

OperationResult AppStateOperations::respondLinkRequest(const QString &requestId, bool approve)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->account()->respondLinkRequest(requestId, approve)));
}

OperationResult AppStateOperations::blockedUsers()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, objects(m_state->account()->blockedUsers()));
}

OperationResult AppStateOperations::toggleBlock(int userId)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->account()->toggleBlock(userId)));
}

OperationResult AppStateOperations::addContactByPhone(const QString &phone)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, text(m_state->account()->addContactByPhone(phone)));
}

OperationResult AppStateOperations::waStatus()
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, object(m_state->account()->waStatus()));
}

OperationResult AppStateOperations::waAction(const QString &action, const QVariantMap &body)
{
    if (!m_state)
        return OperationResult(this, unknown());
    return OperationResult(this, object(m_state->account()->waAction(action, QJsonObject::fromVariantMap(body))));
}
