/*
 * Simulates a window by keeping its state in plain fields. Each operation passes through step,
 * which logs its name and returns a failure or nothing. A field changes only when step returned
 * nothing, so a refused operation leaves the window as it was.
 */
#include "fake_window_control.h"

using namespace Qt::Literals::StringLiterals;

WindowControl::Result FakeWindowControl::step(const QString &name)
{
    // Logged before the failure check, so `log` shows attempts, not successes. With "show" in
    // `failing` the result is "show failed".
    log.append(name);
    if (failing.contains(name))
        return name + u" failed"_s;
    return std::nullopt;
}

QCoro::Task<WindowControl::Result> FakeWindowControl::waitUntilReadyToShow()
{
    // Nothing is awaited, so the task is done when the call returns.
    co_return step(u"waitUntilReadyToShow"_s);
}

WindowControl::Result FakeWindowControl::setFullScreen(bool on)
{
    auto r = step(u"setFullScreen"_s);
    if (!r)
        fullScreen = on;
    return r;
}

WindowControl::Result FakeWindowControl::unmaximize()
{
    auto r = step(u"unmaximize"_s);
    if (!r)
        maximized = false;
    return r;
}

WindowControl::Result FakeWindowControl::minimize()
{
    auto r = step(u"minimize"_s);
    if (!r)
        minimizedState = true;
    return r;
}

WindowControl::Result FakeWindowControl::restore()
{
    auto r = step(u"restore"_s);
    // Undoes minimize only; `maximized` and `visible` keep their values.
    if (!r)
        minimizedState = false;
    return r;
}

WindowControl::Result FakeWindowControl::show()
{
    auto r = step(u"show"_s);
    if (!r)
        visible = true;
    return r;
}

WindowControl::Result FakeWindowControl::setTitle(const QString &text)
{
    auto r = step(u"setTitle"_s);
    if (!r)
        title = text;
    return r;
}

WindowControl::Result FakeWindowControl::setMinimumSize(QSize size)
{
    auto r = step(u"setMinimumSize"_s);
    if (!r)
        minimumSize = size;
    return r;
}

WindowControl::Result FakeWindowControl::setSize(QSize size)
{
    auto r = step(u"setSize"_s);
    // The top left corner stays where it was.
    if (!r)
        geometry.setSize(size);
    return r;
}

WindowControl::Result FakeWindowControl::setBounds(QRect bounds)
{
    auto r = step(u"setBounds"_s);
    if (!r)
        geometry = bounds;
    return r;
}

WindowControl::Result FakeWindowControl::alignBottomRight()
{
    auto r = step(u"alignBottomRight"_s);
    // QRect's bottom right is the last pixel inside, (1919, 1079) for the default screen, so the
    // default 1240 by 780 window gets its top left at (680, 300).
    if (!r)
        geometry.moveBottomRight(screen.bottomRight());
    return r;
}

WindowControl::Result FakeWindowControl::setAlwaysOnTop(bool on)
{
    auto r = step(u"setAlwaysOnTop"_s);
    if (!r)
        alwaysOnTop = on;
    return r;
}

WindowControl::Result FakeWindowControl::setPreventClose(bool on)
{
    auto r = step(u"setPreventClose"_s);
    if (!r)
        preventClose = on;
    return r;
}

WindowControl::Result FakeWindowControl::destroy()
{
    auto r = step(u"destroy"_s);
    if (!r)
        destroyedState = true;
    return r;
}
