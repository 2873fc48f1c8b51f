/*
 * Turns momentary changes, lasting motion, focus and nested instances into one flag, which rises
 * when a single-shot timer runs out undisturbed. followMotion gathers the lasting reasons into
 * m_inMotion and stops the timer while one holds; stir restarts it for a passing change. Both also
 * reach the instance around the watched item, through holdFor and stir, so an inner list keeps the
 * outer part from settling.
 */
#include "stillness.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

Stillness::Stillness(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(defaultSettle);
    // Inside another's part, the outer picture holds this part: a picture inside a picture would not be drawn
    // again when the inner one changes.
    connect(&m_timer, &QTimer::timeout, this, [this] { setStill(!m_inMotion && !around()); });
    m_timer.start();
}

// Without this release the outer instance would keep this one among its holders and never settle
// again.
Stillness::~Stillness()
{
    if (m_around)
        m_around->holdFor(this, false);
}

void Stillness::setPart(QQuickItem *part)
{
    if (part == m_part)
        return;
    disconnect(m_partWindow);
    m_part = part;
    m_entry.set(this, part);
    if (part)
        m_partWindow = connect(part, &QQuickItem::windowChanged, this, &Stillness::followFocus);
    Q_EMIT partChanged();
    followFocus();
}

void Stillness::setPointer(QPointF pointer)
{
    if (pointer == m_pointer)
        return;
    m_pointer = pointer;
    Q_EMIT pointerChanged();
    stir();
}

// Runs again whenever the part changes window: the focus signal belongs to the window, so the old
// connection is dropped and the focus judged afresh.
void Stillness::followFocus()
{
    disconnect(m_windowFocus);
    if (QQuickWindow *window = m_part ? m_part->window() : nullptr)
        m_windowFocus = connect(window, &QQuickWindow::activeFocusItemChanged, this, &Stillness::checkFocus);
    checkFocus();
}

void Stillness::checkFocus()
{
    QQuickItem *focus = m_part && m_part->window() ? m_part->window()->activeFocusItem() : nullptr;
    const bool focused = focus && (focus == m_part || m_part->isAncestorOf(focus));
    if (focused == m_focused)
        return;
    m_focused = focused;
    followMotion();
}

Stillness *Stillness::around() const
{
    return m_watched ? PartEntry<Stillness>::around(m_watched->parentItem(), this) : nullptr;
}

// Each inner instance is listed at most once, and a repeated call changes nothing. A real change
// goes through followMotion, which passes the hold on to the next part outwards.
void Stillness::holdFor(const Stillness *inner, bool held)
{
    if (held == m_holders.contains(inner))
        return;
    if (held)
        m_holders << inner;
    else
        m_holders.removeAll(inner);
    followMotion();
}

void Stillness::setWatched(QQuickItem *item)
{
    if (item == m_watched)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_watching))
        disconnect(c);
    m_watching.clear();
    m_watched = item;
    if (item) {
        // A list's own signals where the item has them (a Flickable's scroll and motion, a view's count).
        const QMetaObject *meta = item->metaObject();
        // Signals are looked up by name, so any item type can be watched; one it lacks gives index
        // -1 and is skipped. The handlers are found by name too, so stir and followMotion must
        // stay slots.
        const auto watch = [&](const char *signal, const char *slot) {
            const int index = meta->indexOfSignal(signal);
            if (index >= 0)
                m_watching << connect(item, meta->method(index), this,
                                      metaObject()->method(metaObject()->indexOfSlot(slot)));
        };
        watch("contentYChanged()", "stir()");
        watch("countChanged()", "stir()");
        watch("widthChanged()", "stir()");
        watch("heightChanged()", "stir()");
        watch("movingChanged()", "followMotion()");
    }
    Q_EMIT watchedChanged();
    followMotion();
}

void Stillness::setMoving(bool moving)
{
    if (moving == m_moving)
        return;
    m_moving = moving;
    Q_EMIT movingChanged();
    followMotion();
}

void Stillness::followMotion()
{
    // An item without a `moving` property yields an invalid variant, which reads as false.
    const bool inMotion = m_moving || (m_watched && m_watched->property("moving").toBool()) || m_focused
        || !m_holders.isEmpty();
    Stillness *outer = around();
    // The surrounding part can differ from last time, so the old one is released before the new
    // one is held. This comes before the early return below, as the outer one may change while
    // this motion does not.
    if (m_around != outer) {
        if (m_around)
            m_around->holdFor(this, false);
        m_around = outer;
    }
    if (outer)
        outer->holdFor(this, inMotion);
    if (inMotion == m_inMotion)
        return;
    m_inMotion = inMotion;
    if (inMotion) {
        m_timer.stop();
        setStill(false);
    } else {
        m_timer.start();
    }
}

void Stillness::setSettle(int ms)
{
    ms = qMax(0, ms);
    if (ms == m_timer.interval())
        return;
    m_timer.setInterval(ms);
    Q_EMIT settleChanged();
    // A part that is already still stays so; one that is waiting starts its wait over with the new
    // interval.
    if (!m_still && !m_inMotion)
        m_timer.start();
}

void Stillness::stir()
{
    if (Stillness *outer = around())
        outer->stir();
    setStill(false);
    // During motion the timer stays stopped; followMotion starts it once the last reason ends.
    if (!m_inMotion)
        m_timer.start();
}

void Stillness::setStill(bool still)
{
    if (still == m_still)
        return;
    m_still = still;
    Q_EMIT stillChanged();
}
