#pragma once

#include "core/state/app_window.h"
#include "core/state/page_host.h"

#include <QList>
#include <QStringList>

// A window that records every operation by name, in order: "wake", "front", "front+top", "callMode",
// "exitCallMode", "releaseTop", "toast:<title>|<body>". Focus and call mode are set by the test.
class RecordingWindow : public AppWindow
{
public:
    bool focused() const override { return isFocused; }
    bool inCallMode() const override { return callMode; }
    void wakeScreen() override { log.append(QStringLiteral("wake")); }
    void bringToFront(bool alwaysOnTop) override
    {
        log.append(alwaysOnTop ? QStringLiteral("front+top") : QStringLiteral("front"));
    }
    void enterCallMode() override { log.append(QStringLiteral("callMode")); }
    void exitCallMode() override { log.append(QStringLiteral("exitCallMode")); }
    void releaseTop() override { log.append(QStringLiteral("releaseTop")); }
    void toast(const QString &title, const QString &body, std::function<void()> onClick) override
    {
        log.append(QStringLiteral("toast:") + title + u'|' + body);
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
