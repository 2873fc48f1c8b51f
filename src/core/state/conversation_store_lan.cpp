// The conversation store's local-network side: the threads of texts that came over the local network, their
// unread counts and names, their "lan_chats" store, and the service's running flag and peers.
#include "conversation_store.h"
#include "log.h"

#include "app_state.h"
#include "app_window.h"
#include "core/lan/lan_service.h"
#include "family_value.h"
#include "local_message_id.h"

using namespace Qt::Literals::StringLiterals;

// Files each incoming local-network text under its sender's uid, raises the unread count and shows
// a toast unless that chat is already in view. Changes are not written at once: saveLan notes the
// user and starts a timer, writeLan encodes the threads as they stand when it runs, and
// flushLanSave carries out a pending write immediately.
void ConversationStore::onLanMessage(const LanMessage &m)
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
    // Without a direct conversation the chat id is the negated uid: a text from uid 42 gets chat
    // -42, the id lanOnlyRow gives its list row.
    const int chatId = direct != m_chats.end() ? direct->id : -m.uid;

    // The chat is in view, so the text counts as read: it is saved, but raises no count and no
    // toast.
    if (m_root.window()->focused() && m_root.navigation()->tab() == Navigation::Tab::Chats && m_root.navigation()->selectedId() == chatId && !m_root.navigation()->isWa()) {
        saveLan();
        m_root.notify();
        return;
    }
    // A muted chat still counts as unread; muting only skips the toast.
    m_lanChats.unread.insert(m.uid, m_lanChats.unread.value(m.uid) + 1);
    const bool muted = direct != m_chats.end() && direct->muted;
    if (direct != m_chats.end())
        ++direct->unreadCount;
    if (!muted) {
        // The toast can outlive the store, so its callback checks a QPointer before using it.
        QPointer self(this);
        m_root.window()->toast(m.name.isEmpty() ? u"Kestrivel"_s : m.name, m.text, [self, chatId] {
            if (!self)
                return;
            self->m_root.window()->bringToFront(false);
            self->m_root.navigation()->showTab(Navigation::Tab::Chats);
            self->select(chatId);
        });
    }
    saveLan();
    m_root.notify();
}

void ConversationStore::loadLan()
{
    if (!m_root.sessionState()->me())
        return;
    const auto bytes = m_lanStore.read(m_root.sessionState()->me()->id);
    if (bytes)
        LanChatsStore::decode(*bytes, m_lanChats, QDateTime::currentDateTime());
}

void ConversationStore::saveLan()
{
    // Written for the user it was scheduled for, whoever is signed in when it is written.
    if (!m_root.sessionState()->me())
        return;
    m_lanSaveUser = m_root.sessionState()->me()->id;
    m_lanSaveTimer->start();
}

void ConversationStore::writeLan()
{
    if (!m_lanSaveUser)
        return;
    const int user = *m_lanSaveUser;
    // Cleared before writing, so a failed write is not repeated until saveLan schedules another.
    m_lanSaveUser.reset();
    if (!m_lanStore.write(user, LanChatsStore::encode(m_lanChats)))
        qCDebug(lcStore).noquote() << "[STORE] lan_chats not written";
}

void ConversationStore::flushLanSave()
{
    if (!m_lanSaveTimer->isActive())
        return;
    m_lanSaveTimer->stop();
    writeLan();
}

void ConversationStore::followLan()
{
    setFamilyValue(this, m_lanRunning, m_root.lan()->running(), &ConversationStore::lanRunningChanged);
    setFamilyValue(this, m_lanPeerCount, int(m_root.lan()->peersByUid().size()), &ConversationStore::lanPeerCountChanged);
    followSelection();
}

void ConversationStore::listenToLan(bool listening)
{
    // Dropping the old connection first means a second call with true cannot connect twice, which
    // would append and count every text twice.
    disconnect(m_lanMessageSub);
    if (listening)
        m_lanMessageSub = connect(m_root.lan(), &LanService::messageReceived, this, &ConversationStore::onLanMessage);
}

// Unlike onLanMessage, this neither raises the unread count nor notifies; the caller has to do so.
// An empty name keeps the stored one.
void ConversationStore::appendLanMessage(int peer, const Msg &message, const QString &name)
{
    m_lanChats.thread(peer).append(message);
    if (!name.isEmpty())
        m_lanChats.names.insert(peer, name);
    saveLan();
}
