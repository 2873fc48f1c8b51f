/*
 * Turns a picture into particles and computes their squares for any moment of the run. buildDust
 * samples the picture on a grid and stores each kept pixel's place, colour and random flight
 * values in parallel arrays, where one index means one particle. dustFrame only reads those
 * arrays, so a frame depends on t alone and not on the frames before it.
 */
#include "dust_particles.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

int dustGridStep(int width, int height)
{
    for (int step = 2; step <= 8; ++step) {
        // A picture of 400 x 300 gives 30000 at step 2, 13300 at step 3 and 7500 at step 4, so 4
        // is returned. The product is taken in 64 bits so that a large picture cannot overflow it.
        if (qint64(width / step) * (height / step) <= 9000)
            return step;
    }
    return 8;
}

bool dustKeepsPixel(int r, int g, int b, int a)
{
    return a >= 40 && !(r >= 245 && g >= 245 && b >= 245);
}

DustData buildDust(const QImage &picture, QSizeF area, QRandomGenerator &random)
{
    DustData dust;
    // This format fixes the byte order as red, green, blue, alpha on every platform and is not
    // premultiplied, as the reads of p below require.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width();
    const int h = rgba.height();
    if (w <= 0 || h <= 0 || area.isEmpty())
        return dust;
    const int step = dustGridStep(w, h);
    const double W = area.width();
    const double H = area.height();
    const double diagonal = std::sqrt(W * W + H * H);
    for (int m = 0; m < h; m += step) {
        const uchar *row = rgba.constScanLine(m);
        for (int l = 0; l < w; l += step) {
            const uchar *p = row + 4 * l;
            if (!dustKeepsPixel(p[0], p[1], p[2], p[3]))
                continue;
            const double x = l * W / w;
            const double y = m * H / h;
            // The draws are named one by one to fix their order; a given seed then gives the same
            // dust.
            const double r1 = random.generateDouble();
            const double r2 = random.generateDouble();
            const double r3 = random.generateDouble();
            const double r4 = random.generateDouble();
            const double r5 = random.generateDouble();
            dust.x.push_back(float(x));
            dust.y.push_back(float(y));
            dust.colour.push_back(quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2]);
            // Particles near (150, 60) leave first. In an area of 800 x 600, whose diagonal is
            // 1000, one at (750, 60) waits 0.33 plus up to 0.25 of the run.
            dust.delay.push_back(float(std::hypot(x - 150, y - 60) / diagonal * 0.55 + r1 * 0.25));
            dust.life.push_back(float(0.35 + r2 * 0.4));
            dust.drift.push_back(float(30 + r3 * 150));
            dust.rise.push_back(float(-(10 + r4 * 120)));
            dust.phase.push_back(float(r5 * 6.28));
        }
    }
    dust.count = int(dust.x.size());
    dust.cell = step * W / w;
    return dust;
}

namespace {

void addSquare(std::vector<QSGGeometry::ColoredPoint2D> &out, float p, float q, float side, quint32 argb, int alpha)
{
    // Adding 127 rounds to the nearest value: 200 at alpha 128 becomes 100. The alpha must lie in
    // 0..255.
    const auto premultiply = [alpha](quint32 channel) { return uchar((channel * alpha + 127) / 255); };
    const uchar r = premultiply(argb >> 16 & 0xFF);
    const uchar g = premultiply(argb >> 8 & 0xFF);
    const uchar b = premultiply(argb & 0xFF);
    const uchar a = uchar(alpha);
    QSGGeometry::ColoredPoint2D v[6];
    v[0].set(p, q, r, g, b, a);
    v[1].set(p + side, q, r, g, b, a);
    v[2].set(p, q + side, r, g, b, a);
    v[3].set(p + side, q, r, g, b, a);
    v[4].set(p + side, q + side, r, g, b, a);
    v[5].set(p, q + side, r, g, b, a);
    out.insert(out.end(), v, v + 6);
}

} // namespace

int dustFrame(const DustData &dust, float t, std::vector<QSGGeometry::ColoredPoint2D> &vertices)
{
    vertices.clear();
    vertices.reserve(size_t(dust.count) * 6);
    const float cell = float(dust.cell);
    int squares = 0;
    for (int i = 0; i < dust.count; ++i) {
        const float e = t - dust.delay[i];
        const int alpha = int(dust.colour[i] >> 24);
        if (e <= 0) {
            addSquare(vertices, dust.x[i], dust.y[i], cell, dust.colour[i], alpha);
            ++squares;
            continue;
        }
        // With a delay of 0.2 and a life of 0.5, t = 0.45 gives l = 0.5 and tau = 0.55: a drift of
        // 100 has moved the particle 55 pixels, its side is 0.725 of the cell and its alpha is
        // halved. The sway is scaled by l, so it starts from rest without a jump.
        const float l = e / dust.life[i];
        if (l >= 1)
            continue;
        const float tau = 2.2f * e;
        const float x = dust.x[i] + dust.drift[i] * tau + 8 * l * std::sin(6 * tau + dust.phase[i]);
        const float y = dust.y[i] + dust.rise[i] * tau - 40 * tau * l;
        const int faded = std::clamp(int(std::lround(alpha * (1 - l))), 0, 255);
        addSquare(vertices, x, y, cell * (1 - 0.55f * l), dust.colour[i], faded);
        ++squares;
    }
    return squares;
}
