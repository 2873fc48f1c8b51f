#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Finds and reads a QR code in the bytes of a picture file.

enum class QrBinariser { Hybrid, GlobalHistogram };

// One byte per pixel, row by row: (R + 2G + B) / 4, alpha ignored.
struct LuminancePlane
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};

// Reads a code from a plane with the given binariser; none when it finds none.
using QrPlaneReader = std::function<std::optional<QString>(const LuminancePlane &, QrBinariser)>;

struct QrImageLimits
{
    // Wider pictures get a second try at `scaledWidth` after the full size.
    int scaleAbove = 1200;
    int scaledWidth = 1000;
    // Pictures larger than this are not decoded at all: a small file can claim a huge canvas.
    qint64 maxPixels = 40'000'000;
};

LuminancePlane luminancePlane(const QImage &image);
// The pictures tried, in order: the picture, then (only when wider than scaleAbove) a smaller copy.
QList<QImage> qrCandidates(const QImage &picture, const QrImageLimits &limits = {});
// The ZXing reader, QR codes only.
std::optional<QString> readQrPlane(const LuminancePlane &plane, QrBinariser binariser);
// Each candidate with the hybrid, then the global-histogram binariser; the first text read wins.
std::optional<QString> decodeQrImage(const QByteArray &bytes, const QrPlaneReader &reader = readQrPlane,
                                     const QrImageLimits &limits = {});
