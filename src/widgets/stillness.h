#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "part_registry.h"

class QQuickItem;

// Whether a part of the screen has stood still for `settle` ms: while it has, a picture kept of it can be shown
// in its place (see StillPicture), so that a frame asked for by something else (a background's step, a caret's
// blink) does not draw it again. The `watched` list stirs it whenever it scrolls, its count or size changes, and
// holds it while it moves; `moving` holds it for a motion of the caller's own, and `stir()` for any other change.
// The part is then drawn as it is until it settles again, so a scroll or an open never pays for the picture.
// With `part` (the item its picture shows), a Stillness watching a list inside the part stirs and holds this
// one too, and so does the window's focus inside it (a caret blinks there); the inner one is then never still
// itself, its part being in the outer picture.
class Stillness : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool still READ still NOTIFY stillChanged)
    Q_PROPERTY(QQuickItem *watched READ watched WRITE setWatched NOTIFY watchedChanged)
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    Q_PROPERTY(int settle READ settle WRITE setSettle NOTIFY settleChanged)
    Q_PROPERTY(QQuickItem *part READ part WRITE setPart NOTIFY partChanged)
    // Where the pointer is over the part (a HoverHandler's point): a move stirs, the same place again does not.
    Q_PROPERTY(QPointF pointer READ pointer WRITE setPointer NOTIFY pointerChanged)
public:
    static constexpr int defaultSettle = 1000;

    explicit Stillness(QObject *parent = nullptr);
    ~Stillness() override;

    bool still() const { return m_still; }
    QQuickItem *watched() const { return m_watched; }
    void setWatched(QQuickItem *item);
    bool moving() const { return m_moving; }
    void setMoving(bool moving);
    int settle() const { return m_timer.interval(); }
    void setSettle(int ms);
    QQuickItem *part() const { return m_part; }
    void setPart(QQuickItem *part);
    QPointF pointer() const { return m_pointer; }
    void setPointer(QPointF pointer);

public Q_SLOTS:
    // Not still from now until `settle` ms after the last call.
    void stir();

Q_SIGNALS:
    void stillChanged();
    void watchedChanged();
    void movingChanged();
    void settleChanged();
    void partChanged();
    void pointerChanged();

private Q_SLOTS:
    void followMotion();

private:
    void setStill(bool still);
    // The Stillness of the nearest part around the watched list, other than this one.
    Stillness *around() const;
    void holdFor(const Stillness *inner, bool held);
    void followFocus();
    void checkFocus();

    QTimer m_timer;
    QPointer<QQuickItem> m_watched;
    QPointer<QQuickItem> m_part;
    PartEntry<Stillness> m_entry;
    QMetaObject::Connection m_windowFocus;
    QMetaObject::Connection m_partWindow;
    // Stillnesses inside the part whose lists move now, and whether the focus is inside it.
    QList<const Stillness *> m_holders;
    bool m_focused = false;
    QPointF m_pointer;
    QPointer<Stillness> m_around;
    QList<QMetaObject::Connection> m_watching;
    bool m_still = false;
    bool m_moving = false;
    // `moving`, or the watched list moving.
    bool m_inMotion = false;
};
