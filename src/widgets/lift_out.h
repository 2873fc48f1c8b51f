#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "part_registry.h"

// Says when a LiftHost comes or goes, for the items waiting for one.
class LiftHosts : public QObject
{
    Q_OBJECT
public:
    static LiftHosts *instance();

Q_SIGNALS:
    void changed();
};

// Where the moving parts of `over` draw, above the picture kept of it (see StillPicture): declared after the
// picture, in the same parent.
class LiftHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *over READ over WRITE setOver NOTIFY overChanged)
public:
    explicit LiftHost(QQuickItem *parent = nullptr);
    ~LiftHost() override;

    QQuickItem *over() const { return m_over; }
    void setOver(QQuickItem *over);
    // The host of the nearest part around `item` that has one.
    static LiftHost *around(QQuickItem *item, QQuickItem **part = nullptr);

Q_SIGNALS:
    void overChanged();

private:
    QPointer<QQuickItem> m_over;
    PartEntry<LiftHost> m_entry;
};

// Draws `item` in the LiftHost of the part it lies in, over the place it would have there: its parent's rect,
// clipped as the nearest clipping item between, shown while its parent is and faded as the items between. So
// a motion of its own (a ring turning) changes nothing in the part, and a picture kept of the part is not drawn
// again for it. Without a host around it, it only covers its parent. Follows moves, not scales or rotations.
class LiftOut : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool lifted READ lifted NOTIFY liftedChanged)
public:
    explicit LiftOut(QObject *parent = nullptr);
    ~LiftOut() override;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    bool lifted() const { return m_box != nullptr && m_item && m_item->parentItem() == m_box; }

Q_SIGNALS:
    void itemChanged();
    void liftedChanged();

private:
    void attach();
    void detach();
    void reattach();
    void place();

    QPointer<QQuickItem> m_item;
    // The item's own parent: where it would be drawn.
    QPointer<QQuickItem> m_place;
    QPointer<LiftHost> m_host;
    QPointer<QQuickItem> m_part;
    // In the host: clips to the place's nearest clipping item and holds the item.
    QPointer<QQuickItem> m_box;
    QList<QMetaObject::Connection> m_following;
};
