/*
 * Runs a recording from the permission request to the upload in two coroutines, start() and
 * stop(), over a recorder created by the plugin. m_busy bars a second call while either one waits
 * for the recorder, and m_recording marks the time between them, the only time in which ticks
 * count. The object can be destroyed during a wait, so a QPointer to it is tested before its
 * members are used again.
 */
#include "voice_note.h"

#include "composer_rules.h"

#include "audio_recording.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace std::chrono_literals;

VoiceNote::VoiceNote(AudioRecording *recording, QObject *parent)
    : QObject(parent)
    , m_plugin(recording)
{
    m_ticker.setInterval(1s);
    connect(&m_ticker, &QTimer::timeout, this, &VoiceNote::tick);
    if (m_plugin)
        m_recorder = m_plugin->createRecorder(this);
}

VoiceNote::~VoiceNote()
{
    m_ticker.stop();
    // Released without finishing: the recorder drops the unfinished file itself.
    if (m_recorder && m_recorder->isRecording())
        m_recorder->cancel();
}

void VoiceNote::tick()
{
    if (!m_recording)
        return;
    ++m_seconds;
    Q_EMIT secondsChanged();
}

void VoiceNote::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged();
}

QCoro::Task<void> VoiceNote::start(bool lanOnly)
{
    if (m_recording || m_busy)
        co_return;
    if (lanOnly) {
        Q_EMIT message(needsInternet);
        co_return;
    }
    if (!m_recorder) {
        Q_EMIT message(couldNotStart);
        co_return;
    }
    QPointer self(this);
    QPointer<AudioRecorder> recorder = m_recorder;
    m_busy = true;
    const bool allowed = co_await recorder->hasPermission();
    if (!self)
        co_return;
    if (!allowed || !recorder) {
        m_busy = false;
        // Permission given but the recorder gone is a failed start, not a blocked microphone.
        Q_EMIT message(allowed ? couldNotStart : microphoneBlocked);
        co_return;
    }
    const QString folder = m_folder.isEmpty() ? QDir::tempPath() : m_folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        m_busy = false;
        Q_EMIT message(couldNotStart);
        co_return;
    }
    const QString path =
        QDir::toNativeSeparators(ComposerRules::voicePath(folder, QDateTime::currentMSecsSinceEpoch()));
    VoiceNoteSettings settings;
    const QString error = co_await recorder->start(path, settings);
    if (!self)
        co_return;
    m_busy = false;
    if (!error.isEmpty() || !recorder) {
        Q_EMIT message(couldNotStart);
        co_return;
    }
    // Reset and announced before the recording flag, so that a view appearing with the flag begins
    // at 0 and not at the last note's count.
    m_seconds = 0;
    Q_EMIT secondsChanged();
    m_ticker.start();
    setRecording(true);
}

QCoro::Task<void> VoiceNote::stop(bool send)
{
    if (!m_recording || m_busy)
        co_return;
    m_ticker.stop();
    // Copied now, because a new start() may reset the counter while this note is still uploading.
    const int seconds = m_seconds;
    QPointer self(this);
    m_busy = true;
    std::optional<QString> path;
    if (m_recorder)
        path = co_await m_recorder->stop();
    // The recorder has already handed over the file; with the object gone it will not be sent, so
    // it is removed here.
    if (!self) {
        if (path)
            QFile::remove(*path);
        co_return;
    }
    m_busy = false;
    setRecording(false);
    if (!path)
        co_return;

    // A note stopped before the first tick counts 0 seconds and is dropped without a message.
    if (send && seconds >= 1) {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            Q_EMIT message(couldNotSend);
        } else if (file.size() < smallestFile) {
            Q_EMIT message(tooSmall);
        } else if (!m_sender) {
            Q_EMIT message(couldNotSend);
        } else {
            file.close();
            Q_EMIT sending();
            // The upload reads the file as it goes: it is deleted only once the upload has ended.
            const Sender sender = m_sender;
            // The copied sender and the path live in the coroutine's frame, so they stay valid if
            // the object is destroyed during the upload; only the message is then left out.
            const std::optional<QString> error =
                co_await sender(*path, ComposerRules::voiceFileName(QDateTime::currentMSecsSinceEpoch()), seconds);
            if (self && error)
                Q_EMIT message(*error);
        }
    }
    QFile::remove(*path);
}
