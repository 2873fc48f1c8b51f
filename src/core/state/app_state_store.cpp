// The conversation store of AppState: both channels' lists, the messages per conversation, the local-network
// threads, the views built from them, selection with mark-read, the conversation actions and the two JSON
// stores ("chat_list", "lan_chats").
#include "app_state.h"

#include "app_window.h"
#include "conversation_list_model.h"
#include "conversation_views.h"
#include "core/lan/lan_service.h"
#include "local_message_id.h"
#include "message_list_model.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noConnection = u"No connection"_s;

// The own channel keeps the service's conversations of its own: no WhatsApp shadows, no WhatsApp groups.
QList<Conv> ownChannelOnly(QList<Conv> list)
{
    list.removeIf([](const Conv &c) {
        return c.id <= 0 || c.waShadow || (c.isGroup() && c.channel == u"whatsapp");
    });
    return list;
}

void sortOldestFirst(QList<Msg> &list)
{
    const auto earlier = [](const Msg &a, const Msg &b) { return a.createdAt < b.createdAt; };
    if (!std::is_sorted(list.cbegin(), list.cend(), earlier))
        std::stable_sort(list.begin(), list.end(), earlier);
}

ApiRequestOptions postWith(int conversationId, std::chrono::milliseconds timeout)
{
    ApiRequestOptions options;
    options.method = ApiMethod::Post;
    options.body = QJsonObject{{"conversation_id"_L1, conversationId}};
    options.timeout = timeout;
    return options;
}

} // namespace

void AppState::initStore()
{
    m_conversationModel = new ConversationListModel(this);
    m_messageModel = new MessageListModel(this);
    m_lanSaveTimer = new QTimer(this);
    m_lanSaveTimer->setSingleShot(true);
    m_lanSaveTimer->setInterval(m_timings.lanSaveDelay);
    connect(m_lanSaveTimer, &QTimer::timeout, this, &AppState::writeLan);
    // The models follow the notifications, once per turn of the event loop however many came in it.
    m_modelRefresh = new QTimer(this);
    m_modelRefresh->setSingleShot(true);
    m_modelRefresh->setInterval(0);
    connect(m_modelRefresh, &QTimer::timeout, this, &AppState::refreshModels);
    connect(this, &AppState::changed, m_modelRefresh, qOverload<>(&QTimer::start));
    // A save still waiting when the process ends is written, not lost.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppState::flushLanSave);
}

// ---- Views ----

QList<Conv> AppState::conversations()
{
    return conversationsView(m_navigation->isWa(), m_chats, m_waChats, m_lan->peers(), m_lanChats);
}

std::optional<Conv> AppState::selected() const
{
    if (!m_navigation->selectedId())
        return std::nullopt;
    return conversationInView(m_navigation->isWa(), m_chats, m_waChats, m_lan->peers(), m_lanChats, *m_navigation->selectedId());
}

std::optional<Conv> AppState::conversation(int id) const
{
    if (id == 0)
        return std::nullopt;
    if (auto shown = conversationInView(m_navigation->isWa(), m_chats, m_waChats, m_lan->peers(), m_lanChats, id))
        return shown;
    for (const QList<Conv> *list : {&m_chats, &m_waChats}) {
        const auto it = std::find_if(list->cbegin(), list->cend(), [id](const Conv &c) { return c.id == id; });
        if (it != list->cend())
            return *it;
    }
    return std::nullopt;
}

QList<Msg> AppState::messagesFor(const Conv &conv) const
{
    const ChannelContext context{.whatsApp = m_navigation->isWa(), .myUserId = m_sessionState->myId(), .waSentIds = &m_waSentIds};
    return messagesForView(conv, m_messages, m_lanChats, context);
}

bool AppState::isLoadingMessages(const Conv &conv) const
{
    return m_loadingConvIds.contains(conv.id);
}

bool AppState::isOnLan(const Conv &conv) const
{
    return !m_navigation->isWa() && conv.otherUserId && m_lan->isReachable(*conv.otherUserId);
}

Conv *AppState::findChat(int id)
{
    for (QList<Conv> *list : {&m_chats, &m_waChats}) {
        const auto it = std::find_if(list->begin(), list->end(), [id](const Conv &c) { return c.id == id; });
        if (it != list->end())
            return &*it;
    }
    return nullptr;
}

// ---- Selection ----

