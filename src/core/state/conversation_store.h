#pragma once

#include "core/api/api_client.h"
#include "core/models/conv.h"
#include "core/models/msg.h"
#include "core/state/conversation_filter_model.h"
#include "core/state/conversation_list_model.h"
#include "core/state/group_details.h"
#include "core/state/message_list_model.h"
#include "core/state/navigation.h"
#include "core/storage/json_store.h"
#include "core/storage/lan_chats.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

class AppState;
class QTimer;
struct LanMessage;

// The conversation store of AppState: both channels' lists, the messages per conversation, the local-network
// threads, the caches ("chat_list", "lan_chats"), loads and reloads (conversation_store_loads.cpp; the
// local-network side in conversation_store_lan.cpp), selection with mark-read, the conversation actions, a group's
// details, and the list and message models the screens show.
class ConversationStore : public QObject
{
    Q_OBJECT
    // The shown channel's whole list, the rows the conversation list shows of it (search and filter) and the
    // selected conversation's messages newest first.
    Q_PROPERTY(ConversationListModel *conversations READ conversationModel CONSTANT)
    Q_PROPERTY(ConversationFilterModel *visibleConversations READ visibleConversationModel CONSTANT)
    Q_PROPERTY(MessageListModel *selectedMessages READ messageModel CONSTANT)
    Q_PROPERTY(bool convLoading READ convLoading NOTIFY convLoadingChanged)
    Q_PROPERTY(QString convError READ convErrorText NOTIFY convErrorChanged)
    Q_PROPERTY(bool waLoading READ waLoading NOTIFY waLoadingChanged)
    Q_PROPERTY(QString waError READ waErrorText NOTIFY waErrorChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    // The conversation of the shown channel whose id is selectedId, as a row of the conversation model; none
    // while the selected id is not in the shown list.
    Q_PROPERTY(QVariant selected READ selectedValue NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedLoading READ selectedLoading NOTIFY selectedLoadingChanged)
    Q_PROPERTY(bool selectedOnLan READ selectedOnLan NOTIFY selectedOnLanChanged)
    // Unread messages over the whole list of the shown channel (the "All" badge).
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)
    Q_PROPERTY(bool lanRunning READ lanRunning NOTIFY lanRunningChanged)
    Q_PROPERTY(int lanPeerCount READ lanPeerCount NOTIFY lanPeerCountChanged)

public:
    explicit ConversationStore(AppState &root);
    ~ConversationStore() override;

    // ---- Views ----
    // The shown list, built anew on each read; in the own channel it writes newer local-network texts into the
    // shared records of `chats`.
    QList<Conv> conversations();
    // The selected row of the shown list as the conversation model holds it.
    std::optional<Conv> selected() const;
    // The conversation with this id: the shown list's row first (it carries the local-network threads), then
    // the record in either channel's list; none for 0 or an id in neither. Only that row is built.
    std::optional<Conv> conversation(int id) const;
    QList<Msg> messagesFor(const Conv &conv) const;
    bool isLoadingMessages(const Conv &conv) const;
    bool isOnLan(const Conv &conv) const;
    // The peer's presence as the service last listed it, only while the service answers: an unreachable
    // service knows nobody online.
    bool peerOnline(const Conv &conv) const { return m_online && conv.online; }

    // ---- Selection, loads and conversation actions ----
    QCoro::Task<void> select(int id);
    // HTTP 401 on the own list signs out; on the WhatsApp list it is only the list's error.
    QCoro::Task<void> loadConversations(bool silent = false);
    QCoro::Task<void> loadWaConversations(bool silent = false);
    QCoro::Task<void> loadMessages(int id, bool silent = false);
    // The silent reload of one channel's list.
    void reloadListOf(bool whatsApp);
    // A group's members and description, as the service has them now; none on failure.
    QCoro::Task<std::optional<GroupDetails>> groupDetails(int convId);
    QCoro::Task<std::optional<QString>> deleteChat(Conv conv);
    QCoro::Task<void> muteChat(Conv conv);
    QCoro::Task<void> pinChat(Conv conv);

    // ---- What Messaging writes: messages of a conversation and local-network threads ----
    Msg *findMessage(int convId, qint64 id);
    Msg *findMessageAnywhere(qint64 id);
    void appendMessage(int convId, const Msg &message);
    bool removeMessage(int convId, qint64 id);
    // A message of the local network joins the peer's thread under the peer's name.
    void appendLanMessage(int peer, const Msg &message, const QString &name = {});
    // Kept messages join their conversations where they are missing, each list oldest first.
    void restoreMessages(const QList<std::pair<int, Msg>> &kept);
    void saveLan();

    // ---- Steps of the lifecycle ----
    // The stored local-network threads and the cached list, before anything is loaded.
    void loadStored();
    // The local-network service's texts reach the store while signed in.
    void listenToLan(bool listening);
    // Sign-out: the lists and the selection go; unread counts and names stay.
    void clear();
    // A pending "lan_chats" write is written now.
    void flushLanSave();
    void setOnline(bool online);
    // Reads the local-network service's running flag and peers again.
    void followLan();
    // The models follow the store at the next turn of the event loop, however many changes came in this one.
    void scheduleModelRefresh();
    // What arrives in the conversation open on the chats tab of a focused window is read as it arrives.
    void markOpenConversationRead();

    // The signals of what a screen shows of the lists and the selection, for controllers that read them again.
    static QList<void (ConversationStore::*)()> shownSignals();

