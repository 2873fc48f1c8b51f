// The family signals of AppState and the values the screens read besides its fields. Each family signal is
// emitted when a value of its family differs from the one last emitted, compared at every notification (and
// where a value changes without one).
#include "app_state.h"
#include "app_state_snapshots.h"

#include "chat_when.h"
#include "config/environment_config.h"
#include "conversation_list_model.h"
#include "core/lan/lan_service.h"
#include "message_list_model.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Turns changes in AppState into signals by keeping one snapshot, m_shown, of what the screens
// were last told. shownNow() gathers the live values, and publish() swaps them into m_shown, then
// compares old with new. The getters for the network, selection, reply and unread values read
// m_shown alone, so a changed source stays invisible to them until publish() runs. The selection
// and unread total come from the conversation model's rows, not the store's lists, and so can
// trail the store until the model is refreshed.
AppState::Shown AppState::shownNow() const
{
    Shown now;
    if (const std::optional<int> selectedId = m_navigation->selectedId()) {
        const QList<Conv> &rows = m_conversationModel->rows();
        const auto it = std::find_if(rows.cbegin(), rows.cend(), [&](const Conv &c) { return c.id == *selectedId; });
        // A selected id without a row leaves the selection empty and both flags false, yet its
        // reply target is still looked up.
        if (it != rows.cend()) {
            now.selected = *it;
            now.selectedLoading = m_loadingConvIds.contains(it->id);
            now.selectedOnLan = isOnLan(*it);
        }
        now.replyTarget = replyTo(*selectedId);
    }
    now.convLoading = m_convLoading;
    now.convError = m_convError;
    now.waLoading = m_waLoading;
    now.waError = m_waError;
    now.online = m_online;
    for (const Conv &c : m_conversationModel->rows())
        now.unreadTotal += c.unreadCount;
    now.sendError = m_sendError;
    now.lanRunning = m_lan->running();
    now.lanPeerCount = int(m_lan->peersByUid().size());
    return now;
}

void AppState::publish()
{
    if (m_disposed)
        return;
    Shown is = shownNow();
    // The swap comes before any signal, so a slot that calls a getter already reads the new value.
    std::swap(is, *m_shown);
    const Shown &was = is;
    const Shown &now = *m_shown;
    if (now.selected != was.selected || now.selectedLoading != was.selectedLoading
        || now.selectedOnLan != was.selectedOnLan || now.replyTarget != was.replyTarget)
        Q_EMIT selectionChanged();
    // One signal covers the whole family: unread going from 3 to 4 while online turns false emits
    // it once.
    if (now.convLoading != was.convLoading || now.convError != was.convError || now.waLoading != was.waLoading
        || now.waError != was.waError || now.online != was.online || now.unreadTotal != was.unreadTotal)
        Q_EMIT listsChanged();
    if (now.sendError != was.sendError)
        Q_EMIT sendErrorChanged();
    if (now.lanRunning != was.lanRunning || now.lanPeerCount != was.lanPeerCount)
        Q_EMIT lanChanged();
}

bool AppState::lanRunning() const
{
    return m_shown->lanRunning;
}

int AppState::lanPeerCount() const
{
    return m_shown->lanPeerCount;
}

QVariant AppState::selectedValue() const
{
    return m_shown->selected ? QVariant(m_conversationModel->toMap(*m_shown->selected)) : QVariant();
}

bool AppState::selectedLoading() const
{
    return m_shown->selectedLoading;
}

bool AppState::selectedOnLan() const
{
    return m_shown->selectedOnLan;
}

QVariant AppState::replyTargetValue() const
{
    return m_shown->replyTarget ? QVariant(m_messageModel->toMap(*m_shown->replyTarget)) : QVariant();
}

int AppState::unreadTotal() const
{
    return m_shown->unreadTotal;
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
    // The leading :: picks the free function; without it the name would resolve to this method.
    return ::chatWhen(at.isValid() ? std::optional<QDateTime>(at) : std::nullopt);
}
