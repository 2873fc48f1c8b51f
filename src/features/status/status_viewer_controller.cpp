/*
 * Steps through a fixed list of statuses on one animation clock, which runs from 0 to 1 for each
 * status and calls next() when it ends. The group and the statuses must be set before begin(),
 * which locks them. From there next() and previous() move m_index and go through show(), which
 * reports the status and restarts the clock. Closing is final: m_closed turns every later step
 * into a no-op.
 */
#include "status_viewer_controller.h"

#include "status_rules.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

StatusViewerController::StatusViewerController(QObject *parent)
    : QObject(parent)
{
    m_clock.setStartValue(0.0);
    m_clock.setEndValue(1.0);
    m_clock.setDuration(int(m_timings.perStatus.count()));
    connect(&m_clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        Q_EMIT progressChanged();
    });
    // Emitted when the clock reaches its end, not when stop() cuts it short, so restarting or
    // closing does not skip a status.
    connect(&m_clock, &QVariantAnimation::finished, this, &StatusViewerController::next);
}

void StatusViewerController::setState(AppState *state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
    // The own avatar's name and photo come from the signed-in user.
    Q_EMIT groupChanged();
}

void StatusViewerController::setGroup(const StatusGroup &group)
{
    // Fixed once playing: what the viewer was opened with is what it plays.
    if (m_begun || m_group == group)
        return;
    m_group = group;
    Q_EMIT groupChanged();
}

void StatusViewerController::setStatuses(const QVariantList &statuses)
{
    if (m_begun || m_statuses == statuses)
        return;
    m_statuses = statuses;
    Q_EMIT groupChanged();
    // fills has one entry per status and is announced by progressChanged, so a new list needs this
    // signal as well.
    Q_EMIT progressChanged();
}

void StatusViewerController::setTimings(const Timings &timings)
{
    m_timings = timings;
    m_clock.setDuration(int(m_timings.perStatus.count()));
}

QString StatusViewerController::name() const
{
    if (m_group.isMe)
        return u"My status"_s;
    return StatusRules::posterName(m_group, QString());
}

QString StatusViewerController::avatar() const
{
    // The group's own avatar wins; the signed-in user's photo only fills in for an own group that
    // has none.
    if (!m_group.avatar && m_group.isMe && m_state && m_state->sessionState()->me())
        return m_state->sessionState()->me()->avatar.value_or(QString());
    return m_group.avatarText();
}

QString StatusViewerController::avatarName() const
{
    if (m_group.isMe && m_state && m_state->sessionState()->me())
        return m_state->sessionState()->me()->displayName;
    return StatusRules::posterName(m_group, QString());
}

QVariantList StatusViewerController::fills() const
{
    QVariantList out;
    out.reserve(m_statuses.size());
    // With three statuses, index 1 and progress 0.4 this gives 1.0, 0.4, 0.0.
    for (int i = 0; i < m_statuses.size(); ++i)
        out.append(i < m_index ? 1.0 : i == m_index ? m_progress : 0.0);
    return out;
}

void StatusViewerController::begin()
{
    if (m_begun || m_closed)
        return;
    // Set before anything is shown, since next() and previous() do nothing until then.
    m_begun = true;
    if (m_statuses.isEmpty()) {
        close();
        return;
    }
    show();
}

void StatusViewerController::next()
{
    if (!m_begun || m_closed)
        return;
    // With three statuses, index 1 moves on to 2, and index 2 closes the viewer.
    if (m_index < m_statuses.size() - 1) {
        ++m_index;
        Q_EMIT indexChanged();
        show();
        return;
    }
    close();
}

void StatusViewerController::previous()
{
    if (!m_begun || m_closed)
        return;
    if (m_index > 0) {
        --m_index;
        Q_EMIT indexChanged();
        show();
        return;
    }
    // The first status again: its time starts over, and it is not reported twice in a row.
    restart();
}

void StatusViewerController::close()
{
    if (m_closed)
        return;
    // Set before the signal, so that a handler reading `closed` sees true and one calling close()
    // again returns at once.
    m_closed = true;
    m_clock.stop();
    Q_EMIT finished();
}

void StatusViewerController::show()
{
    if (!m_group.isMe) {
        // An id of 4294967301 cut to 32 bits would be 5, which may be another status.
        const qint64 id = StatusRules::reportId(m_statuses.value(m_index));
        // Only ids the service can have made; one beyond an int is not cut down to another status's id.
        if (id > 0 && id <= std::numeric_limits<int>::max()) {
            if (m_state)
                m_state->statuses()->markStatusViewed(int(id));
            Q_EMIT reported(int(id));
        }
    }
    restart();
}

void StatusViewerController::restart()
{
    // start() does nothing on a running clock, so it has to be stopped first.
    m_clock.stop();
    m_progress = 0;
    // Also what moves the bars after an index change, as fills does not listen to indexChanged.
    Q_EMIT progressChanged();
    m_clock.start();
}
