/*
 * Closing runs in two steps: close() or dismiss() sets m_closing and emits closed() at once, then
 * finish() hides the item, emits finished() and schedules deletion. Whichever of close() and
 * dismiss() comes first wins, so the stored answer cannot change afterwards. Escape reaches
 * dismiss() through keyPressEvent() once event() has claimed the key from shortcuts.
 */
#include "shell_route.h"

#include <QKeyEvent>

ShellRoute::ShellRoute(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope);
}

void ShellRoute::setDismissible(bool dismissible)
{
    if (m_dismissible == dismissible)
        return;
    m_dismissible = dismissible;
    Q_EMIT dismissibleChanged();
}

void ShellRoute::close(const QVariant &value)
{
    if (m_closing)
        return;
    m_chosen = true;
    m_value = value;
    m_closing = true;
    Q_EMIT closingChanged();
    Q_EMIT closed(m_value, true);
}

void ShellRoute::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    Q_EMIT closingChanged();
    Q_EMIT closed(QVariant(), false);
}

// Reports an invalid value with chosen false unless close() ran. deleteLater() keeps the object
// alive until control returns to the event loop.
void ShellRoute::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    setVisible(false);
    Q_EMIT finished(m_value, m_chosen);
    deleteLater();
}

bool ShellRoute::event(QEvent *event)
{
    // Escape belongs to the open route, not to the page under it.
    if (event->type() == QEvent::ShortcutOverride && m_dismissible && !m_closing
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QQuickItem::event(event);
}

void ShellRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        dismiss();
        event->accept();
        return;
    }
    QQuickItem::keyPressEvent(event);
}
