#include "fake_window_control.h"

WindowControl::Result FakeWindowControl::step(const QString &name)
{
    log.append(name);
    if (failing.contains(name))
        return name + QStringLiteral(" failed");
    return std::nullopt;
}

QCoro::Task<WindowControl::Result> FakeWindowControl::waitUntilReadyToShow()
{
    co_return step(QStringLiteral("waitUntilReadyToShow"));
}

WindowControl::Result FakeWindowControl::setFullScreen(bool on)
{
    auto r = step(QStringLiteral("setFullScreen"));
    if (!r)
        fullScreen = on;
    return r;
}

WindowControl::Result FakeWindowControl::unmaximize()
{
    auto r = step(QStringLiteral("unmaximize"));
    if (!r)
        maximized = false;
    return r;
}

WindowControl::Result FakeWindowControl::minimize()
{
    auto r = step(QStringLiteral("minimize"));
    if (!r)
        minimizedState = true;
    return r;
}

WindowControl::Result FakeWindowControl::restore()
{
    auto r = step(QStringLiteral("restore"));
    if (!r)
        minimizedState = false;
    return r;
}

WindowControl::Result FakeWindowControl::show()
{
    auto r = step(QStringLiteral("show"));
    if (!r)
        visible = true;
    return r;
}

WindowControl::Result FakeWindowControl::setTitle(const QString &text)
{
    auto r = step(QStringLiteral("setTitle"));
    if (!r)
        title = text;
    return r;
}

WindowControl::Result FakeWindowControl::setMinimumSize(QSize size)
{
    auto r = step(QStringLiteral("setMinimumSize"));
    if (!r)
        minimumSize = size;
    return r;
}

WindowControl::Result FakeWindowControl::setSize(QSize size)
{
    auto r = step(QStringLiteral("setSize"));
    if (!r)
        geometry.setSize(size);
    return r;
}

WindowControl::Result FakeWindowControl::setBounds(QRect bounds)
{
    auto r = step(QStringLiteral("setBounds"));
    if (!r)
        geometry = bounds;
    return r;
}

WindowControl::Result FakeWindowControl::alignBottomRight()
{
    auto r = step(QStringLiteral("alignBottomRight"));
    if (!r)
        geometry.moveBottomRight(screen.bottomRight());
    return r;
}

WindowControl::Result FakeWindowControl::setAlwaysOnTop(bool on)
{
    auto r = step(QStringLiteral("setAlwaysOnTop"));
    if (!r)
        alwaysOnTop = on;
    return r;
}

WindowControl::Result FakeWindowControl::setPreventClose(bool on)
{
    auto r = step(QStringLiteral("setPreventClose"));
    if (!r)
        preventClose = on;
    return r;
}

WindowControl::Result FakeWindowControl::destroy()
{
    auto r = step(QStringLiteral("destroy"));
    if (!r)
        destroyedState = true;
    return r;
}
