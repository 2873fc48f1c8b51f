#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

// A QR code with round modules and circular finder eyes.
class QrCode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(Level level READ level WRITE setLevel NOTIFY changed)
    // The quiet zone around the symbol, in modules.
    Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY changed)
    // False when the text does not fit in a symbol (or is empty): nothing is drawn.
    Q_PROPERTY(bool valid READ valid NOTIFY changed)
public:
    enum Level { Low, Medium, Quartile, High };
    Q_ENUM(Level)

    struct Matrix
    {
        int size = 0;
        std::vector<bool> dark; // row by row
        bool at(int x, int y) const { return dark[size_t(y) * size + x]; }
    };

    explicit QrCode(QQuickItem *parent = nullptr);

    static std::optional<Matrix> encode(const QString &text, Level level);
    // The symbol and its margin in a square of side x side pixels.
    static void draw(QPainter *painter, const Matrix &matrix, int margin, qreal side, const QColor &color,
                     const QColor &background);
    static QImage render(const QString &text, Level level, int margin, int side, const QColor &color = Qt::black,
                         const QColor &background = Qt::white);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Level level() const { return m_level; }
    void setLevel(Level level);
    int margin() const { return m_margin; }
    void setMargin(int margin);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor background() const { return m_background; }
    void setBackground(const QColor &color);
    bool valid() const { return m_matrix.has_value(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    void reencode();

    QString m_text;
    Level m_level = Medium;
    int m_margin = 2;
    QColor m_color{0x11, 0x1B, 0x21};
    QColor m_background{Qt::white};
    std::optional<Matrix> m_matrix;
};
