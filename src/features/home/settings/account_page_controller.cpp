/*
 * Stores the page's state, signals the change, and then starts the subclass's load() if the new
 * state is not null.
 */
#include "account_page_controller.h"

void AccountPageController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    if (m_state)
        load();
}
