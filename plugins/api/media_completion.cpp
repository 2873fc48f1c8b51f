/*
 * Suspends a coroutine until the completion is finished.
 */
#include "media_completion.h"

#include <QCoroSignal>

QCoro::Task<void> MediaCompletion::wait()
{
    // done is emitted once, so awaiting it after finish would never resume.
    if (m_finished)
        co_return;
    co_await qCoro(this, &MediaCompletion::done);
}
