#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "audio_playback.h"

// One voice note's player row: its own player from the audio-playback plugin, made at the first use and released
// with the row, so rows do not coordinate and two notes can play at once.
class VoicePlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(int seconds READ seconds WRITE setSeconds NOTIFY progressChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY stateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY progressChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY progressChanged)
    Q_PROPERTY(double value READ value NOTIFY progressChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY progressChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY speedChanged)
public:
    enum class PlayerState { Stopped, Playing, Paused, Completed };
    Q_ENUM(PlayerState)

    explicit VoicePlayerController(QObject *parent = nullptr);
    ~VoicePlayerController() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    int seconds() const { return m_seconds; }
    void setSeconds(int seconds);

    PlayerState playerState() const { return m_state; }
    bool playing() const { return m_state == PlayerState::Playing; }
    qint64 position() const { return m_position; }
    qint64 total() const;
    double value() const;
    QString timeText() const;
    double speed() const { return m_speed; }
    QString speedText() const;
    AudioPlayer *player() const { return m_player; }

    // Pause while playing; resume while paused; else play from the start. Resume and play apply the speed.
    Q_INVOKABLE void toggle();
    // The slider moved to `value` (0..1).
    Q_INVOKABLE void seek(double value);
    // The speed chip: the next speed, applied to the player at once.
    Q_INVOKABLE void cycleSpeed();

Q_SIGNALS:
    void urlChanged();
    void stateChanged();
    void progressChanged();
    void speedChanged();

private:
    AudioPlayer *ensurePlayer();

    QString m_url;
    int m_seconds = 0;
    QPointer<AudioPlayer> m_player;
    PlayerState m_state = PlayerState::Stopped;
    qint64 m_position = 0;
    qint64 m_reportedLength = 0;
    double m_speed = 1.0;
};
