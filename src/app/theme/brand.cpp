/*
 * Creates the light theme as a child of Brand and converts pixels to points by the primary
 * screen's logical DPI.
 */
#include "brand.h"

#include <QGuiApplication>
#include <QScreen>

Brand::Brand(QObject *parent)
    : QObject(parent)
    , m_light(new BrandTheme(this))
{
}

qreal Brand::points(qreal pixels)
{
    // At 96 dpi, 16 pixels give 12 points.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}
