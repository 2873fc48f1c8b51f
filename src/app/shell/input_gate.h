// Shuts the pointer out of everything it holds while an overlay is up: an open route of the shell host, or a
// pop-up that takes input (a modal or focused one: menus, cards, sheets; not tooltips). Qt Quick hands a press
// on to the pointer handlers beneath an item that accepted it, so an overlay alone does not keep its taps.
#pragma once

#include "shell_host.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class InputGate : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ShellHost *host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(bool shut READ shut NOTIFY shutChanged)

public:
    explicit InputGate(QQuickItem *parent = nullptr);

    ShellHost *host() const { return m_host; }
    void setHost(ShellHost *host);
    bool shut() const { return m_shut; }

    // Shut, the gate holds no point, and the pointer's delivery passes by all it holds.
    bool contains(const QPointF &point) const override;

Q_SIGNALS:
    void hostChanged();
    void shutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchOverlay();
    void watchPopups();
    void recheck();

    QPointer<ShellHost> m_host;
    QPointer<QQuickItem> m_content;
    QPointer<QQuickItem> m_overlay;
    QList<QMetaObject::Connection> m_watches;
    bool m_shut = false;
};
