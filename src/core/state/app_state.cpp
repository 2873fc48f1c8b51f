#include "app_state.h"
#include "log.h"

#include "chat_when.h"
#include "config/environment_config.h"
#include "core/api/preview_service.h"
#include "core/lan/lan_service.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

AppState::AppState(QObject *parent)
    : AppState(Timings{}, parent)
{
}

AppState::AppState(Timings timings, QObject *parent)
    : QObject(parent)
    , m_timings(timings)
    , m_api(new ApiClient(this))
    , m_lan(new LanService(this))
    , m_instanceId(QString::number(QDateTime::currentMSecsSinceEpoch(), 36))
{
    PreviewService::setApi(m_api);
    m_changedLater = new QTimer(this);
    m_changedLater->setSingleShot(true);
    m_changedLater->setInterval(0);
    connect(m_changedLater, &QTimer::timeout, this, [this] {
        if (!m_disposed)
            Q_EMIT changed();
    });
    m_realtime = new Realtime(*this);
    initCalls();
    m_store->followLan();
}

AppState::~AppState() = default;

void AppState::notify()
{
    if (m_disposed)
        return;
    m_store->scheduleModelRefresh();
    if (!m_changedLater->isActive())
        m_changedLater->start();
}

QString AppState::webHost()
{
    return EnvironmentConfig::serviceHost();
}

QString AppState::version()
{
    return u"1.0.47"_s;
}

QString AppState::chatWhen(const QVariant &time)
{
    const QDateTime at = time.toDateTime();
    return ::chatWhen(at.isValid() ? std::optional<QDateTime>(at) : std::nullopt);
}

ApiRequestOptions AppState::requestOptions(ApiMethod method, QJsonObject body) const
{
    ApiRequestOptions options;
    options.method = method;
    if (method == ApiMethod::Post)
        options.body = std::move(body);
    options.timeout = m_timings.sendRequestTimeout;
    return options;
}

QCoro::Task<void> AppState::init()
{
    QPointer self(this);
    const quint64 session = m_session;
    // A store that cannot be read counts as no stored sign-in: the stage must not stay `Starting`.
    const SessionStore::ReadResult token = co_await m_sessionStore.readToken();
    if (!self || !isCurrent(session))
        co_return;
    SessionStore::ReadResult user;
    if (!token.error) {
        const SessionStore::ReadResult read = co_await m_sessionStore.readUser();
        if (!self || !isCurrent(session))
            co_return;
        user = read;
    }
    if (token.error || user.error)
        qCDebug(lcApi).noquote() << "[AUTH] stored sign-in unreadable: " + token.error.value_or(user.error.value_or(QString()));

    QJsonObject userObject;
    QByteArray userJson;
    bool restored = false;
    if (token.value && user.value) {
        userJson = user.value->toUtf8();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(userJson, &error);
        restored = error.error == QJsonParseError::NoError && doc.isObject();
        userObject = doc.object();
    }
    if (!restored) {
        m_sessionState->setStage(AuthStage::LoggedOut);
        notify();
        co_return;
    }
    const quint64 signedIn = ++m_session;
    m_api->setToken(*token.value);
    m_sessionState->setMe(Me::fromJson(userObject, RawJsonObject(userJson)));
    m_sessionState->setStage(AuthStage::LoggedIn);
    notify();
    enterApp(signedIn);
}

QCoro::Task<void> AppState::completeLogin(QString token, QJsonObject user, QByteArray userJson)
{
    QPointer self(this);
    // Raised before the first wait: any other approval still on its way now belongs to an earlier generation.
    const quint64 session = ++m_session;
    m_sessionState->endBrowserLogin();
    if (userJson.isEmpty())
        userJson = QJsonDocument(user).toJson(QJsonDocument::Compact);
    const QString userText = QString::fromUtf8(userJson);
    const SessionStore::Result saved = co_await m_sessionStore.save(token, userText);
    if (!self || !isCurrent(session))
        co_return;
    // Signed in for this run even when the store refused; only the restart will ask again.
    if (saved)
        qCDebug(lcApi).noquote() << "[AUTH] sign-in not stored: " + *saved;
    m_api->setToken(token);
    m_sessionState->setMe(Me::fromJson(user, RawJsonObject(userJson)));
    m_sessionState->setStage(AuthStage::LoggedIn);
    notify();
    enterApp(session);
}

