#pragma once

#include <QImage>
#include <QSizeF>
#include <QtQuick/QSGGeometry>

#include <vector>

class QRandomGenerator;

// The particles of one dust effect, computed once from the captured picture and read by every frame.
struct DustData
{
    int count = 0;
    std::vector<float> x, y;    // top-left corner at rest, logical pixels
    std::vector<quint32> colour; // 0xAARRGGBB, not premultiplied
    std::vector<float> delay;   // fraction of the run before the particle moves
    std::vector<float> life;    // fraction of the run its flight lasts
    std::vector<float> drift;   // horizontal speed
    std::vector<float> rise;    // vertical speed, negative: upwards
    std::vector<float> phase;   // radians
    qreal cell = 0;             // side of a particle at rest
};

// The least step in 2..8 that samples at most 9000 pixels of a w x h picture; 8 when none does.
int dustGridStep(int width, int height);

// Whether a sampled pixel becomes a particle: not nearly transparent, not near-white background.
bool dustKeepsPixel(int r, int g, int b, int a);

// The particles of a picture shown over an area of the given logical size; five draws per particle.
DustData buildDust(const QImage &picture, QSizeF area, QRandomGenerator &random);

// One frame at t in [0, 1]: two triangles per square still visible, colours premultiplied as the
// vertex-colour material wants them. Returns the number of squares.
int dustFrame(const DustData &dust, float t, std::vector<QSGGeometry::ColoredPoint2D> &vertices);
