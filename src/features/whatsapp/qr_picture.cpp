/*
 * Stores an image, schedules a repaint when it changes and draws it centred.
 */
#include "qr_picture.h"

#include <QPainter>

void QrPicture::setImage(const QImage &image)
{
    if (image == m_image)
        return;
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void QrPicture::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    // A 100x100 image in a 300x200 item becomes 200x200, drawn at x 50, y 0.
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter->drawImage(target, m_image);
}
