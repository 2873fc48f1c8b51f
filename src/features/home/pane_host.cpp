/*
 * Keeps the routes pushed over the home pane and signals the view to match. pop(), popToFirst()
 * and closeTop() take routes off m_routes first, then signal, then close the results, so code
 * resumed by a close sees the stack already shortened. Setting a state registers this object as
 * its navigation's page host; changing the state or destroying the host withdraws that.
 */
#include "pane_host.h"

#include "core/state/app_state.h"

PaneHost::~PaneHost()
{
    // Another host may have registered since, and its registration must stay.
    if (m_state && m_state->navigation()->pageHost() == this)
        m_state->navigation()->setPageHost(nullptr);
    const QList<PageRoute> routes = std::exchange(m_routes, {});
    for (const PageRoute &route : routes) {
        if (route.result)
            route.result->close();
    }
}

void PaneHost::setState(AppState *state)
{
    if (m_state == state)
        return;
    if (m_state && m_state->navigation()->pageHost() == this)
        m_state->navigation()->setPageHost(nullptr);
    m_state = state;
    if (m_state)
        m_state->navigation()->setPageHost(this);
    Q_EMIT stateChanged();
}

void PaneHost::push(PageRoute route)
{
    // Read out before std::move(route) hands the route to the list.
    const QVariant page = route.page;
    const QColor background = route.background;
    const int duration = int(route.forward.count());
    const qreal slide = route.slide;
    m_routes.append(std::move(route));
    Q_EMIT pagePushed(page, background, duration, slide);
    Q_EMIT depthChanged();
}

void PaneHost::pop()
{
    closeLast(std::nullopt);
}

void PaneHost::popToFirst()
{
    if (m_routes.isEmpty())
        return;
    // Emptied before a result closes, so a page pushed by a resumed waiter is neither dropped nor
    // closed by the loop below.
    const QList<PageRoute> routes = std::exchange(m_routes, {});
    Q_EMIT poppedToFirst();
    Q_EMIT depthChanged();
    for (const PageRoute &route : routes) {
        if (route.result)
            route.result->close();
    }
}

void PaneHost::closeTop(const QVariant &value)
{
    closeLast(value);
}

void PaneHost::closeLast(std::optional<QVariant> value)
{
    if (m_routes.isEmpty())
        return;
    const PageRoute route = m_routes.takeLast();
    Q_EMIT pagePopped(int(route.reverse.count()));
    Q_EMIT depthChanged();
    // Last: whoever awaited the page may push another one from here.
    if (route.result)
        route.result->close(std::move(value));
}