QCoro::Task<void> AppState::enterApp(quint64 session)
{
    QPointer self(this);
    const Me me = *m_sessionState->me();

    // Deep links: the router's stream (subscribed once) and the link pending since start-up.
    subscribeDeepLinks();
    // The call controllers learn who is signed in; their hooks and the update service's gate follow.
    enterCalls(me);
    // The Escape key and the window hooks, installed once, find the calls configured.
    hookEsc();

    // The stored local-network threads, then the cached list, before anything is loaded.
    m_store->loadStored();
    m_messaging->loadUnsent();
    m_realtime->loadNoticeLedger();

    // Local-network service for this user; peer changes re-notify the screens.
    const QString name = me.displayName;
    co_await m_lan->start(me.id, name);
    if (!self || !isCurrent(session))
        co_return;
    if (!m_lanListened) {
        m_lanListened = true;
        connect(m_lan, &LanService::peersChanged, this, &AppState::notify);
    }
    m_store->listenToLan(true);
    m_store->followLan();

    notify();

    co_await m_store->loadConversations();
    if (!self || !isCurrent(session))
        co_return;
    m_statuses->loadStatuses();
    m_realtime->start();
}

QCoro::Task<void> AppState::saveMe(QJsonObject map)
{
    QPointer self(this);
    const quint64 session = m_session;
    const QByteArray json = QJsonDocument(map).toJson(QJsonDocument::Compact);
    m_sessionState->setMe(Me::fromJson(map, RawJsonObject(json)));
    if (const auto token = m_api->token()) {
        const QString tokenText = *token;
        const QString userText = QString::fromUtf8(json);
        const SessionStore::Result saved = co_await m_sessionStore.save(tokenText, userText);
        if (!self || !isCurrent(session))
            co_return;
        if (saved)
            qCDebug(lcApi).noquote() << "[AUTH] user not stored: " + *saved;
    }
    notify();
}

QCoro::Task<void> AppState::logout()
{
    QPointer self(this);
    // Whatever of the old sign-in is still waiting stops at its next check.
    const quint64 session = ++m_session;

    // A pending "lan_chats" write goes out for the user it was scheduled for, before the threads go.
    m_store->flushLanSave();
    co_await m_realtime->stop();
    if (!self || !isCurrent(session))
        co_return;

    co_await m_lan->stop();
    if (!self || !isCurrent(session))
        co_return;
    m_store->listenToLan(false);
    m_store->followLan();

    // The sign-out completes even when the store cannot be cleared.
    const SessionStore::Result cleared = co_await m_sessionStore.clear();
    if (!self || !isCurrent(session))
        co_return;
    if (cleared)
        qCDebug(lcApi).noquote() << "[AUTH] stored sign-in not cleared: " + *cleared;

    m_api->setToken(std::nullopt);
    m_sessionState->setMe(std::nullopt);
    m_store->clear();
    m_messaging->clear(); // the failed messages stay in their store for the next sign-in
    m_navigation->showChannel(Navigation::Channel::Kestrivel);
    m_sessionState->setStage(AuthStage::LoggedOut);
    notify();
}

void AppState::dispose()
{
    if (m_disposed)
        return;
    ++m_session;
    m_changedLater->stop();
    m_sessionState->stopLoginPoll();
    m_realtime->dispose();
    m_store->flushLanSave();
    m_store->listenToLan(false);
    m_lan->dispose();
    m_disposed = true;
}
