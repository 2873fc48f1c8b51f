/*
 * Decodes a picture's bytes and looks for a QR code in several ways until one gives text.
 * decodeQrImage() checks the size, takes the candidate pictures, turns each into a grey plane and
 * passes it to the reader with one binariser after the other. Failures along the way become an
 * empty result instead of an exception, so the next attempt can follow. The reader is a parameter,
 * which lets the order of attempts run without ZXing.
 */
#include "qr_image_reader.h"

#include <QBuffer>
#include <QImageReader>

// Text as UTF-8, the reader's coming form.
#define ZX_USE_UTF8 1
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>

#include <exception>

LuminancePlane luminancePlane(const QImage &image)
{
    // This format stores the bytes as R, G, B, A on every platform, which the indexes below depend
    // on.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    LuminancePlane plane{rgba.width(), rgba.height(), {}};
    // A null picture leaves the bytes empty, and decodeQrImage() skips such a plane.
    if (rgba.isNull())
        return plane;
    // Widened before multiplying, so a large picture does not overflow int.
    plane.bytes.resize(qsizetype(plane.width) * plane.height);
    char *out = plane.bytes.data();
    for (int y = 0; y < plane.height; ++y) {
        const uchar *px = rgba.constScanLine(y);
        // A pixel of 200, 100, 40 gives (200 + 200 + 40) / 4 = 110.
        for (int x = 0; x < plane.width; ++x, px += 4)
            *out++ = char((unsigned(px[0]) + 2 * unsigned(px[1]) + unsigned(px[2])) / 4);
    }
    return plane;
}

QList<QImage> qrCandidates(const QImage &picture, const QrImageLimits &limits)
{
    QList<QImage> out{picture};
    // A 3000 x 1500 picture adds a 1000 x 500 copy; one exactly 1200 wide adds none.
    if (picture.width() > limits.scaleAbove)
        out.append(picture.scaledToWidth(limits.scaledWidth, Qt::SmoothTransformation));
    return out;
}

std::optional<QString> readQrPlane(const LuminancePlane &plane, QrBinariser binariser)
{
    // The view below gets a bare pointer and no length, so a plane with too few bytes would be
    // read past its end.
    if (plane.width <= 0 || plane.height <= 0 || plane.bytes.size() < qsizetype(plane.width) * plane.height)
        return std::nullopt;
    try {
        const ZXing::ImageView view(reinterpret_cast<const uint8_t *>(plane.bytes.constData()), plane.width,
                                    plane.height, ZXing::ImageFormat::Lum);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setBinarizer(binariser == QrBinariser::Hybrid ? ZXing::Binarizer::LocalAverage
                                                            : ZXing::Binarizer::GlobalHistogram);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        if (!result.isValid())
            return std::nullopt;
        return QString::fromStdString(result.text());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> decodeQrImage(const QByteArray &bytes, const QrPlaneReader &reader,
                                     const QrImageLimits &limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader imageReader(&buffer);
    imageReader.setDecideFormatFromContent(true);
    const QSize size = imageReader.size();
    // The size is asked for before decoding, so an oversized picture costs no pixel memory. With
    // the default limit 8000 x 5000 still passes and 8000 x 5001 does not.
    if (size.isValid() && qint64(size.width()) * size.height() > limits.maxPixels)
        return std::nullopt;
    const QImage picture = imageReader.read();
    // Checked again because a format may not tell its size in advance.
    if (picture.isNull() || qint64(picture.width()) * picture.height() > limits.maxPixels)
        return std::nullopt;

    for (const QImage &candidate : qrCandidates(picture, limits)) {
        const LuminancePlane plane = luminancePlane(candidate);
        if (plane.bytes.isEmpty())
            continue;
        // A wide picture gets up to four attempts, both binarisers at full size before the smaller
        // copy.
        for (const QrBinariser binariser : {QrBinariser::Hybrid, QrBinariser::GlobalHistogram}) {
            if (std::optional<QString> text = reader(plane, binariser))
                return text;
        }
    }
    return std::nullopt;
}
