/*
 * Puts the WindowControl interface on a QWindow held through a QPointer. Calls go in through the
 * overrides and window events come back through the event filter. waitUntilReadyToShow gives a
 * task to await, while the other operations answer directly.
 */
#pragma once

#include "window_control.h"

#include <QPointer>
#include <QWindow>

// Window control over the engine's top-level Qt window.
class QtWindowControl : public WindowControl
{
    Q_OBJECT
public:
    explicit QtWindowControl(QWindow *window, QObject *parent = nullptr);

    Result ensureInitialized() override;
    QCoro::Task<Result> waitUntilReadyToShow() override;
    bool isFullScreen() const override;
    Result setFullScreen(bool on) override;
    bool isMaximized() const override;
    Result unmaximize() override;
    bool isMinimized() const override;
    Result minimize() override;
    Result restore() override;
    bool isVisible() const override;
    Result show() override;
    Result focus() override;
    Result setTitle(const QString &title) override;
    Result setMinimumSize(QSize size) override;
    Result setSize(QSize size) override;
    QRect bounds() const override;
    Result setBounds(QRect bounds) override;
    Result alignBottomRight() override;
    Result setAlwaysOnTop(bool on) override;
    bool isAlwaysOnTop() const override;
    Result setPreventClose(bool on) override;
    Result destroy() override;

protected:
    // Returning true stops the event before the watched object sees it; false lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Result missing() const;
    bool firstFrameShown() const;

    // Reads null once the window is deleted, so check it before use.
    QPointer<QWindow> m_window;
    bool m_preventClose = false;
    bool m_wasActive = false;
    // A set of flags, in which maximized and minimized can be set together.
    Qt::WindowStates m_lastStates;
};
