/*
 * Carries out the choices of the chat list's two menus by their text value. Choices on a row, a
 * refresh and the switch to the settings tab go straight to the store or navigation of the current
 * state, while a new chat and the QR page are only signalled. Unknown values, or a missing state,
 * do nothing.
 */
#include "sidebar_controller.h"

#include "core/state/conversation_store.h"
#include "core/state/navigation.h"

void SidebarController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void SidebarController::chooseRow(int convId, const QString &value)
{
    if (!m_state)
        return;
    ConversationStore *store = m_state->store();
    // Looked up by id at the moment of the choice, since the conversation may have left the store
    // while the menu was open.
    const std::optional<Conv> conv = store->conversation(convId);
    if (!conv)
        return;
    // The row shows the outcome itself; a failed deletion keeps the row.
    if (value == u"pin")
        store->pinChat(*conv);
    else if (value == u"mute")
        store->muteChat(*conv);
    else if (value == u"delete")
        store->deleteChat(*conv);
}

void SidebarController::chooseMenu(const QString &value, bool openedOnWa)
{
    if (!m_state)
        return;
    if (value == u"new") {
        Q_EMIT newChatAsked();
    } else if (value == u"qr") {
        Q_EMIT myQrAsked();
    } else if (value == u"refresh") {
        if (openedOnWa)
            m_state->store()->loadWaConversations(false);
        else
            m_state->store()->loadConversations(false);
    } else if (value == u"settings") {
        m_state->navigation()->setTab(Navigation::Tab::Settings);
    }
}
