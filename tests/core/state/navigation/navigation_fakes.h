#pragma once

#include "core/state/app_window.h"
#include "core/state/page_host.h"

#include <QList>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// A window that records every operation by name, in order: "wake", "front", "front+top", "callMode",
// "exitCallMode", "releaseTop", "toast:<title>|<body>". Focus and call mode are set by the test.
class RecordingWindow : public AppWindow
{
public:
    bool focused() const override { return isFocused; }
    bool inCallMode() const override { return callMode; }
    void wakeScreen() override { log.append(u"wake"_s); }
    void bringToFront(bool alwaysOnTop) override
    {
        log.append(alwaysOnTop ? u"front+top"_s : u"front"_s);
    }
    void enterCallMode() override { log.append(u"callMode"_s); }
    void exitCallMode() override { log.append(u"exitCallMode"_s); }
    void releaseTop() override { log.append(u"releaseTop"_s); }
    void toast(const QString &title, const QString &body, std::function<void()> onClick) override
    {
        log.append(u"toast:"_s + title + u'|' + body);
        clicks.append(std::move(onClick));
    }
    void setOnBlur(std::function<void()> callback) override { onBlur = std::move(callback); }
    void setOnChanged(std::function<void()> callback) override { onChanged = std::move(callback); }

    bool isFocused = true;
    bool callMode = false;
    QStringList log;
    QList<std::function<void()>> clicks;
    std::function<void()> onBlur;
    std::function<void()> onChanged;
};

// A page stack: the first page is always there, pushed routes lie above it.
class FakePageHost : public PageHost
{
public:
    void push(PageRoute route) override { routes.append(route); }
    bool canPop() const override { return !routes.isEmpty(); }
    void pop() override
    {
        if (routes.isEmpty())
            return;
        const PageRoute top = routes.takeLast();
        if (top.result)
            top.result->close();
    }
    void popToFirst() override
    {
        ++popToFirstCalls;
        while (!routes.isEmpty())
            pop();
    }
    // The top page closes itself with a value, as a page's own "done" does.
    void finish(const QVariant &value)
    {
        const PageRoute top = routes.takeLast();
        if (top.result)
            top.result->close(value);
    }

    QList<PageRoute> routes;
    int popToFirstCalls = 0;
};
