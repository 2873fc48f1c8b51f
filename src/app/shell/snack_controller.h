// The floating snack bar of a window: one bar at a time, closed by its timer, its action or a newer bar.
#pragma once

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class SnackController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by ShellHost")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    // Invalid when the bar takes the theme's colours.
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor actionColor READ actionColor NOTIFY changed)
    // Raised by every bar shown, so the view can replay its entrance.
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    // The toolkit's usual time for a bar without a duration of its own.
    static constexpr int defaultDuration = 4000;

    explicit SnackController(QObject *parent = nullptr);

    // Options: "duration" (ms, default 4000), "persistent" (no timer; closes by its action or a newer bar),
    // "color", "actionText", "actionColor", "onAction" (a function called when the action is tapped).
    Q_INVOKABLE void show(const QString &text, const QJSValue &options = QJSValue());
    // The same from C++ (no action function).
    void show(const QString &text, const QVariantMap &options);
    Q_INVOKABLE void dismiss();
    // The action was tapped: the bar closes, then its function runs.
    Q_INVOKABLE void trigger();

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    QColor color() const { return m_color; }
    QColor actionColor() const { return m_actionColor; }
    int serial() const { return m_serial; }
    // Remaining time of the current bar's timer; -1 when none runs.
    int remaining() const { return m_timer.isActive() ? m_timer.remainingTime() : -1; }

Q_SIGNALS:
    void changed();

private:
    void present(const QString &text, int duration, bool persistent, const QColor &color, const QString &actionText,
                 const QColor &actionColor, const QJSValue &onAction);

    QTimer m_timer;
    bool m_shown = false;
    QString m_text;
    QString m_actionText;
    QColor m_color;
    QColor m_actionColor;
    QJSValue m_onAction;
    int m_serial = 0;
};
