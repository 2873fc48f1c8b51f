#include "decorative_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QSGGeometryNode>
#include <QSGSimpleRectNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int fanSegments = 72;

QSGGeometryNode *newFan()
{
    auto *node = new QSGGeometryNode;
    // Separate triangles: fans are not a topology every graphics backend draws.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 3 * fanSegments);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

void shapeFan(QSGGeometryNode *node, const AuroraGlows::Glow &glow)
{
    QSGGeometry::ColoredPoint2D *v = node->geometry()->vertexDataAsColoredPoint2D();
    const int a = qAlpha(glow.colour);
    // Premultiplied at the centre, fully transparent at the rim: a radial fade from the colour to nothing.
    const auto rim = [&glow](int i, QSGGeometry::ColoredPoint2D &p) {
        const double angle = 2 * std::numbers::pi * i / fanSegments;
        p.set(float(glow.centre.x() + glow.radius * std::cos(angle)), float(glow.centre.y() + glow.radius * std::sin(angle)),
              0, 0, 0, 0);
    };
    for (int i = 0; i < fanSegments; ++i) {
        v[3 * i].set(float(glow.centre.x()), float(glow.centre.y()), uchar(qRed(glow.colour) * a / 255),
                     uchar(qGreen(glow.colour) * a / 255), uchar(qBlue(glow.colour) * a / 255), uchar(a));
        rim(i, v[3 * i + 1]);
        rim(i + 1, v[3 * i + 2]);
    }
    node->markDirty(QSGNode::DirtyGeometry);
}

} // namespace

AuroraGlows::AuroraGlows(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setClip(true);
}

void AuroraGlows::setPhase(qreal phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    update();
}

void AuroraGlows::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

std::array<AuroraGlows::Glow, 3> AuroraGlows::glows(QSizeF area, qreal phase)
{
    const double a = 2 * std::numbers::pi * phase;
    const double W = area.width();
    const double H = area.height();
    const double shorter = std::min(W, H);
    return {{
        {{(0.12 + 0.05 * std::sin(a)) * W, (0.1 + 0.05 * std::cos(a)) * H}, 0.75 * shorter, qRgba(0xE8, 0x12, 0x35, 51)},
        {{(0.92 + 0.04 * std::cos(a)) * W, (0.88 + 0.05 * std::sin(a)) * H}, 0.7 * shorter, qRgba(0x5E, 0x5C, 0xE6, 41)},
        {{(0.6 + 0.06 * std::sin(1.3 * a)) * W, (0.3 + 0.05 * std::cos(1.3 * a)) * H}, 0.45 * shorter,
         qRgba(0xFF, 0x9F, 0x0A, 20)},
    }};
}

QSGNode *AuroraGlows::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *fill = static_cast<QSGSimpleRectNode *>(old);
    if (!fill) {
        fill = new QSGSimpleRectNode(QRectF(), QColor(0xF6, 0xF7, 0xFB));
        for (int i = 0; i < 3; ++i)
            fill->appendChildNode(newFan());
    }
    fill->setRect(boundingRect());
    const auto all = glows(size(), m_phase);
    QSGNode *child = fill->firstChild();
    for (const Glow &glow : all) {
        shapeFan(static_cast<QSGGeometryNode *>(child), glow);
        child = child->nextSibling();
    }
    return fill;
}

DoodleWallpaper::DoodleWallpaper(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setOpaquePainting(true);
    setFillColor(QColor(0xFB, 0xF3, 0xF2));
}

std::vector<DoodleWallpaper::Doodle> DoodleWallpaper::layout(QSizeF area)
{
    std::vector<Doodle> doodles;
    for (int r = 0;; ++r) {
        const double y = 24 + 68.8 * r;
        if (y >= area.height() + 86)
            break;
        for (int k = 0;; ++k) {
            const double x = (r % 2 == 0 ? 20 : 63) + 86.0 * k;
            if (x >= area.width() + 86)
                break;
            // Shapes and angles depend on the position only, so a resize changes nothing but the edges.
            const double turn = std::fmod(7 * x + 3 * y, 40.0) - 20;
            const int kind = (r + int(std::floor(x / 86))) % 4;
            doodles.push_back({QPointF(x, y), turn, Kind(kind)});
        }
    }
    return doodles;
}

void DoodleWallpaper::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ink(0xE8, 0x12, 0x35);
    ink.setAlphaF(0.055);
    const QPen pen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    QPainterPath heart(QPointF(0, 8));
    heart.cubicTo(-16, -4, -8, -16, 0, -6);
    heart.cubicTo(8, -16, 16, -4, 0, 8);

    for (const Doodle &d : layout(size())) {
        painter->save();
        painter->translate(d.at);
        painter->rotate(d.degrees);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (d.kind) {
        case Bubble:
            painter->drawRoundedRect(QRectF(-14, -10, 28, 20), 8, 8);
            painter->drawLine(QPointF(-6, 10), QPointF(-10, 17));
            break;
        case Heart:
            painter->drawPath(heart);
            break;
        case Plus:
            painter->drawLine(QPointF(-9, 0), QPointF(9, 0));
            painter->drawLine(QPointF(0, -9), QPointF(0, 9));
            break;
        case Ring:
            painter->drawEllipse(QPointF(0, 0), 8, 8);
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            painter->drawEllipse(QPointF(0, 0), 1.5, 1.5);
            break;
        }
        painter->restore();
    }
}
