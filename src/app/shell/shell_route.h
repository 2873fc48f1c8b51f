// A modal layer of the window's overlay (a menu, an alert, a dialog): it closes once, with a result or without.
#pragma once

#include <QColor>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class ShellRoute : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Set by close(); the view runs its closing animation and then calls finish().
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    // A tap on the barrier or Escape closes the route without a result; such a route claims Escape from the
    // application's own handler while it is open.
    Q_PROPERTY(bool dismissible READ dismissible WRITE setDismissible NOTIFY dismissibleChanged)

public:
    explicit ShellRoute(QQuickItem *parent = nullptr);

    bool closing() const { return m_closing; }
    bool dismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible);

    // Starts closing with a chosen value; later calls are ignored.
    Q_INVOKABLE void close(const QVariant &value);
    // Starts closing without a result.
    Q_INVOKABLE void dismiss();
    // The closing animation is over: reports the result and removes the route.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void closingChanged();
    void dismissibleChanged();
    // Once per route, when it starts closing: `chosen` false when it was dismissed.
    void closed(const QVariant &value, bool chosen);
    // Once per route, when the closing animation is over and the route goes: its answer.
    void finished(const QVariant &value, bool chosen);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_closing = false;
    bool m_dismissible = true;
    bool m_finished = false;
    bool m_chosen = false;
    QVariant m_value;
};