QCoro::Task<void> AppState::select(int id)
{
    QPointer self(this);
    const quint64 session = m_session;
    m_navigation->showSelection(id);
    notify();

    const std::optional<Conv> conv = selected();
    if (conv && conv->otherUserId && m_lanChats.unread.value(*conv->otherUserId) > 0) {
        // A local-network-only chat takes its unread count from here.
        m_lanChats.unread.insert(*conv->otherUserId, 0);
        saveLan();
        notify();
    }
    if (!conv || conv->lanOnly)
        co_return;

    const int convId = conv->id;
    co_await loadMessages(convId);
    if (!self || !isCurrent(session))
        co_return;
    // The record as the lists hold it now: a reload during the wait may have replaced it.
    co_await markRead(convId);
}

QCoro::Task<void> AppState::markRead(int convId)
{
    QList<Conv> &list = m_navigation->isWa() ? m_waChats : m_chats;
    const auto record = std::find_if(list.begin(), list.end(), [convId](const Conv &c) { return c.id == convId; });
    if (record == list.end() || record->unreadCount <= 0)
        co_return;
    record->unreadCount = 0;
    notify();
    // A failure is ignored.
    const QString path = u"conversations.php?action=mark_read"_s;
    const ApiRequestOptions options = postWith(convId, m_timings.storeRequestTimeout);
    const ApiResult ignored = co_await m_api->request(path, options);
    Q_UNUSED(ignored);
}

void AppState::markOpenConversationRead()
{
    // What arrives in the conversation open on the chats tab of a focused window is read as it arrives.
    if (!m_navigation->selectedId() || *m_navigation->selectedId() <= 0 || m_navigation->tab() != Navigation::Tab::Chats || !m_window->focused())
        return;
    markRead(*m_navigation->selectedId());
}

// ---- Loads ----

QCoro::Task<void> AppState::loadConversations(bool silent)
{
    QPointer self(this);
    const quint64 session = m_session;
    if (!silent) {
        m_convLoading = true;
        m_convError.reset();
        notify();
    }
    const QString path = u"conversations.php?action=list"_s;
    ApiRequestOptions options;
    options.timeout = m_timings.storeRequestTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    // A reply of an earlier sign-in, a 401 among them, changes nothing.
    if (!self || !isCurrent(session))
        co_return;

    // Whether anything shown changed; a silent reload that brings the same list changes nothing.
    bool changed = !silent;
    const bool wasOnline = m_online;
    const std::optional<QString> oldError = m_convError;
    if (result.ok()) {
        if (result.rawBody() == m_lastConvReply && !m_lastConvReply.isNull()) {
            // The same reply as the one last read: no reading, no cache write. Only records changed here
            // since (an unread count cleared, a flag flipped) go back to what the service says.
            // An equal list is left as it is: the models know it by its storage.
            if (!m_chats.isSharedWith(m_chatsAsRead) && m_chats != m_chatsAsRead) {
                changed = true;
                m_chats = m_chatsAsRead;
            }
            m_online = true;
            m_convError.reset();
        } else {
            QByteArrayView listText;
            const auto list = Conv::listFromReply(result.rawBody(), "conversations"_L1, &listText);
            if (list) {
                writeConvCache(result, listText);
                QList<Conv> chats = ownChannelOnly(*list);
                if (chats != m_chats || chats != m_chatsAsRead)
                    changed = true;
                m_chats = std::move(chats);
                m_chatsAsRead = m_chats;
                m_lastConvReply = result.rawBody();
                m_lastConvList = listText;
                m_online = true;
                m_convError.reset();
            } else {
                m_convError = noConnection;
                m_online = false;
            }
        }
    } else if (result.isApiError() && result.statusCode() == 401) {
        co_await logout();
        co_return;
    } else {
        m_convError = result.messageOr(noConnection);
        m_online = false;
    }
    m_convLoading = false;
    if (changed || m_online != wasOnline || m_convError != oldError)
        notify();
    if (!m_navigation->isWa())
        markOpenConversationRead();
    prefetchTop();
}

