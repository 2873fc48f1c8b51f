#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Whether a part of the screen has stood still for `settle` ms: while it has, a picture kept of it can be shown
// in its place (see StillPicture), so that a frame asked for by something else (a background's step, a caret's
// blink) does not draw it again. The `watched` list stirs it whenever it scrolls, its count or size changes, and
// holds it while it moves; `moving` holds it for a motion of the caller's own, and `stir()` for any other change.
// The part is then drawn as it is until it settles again, so a scroll or an open never pays for the picture.
class Stillness : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool still READ still NOTIFY stillChanged)
    Q_PROPERTY(QQuickItem *watched READ watched WRITE setWatched NOTIFY watchedChanged)
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    Q_PROPERTY(int settle READ settle WRITE setSettle NOTIFY settleChanged)
public:
    static constexpr int defaultSettle = 1000;

    explicit Stillness(QObject *parent = nullptr);

    bool still() const { return m_still; }
    QQuickItem *watched() const { return m_watched; }
    void setWatched(QQuickItem *item);
    bool moving() const { return m_moving; }
    void setMoving(bool moving);
    int settle() const { return m_timer.interval(); }
    void setSettle(int ms);

public Q_SLOTS:
    // Not still from now until `settle` ms after the last call.
    void stir();

Q_SIGNALS:
    void stillChanged();
    void watchedChanged();
    void movingChanged();
    void settleChanged();

private Q_SLOTS:
    void followMotion();

private:
    void setStill(bool still);

    QTimer m_timer;
    QPointer<QQuickItem> m_watched;
    QList<QMetaObject::Connection> m_watching;
    bool m_still = false;
    bool m_moving = false;
    // `moving`, or the watched list moving.
    bool m_inMotion = false;
};
