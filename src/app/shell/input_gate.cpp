/*
 * Keeps one flag, shut, in step with the host's open routes and the window's visible pop-ups, and
 * lets contains() refuse every point while it is set. The signals form a chain: a scene change
 * finds the content item, its children lead to the overlay, and the overlay's children lead to the
 * pop-ups. Each link drops its old connections before it follows new objects, and each ends in
 * recheck(), which works the flag out afresh.
 */
#include "input_gate.h"

#include <QQuickWindow>

#include <algorithm>

namespace {
bool takesInput(const QQuickItem *popupItem)
{
    // A pop-up's item is owned by its pop-up object.
    const QObject *popup = popupItem->parent();
    // The pop-up classes are matched by name through the meta-object, so no private Qt header is
    // needed.
    if (!popupItem->isVisible() || !popup || !popup->inherits("QQuickPopup"))
        return false;
    return popup->property("modal").toBool() || popup->property("focus").toBool();
}
}

InputGate::InputGate(QQuickItem *parent)
    : QQuickItem(parent)
{
    // A clipping item that holds no point is passed by with all its children.
    setFlag(ItemClipsChildrenToShape);
}

void InputGate::setHost(ShellHost *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    m_host = host;
    if (m_host)
        connect(m_host, &ShellHost::routeCountChanged, this, &InputGate::recheck);
    Q_EMIT hostChanged();
    recheck();
}

bool InputGate::contains(const QPointF &point) const
{
    return !m_shut && QQuickItem::contains(point);
}

void InputGate::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
    // Without a window this is null, and watchOverlay() then lets go of the old overlay and its
    // pop-ups.
    m_content = value.window ? value.window->contentItem() : nullptr;
    // The window's pop-up layer is made when the first pop-up asks for it; it is looked for once it is whole.
    if (m_content)
        connect(m_content, &QQuickItem::childrenChanged, this, &InputGate::watchOverlay, Qt::QueuedConnection);
    // Covers an overlay that exists already, for which childrenChanged would not fire.
    watchOverlay();
}

void InputGate::watchOverlay()
{
    QQuickItem *found = nullptr;
    if (m_content) {
        for (QQuickItem *child : m_content->childItems()) {
            if (child->inherits("QQuickOverlay"))
                found = child;
        }
    }
    if (found == m_overlay)
        return;
    if (m_overlay)
        disconnect(m_overlay, nullptr, this, nullptr);
    m_overlay = found;
    if (m_overlay)
        connect(m_overlay, &QQuickItem::childrenChanged, this, &InputGate::watchPopups);
    watchPopups();
}

void InputGate::watchPopups()
{
    for (const QMetaObject::Connection &c : std::as_const(m_watches))
        disconnect(c);
    // The list is rebuilt whenever the overlay's children change; keeping old connections would
    // run recheck() several times for one change.
    m_watches.clear();
    if (m_overlay) {
        for (QQuickItem *child : m_overlay->childItems())
            m_watches.append(connect(child, &QQuickItem::visibleChanged, this, &InputGate::recheck));
    }
    recheck();
}

void InputGate::recheck()
{
    bool shut = m_host && m_host->routeCount() > 0;
    if (!shut && m_overlay) {
        const QList<QQuickItem *> children = m_overlay->childItems();
        shut = std::any_of(children.cbegin(), children.cend(), takesInput);
    }
    if (shut == m_shut)
        return;
    m_shut = shut;
    Q_EMIT shutChanged();
}
