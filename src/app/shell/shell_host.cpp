/*
 * Keeps a table from window to host, so that any item can find the overlay layer of its window,
 * and creates routes in that layer. A host enters the table when it joins a window and leaves it
 * when it moves or is destroyed. openRoute() builds the route in steps, lists it, gives it the
 * focus, and ties its signals to the focus return and the route count.
 */
#include "shell_host.h"

#include "log.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
QHash<const QQuickWindow *, QPointer<ShellHost>> &hosts()
{
    static QHash<const QQuickWindow *, QPointer<ShellHost>> map;
    return map;
}

bool insideClosingRoute(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        // Checks each ancestor, as the item with focus is often deep inside the route.
        if (const auto *route = qobject_cast<const ShellRoute *>(item); route && route->closing())
            return true;
    }
    return false;
}
}

ShellHost::ShellHost(QQuickItem *parent)
    : QQuickItem(parent)
    , m_snack(new SnackController(this))
{
}

ShellHost::~ShellHost()
{
    // Another host may have registered for the same window since; its entry must stay.
    if (m_window && hosts().value(m_window) == this)
        hosts().remove(m_window);
}

ShellHost *ShellHost::of(const QQuickItem *item)
{
    if (!item || !item->window())
        return nullptr;
    return hosts().value(item->window());
}

void ShellHost::setBlurSource(QQuickItem *source)
{
    if (m_blurSource == source)
        return;
    m_blurSource = source;
    Q_EMIT blurSourceChanged();
}

void ShellHost::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        registerWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void ShellHost::registerWindow(QQuickWindow *window)
{
    if (m_window && hosts().value(m_window) == this)
        hosts().remove(m_window);
    m_window = window;
    if (window)
        hosts().insert(window, this);
}

QQmlComponent *ShellHost::component(const QUrl &source)
{
    // Each source is loaded once per host and used again for later routes; the components are
    // children of the host.
    if (QQmlComponent *known = m_components.value(source))
        return known;
    auto *component = new QQmlComponent(qmlEngine(this), source, QQmlComponent::PreferSynchronous, this);
    m_components.insert(source, component);
    return component;
}

ShellRoute *ShellHost::openRoute(const QUrl &source, const QVariantMap &properties)
{
    QQmlEngine *engine = qmlEngine(this);
    if (!engine) {
        qCWarning(lcUi) << "ShellHost: no engine for" << source;
        return nullptr;
    }
    QQmlComponent *c = component(source);
    if (c->isError()) {
        qCWarning(lcUi).noquote() << "ShellHost:" << c->errorString();
        return nullptr;
    }
    QObject *object = c->beginCreate(qmlContext(this) ? qmlContext(this) : engine->rootContext());
    auto *route = qobject_cast<ShellRoute *>(object);
    if (!route) {
        qCWarning(lcUi) << "ShellHost:" << source << "is not a ShellRoute";
        // Every object from beginCreate() needs its completeCreate(), even one that is deleted
        // right after.
        if (object)
            c->completeCreate();
        delete object;
        return nullptr;
    }
    // Properties and parent are set between the two creation steps, so bindings and completion
    // handlers already see them.
    c->setInitialProperties(route, properties);
    route->setParentItem(this);
    c->completeCreate();
    // Keeps the JavaScript garbage collector from deleting a route that is still open.
    QQmlEngine::setObjectOwnership(route, QQmlEngine::CppOwnership);

    // Must be read before the route takes the focus below, or it would name an item of the route
    // itself.
    QPointer<QQuickItem> previousFocus = window() ? window()->activeFocusItem() : nullptr;
    m_routes.append(route);
    Q_EMIT routeCountChanged();
    // The focus goes back as the route starts closing, before its answer is handled: an answer that moves the
    // focus (a page it opens) keeps it, and a key pressed meanwhile goes to the page.
    connect(route, &ShellRoute::closed, this, [previousFocus] {
        // With an alert opened from a menu that is itself closing, the old item lies in that menu,
        // and giving it the focus would send keys to something on its way out.
        if (previousFocus && !insideClosingRoute(previousFocus))
            previousFocus->forceActiveFocus(Qt::PopupFocusReason);
    });
    connect(route, &ShellRoute::finished, this, [this, route] {
        m_routes.removeAll(route);
        Q_EMIT routeCountChanged();
    });
    connect(route, &QObject::destroyed, this, [this] {
        // QPointers to the route are already null when destroyed arrives, so the null entries are
        // removed instead of a given route.
        m_routes.removeAll(nullptr);
        Q_EMIT routeCountChanged();
    });
    route->forceActiveFocus(Qt::PopupFocusReason);
    return route;
}
