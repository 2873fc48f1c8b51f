#pragma once

#include "audio_recording.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

// One voice note at a time: asks for the microphone, records into the temporary folder, counts the seconds and,
// when it ends, sends the file or says why not. The file is deleted once a recording has ended, whatever the end.
// Dropping the object during a recording releases the recorder and sends nothing.
class VoiceNote : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
public:
    // Uploads the recording at `path` under `fileName`; none on success, else the text to show.
    using Sender = std::function<QCoro::Task<std::optional<QString>>(QString path, QString fileName, int seconds)>;

    static constexpr int smallestFile = 1024; // bytes; anything shorter holds no sound
    static inline const QString needsInternet = u"Voice messages need the internet"_s;
    static inline const QString microphoneBlocked =
        u"Microphone is blocked. Allow it in Windows Settings → Privacy → Microphone."_s;
    static inline const QString couldNotStart = u"Could not start recording"_s;
    static inline const QString tooSmall = u"Voice note could not be recorded. Please try again."_s;
    static inline const QString couldNotSend = u"Could not send the voice note"_s;

    // `recording` may be null (no media here): every start then fails.
    VoiceNote(AudioRecording *recording, QObject *parent = nullptr);
    ~VoiceNote() override;

    bool recording() const { return m_recording; }
    int seconds() const { return m_seconds; }
    void setSender(Sender sender) { m_sender = std::move(sender); }
    void setTickInterval(std::chrono::milliseconds interval) { m_ticker.setInterval(interval); }
    // The folder recordings go to; the system's temporary folder unless set.
    void setFolder(const QString &folder) { m_folder = folder; }
    AudioRecorder *recorder() const { return m_recorder; }

    QCoro::Task<void> start(bool lanOnly);
    // One more second recorded (the ticker's step).
    void tick();
    QCoro::Task<void> stop(bool send);

Q_SIGNALS:
    void recordingChanged();
    void secondsChanged();
    void message(const QString &text);
    // The recording is about to be uploaded.
    void sending();

private:
    void setRecording(bool recording);

    QPointer<AudioRecording> m_plugin;
    QPointer<AudioRecorder> m_recorder;
    Sender m_sender;
    QTimer m_ticker;
    QString m_folder;
    bool m_recording = false;
    bool m_busy = false; // a start or stop is under way
    int m_seconds = 0;
};
