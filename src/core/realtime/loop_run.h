#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

class ApiClient;

// The runs of a reconnecting loop: each start is a new run, and a run that is no longer the current one ends at
// its next check, wherever it waits. A loop also needs a gate that allows it and a signed-in token.
class LoopRun
{
public:
    // The new run's number, or none when a run is already going.
    std::optional<quint64> begin();
    // Ends the current run.
    void stop();
    // The run has left its loop; only the current run clears the running flag.
    void finished(quint64 run);
    bool running() const { return m_running; }
    bool mayContinue(quint64 run, const std::function<bool()> &gate, const ApiClient &api) const;

private:
    bool m_running = false;
    quint64 m_run = 0;
};
