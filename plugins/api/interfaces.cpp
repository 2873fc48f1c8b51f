/*
 * Holds the address checks and the state updates shared by implementations of the plugin
 * interfaces. The checks accept listed schemes and refuse the rest. The AudioPlayer updaters store
 * a value before emitting its signal, so a slot that reads the property sees the new value.
 */
#include "audio_playback.h"
#include "audio_recording.h"
#include "desktop_notifications.h"
#include "realtime_media.h"
#include "screen_info.h"
#include "secure_storage.h"
#include "url_launcher.h"
#include "window_control.h"

#include <algorithm>

bool UrlLauncher::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; its recipient is in the path, which must not be empty.
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool AudioPlayer::isPlayableAddress(const QUrl &source)
{
    if (!source.isValid())
        return false;
    const QString scheme = source.scheme().toLower();
    // A file address naming a host is a share on another machine, which Windows would open with the user's
    // credentials.
    if (scheme == u"file")
        return source.host().isEmpty() && !source.toLocalFile().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !source.host().isEmpty();
}

void AudioPlayer::updateSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    Q_EMIT sourceChanged();
}

void AudioPlayer::updateState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void AudioPlayer::updatePosition(qint64 positionMs)
{
    // A negative position counts as 0, so -5 reported at position 0 emits nothing.
    positionMs = std::max<qint64>(0, positionMs);
    if (m_position == positionMs)
        return;
    m_position = positionMs;
    Q_EMIT positionChanged(positionMs);
}

void AudioPlayer::updateDuration(qint64 durationMs)
{
    // A negative duration is ignored and the last known one stays.
    if (durationMs < 0 || m_duration == durationMs)
        return;
    m_duration = durationMs;
    Q_EMIT durationChanged(durationMs);
}

void AudioPlayer::updateRate(double rate)
{
    // Compares with a relative tolerance, so floating-point noise does not count as a change.
    if (qFuzzyCompare(m_rate, rate))
        return;
    m_rate = rate;
    Q_EMIT rateChanged(rate);
}
