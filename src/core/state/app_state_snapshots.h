#pragma once

// What AppState last published to the screens and built its models from; compared at each notification.
#include "app_state.h"

// What the family signals were last emitted with.
struct AppState::Shown
{
    std::optional<Conv> selected;
    bool selectedLoading = false;
    bool selectedOnLan = false;
    std::optional<Msg> replyTarget;
    bool convLoading = false;
    std::optional<QString> convError;
    bool waLoading = false;
    std::optional<QString> waError;
    bool online = true;
    int unreadTotal = 0;
    std::optional<QString> sendError;
    bool lanRunning = false;
    int lanPeerCount = 0;
};

// What the conversation models were last built from. The lists share their data with the store's, so any
// change there detaches them and shows as data no longer shared.
struct AppState::ConversationInputs
{
    QList<Conv> chats;
    QList<Conv> waChats;
    LanChats lan;
    QList<std::pair<int, QString>> peers; // uid and name, in the service's order
    bool whatsApp = false;
    int myUserId = 0;
    bool sameAs(const ConversationInputs &other) const;
};
// What the message model was last built from.
struct AppState::ShownMessages
{
    std::optional<Conv> conv;
    QList<Msg> server;
    QList<Msg> thread;
    bool whatsApp = false;
    int myUserId = 0;
    QSet<qint64> waSentIds;
    bool sameAs(const ShownMessages &other) const;
};
