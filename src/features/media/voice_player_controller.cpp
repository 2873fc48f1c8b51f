/*
 * Plays a voice note through a player that ensurePlayer() fetches from the audio plugin at the
 * first toggle, seek or speed change. The player's signals write the state, position and reported
 * length back into fields, and the slider value and time text are worked out from those fields on
 * each read. A seek or a pause therefore shows only once the player reports it. The chosen speed
 * is kept here and handed to the player again on play and resume.
 */
#include "voice_player_controller.h"

#include "voice_rules.h"

#include "audio_playback.h"
#include "config/environment_config.h"
#include "plugin_registry.h"

#include <QUrl>

VoicePlayerController::VoicePlayerController(QObject *parent)
    : QObject(parent)
{
}

VoicePlayerController::~VoicePlayerController()
{
    // The row is gone: its playback stops with it.
    if (m_player) {
        // Disconnect before stop(), or a signal sent while stopping would run the handlers on an
        // object that is being destroyed.
        m_player->disconnect(this);
        m_player->stop();
        delete m_player;
    }
}

void VoicePlayerController::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
}

void VoicePlayerController::setSeconds(int seconds)
{
    if (m_seconds == seconds)
        return;
    m_seconds = seconds;
    Q_EMIT progressChanged();
}

qint64 VoicePlayerController::total() const
{
    // A note of 90 seconds counts as 90000 ms until the player reports a length of its own, which
    // then wins.
    return m_reportedLength > 0 ? m_reportedLength : qint64(m_seconds) * 1000;
}

double VoicePlayerController::value() const
{
    return VoiceRules::sliderValue(m_position, total());
}

QString VoicePlayerController::timeText() const
{
    // At rest at position 0 the length is shown, as 1:30; paused at 7200 ms the position is, as
    // 0:07.
    return VoiceRules::clock(playing() || m_position > 0 ? m_position : total());
}

QString VoicePlayerController::speedText() const
{
    return VoiceRules::speedLabel(m_speed);
}

AudioPlayer *VoicePlayerController::ensurePlayer()
{
    if (m_player)
        return m_player;
    auto *playback = PluginRegistry::instance().get<AudioPlayback>();
    if (!playback)
        return nullptr;
    m_player = playback->createPlayer(this);
    if (!m_player)
        return nullptr;
    connect(m_player, &AudioPlayer::stateChanged, this, [this](AudioPlayer::State state) {
        // The cast goes through the number, so both enums must give their states the same values.
        m_state = PlayerState(int(state));
        Q_EMIT stateChanged();
        // The time text depends on playing() but notifies through progressChanged, so a new state
        // has to emit both.
        Q_EMIT progressChanged();
    });
    connect(m_player, &AudioPlayer::positionChanged, this, [this](qint64 ms) {
        m_position = ms;
        Q_EMIT progressChanged();
    });
    connect(m_player, &AudioPlayer::durationChanged, this, [this](qint64 ms) {
        // A report of 0 or less keeps the length known so far.
        if (ms > 0) {
            m_reportedLength = ms;
            Q_EMIT progressChanged();
        }
    });
    connect(m_player, &AudioPlayer::completed, this, [this] {
        m_position = 0;
        Q_EMIT progressChanged();
    });
    return m_player;
}

void VoicePlayerController::toggle()
{
    AudioPlayer *player = ensurePlayer();
    if (!player)
        return;
    switch (m_state) {
    case PlayerState::Playing:
        player->pause();
        return;
    case PlayerState::Paused:
        player->resume();
        player->setRate(m_speed);
        return;
    case PlayerState::Stopped:
    case PlayerState::Completed:
        break;
    }
    // Outside development mode the origin is empty, and playable() then builds its address from
    // the file's own host.
    const QString serviceOrigin = EnvironmentConfig::developmentMode() ? EnvironmentConfig::siteOrigin() : QString();
    const QUrl source(VoiceRules::playable(m_url, serviceOrigin));
    // Addresses come from messages: only web addresses reach the media framework.
    const QString scheme = source.scheme().toLower();
    if (!source.isValid() || (scheme != u"http" && scheme != u"https") || source.host().isEmpty())
        return;
    player->setSource(source);
    player->play();
    player->setRate(m_speed);
}

void VoicePlayerController::seek(double value)
{
    if (AudioPlayer *player = ensurePlayer())
        player->seek(VoiceRules::seekTarget(value, total()));
}

void VoicePlayerController::cycleSpeed()
{
    m_speed = VoiceRules::nextSpeed(m_speed);
    Q_EMIT speedChanged();
    // The speed is stored before this, so it holds for a later toggle() even when no player can be
    // made now.
    if (AudioPlayer *player = ensurePlayer())
        player->setRate(m_speed);
}
