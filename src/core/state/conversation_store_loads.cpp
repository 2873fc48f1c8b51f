// The conversation store's loads: both channels' lists (with the "chat_list" cache of the own one), the
// messages of a conversation, the prefetch of the top conversations' messages, and a group's details.
#include "conversation_store.h"
#include "log.h"

#include "app_state.h"

#include <QJsonArray>
#include <QJsonDocument>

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

} // namespace

QCoro::Task<void> ConversationStore::loadConversations(bool silent)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    if (!silent) {
        setConvLoading(true);
        setConvError(std::nullopt);
        m_root.notify();
    }
    const QString path = u"conversations.php?action=list"_s;
    ApiRequestOptions options;
    options.timeout = m_root.timings().storeRequestTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    // A reply of an earlier sign-in, a 401 among them, changes nothing.
    if (!self || !m_root.isCurrent(session))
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
            setOnline(true);
            setConvError(std::nullopt);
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
                setOnline(true);
                setConvError(std::nullopt);
            } else {
                setConvError(noConnection);
                setOnline(false);
            }
        }
    } else if (result.isApiError() && result.statusCode() == 401) {
        co_await m_root.logout();
        co_return;
    } else {
        setConvError(result.messageOr(noConnection));
        setOnline(false);
    }
    setConvLoading(false);
    if (changed || m_online != wasOnline || m_convError != oldError)
        m_root.notify();
    if (!m_root.navigation()->isWa())
        markOpenConversationRead();
    prefetchTop();
}

void ConversationStore::writeConvCache(const ApiResult &result, QByteArrayView listText)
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
    if (!m_chatListStore.write(m_root.sessionState()->myId(), list))
        qCDebug(lcStore).noquote() << "[STORE] chat_list not written";
}

QCoro::Task<void> ConversationStore::loadWaConversations(bool silent)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    if (silent && m_waLoadedAt && m_waLoadedAt->secsTo(QDateTime::currentDateTime()) < m_root.timings().waSilentReloadGap.count())
        co_return;
    if (!silent) {
        setWaLoading(true);
        setWaError(std::nullopt);
        m_root.notify();
    }
    const QString path = u"conversations.php?action=list"_s;
    ApiRequestOptions options;
    options.query = {{u"channel"_s, u"whatsapp"_s}};
    options.timeout = m_root.timings().waListTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !m_root.isCurrent(session))
        co_return;

    // A 401 here only shows as the list's error.
    if (result.ok()) {
        if (auto list = Conv::listFromReply(result.rawBody(), "conversations"_L1)) {
            list->removeIf([](const Conv &c) { return c.id <= 0; });
            m_waChats = std::move(*list);
            m_waLoadedAt = QDateTime::currentDateTime();
            setWaError(std::nullopt);
        } else {
            setWaError(noConnection);
        }
    } else {
        setWaError(result.messageOr(noConnection));
    }
    // The rows and the end of loading are shown together: a frame between them would show the empty text.
    refreshModels();
    setWaLoading(false);
    m_root.notify();
    if (m_root.navigation()->isWa())
        markOpenConversationRead();
}

QCoro::Task<void> ConversationStore::loadMessages(int id, bool silent)
{
    if (id <= 0)
        co_return; // a local-network-only chat has nothing on the service
    QPointer self(this);
    const quint64 session = m_root.session();
    if (!silent) {
        setLoadingMessages(id, true);
        m_root.notify();
    }
    const QString path = u"messages.php?action=list"_s;
    ApiRequestOptions options;
    options.query = {{u"conversation_id"_s, QString::number(id)}, {u"limit"_s, QString::number(m_root.timings().messagesLimit)}};
    options.timeout = m_root.timings().storeRequestTimeout;
    if (const auto asRead = m_messagesAsRead.constFind(id); asRead != m_messagesAsRead.cend())
        options.knownReply = asRead->reply;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !m_root.isCurrent(session))
        co_return;
    bool changed = m_loadingConvIds.contains(id);
    setLoadingMessages(id, false);
    if (result.ok()) {
        std::optional<QList<Msg>> list;
        const auto asRead = m_messagesAsRead.constFind(id);
        if (asRead != m_messagesAsRead.cend() && asRead->reply.isSharedWith(result.rawBody())) {
            // The client found the reply byte for byte the known one and handed that back: the same records.
            list = asRead->list; // shared, not copied
        } else if ((list = Msg::listFromReply(result.rawBody(), "messages"_L1))) {
            m_messagesAsRead.insert(id, {result.rawBody(), *list});
        }
        if (list) {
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
        m_root.notify();
}

QCoro::Task<void> ConversationStore::prefetchTop()
{
    if (m_prefetching)
        co_return;
    m_prefetching = true;
    QPointer self(this);
    const quint64 session = m_root.session();
    const QList<Conv> top = m_chats.mid(0, m_root.timings().prefetchCount);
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
        if (!m_root.isCurrent(session))
            break;
    }
    m_prefetching = false;
}

QCoro::Task<std::optional<GroupDetails>> ConversationStore::groupDetails(int convId)
{
    QPointer self(this);
    const QString path = u"conversations.php?action=get"_s;
    ApiRequestOptions options;
    options.query = {{u"id"_s, QString::number(convId)}};
    options.timeout = m_root.timings().storeRequestTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    co_return GroupDetails::fromReply(result.value());
}

void ConversationStore::loadConvCache()
{
    if (!m_chats.isEmpty() || !m_root.sessionState()->me())
        return;
    const auto bytes = m_chatListStore.read(m_root.sessionState()->me()->id);
    if (!bytes)
        return;
    const auto list = Conv::listFromJson(*bytes);
    if (!list)
        return;
    m_chats = ownChannelOnly(*list);
    m_root.notify();
}

void ConversationStore::loadStored()
{
    loadLan();
    loadConvCache();
}

void ConversationStore::reloadListOf(bool whatsApp)
{
    if (whatsApp)
        loadWaConversations(true);
    else
        loadConversations(true);
}
