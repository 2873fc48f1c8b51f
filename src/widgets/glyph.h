#pragma once

#include "shared_picture.h"

#include <QColor>
#include <QUrl>

// A line glyph in one colour, `size` square: an outline of GlyphPaths on its 24 x 24 grid, stroked with round
// ends (and filled for the solid form), or a drawing of its own as an SVG file (`source`), shown in the colour.
class Glyph : public SharedPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // The screen whose outline of the name is drawn; "" for the shared ones (GlyphPaths::path).
    Q_PROPERTY(QString outlines READ outlines WRITE setOutlines NOTIFY changed)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY changed)
    Q_PROPERTY(qreal size READ glyphSize WRITE setGlyphSize NOTIFY changed)
    // On the 24 x 24 grid.
    Q_PROPERTY(qreal stroke READ stroke WRITE setStroke NOTIFY changed)
public:
    explicit Glyph(QQuickItem *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString outlines() const { return m_outlines; }
    void setOutlines(const QString &outlines);
    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    qreal glyphSize() const { return m_size; }
    void setGlyphSize(qreal size);
    qreal stroke() const { return m_stroke; }
    void setStroke(qreal stroke);

Q_SIGNALS:
    void changed();

protected:
    void componentComplete() override;
    QRectF pictureRect() const override { return {0, 0, m_size, m_size}; }
    QString pictureKey() const override;
    void paintPicture(QPainter *painter, const QSizeF &size) const override;

private:
    // The drawing in black, as SVG.
    QByteArray drawing() const;
    template<typename T> void set(T &field, const T &value);

    QString m_name;
    QString m_outlines;
    QUrl m_source;
    QColor m_color{0x11, 0x1B, 0x21};
    bool m_filled = false;
    qreal m_size = 20;
    qreal m_stroke = 1.8;
    // The drawing of the current name or source, read when either changes.
    QByteArray m_drawing;
};
