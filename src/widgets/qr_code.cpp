/*
 * Encodes text as a QR symbol with libqrencode and paints it with round modules. Text and level
 * changes go through reencode(), which refreshes the stored matrix; margin and colours affect only
 * the painting. Every change ends in the changed signal, which the constructor ties to a repaint.
 * The item's paint() and the static render() both use draw(), so the screen and an exported image
 * look alike.
 */
#include "qr_code.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace {

// True for modules of the three 7 x 7 finder patterns; the bottom right corner has none. At size
// 21, far is 14, so the top right eye covers columns 14 to 20. draw() skips these modules and
// paints the eyes whole.
bool inEye(const QrCode::Matrix &m, int x, int y)
{
    const int far = m.size - 7;
    return (x < 7 && y < 7) || (x >= far && y < 7) || (x < 7 && y >= far);
}

} // namespace

QrCode::QrCode(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QrCode::changed, this, [this] { update(); });
}

std::optional<QrCode::Matrix> QrCode::encode(const QString &text, Level level)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // Listed in the order of the Level enum, whose value is the index; the clamp keeps a value
    // outside the enum within the array.
    const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    // Version 0 lets the library pick the smallest symbol that fits. The result is null on
    // failure, such as text too long for the level, and otherwise is released by QRcode_free on
    // every path.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                          levels[std::clamp(int(level), 0, 3)]),
        QRcode_free);
    if (!code)
        return std::nullopt;
    Matrix m;
    m.size = code->width;
    m.dark.resize(size_t(m.size) * m.size);
    // Only the lowest bit says whether a module is dark; the library keeps other flags in the rest
    // of the byte.
    for (size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = code->data[i] & 1;
    return m;
}

void QrCode::draw(QPainter *painter, const Matrix &m, int margin, qreal side, const QColor &color,
                  const QColor &background)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRectF(0, 0, side, side), background);
    // The margin counts on both sides: size 21 with margin 2 makes 25 modules, so a side of 250
    // gives cells of 10 and an origin of 20.
    const qreal cell = side / (m.size + 2 * std::max(0, margin));
    const qreal origin = std::max(0, margin) * cell;

    painter->setBrush(color);
    // Data modules as dots, a touch smaller than their cell so neighbours stay apart.
    const qreal dot = cell * 0.88;
    for (int y = 0; y < m.size; ++y) {
        for (int x = 0; x < m.size; ++x) {
            if (!m.at(x, y) || inEye(m, x, y))
                continue;
            painter->drawEllipse(QRectF(origin + x * cell + (cell - dot) / 2, origin + y * cell + (cell - dot) / 2,
                                        dot, dot));
        }
    }
    // Each eye: a circular 7 x 7 ring one module wide around a 3 x 3 disc.
    const QPointF eyes[] = {{0, 0}, {qreal(m.size - 7), 0}, {0, qreal(m.size - 7)}};
    for (const QPointF &eye : eyes) {
        const QRectF outer(origin + eye.x() * cell, origin + eye.y() * cell, 7 * cell, 7 * cell);
        // The ring has a hole rather than background painted over it: on a transparent background the light
        // ring must stay transparent, or the eye becomes one dark block.
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(outer);
        // With cells of 10 the outer circle is 70 wide, this hole 50 and the disc below 30.
        ring.addEllipse(outer.adjusted(cell, cell, -cell, -cell));
        painter->setBrush(color);
        painter->drawPath(ring);
        painter->drawEllipse(outer.adjusted(2 * cell, 2 * cell, -2 * cell, -2 * cell));
    }
    painter->restore();
}

QImage QrCode::render(const QString &text, Level level, int margin, int side, const QColor &color,
                      const QColor &background)
{
    const auto matrix = encode(text, level);
    if (!matrix || side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A translucent background is painted over this, not in place of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(&painter, *matrix, margin, side, color, background);
    return image;
}

void QrCode::reencode()
{
    // A failed encoding clears the matrix, and changed is still emitted so that valid is read
    // again.
    m_matrix = encode(m_text, m_level);
    Q_EMIT changed();
}

void QrCode::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    reencode();
}

void QrCode::setLevel(Level level)
{
    if (level == m_level)
        return;
    m_level = level;
    reencode();
}

void QrCode::setMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    Q_EMIT changed();
}

void QrCode::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void QrCode::setBackground(const QColor &color)
{
    if (color == m_background)
        return;
    m_background = color;
    Q_EMIT changed();
}

void QrCode::paint(QPainter *painter)
{
    if (!m_matrix)
        return;
    const qreal side = std::min(width(), height());
    // Centres the square symbol along the item's longer side.
    painter->translate((width() - side) / 2, (height() - side) / 2);
    draw(painter, *m_matrix, m_margin, side, m_color, m_background);
}
