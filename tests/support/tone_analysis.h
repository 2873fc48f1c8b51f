#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cmath>
#include <vector>

// Measures of 16-bit little-endian mono PCM: loudness, and how much of it is one tone.
namespace ToneAnalysis {

inline std::vector<double> samples(const QByteArray &pcm)
{
    std::vector<double> out(size_t(pcm.size() / 2));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = double(qFromLittleEndian<qint16>(pcm.constData() + 2 * i));
    return out;
}

inline double rms(const QByteArray &pcm)
{
    const auto x = samples(pcm);
    if (x.empty())
        return 0;
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / double(x.size()));
}

// The share of the signal's power at `frequency` (Goertzel over a Hann window): near 1 for a clean tone, near 0
// for silence or another tone.
inline double share(const QByteArray &pcm, int sampleRate, double frequency)
{
    const auto x = samples(pcm);
    const size_t n = x.size();
    if (n < 16)
        return 0;
    const double w = 2 * M_PI * frequency / sampleRate;
    double s1 = 0, s2 = 0, windowSum = 0, power = 0;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        windowSum += hann;
        power += x[i] * x[i];
        const double s = x[i] * hann + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double magnitude2 = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    const double meanSquare = power / double(n);
    if (meanSquare <= 0)
        return 0;
    return (2 * magnitude2 / (windowSum * windowSum)) / meanSquare;
}

} // namespace ToneAnalysis
