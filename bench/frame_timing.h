// What the window benchmarks share: waiting for a frame on screen, and a percentile of the times measured.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace bench {

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Waits for the window's next frame; the milliseconds it took.
inline double nextFrame(QQuickWindow &window)
{
    QElapsedTimer timer;
    timer.start();
    bool swapped = false;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    while (!swapped && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace bench
