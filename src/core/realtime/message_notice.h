#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

// What the desktop notification of a message event shows, and the conversation its click opens.
struct MessageNotice
{
    QString title;
    QString body;
    int conversationId = 0; // 0 when the event names none
    qint64 messageId = 0;   // 0 when the event names none: such an event is not known again on its second carrier

    bool operator==(const MessageNotice &) const = default;
};

// What the decision needs to know of the client at the moment the event arrives.
struct NoticeContext
{
    int myUserId = 0;               // 0 when signed out
    QDateTime now;
    bool windowFocused = false;
    bool chatsTab = false;          // the main tab is "chats"
    std::optional<int> selectedId;  // the selected conversation
    std::chrono::seconds maxAge{90}; // older events are not shown
};

// Whether a message event of the event stream or the relay is shown as a desktop notification, and how.
// None for an event without a sender, from the user themself, older than `maxAge`, or for the conversation
// open in the focused window. Muted conversations are notified like any other.
std::optional<MessageNotice> decideMessageNotice(const QJsonObject &event, const NoticeContext &context);
