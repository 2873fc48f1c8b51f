/*
 * Builds a glyph as black SVG, either read from a file or wrapped around an outline path, and
 * paints it in one colour. The setters go through set, which refreshes the stored SVG once the
 * component is complete; pictureKey and paintPicture then work from that stored copy.
 */
#include "glyph.h"

#include "glyph_paths.h"

#include <QFile>
#include <QPainter>
#include <QQmlContext>
#include <QQmlFile>
#include <QSvgRenderer>

using namespace Qt::Literals::StringLiterals;

Glyph::Glyph(QQuickItem *parent)
    : SharedPicture(parent)
{
    setImplicitSize(m_size, m_size);
}

template<typename T> void Glyph::set(T &field, const T &value)
{
    if (!setPictureField(field, value))
        return;
    // Until the component is complete the setters only store values, and componentComplete builds
    // the drawing once from all of them.
    if (isComponentComplete())
        m_drawing = drawing();
    Q_EMIT changed();
}

void Glyph::setName(const QString &name) { set(m_name, name); }
void Glyph::setOutlines(const QString &outlines) { set(m_outlines, outlines); }
void Glyph::setSource(const QUrl &source) { set(m_source, source); }
void Glyph::setColor(const QColor &color) { set(m_color, color); }
void Glyph::setFilled(bool filled) { set(m_filled, filled); }
void Glyph::setStroke(qreal stroke) { set(m_stroke, stroke); }

void Glyph::setGlyphSize(qreal size)
{
    set(m_size, size);
    setImplicitSize(m_size, m_size);
}

void Glyph::componentComplete()
{
    SharedPicture::componentComplete();
    m_drawing = drawing();
    update();
}

QByteArray Glyph::drawing() const
{
    // A source wins over a name. A file that cannot be opened gives an empty drawing, for which
    // pictureKey returns an empty key.
    if (!m_source.isEmpty()) {
        // A relative source is the file's beside the QML that names it.
        const QQmlContext *context = qmlContext(this);
        QFile file(QQmlFile::urlToLocalFileOrQrc(context ? context->resolvedUrl(m_source) : m_source));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    const QString path = GlyphPaths::path(m_outlines, m_name);
    if (path.isEmpty())
        return {};
    // The solid form fills what the outline encloses, holes left open where outlines nest.
    return u"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='%1' fill='%2' "
           u"fill-rule='evenodd' stroke='#000' stroke-width='%3' stroke-linecap='round' stroke-linejoin='round'/>"
           u"</svg>"_s.arg(path, m_filled ? u"#000"_s : u"none"_s)
        .arg(m_stroke)
        .toUtf8();
}

QString Glyph::pictureKey() const
{
    if (m_drawing.isEmpty() || m_color.alpha() == 0)
        return {};
    // HexArgb includes the alpha, so colours that differ only in opacity get different keys.
    return u"glyph|%1|%2|%3|%4|%5|%6"_s.arg(m_source.toString(), m_outlines, m_name, m_color.name(QColor::HexArgb))
        .arg(m_filled)
        .arg(m_stroke);
}

void Glyph::paintPicture(QPainter *painter, const QSizeF &size) const
{
    QSvgRenderer renderer(m_drawing);
    renderer.render(painter, QRectF(QPointF(0, 0), size));
    // SourceIn keeps the coverage of the drawing and replaces its black with the colour: a half
    // covered edge pixel gets the colour at half its alpha. The target must be transparent around
    // the drawing, or the fill would colour the whole square.
    painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter->fillRect(QRectF(QPointF(0, 0), size), m_color);
}