void AppState::writeConvCache(const ApiResult &result, QByteArrayView listText)
{
    // The list exactly as received, written only when it is not the list written last.
    QByteArray list;
    if (!listText.isNull() && listText != "null") {
        if (!m_lastConvList.isNull() && listText == m_lastConvList)
            return;
        list = listText.toByteArray();
    } else {
        const QJsonValue value = result.value().value("conversations"_L1);
        list = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact) : "[]"_ba;
    }
    if (!m_chatListStore.write(m_sessionState->myId(), list))
        qDebug().noquote() << "[STORE] chat_list not written";
}

QCoro::Task<void> AppState::loadWaConversations(bool silent)
{
    QPointer self(this);
    const quint64 session = m_session;
    if (silent && m_waLoadedAt && m_waLoadedAt->secsTo(QDateTime::currentDateTime()) < m_timings.waSilentReloadGap.count())
        co_return;
    if (!silent) {
        m_waLoading = true;
        m_waError.reset();
        notify();
    }
    const QString path = u"conversations.php?action=list"_s;
    ApiRequestOptions options;
    options.query = {{u"channel"_s, u"whatsapp"_s}};
    options.timeout = m_timings.waListTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session))
        co_return;

    // A 401 here only shows as the list's error.
    if (result.ok()) {
        if (auto list = Conv::listFromReply(result.rawBody(), "conversations"_L1)) {
            list->removeIf([](const Conv &c) { return c.id <= 0; });
            m_waChats = std::move(*list);
            m_waLoadedAt = QDateTime::currentDateTime();
            m_waError.reset();
        } else {
            m_waError = noConnection;
        }
    } else {
        m_waError = result.messageOr(noConnection);
    }
    m_waLoading = false;
    // The rows and the end of loading are shown together: a frame between them would show the empty text.
    refreshModels();
    notify();
    if (m_navigation->isWa())
        markOpenConversationRead();
}

QCoro::Task<void> AppState::loadMessages(int id, bool silent)
{
    if (id <= 0)
        co_return; // a local-network-only chat has nothing on the service
    QPointer self(this);
    const quint64 session = m_session;
    if (!silent) {
        m_loadingConvIds.insert(id);
        notify();
    }
    const QString path = u"messages.php?action=list"_s;
    ApiRequestOptions options;
    options.query = {{u"conversation_id"_s, QString::number(id)}, {u"limit"_s, QString::number(m_timings.messagesLimit)}};
    options.timeout = m_timings.storeRequestTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session))
        co_return;
    bool changed = m_loadingConvIds.remove(id);
    if (result.ok()) {
        if (auto list = Msg::listFromReply(result.rawBody(), "messages"_L1)) {
            // A message still being sent, or that failed to send, exists only here: a reload must not lose it.
            const auto known = m_messages.constFind(id);
            if (known != m_messages.cend()) {
                for (const Msg &m : *known) {
                    if (m.id < 0 && (m.status == u"failed" || m.status == u"sending"))
                        list->append(m);
                }
            }
            sortOldestFirst(*list);
            // The same messages again (the periodic reload of a quiet chat) leave the list, and so the model
            // built from it, as they are.
            if (known == m_messages.cend() || *known != *list) {
                m_messages.insert(id, std::move(*list));
                changed = true;
            }
        }
    }
    if (changed)
        notify();
}

QCoro::Task<void> AppState::prefetchTop()
{
    if (m_prefetching)
        co_return;
    m_prefetching = true;
    QPointer self(this);
    const quint64 session = m_session;
    const QList<Conv> top = m_chats.mid(0, m_timings.prefetchCount);
    for (const Conv &c : top) {
        // A conversation holding only this user's unsent messages has not been loaded yet.
        const auto loaded = m_messages.constFind(c.id);
        if (c.lanOnly || (loaded != m_messages.cend()
                          && (loaded->isEmpty() || std::any_of(loaded->cbegin(), loaded->cend(), [](const Msg &m) { return m.id > 0; }))))
            continue;
        const int id = c.id;
        co_await loadMessages(id, true);
        if (!self)
            co_return;
        if (!isCurrent(session))
            break;
    }
    m_prefetching = false;
}

// ---- Conversation actions ----

QCoro::Task<std::optional<QString>> AppState::deleteChat(Conv conv)
{
    QPointer self(this);
    const quint64 session = m_session;
    const QString path = u"conversations.php?action=delete"_s;
    const ApiRequestOptions options = postWith(conv.id, m_timings.storeRequestTimeout);
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session))
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnection);
    if (m_navigation->selectedId() == conv.id)
        m_navigation->setSelection(std::nullopt);
    co_await loadConversations(true);
    co_return std::nullopt;
}

