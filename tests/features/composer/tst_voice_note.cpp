// The voice note's life: permission, start, the seconds, and each way it ends, with a fake recorder that writes
// the file it is told to. Whatever the end, no recording is left in the folder.
#include "voice_note.h"

#include "support/fake_media.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTimer>
#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One call of the sender, as the test's own sender saw it. The size is kept here because the file
// itself is gone again by the time a test looks at the list.
struct Upload
{
    QString path;
    QString fileName;
    int seconds = 0;
    qint64 bytes = 0;
};

} // namespace

// Each test builds a note with make(), drives it through start(), tick() and stop(), then looks at
// three results: what the sender was given, which messages were emitted, and which files are left.
// The fake recording and the folder are shared by all tests, so a file one test leaves behind also
// fails the later leftOver() checks.
class VoiceNoteTest : public QObject
{
    Q_OBJECT

    FakeAudioRecording m_recording;
    QTemporaryDir m_folder;

    QStringList leftOver() const { return QDir(m_folder.path()).entryList(QDir::Files); }

    // The sender keeps a reference to the caller's list, so the list has to outlive the note. The
    // tests declare it before the note, which is therefore destroyed first.
    std::unique_ptr<VoiceNote> make(QList<Upload> &uploads, const QString &senderError = {})
    {
        auto note = std::make_unique<VoiceNote>(&m_recording);
        note->setFolder(m_folder.path());
        note->setTickInterval(1h); // the seconds are counted by hand, except where the ticker is looked at
        note->setSender([&uploads, senderError](QString path, QString name, int seconds)
                            -> QCoro::Task<std::optional<QString>> {
            // The size is read before the first suspension, while the recording still exists;
            // QFileInfo gives 0 for a missing file.
            uploads.append({path, name, seconds, QFileInfo(path).size()});
            // A real suspension, so that stop() is tested with an upload that does not answer at
            // once.
            co_await QCoro::sleepFor(10ms);
            // No value means the upload was accepted; a text is the refusal that the note passes
            // on as its message.
            if (senderError.isEmpty())
                co_return std::nullopt;
            co_return senderError;
        });
        return note;
    }

private Q_SLOTS:
    void ends_data()
    {
        // The columns up to senderError set the scene; the last three are the expected outcome.
        QTest::addColumn<bool>("lanOnly");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("failStart");
        QTest::addColumn<int>("seconds"); // ticks before stopping
        QTest::addColumn<bool>("send");
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<bool>("failStop");
        QTest::addColumn<QString>("senderError");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QString>("message");

        QTest::newRow("sent") << false << true << QString() << 3 << true << 4096 << false << QString() << true << true
                              << QString();
        // The smallest note that is sent: one tick and 1024 bytes. The "too small" row has 900
        // bytes but three seconds, so there only the size can stop it.
        QTest::newRow("one second is enough") << false << true << QString() << 1 << true << 1024 << false << QString()
                                              << true << true << QString();
        // The file is large enough, so the zero count alone prevents the upload, and no message is
        // shown.
        QTest::newRow("0 s: not sent") << false << true << QString() << 0 << true << 4096 << false << QString() << true
                                       << false << QString();
        QTest::newRow("too small") << false << true << QString() << 3 << true << 900 << false << QString() << true
                                   << false << VoiceNote::tooSmall;
        QTest::newRow("cancel") << false << true << QString() << 3 << false << 4096 << false << QString() << true
                                << false << QString();
        // Uploaded is true here because the sender was called; the refusal only adds the message.
        QTest::newRow("upload refused") << false << true << QString() << 2 << true << 4096 << false
                                        << u"File too large"_s << true << true << u"File too large"_s;
        QTest::newRow("no file at the stop") << false << true << QString() << 2 << true << 4096 << true << QString()
                                             << true << false << QString();
        // Nothing gets recorded in this row and the two after it, so their seconds and send values
        // are never used.
        QTest::newRow("microphone refused") << false << false << QString() << 0 << true << 4096 << false << QString()
                                            << false << false << VoiceNote::microphoneBlocked;
        QTest::newRow("recorder fails") << false << true << u"no device"_s << 0 << true << 4096 << false << QString()
                                        << false << false << VoiceNote::couldNotStart;
        QTest::newRow("local network only") << true << true << QString() << 0 << true << 4096 << false << QString()
                                            << false << false << VoiceNote::needsInternet;
    }
    void ends()
    {
        QFETCH(bool, lanOnly);
        QFETCH(bool, permission);
        QFETCH(QString, failStart);
        QFETCH(int, seconds);
        QFETCH(bool, send);
        QFETCH(int, fileBytes);
        QFETCH(bool, failStop);
        QFETCH(QString, senderError);
        QFETCH(bool, recorded);
        QFETCH(bool, uploaded);
        QFETCH(QString, message);

        QList<Upload> uploads;
        auto note = make(uploads, senderError);
        auto *recorder = qobject_cast<FakeAudioRecorder *>(note->recorder());
        QVERIFY(recorder);
        recorder->permission = permission;
        recorder->failStart = failStart;
        recorder->fileBytes = fileBytes;
        recorder->failStop = failStop;
        // Watching begins before start(), because the refusals are already reported there.
        QSignalSpy messages(note.get(), &VoiceNote::message);

        QCoro::waitFor(note->start(lanOnly));
        QCOMPARE(note->recording(), recorded);
        const QString recordedAt = recorder->path;
        if (lanOnly)
            QVERIFY(recorder->settings.isEmpty()); // the microphone is not even asked for
        if (recorded) {
            QCOMPARE(recorder->settings.size(), 1);
            QCOMPARE(recorder->settings.constFirst().bitRate, 64000);
            QCOMPARE(recorder->settings.constFirst().sampleRate, 44100);
            QCOMPARE(recorder->settings.constFirst().channels, 2);
            QCOMPARE(QFileInfo(recorder->path).absolutePath(), QFileInfo(m_folder.path()).absoluteFilePath());
            QVERIFY(QRegularExpression(u"^voice_\\d{13}\\.m4a$"_s).match(QFileInfo(recorder->path).fileName()).hasMatch());
            // The hour-long interval does not fire during the test, so the count equals these
            // calls: three ticks must arrive at the sender as 3 seconds.
            for (int i = 0; i < seconds; ++i)
                note->tick();
            // The checks below do not wait, so this task may finish only after the sender has
            // answered, any error is reported and the file is removed.
            QCoro::waitFor(note->stop(send));
            QVERIFY(!note->recording());
        }

        QCOMPARE(uploads.size(), uploaded ? 1 : 0);
        if (uploaded) {
            QCOMPARE(uploads.constFirst().path, recordedAt);
            QCOMPARE(uploads.constFirst().seconds, seconds);
            QCOMPARE(uploads.constFirst().bytes, qint64(fileBytes));
            QVERIFY(QRegularExpression(u"^voice_\\d{13}\\.m4a$"_s).match(uploads.constFirst().fileName).hasMatch());
        }
        QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.constFirst().constFirst().toString(), message);
        // Checked for the refused starts as well, where stop() was never called.
        QCOMPARE(leftOver(), QStringList());
    }

    // The ticker counts while recording, from 0 for every recording, and stops with it.
    void ticker()
    {
        QList<Upload> uploads;
        auto note = make(uploads);
        note->setTickInterval(10ms);
        QCoro::waitFor(note->start(false));
        QTRY_VERIFY(note->seconds() >= 2);
        QCoro::waitFor(note->stop(false));
        const int counted = note->seconds();
        // Five intervals long: a ticker still running would raise the count.
        QTest::qWait(50);
        QCOMPARE(note->seconds(), counted);
        QCoro::waitFor(note->start(false));
        QVERIFY(note->recording());
        // The earlier count was at least 2; a count carried over from it could not be smaller.
        QVERIFY(note->seconds() < counted);
        QCoro::waitFor(note->stop(false));
        QCOMPARE(leftOver(), QStringList());
    }

    // A second press while the first start is still waiting for the microphone starts nothing more.
    void oneAtATime()
    {
        QList<Upload> uploads;
        auto note = make(uploads);
        auto *recorder = qobject_cast<FakeAudioRecorder *>(note->recorder());
        recorder->stepDelay = 30ms;
        // The task runs at once up to its first wait, so the second start() comes while this one
        // is suspended in the 30 ms delay.
        auto first = note->start(false);
        QCoro::waitFor(note->start(false));
        QCoro::waitFor(std::move(first));
        // One settings entry means that only one of the two starts reached the recorder.
        QCOMPARE(recorder->settings.size(), 1);
        QVERIFY(note->recording());
        QCoro::waitFor(note->stop(false));
        QCOMPARE(leftOver(), QStringList());
    }

    // The pane goes while the recorder is still starting, or while recording: nothing is sent, no ticker runs
    // for it, and the recorder goes with it.
    void paneGoes_data()
    {
        QTest::addColumn<bool>("whileStarting");
        QTest::newRow("while starting") << true;
        QTest::newRow("while recording") << false;
    }
    void paneGoes()
    {
        QFETCH(bool, whileStarting);
        QList<Upload> uploads;
        auto note = make(uploads);
        // A QPointer turns null when the recorder is deleted, which the check at the end relies
        // on.
        QPointer<FakeAudioRecorder> recorder = qobject_cast<FakeAudioRecorder *>(note->recorder());
        if (whileStarting) {
            recorder->stepDelay = 30ms;
            auto pending = note->start(false);
            note.reset();
            // Longer than the recorder's delay, so a start that went on without its note would
            // show up in the checks below.
            QTest::qWait(100);
        } else {
            QCoro::waitFor(note->start(false));
            QVERIFY(note->recording());
            // No stop() comes first: destroying the note has to remove the unfinished file by
            // itself.
            note.reset();
        }
        QVERIFY(!recorder);
        QVERIFY(uploads.isEmpty());
        QCOMPARE(leftOver(), QStringList());
    }

    // Without media components nothing can be recorded, and it says so.
    void noRecorder()
    {
        VoiceNote note(nullptr);
        QSignalSpy messages(&note, &VoiceNote::message);
        QCoro::waitFor(note.start(false));
        QVERIFY(!note.recording());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.constFirst().constFirst().toString(), VoiceNote::couldNotStart);
    }
};

QTEST_GUILESS_MAIN(VoiceNoteTest)
#include "tst_voice_note.moc"
