#include "channel_switch.h"

#include "dust_key.h"
#include "dust_transition.h"
#include "shell_host.h"

#include <QQuickWindow>

void ChannelSwitch::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ChannelSwitch::setContext(QQuickItem *context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

void ChannelSwitch::setSwitching(bool switching)
{
    if (m_switching == switching)
        return;
    m_switching = switching;
    Q_EMIT switchingChanged();
}

void ChannelSwitch::choose(Navigation::Channel channel)
{
    run(channel);
}

QCoro::Task<bool> ChannelSwitch::run(Navigation::Channel channel)
{
    if (!m_state || m_switching || channel == m_state->navigation()->channel())
        co_return false;
    QPointer self(this);
    setSwitching(true);
    QQuickWindow *window = m_context ? m_context->window() : nullptr;
    const QSizeF area = window ? QSizeF(window->size()) : QSizeF();
    // A capture that fails or is late only loses the effect; the channel changes all the same.
    const std::optional<QImage> picture = co_await DustTransition::instance()->capture(DustKey::instance()->target());
    if (!self)
        co_return false;
    setSwitching(false);
    if (!m_state)
        co_return false;
    m_state->navigation()->setChannel(channel);
    bool played = false;
    // The list may have gone while the picture was taken: then there is nothing to play it over.
    if (picture && m_context && m_context->window())
        played = DustTransition::instance()->play(ShellHost::of(m_context), *picture, area);
    Q_EMIT switched(played);
    co_return played;
}
