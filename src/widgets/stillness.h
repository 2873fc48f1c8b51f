#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Whether a part of the screen has stood still for `settle` ms: while it has, a picture kept of it can be shown
// in its place (`layer.enabled: calm.still`), so that a frame asked for by something else (a background's step,
// a caret's blink) does not draw it again. Anything that moves or changes it calls `stir()`, or holds `moving`
// while it lasts; the part is then drawn as it is until it settles again, so a scroll or an open never pays for
// the picture.
class Stillness : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool still READ still NOTIFY stillChanged)
    Q_PROPERTY(bool moving READ moving WRITE setMoving NOTIFY movingChanged)
    Q_PROPERTY(int settle READ settle WRITE setSettle NOTIFY settleChanged)
public:
    static constexpr int defaultSettle = 1000;

    explicit Stillness(QObject *parent = nullptr);

    bool still() const { return m_still; }
    bool moving() const { return m_moving; }
    void setMoving(bool moving);
    int settle() const { return m_timer.interval(); }
    void setSettle(int ms);

    // Not still from now until `settle` ms after the last call.
    Q_INVOKABLE void stir();

Q_SIGNALS:
    void stillChanged();
    void movingChanged();
    void settleChanged();

private:
    void setStill(bool still);

    QTimer m_timer;
    bool m_still = false;
    bool m_moving = false;
};
