/*
 * Steps through a fixed series of loading messages on a timer that starts when the QML component
 * completes. The index only moves forward; the text is looked up from the index and the channel on
 * each read.
 */
#include "chat_list_loading_controller.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

ChatListLoadingController::ChatListLoadingController(QObject *parent)
    : ChatListLoadingController(3s, parent)
{
}

ChatListLoadingController::ChatListLoadingController(std::chrono::milliseconds step, QObject *parent)
    : QObject(parent)
{
    m_step.setInterval(step);
    connect(&m_step, &QTimer::timeout, this, [this] {
        // With four messages, index 3 gives min(4, 3) = 3, so at the default step the last text
        // appears after 9 seconds and the timer stops at 12.
        const int next = std::min(m_index + 1, messages - 1);
        if (next == m_index) {
            // The last message stays: nothing left to step to.
            m_step.stop();
            return;
        }
        m_index = next;
        Q_EMIT messageChanged();
    });
}

void ChatListLoadingController::setWhatsApp(bool whatsApp)
{
    if (whatsApp == m_whatsApp)
        return;
    // The index is kept, so a channel change rewords the current message without starting over.
    m_whatsApp = whatsApp;
    Q_EMIT messageChanged();
}

QString ChatListLoadingController::messageAt(int index, bool whatsApp)
{
    switch (std::clamp(index, 0, messages - 1)) {
    case 0:
        return whatsApp ? u"Syncing your WhatsApp chats"_s : u"Loading your chats"_s;
    case 1:
        return whatsApp ? u"Your WhatsApp has a lot of chats, this can take a moment"_s
                        : u"Getting your latest messages"_s;
    case 2:
        return u"Slow connection? It may take a little longer"_s;
    default:
        return u"Almost there, hang on"_s;
    }
}

QStringList ChatListLoadingController::messageList() const
{
    QStringList list;
    for (int i = 0; i < messages; ++i)
        list.append(messageAt(i, m_whatsApp));
    return list;
}
