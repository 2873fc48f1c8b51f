/*
 * Moves an item out of its parent into a clipping box under a host, and keeps it over the place it
 * left. Hosts enter themselves for a part in PartEntry and announce it through the LiftHosts
 * singleton; each LiftOut then detaches, searches again and attaches. place() copies geometry,
 * clip, opacity and visibility, which the item no longer inherits.
 */
#include "lift_out.h"

LiftHosts *LiftHosts::instance()
{
    static LiftHosts notifier;
    return &notifier;
}

LiftHost::LiftHost(QQuickItem *parent)
    : QQuickItem(parent)
{
}

LiftHost::~LiftHost()
{
    // The entry goes before the signal, because lifts search again while it is emitted and must
    // not find this host.
    m_entry.clear();
    Q_EMIT LiftHosts::instance()->changed();
}

void LiftHost::setOver(QQuickItem *over)
{
    if (over == m_over)
        return;
    m_over = over;
    m_entry.set(this, over, [] { Q_EMIT LiftHosts::instance()->changed(); });
    Q_EMIT overChanged();
    Q_EMIT LiftHosts::instance()->changed();
}

LiftHost *LiftHost::around(QQuickItem *item, QQuickItem **part)
{
    return PartEntry<LiftHost>::around(item, nullptr, part);
}

LiftOut::LiftOut(QObject *parent)
    : QObject(parent)
{
}

LiftOut::~LiftOut()
{
    detach();
}

void LiftOut::setItem(QQuickItem *item)
{
    if (item == m_item)
        return;
    // The old item goes back while m_item and m_place still name it; only then is the new item's
    // parent read as its place.
    detach();
    m_item = item;
    m_place = item ? item->parentItem() : nullptr;
    attach();
    Q_EMIT itemChanged();
}

void LiftOut::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_following))
        disconnect(c);
    m_following.clear();
    // Read before the box is deleted, since lifted() compares the item's parent with the box.
    const bool was = lifted();
    if (was && m_place)
        m_item->setParentItem(m_place);
    delete m_box;
    m_host = nullptr;
    m_part = nullptr;
    if (was)
        Q_EMIT liftedChanged();
}

void LiftOut::reattach()
{
    QPointer<QQuickItem> item = m_item;
    detach();
    m_item = item;
    attach();
}

// Follows every item from the place up to the part: any of them moving, resizing, clipping, fading, hiding or
// changing parent moves the lifted item; a host coming or going lifts it again or puts it back.
void LiftOut::attach()
{
    if (!m_item || !m_place)
        return;
    QQuickItem *part = nullptr;
    m_host = LiftHost::around(m_place, &part);
    m_part = part;
    // One above the part, so that the loop includes the part itself; without a host it is null and
    // the loop runs to the root.
    QQuickItem *end = m_part ? m_part->parentItem() : nullptr;
    for (QQuickItem *at = m_place; at && at != end; at = at->parentItem()) {
        m_following << connect(at, &QQuickItem::parentChanged, this, &LiftOut::reattach);
        // Without a host, ancestors matter only for a change of parent, which may bring the place
        // into a hosted part.
        if (at != m_place && !m_host)
            continue;
        m_following << connect(at, &QQuickItem::xChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::yChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::widthChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::heightChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::opacityChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::visibleChanged, this, &LiftOut::place);
        m_following << connect(at, &QQuickItem::clipChanged, this, &LiftOut::place);
    }
    m_following << connect(m_place, &QObject::destroyed, this, [this] {
        m_place.clear();
        detach();
    });
    m_following << connect(LiftHosts::instance(), &LiftHosts::changed, this, &LiftOut::reattach);
    if (!m_host) {
        place();
        return;
    }
    m_box = new QQuickItem(m_host);
    m_box->setClip(true);
    m_item->setParentItem(m_box);
    place();
    Q_EMIT liftedChanged();
}

void LiftOut::place()
{
    if (!m_item || !m_place)
        return;
    if (!lifted()) {
        m_item->setPosition({0, 0});
        m_item->setSize(m_place->size());
        return;
    }
    if (!m_host || !m_part)
        return;
    // The nearest clipping item between the place and the part, else the host's whole area.
    QRectF clip(QPointF(0, 0), m_host->size());
    qreal opacity = 1;
    bool clipped = false;
    QQuickItem *end = m_part->parentItem();
    for (QQuickItem *at = m_place; at && at != end; at = at->parentItem()) {
        // Multiplied because the box is outside these items: 0.5 inside 0.8 gives 0.4.
        opacity *= at->opacity();
        if (!clipped && at->clip() && at != m_place) {
            clip = at->mapRectToItem(m_host, QRectF(QPointF(0, 0), at->size()));
            clipped = true;
        }
    }
    // The box moves first, as the item is mapped into it: with the box at (10,20) and the place at
    // (10,0) in the host, the item lands at (0,-20) and its top is cut off.
    m_box->setPosition(clip.topLeft());
    m_box->setSize(clip.size());
    m_box->setOpacity(opacity);
    m_box->setVisible(m_place->isVisible());
    m_item->setPosition(m_place->mapToItem(m_box, QPointF(0, 0)));
    m_item->setSize(m_place->size());
}
