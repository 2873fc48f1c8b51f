#pragma once

#include "audio_recording.h"

#include "gst_support.h"
#include "media_completion.h"

#include <QPointer>
#include <chrono>
#include <memory>

class GstAudioRecording;
class GstVoiceRecorderEvents;

// Voice notes on GStreamer: source ! convert ! AAC encoder ! mp4mux ! filesink. Stopping sends end-of-stream
// through the pipeline, so the muxer writes the file's index before the file counts as finished.
class GstVoiceRecorder : public AudioRecorder
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds startLimit{4000};  // for the first audio
    static constexpr std::chrono::milliseconds finishLimit{5000}; // for the finished file

    GstVoiceRecorder(GstAudioRecording *plugin, QObject *parent);
    ~GstVoiceRecorder() override;

    static QStringList requiredElements();
    // The AAC-LC encoders tried, best first.
    static QStringList encoders();

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<QString> start(QString path, VoiceNoteSettings settings) override;
    QCoro::Task<std::optional<QString>> stop() override;
    void cancel() override;
    bool isRecording() const override { return m_phase == Phase::Recording; }

    void onPipelineMessage(GstMessageType type, const QString &error);
    void onFirstAudio();

private:
    enum class Phase { Idle, Starting, Recording, Finishing, Ended };

    QString build(const VoiceNoteSettings &settings); // "" when the pipeline stands
    void setPhase(Phase phase);
    void release();
    void drop(); // releases and deletes the unfinished file

    QPointer<GstAudioRecording> m_plugin;
    GstVoiceRecorderEvents *m_events = nullptr; // with the pipeline
    std::shared_ptr<KvGst::OwnerRelay> m_relay;
    GstElement *m_pipeline = nullptr;
    Phase m_phase = Phase::Idle;
    QString m_path;
    std::shared_ptr<MediaCompletion> m_started;
    std::shared_ptr<MediaCompletion> m_finished;
    QString m_error; // what ended the start or the finish
};
