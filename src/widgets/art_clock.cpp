#include "art_clock.h"

#include <QQuickItem>
#include <QQuickWindow>

ArtClock::ArtClock(QObject *attachee)
    : QObject(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &ArtClock::follow);
        follow(item->window());
    }
}

void ArtClock::follow(QQuickWindow *window)
{
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &ArtClock::refresh);
    refresh();
}

void ArtClock::refresh()
{
    const bool running = m_window && m_window->visibility() != QWindow::Hidden
                         && m_window->visibility() != QWindow::Minimized;
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
}
