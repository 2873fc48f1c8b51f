/*
 * Declares a window double whose getters read public fields, so a test can set the starting state
 * directly and read the outcome. Changing a field by hand adds nothing to `log`; calls that act on
 * the window go through the private step.
 */
#pragma once

#include "window_control.h"

#include <QSet>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

// An in-memory window for tests: keeps the state the steps set, logs every step by name ("show", "setSize"...)
// and fails the steps named in `failing` with "<step> failed".
class FakeWindowControl : public WindowControl
{
    Q_OBJECT
public:
    using WindowControl::WindowControl;

    // There is no state to change, so only the log and a planned failure show that it ran; focus
    // works the same way.
    Result ensureInitialized() override { return step(u"ensureInitialized"_s); }
    QCoro::Task<Result> waitUntilReadyToShow() override;

    bool isFullScreen() const override { return fullScreen; }
    Result setFullScreen(bool on) override;
    bool isMaximized() const override { return maximized; }
    Result unmaximize() override;
    bool isMinimized() const override { return minimizedState; }
    Result minimize() override;
    Result restore() override;
    bool isVisible() const override { return visible; }
    Result show() override;
    Result focus() override { return step(u"focus"_s); }
    Result setTitle(const QString &text) override;
    Result setMinimumSize(QSize size) override;
    Result setSize(QSize size) override;
    QRect bounds() const override { return geometry; }
    Result setBounds(QRect bounds) override;
    Result alignBottomRight() override;
    Result setAlwaysOnTop(bool on) override;
    bool isAlwaysOnTop() const override { return alwaysOnTop; }
    Result setPreventClose(bool on) override;
    Result destroy() override;

    // The screen's available area, for alignBottomRight.
    QRect screen{0, 0, 1920, 1080};

    bool fullScreen = false;
    bool maximized = false;
    bool minimizedState = false;
    // Starts hidden; show sets it, and no method here clears it.
    bool visible = false;
    bool alwaysOnTop = false;
    // Stored for the test to read; it does not hold back destroy.
    bool preventClose = false;
    bool destroyedState = false;
    QString title;
    QSize minimumSize;
    // Shared by setSize, setBounds and alignBottomRight, and read through bounds.
    QRect geometry{10, 10, 1240, 780};

    // Entries are method names such as "setSize", and stay in force until the test removes them.
    QSet<QString> failing;
    QStringList log;

private:
    Result step(const QString &name);
};