    // ---- Fields ----
    ConversationListModel *conversationModel() const { return m_conversationModel; }
    ConversationFilterModel *visibleConversationModel() const { return m_visibleModel; }
    MessageListModel *messageModel() const { return m_messageModel; }
    // How often the models were rebuilt from the store (not merely asked to follow a notification).
    int modelRefreshes() const { return m_modelRefreshes; }
    const QList<Conv> &chats() const { return m_chats; }
    const QList<Conv> &waChats() const { return m_waChats; }
    const QHash<int, QList<Msg>> &messages() const { return m_messages; }
    const LanChats &lanChats() const { return m_lanChats; }
    bool convLoading() const { return m_convLoading; }
    const std::optional<QString> &convError() const { return m_convError; }
    bool waLoading() const { return m_waLoading; }
    const std::optional<QString> &waError() const { return m_waError; }
    const std::optional<QDateTime> &waLoadedAt() const { return m_waLoadedAt; }
    const QSet<int> &loadingConvIds() const { return m_loadingConvIds; }
    bool prefetching() const { return m_prefetching; }
    bool online() const { return m_online; }
    QString convErrorText() const { return m_convError.value_or(QString()); }
    QString waErrorText() const { return m_waError.value_or(QString()); }
    QVariant selectedValue() const;
    bool selectedLoading() const { return m_selectedLoading; }
    bool selectedOnLan() const { return m_selectedOnLan; }
    int unreadTotal() const { return m_unreadTotal; }
    bool lanRunning() const { return m_lanRunning; }
    int lanPeerCount() const { return m_lanPeerCount; }

Q_SIGNALS:
    void convLoadingChanged();
    void convErrorChanged();
    void waLoadingChanged();
    void waErrorChanged();
    void onlineChanged();
    void selectedChanged();
    void selectedLoadingChanged();
    void selectedOnLanChanged();
    void unreadTotalChanged();
    void lanRunningChanged();
    void lanPeerCountChanged();
    // The rows of the conversation model were rebuilt from a changed store.
    void conversationRowsChanged();

private:
    // What the models were last built from.
    struct ConversationInputs;
    struct ShownMessages;

    void refreshModels();
    // Time stamps say "Today" and "Yesterday": at each midnight the models read them again.
    void scheduleDayChange();
    // The selected row and what is read of it, again from the conversation model.
    void followSelection();
    Conv *findChat(int id); // the record in `chats` or `waChats`
    // Posts `action` for the conversation; on success flips the record's `flag` as the service did. False on failure.
    QCoro::Task<bool> toggleOnService(int convId, QString action, bool Conv::*flag);
    // The shown channel's record of `convId` loses its unread count, and the service is told.
    QCoro::Task<void> markRead(int convId);
    void writeConvCache(const ApiResult &result, QByteArrayView listText);
    QCoro::Task<void> prefetchTop();
    void onLanMessage(const LanMessage &message);
    void loadLan();
    void loadConvCache();
    void writeLan();
    void setLoadingMessages(int id, bool loading);
    void setConvLoading(bool loading);
    void setConvError(std::optional<QString> error);
    void setWaLoading(bool loading);
    void setWaError(std::optional<QString> error);

    AppState &m_root;
    ConversationListModel *m_conversationModel = nullptr;
    MessageListModel *m_messageModel = nullptr;
    ConversationFilterModel *m_visibleModel = nullptr;
    QTimer *m_modelRefresh = nullptr;
    QTimer *m_dayTimer = nullptr;
    QTimer *m_lanSaveTimer = nullptr;
    std::unique_ptr<ConversationInputs> m_conversationInputs;
    Navigation::Filter m_shownFilter = Navigation::Filter::All; // what the filter model was last given
    std::unique_ptr<ShownMessages> m_shownMessages;
    int m_modelRefreshes = 0;
    JsonStore m_chatListStore{u"chat_list"_s};
    JsonStore m_lanStore{u"lan_chats"_s};
    QList<Conv> m_chats;
    // The own list as last read, its reply and the list's text in it: an unchanged reply is not read again.
    QList<Conv> m_chatsAsRead;
    QByteArray m_lastConvReply;
    QByteArrayView m_lastConvList;
    QList<Conv> m_waChats;
    QHash<int, QList<Msg>> m_messages;
    // Each conversation's messages as last read and the reply they were read from: a reload that brings the
    // same bytes again takes these records instead of reading them again.
    struct MessagesAsRead
    {
        QByteArray reply;
        QList<Msg> list;
    };
    QHash<int, MessagesAsRead> m_messagesAsRead;
    LanChats m_lanChats; // lanMessages, lanUnread, lanNames
    bool m_convLoading = false;
    std::optional<QString> m_convError;
    bool m_waLoading = false;
    std::optional<QString> m_waError;
    std::optional<QDateTime> m_waLoadedAt;
    QSet<int> m_loadingConvIds;
    bool m_prefetching = false;
    std::optional<int> m_lanSaveUser; // whose "lan_chats" the pending write is
    bool m_online = true;
    QMetaObject::Connection m_lanMessageSub; // local-network texts to onLanMessage, while signed in
    // The values read of the models and the local-network service, each with its own signal.
    std::optional<Conv> m_selected;
    bool m_selectedLoading = false;
    bool m_selectedOnLan = false;
    int m_unreadTotal = 0;
    bool m_lanRunning = false;
    int m_lanPeerCount = 0;
};
