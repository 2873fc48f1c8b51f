/*
 * Abstract interface for driving the application window: a concrete subclass supplies the
 * behaviour, callers change the window through the steps and read it through the const queries,
 * and the signals report what happens to it.
 */
#pragma once

#include "plugin_export.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>

// Control of the one top-level window. Each step returns an error text on failure, nothing on success.
class KESTRIVEL_PLUGIN_API WindowControl : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *pluginName = "window_control";
    using Result = std::optional<QString>;

    using QObject::QObject;

    // A Result tests true when it holds an error text, so the true branch of a check is the
    // failure path.
    virtual Result ensureInitialized() = 0;
    // The one step that is a coroutine: its Result comes from co_await, while the other steps
    // return theirs directly.
    virtual QCoro::Task<Result> waitUntilReadyToShow() = 0;

    virtual bool isFullScreen() const = 0;
    virtual Result setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual Result unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual Result minimize() = 0;
    virtual Result restore() = 0;
    virtual bool isVisible() const = 0;
    virtual Result show() = 0;
    virtual Result focus() = 0;
    virtual Result setTitle(const QString &title) = 0;
    virtual Result setMinimumSize(QSize size) = 0;
    virtual Result setSize(QSize size) = 0;
    virtual QRect bounds() const = 0;
    virtual Result setBounds(QRect bounds) = 0;
    virtual Result alignBottomRight() = 0;
    virtual Result setAlwaysOnTop(bool on) = 0;
    virtual bool isAlwaysOnTop() const = 0;
    virtual Result setPreventClose(bool on) = 0;
    virtual Result destroy() = 0;

Q_SIGNALS:
    void focused();
    void blurred();
    void minimized();
    void restored();
    void closeRequested();
};
