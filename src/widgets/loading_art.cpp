/*
 * Paints four small vector items: fading ticks, a progress ring, a colour sweep and an icon of
 * arcs round a dot. Setters ignore an equal value; otherwise they store it and cause a repaint,
 * directly in SpinnerTicks and through changed() in ProgressRing and UpdatesArcs. SweepDisc has no
 * settings, and its picture depends on its size alone.
 */
#include "loading_art.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

} // namespace

SpinnerTicks::SpinnerTicks(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpinnerTicks::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SpinnerTicks::paint(QPainter *painter)
{
    const qreal radius = std::min(width(), height()) / 2;
    if (radius <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, each rotation below turns a tick around the middle of the
    // item.
    painter->translate(width() / 2, height() / 2);
    const qreal tickWidth = radius / 4.2;
    const QRectF tick(-tickWidth / 2, -radius, tickWidth, radius * 0.48);
    // The leading tick (straight up) is solid; the others fade behind it as it turns clockwise.
    for (int i = 0; i < ticks; ++i) {
        QColor c = m_color;
        // Scales the colour's own alpha: with 8 ticks the factor is 1 for the first, 0.6 for the
        // fifth and 0.3 for the last.
        c.setAlphaF(c.alphaF() * (1.0 - 0.8 * i / ticks));
        painter->save();
        // Negative angles run counter-clockwise, so tick 1 stands 45 degrees behind the leading
        // one; save and restore keep the turns from adding up.
        painter->rotate(-360.0 * i / ticks);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        painter->drawRoundedRect(tick, tickWidth / 2, tickWidth / 2);
        painter->restore();
    }
}

ProgressRing::ProgressRing(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &ProgressRing::changed, this, [this] { update(); });
}

void ProgressRing::setValue(qreal value)
{
    // NaN is replaced first, because clamp would let it through and, being unequal to itself, it
    // would count as a change each time.
    value = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

void ProgressRing::setStrokeWidth(qreal width)
{
    if (width == m_stroke)
        return;
    m_stroke = width;
    emit changed();
}

void ProgressRing::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void ProgressRing::setTrackColor(const QColor &color)
{
    if (color == m_track)
        return;
    m_track = color;
    emit changed();
}

void ProgressRing::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= m_stroke)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // Inset by half the stroke, since the pen straddles the line: a 40 px side with a stroke of 4
    // gives a 36 px ring whose outer edge touches the item's border.
    const QRectF ring((width() - side) / 2 + m_stroke / 2, (height() - side) / 2 + m_stroke / 2, side - m_stroke,
                      side - m_stroke);
    if (m_track.alpha() > 0) {
        painter->setPen(QPen(m_track, m_stroke));
        painter->drawEllipse(ring);
    }
    // A value of 0.25 spans -1440 sixteenths, a quarter turn clockwise from the top to three
    // o'clock. The flat cap keeps the ends from reaching past the value.
    if (m_value > 0) {
        painter->setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::FlatCap));
        // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
        painter->drawArc(ring, 90 * 16, -int(std::round(m_value * 360 * 16)));
    }
}

SweepDisc::SweepDisc(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SweepDisc::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The sweep runs clockwise from three o'clock; Qt's conical gradient runs the other way.
    const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
    QConicalGradient sweep(disc.center(), 0);
    const QColor colours[] = {QColor(0xFF, 0x45, 0x60), QColor(0xFF, 0x9F, 0x0A), QColor(0xAF, 0x52, 0xDE),
                              QColor(0xFF, 0x45, 0x60)};
    // Stops fall at 1, 2/3, 1/3 and 0, which reverses Qt's direction. The first and last colours
    // are equal, so no seam shows where the turn closes.
    for (int i = 0; i < 4; ++i)
        sweep.setColorAt(1.0 - i / 3.0, colours[i]);
    painter->setPen(Qt::NoPen);
    painter->setBrush(sweep);
    painter->drawEllipse(disc);
}

UpdatesArcs::UpdatesArcs(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &UpdatesArcs::changed, this, [this] { update(); });
}

void UpdatesArcs::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit changed();
}

void UpdatesArcs::setDot(qreal dot)
{
    if (dot == m_dot)
        return;
    m_dot = dot;
    emit changed();
}

void UpdatesArcs::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2, height() / 2);
    // Half of the 2 px pen lies outside the circle, so 1.2 leaves 0.2 px to the item's sides.
    const qreal radius = width() / 2 - 1.2;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter->setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
    painter->setBrush(Qt::NoBrush);
    const double pi = std::numbers::pi;
    // Each arc stops 0.21 rad, about 12 degrees, short of the axes at both ends. The first runs
    // from -78 to -12 degrees, between twelve and three o'clock, and the next starts at 12,
    // leaving a gap of 24 before the round caps.
    for (int i = 0; i < 4; ++i) {
        // Clockwise angles with y down; Qt's arcs run counter-clockwise, so both signs flip.
        const double start = i * pi / 2 - (pi / 2 - 0.21);
        const double sweep = pi / 2 - 0.42;
        QPainterPath arc;
        // Moves to the arc's start without drawing; otherwise arcTo would add a line from the
        // path's origin.
        arc.arcMoveTo(circle, -start * degreesPerRadian);
        arc.arcTo(circle, -start * degreesPerRadian, -sweep * degreesPerRadian);
        painter->drawPath(arc);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    // A radius, not a diameter: 2.6 at 0, 3.8 at 0.5 and 5 at 1.
    const qreal dot = 2.6 + 2.4 * m_dot;
    painter->drawEllipse(centre, dot, dot);
}