QCoro::Task<void> AppState::muteChat(Conv conv)
{
    QPointer self(this);
    const quint64 session = m_session;
    const QString path = u"conversations.php?action=mute"_s;
    const ApiRequestOptions options = postWith(conv.id, m_timings.storeRequestTimeout);
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session) || !result.ok())
        co_return;
    // The service toggles; so does the record.
    if (Conv *record = findChat(conv.id))
        record->muted = !record->muted;
    notify();
}

QCoro::Task<void> AppState::pinChat(Conv conv)
{
    QPointer self(this);
    const quint64 session = m_session;
    const QString path = u"conversations.php?action=pin"_s;
    const ApiRequestOptions options = postWith(conv.id, m_timings.storeRequestTimeout);
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session) || !result.ok())
        co_return;
    if (Conv *record = findChat(conv.id))
        record->pinned = !record->pinned;
    notify();
    loadConversations(true);
}

// ---- Local-network threads ----

void AppState::onLanMessage(const LanMessage &m)
{
    Msg message;
    message.id = nextLocalMessageId();
    message.senderId = m.uid;
    message.type = u"text"_s;
    message.createdAt = m.at;
    message.content = m.text;
    message.senderName = m.name;
    message.status = u"sent"_s;
    message.viaLan = true;
    m_lanChats.thread(m.uid).append(message);
    if (!m.name.isEmpty())
        m_lanChats.names.insert(m.uid, m.name);

    const auto direct = std::find_if(m_chats.begin(), m_chats.end(), [&m](const Conv &c) {
        return !c.isGroup() && c.otherUserId == m.uid;
    });
    const int chatId = direct != m_chats.end() ? direct->id : -m.uid;

    if (m_window->focused() && m_navigation->tab() == Navigation::Tab::Chats && m_navigation->selectedId() == chatId && !m_navigation->isWa()) {
        saveLan();
        notify();
        return;
    }
    m_lanChats.unread.insert(m.uid, m_lanChats.unread.value(m.uid) + 1);
    const bool muted = direct != m_chats.end() && direct->muted;
    if (direct != m_chats.end())
        ++direct->unreadCount;
    if (!muted) {
        QPointer self(this);
        m_window->toast(m.name.isEmpty() ? u"Kestrivel"_s : m.name, m.text, [self, chatId] {
            if (!self)
                return;
            self->m_window->bringToFront(false);
            self->m_navigation->showTab(Navigation::Tab::Chats);
            self->select(chatId);
        });
    }
    saveLan();
    notify();
}

void AppState::loadLan()
{
    if (!m_sessionState->me())
        return;
    const auto bytes = m_lanStore.read(m_sessionState->me()->id);
    if (bytes)
        LanChatsStore::decode(*bytes, m_lanChats, QDateTime::currentDateTime());
}

void AppState::loadConvCache()
{
    if (!m_chats.isEmpty() || !m_sessionState->me())
        return;
    const auto bytes = m_chatListStore.read(m_sessionState->me()->id);
    if (!bytes)
        return;
    const auto list = Conv::listFromJson(*bytes);
    if (!list)
        return;
    m_chats = ownChannelOnly(*list);
    notify();
}

void AppState::saveLan()
{
    // Written for the user it was scheduled for, whoever is signed in when it is written.
    if (!m_sessionState->me())
        return;
    m_lanSaveUser = m_sessionState->me()->id;
    m_lanSaveTimer->start();
}

void AppState::writeLan()
{
    if (!m_lanSaveUser)
        return;
    const int user = *m_lanSaveUser;
    m_lanSaveUser.reset();
    if (!m_lanStore.write(user, LanChatsStore::encode(m_lanChats)))
        qDebug().noquote() << "[STORE] lan_chats not written";
}

void AppState::flushLanSave()
{
    if (!m_lanSaveTimer->isActive())
        return;
    m_lanSaveTimer->stop();
    writeLan();
}

void AppState::clearStore()
{
    m_chats.clear();
    m_chatsAsRead.clear();
    m_lastConvReply.clear();
    m_lastConvList = {};
    m_waChats.clear();
    m_messages.clear();
    m_unsent.clear(); // in its store for the next sign-in
    m_lanChats.clearThreads();
    m_navigation->setSelection(std::nullopt);
}
