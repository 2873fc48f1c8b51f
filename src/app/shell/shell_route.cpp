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
    emit dismissibleChanged();
}

void ShellRoute::close(const QVariant &value)
{
    if (m_closing)
        return;
    m_chosen = true;
    m_value = value;
    m_closing = true;
    emit closingChanged();
}

void ShellRoute::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    emit closingChanged();
}

void ShellRoute::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    setVisible(false);
    emit finished(m_value, m_chosen);
    deleteLater();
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
