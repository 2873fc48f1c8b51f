/*
 * Gives each loop start a run number and lets work go on only while that number is current.
 */
#include "loop_run.h"

#include "core/api/api_client.h"

std::optional<quint64> LoopRun::begin()
{
    if (m_running)
        return std::nullopt;
    m_running = true;
    return ++m_run;
}

void LoopRun::stop()
{
    m_running = false;
    // The new number shuts out the stopped run even after the next begin(): its late finished()
    // cannot clear the newer run's flag.
    ++m_run;
}

void LoopRun::finished(quint64 run)
{
    if (m_run == run)
        m_running = false;
}

bool LoopRun::mayContinue(quint64 run, const std::function<bool()> &gate, const ApiClient &api) const
{
    if (!m_running || m_run != run)
        return false;
    if (gate && !gate())
        return false;
    const auto token = api.token();
    return token && !token->isEmpty();
}
