#pragma once

#include "audio_playback.h"

#include "gst_support.h"

#include <QPointer>
#include <QTimer>
#include <memory>

class GstAudioPlayback;
class GstAudioPlayerEvents;

// A player on playbin, audio only, with scaletempo so that a faster rate keeps the voice's pitch. The pipeline
// exists from play to the end, an error or stop; the position is read from it while it plays.
class GstAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    static constexpr int positionIntervalMs = 200;
    static constexpr int sinkRate = 44100; // what the "appsink" output delivers

    GstAudioPlayer(GstAudioPlayback *plugin, QObject *parent);
    ~GstAudioPlayer() override;

    static QStringList requiredElements();

    void setSource(const QUrl &source) override;
    void play() override;
    void pause() override;
    void resume() override;
    void seek(qint64 positionMs) override;
    void setRate(double rate) override;
    void stop() override;

    void deliverSinkSamples(const QByteArray &pcm);
    void onPipelineMessage(GstMessageType type, const QString &error);

private:
    GstElement *buildSink(QString *error);
    // A flushing seek that also carries the rate; false until the pipeline has prerolled.
    bool applySeek(qint64 positionMs);
    void readPosition();
    void readDuration();
    void release();
    void fail(const QString &error);

    QPointer<GstAudioPlayback> m_plugin;
    GstAudioPlayerEvents *m_events = nullptr; // with the pipeline
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    GstElement *m_pipeline = nullptr;
    bool m_prerolled = false;
    qint64 m_pendingSeek = -1; // asked before the pipeline could seek
    bool m_rateApplied = true;
    QTimer m_positionTimer;
};
