// The composer against the development service, as a signed-in user writes: a text with Enter, new lines with
// Shift+Enter, a reply, an edit, an emoji, an attached file, a voice note recorded from a test tone, and the
// smart replies of the assistant's conversation.

#include "core/state/message_list_model.h"
#include "support/screen_test.h"

#include "audio_recording.h"
#include "plugin_registry.h"

#include <QAccessible>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotask.h>

extern "C" void KvAudioRecordingPluginRegister(KvPluginRegistrar *registrar);

using namespace Qt::Literals::StringLiterals;

class ComposerScreensTest : public ScreenTest
{
    Q_OBJECT

    QTemporaryDir m_temp;
    QPointer<AudioRecording> m_realRecording;

    // The chat open, its composer's field focused.
    bool openChat(ScreenHarness &h, const QString &title, int width = ScreenHarness::wideWidth, bool media = false)
    {
        return ScreenTest::openChat(h, title, width, media) && QTest::qWaitFor([&] {
            QQuickItem *field = h.find(u"composer.field"_s, true);
            return field && field->hasActiveFocus();
        }, stateWaitMs);
    }
    // The bodies of the sends the service received (JSON, or the fields and files of an upload).
    QList<QJsonObject> sends()
    {
        QList<QJsonObject> out;
        for (const QJsonValue &v : m_service.received(u"messages.php?action=send"_s))
            out.append(v.toObject().value(u"body"_s).toObject());
        return out;
    }
    static QStringList chips(ScreenHarness &h)
    {
        QStringList out;
        for (int i = 0; i < 5; ++i) {
            QQuickItem *chip = h.find(u"smartReplies.chip%1.text"_s.arg(i), true);
            if (!chip)
                break;
            out << chip->property("text").toString();
        }
        return out;
    }
    static QByteArray download(const QUrl &url)
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, stateWaitMs))
            return {};
        return reply->readAll();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ScreenTest::initTestCase();
        QVERIFY(m_temp.isValid());
        // Recordings go to the temporary folder: this test's own, so that whatever is left there shows.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
        KvPluginRegistrar rec{QString::fromLatin1(AudioRecording::pluginName), nullptr};
        KvAudioRecordingPluginRegister(&rec);
        m_realRecording = PluginRegistry::instance().get<AudioRecording>();
        QVERIFY(m_realRecording);
        m_realRecording->setSource(u"audiotestsrc is-live=true wave=sine freq=440 volume=0.5"_s);
    }

    // Enter sends what was typed, Shift+Enter and the keypad's Enter break the line, and blank text sends
    // nothing; the round button shows the microphone until there is text.
    void sendText_data() { widths(); }
    void sendText()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        QQuickItem *field = h.find(u"composer.field"_s);
        QCOMPARE(text(h, u"composer.hint"_s), u"Type a message"_s);
        QCOMPARE(h.find(u"composer.send"_s)->property("mode").toString(), u"mic"_s);
        QVERIFY(h.screenshot(u"composer.empty"_s));

        h.typeText(u"   "_s);
        QCOMPARE(h.find(u"composer.send"_s)->property("mode").toString(), u"mic"_s);
        h.key(Qt::Key_Return);
        QCOMPARE(field->property("text").toString(), u"   "_s);
        QVERIFY(sends().isEmpty());
        field->setProperty("text", QString());

        h.typeText(u"first line"_s);
        h.key(Qt::Key_Return, Qt::ShiftModifier);
        h.typeText(u"second"_s);
        h.key(Qt::Key_Enter, Qt::KeypadModifier);
        h.typeText(u"third"_s);
        QCOMPARE(field->property("text").toString(), u"first line\nsecond\nthird"_s);
        QTRY_COMPARE(h.find(u"composer.send"_s)->property("mode").toString(), u"send"_s);
        QVERIFY(sends().isEmpty());
        QTest::qWait(250); // the button has grown in
        QVERIFY(h.screenshot(u"composer.text"_s));

        h.key(Qt::Key_Return);
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(field->hasActiveFocus());
        QTRY_COMPARE(sends().size(), 1);
        QCOMPARE(sends().constFirst().value(u"content"_s).toString(), u"first line\nsecond\nthird"_s);
        QTRY_VERIFY(idOf(h, u"first line\nsecond\nthird"_s) > 0);

        // Six lines grow the field; the seventh scrolls inside it.
        QQuickItem *card = h.find(u"composer.card"_s);
        const qreal oneLine = card->height();
        field->setProperty("text", u"1\n2\n3\n4\n5\n6"_s);
        QTRY_VERIFY(card->height() > oneLine);
        const qreal sixLines = card->height();
        field->setProperty("text", u"1\n2\n3\n4\n5\n6\n7\n8"_s);
        QTest::qWait(50);
        QCOMPARE(card->height(), sixLines);
        QQuickItem *flick = field->parentItem()->parentItem();
        QVERIFY(flick->property("contentHeight").toReal() > flick->height());
        QTest::qWait(250);
        QVERIFY(h.screenshot(u"composer.lines"_s));
    }

    // A reply goes with its target; an edit puts the text in the field, Enter saves it and closes the bar.
    void replyAndEdit()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        const qint64 bobs = idOf(h, u"See you soon 👋"_s);
        const qint64 mine = idOf(h, u"Yes! Can't wait"_s);
        QVERIFY(bobs > 0 && mine > 0);
        QTest::qWait(600);

        QVERIFY(rowAction(h, bobs, u"reply"_s));
        QTRY_COMPARE(text(h, u"chat.bar.title"_s), u"Bob Brown"_s);
        QTRY_VERIFY(h.find(u"composer.field"_s)->hasActiveFocus());
        h.typeText(u"on my way"_s);
        h.key(Qt::Key_Return);
        QTRY_COMPARE(sends().size(), 1);
        QCOMPARE(sends().constFirst().value(u"reply_to_id"_s).toInteger(), bobs);

        QVERIFY(rowAction(h, mine, u"more"_s));
        QTRY_VERIFY(h.find(u"glassMenu.card"_s, true));
        QVERIFY(h.click(u"glassMenu.entry1"_s)); // Edit
        QTRY_COMPARE(text(h, u"chat.bar.title"_s), u"Edit message"_s);
        QQuickItem *field = h.find(u"composer.field"_s);
        QCOMPARE(field->property("text").toString(), u"Yes! Can't wait"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        QCOMPARE(field->property("cursorPosition").toInt(), 15);
        h.typeText(u" really"_s);
        h.key(Qt::Key_Return);
        QCOMPARE(field->property("text").toString(), QString());
        QObject *pane = h.find(u"chat"_s)->property("controller").value<QObject *>();
        QCOMPARE(pane->property("editingId").toLongLong(), 0);
        QTRY_VERIFY(!m_service.received(u"action=edit"_s).isEmpty());
        const QJsonObject edit = m_service.received(u"action=edit"_s).last().toObject().value(u"body"_s).toObject();
        QCOMPARE(edit.value(u"content"_s).toString(), u"Yes! Can't wait really"_s);
        QTRY_VERIFY(idOf(h, u"Yes! Can't wait really"_s) == mine);
        QCOMPARE(sends().size(), 1); // the edit sent nothing new
    }

    // The emoji card stands inside the window at both widths; the emoji goes where the caret is.
    void emoji_data() { widths(); }
    void emoji()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        h.typeText(u"abcd"_s);
        h.key(Qt::Key_Left);
        h.key(Qt::Key_Left);
        QVERIFY(h.click(u"composer.emoji"_s));
        QTRY_VERIFY(h.find(u"composer.emojiCard"_s, true));
        QTest::qWait(200);
        QQuickItem *card = h.find(u"composer.emojiCard"_s);
        const QRectF inWindow = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QVERIFY2(QRectF(0, 0, width, ScreenHarness::height).contains(inWindow), qPrintable(u"%1,%2 %3x%4"_s
            .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
        QCOMPARE(inWindow.width(), 340.0);
        QCOMPARE(inWindow.x(), 400.0);
        QVERIFY(h.screenshot(u"composer.emojiCard"_s));
        QVERIFY(h.click(u"composer.emoji.0"_s));
        QTRY_VERIFY(!h.find(u"composer.emojiCard"_s, true));
        QQuickItem *field = h.find(u"composer.field"_s);
        QCOMPARE(field->property("text").toString(), u"ab😀cd"_s);
        QCOMPARE(field->property("cursorPosition").toInt(), 4);
        QTRY_VERIFY(field->hasActiveFocus());

        // Closed by a press beside it: nothing is inserted.
        QVERIFY(h.click(u"composer.emoji"_s));
        QTRY_VERIFY(h.find(u"composer.emojiCard"_s, true));
        QVERIFY(h.click(u"chat.title"_s));
        QTRY_VERIFY(!h.find(u"composer.emojiCard"_s, true));
        QCOMPARE(field->property("text").toString(), u"ab😀cd"_s);
    }

    // Escape with the emoji card open closes the card alone: the conversation, its information panel (kept open
    // in the narrow layout too, where it is not shown) and the typed text stay, and typing goes on in the field.
    void emojiCardEscape_data() { emoji_data(); }
    void emojiCardEscape()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s, width));
        const std::optional<int> chat = h.state()->navigation()->selectedId();
        h.state()->navigation()->toggleInfo();
        if (width == ScreenHarness::wideWidth)
            QTRY_VERIFY(h.find(u"home.infoPanel"_s, true));
        QQuickItem *field = h.find(u"composer.field"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        h.typeText(u"hello"_s);
        QVERIFY(h.click(u"composer.emoji"_s));
        QTRY_VERIFY(h.find(u"composer.emojiCard"_s, true));
        QTest::qWait(200);

        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.find(u"composer.emojiCard"_s, true));
        QCOMPARE(h.state()->navigation()->selectedId(), chat);
        QVERIFY(h.state()->navigation()->infoOpen());
        QCOMPARE(bool(h.find(u"home.infoPanel"_s, true)), width == ScreenHarness::wideWidth);
        QCOMPARE(h.find(u"composer.field"_s), field);
        QCOMPARE(field->property("text").toString(), u"hello"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        h.typeText(u"abc"_s);
        QCOMPARE(field->property("text").toString(), u"helloabc"_s);
        QVERIFY(h.screenshot(u"composer.afterEmojiEscape"_s));

        // With the card gone, Escape goes back to the conversation: the information panel closes first.
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!h.state()->navigation()->infoOpen());
        QCOMPARE(h.state()->navigation()->selectedId(), chat);
    }

    // A file chosen in the dialog is uploaded with its name and kind, and shows in the conversation.
    // The picker is made on the first attach and kept for the next.
    void attach_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("document") << u"notes.pdf"_s << u"file"_s;
        QTest::newRow("photo") << u"Beach.PNG"_s << u"image"_s;
    }
    void attach()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray content = kind == u"image"_s
            ? QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
            : QByteArray(3000, 'x');
        file.write(content);
        file.close();

        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QVERIFY(h.click(u"composer.attach"_s));
        QObject *dialog = h.find(u"chat"_s)->property("composer").value<QObject *>()->property("fileDialog").value<QObject *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // The dialog opened where the file is, as after the user went there; a double click takes it.
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        QTRY_VERIFY(h.find(u"fileDialogDelegate0"_s, true)
                    && h.find(u"fileDialogDelegate0"_s)->property("file").toUrl() == QUrl::fromLocalFile(path));
        QVERIFY(h.screenshot(u"composer.attach"_s));
        QVERIFY(h.doubleClick(u"fileDialogDelegate0"_s));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(sends().size(), 1);
        const QJsonObject body = sends().constFirst();
        QCOMPARE(body.value(u"fields"_s).toObject().value(u"type"_s).toString(), kind);
        const QJsonObject upload = body.value(u"files"_s).toArray().at(0).toObject();
        QCOMPARE(upload.value(u"filename"_s).toString(), name);
        QCOMPARE(upload.value(u"size"_s).toInteger(), content.size());
        QTRY_VERIFY(std::any_of(h.state()->store()->messageModel()->rows().cbegin(), h.state()->store()->messageModel()->rows().cend(),
                                [&](const Msg &m) { return m.id > 0 && m.type == kind; }));

        // The next attach opens the same picker again; cancelling it sends nothing.
        QVERIFY(h.click(u"composer.attach"_s));
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(h.find(u"chat"_s)->property("composer").value<QObject *>()->property("fileDialog").value<QObject *>(), dialog);
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(sends().size(), 1);
    }

    // A voice note from the test tone: the recording bar counts, the send button uploads an AAC file of the
    // recorded length, and nothing stays in the temporary folder. Cancel sends nothing.
    void voiceNote()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .media = true}));
        PluginRegistry::instance().set(QString::fromLatin1(AudioRecording::pluginName), m_realRecording);
        QTRY_VERIFY(convId(h, u"Bob Brown"_s) != 0);
        h.state()->store()->select(convId(h, u"Bob Brown"_s));
        QTRY_VERIFY(h.find(u"composer.send"_s, true));
        QTRY_VERIFY(h.find(u"chat.list"_s, true));

        QVERIFY(h.click(u"composer.send"_s));
        QTRY_VERIFY(h.find(u"composer.recording"_s, true));
        QVERIFY(!h.find(u"composer.field"_s, true));
        QCOMPARE(text(h, u"composer.recordingText"_s), u"Recording… tap send when done"_s);
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"composer.time"_s), u"0:02"_s, 5000);
        const QStringList recording = QDir(m_temp.path()).entryList({u"voice_*.m4a"_s}, QDir::Files);
        QCOMPARE(recording.size(), 1);
        QVERIFY(h.screenshot(u"composer.recording"_s));
        // The ticker runs on until the tap lands: the note is as long as the count shown then, or one more.
        const int shownSeconds = text(h, u"composer.time"_s).section(u':', 1).toInt();
        QVERIFY(h.click(u"composer.stop"_s));
        QTRY_VERIFY(h.find(u"composer.field"_s, true));

        QTRY_COMPARE_WITH_TIMEOUT(sends().size(), 1, 10000);
        const QJsonObject body = sends().constFirst();
        QCOMPARE(body.value(u"fields"_s).toObject().value(u"type"_s).toString(), u"audio"_s);
        const int duration = body.value(u"fields"_s).toObject().value(u"duration"_s).toString().toInt();
        QVERIFY2(duration == shownSeconds || duration == shownSeconds + 1,
                 qPrintable(u"sent %1 s, %2 s shown at the tap"_s.arg(duration).arg(shownSeconds)));
        const QJsonObject upload = body.value(u"files"_s).toArray().at(0).toObject();
        QVERIFY(QRegularExpression(u"^voice_\\d{13}\\.m4a$"_s).match(upload.value(u"filename"_s).toString()).hasMatch());
        QVERIFY(upload.value(u"size"_s).toInteger() >= 1024);
        QTRY_VERIFY(QDir(m_temp.path()).entryList({u"voice_*"_s}, QDir::Files).isEmpty());

        // What the service keeps is an MPEG-4 audio file.
        std::optional<Msg> sent;
        QTRY_VERIFY((sent = [&]() -> std::optional<Msg> {
            for (const Msg &m : h.state()->store()->messageModel()->rows())
                if (m.id > 0 && m.isAudio() && m.fileUrl)
                    return m;
            return std::nullopt;
        }()).has_value());
        QCOMPARE(sent->duration, duration);
        const QByteArray stored = download(QUrl(*sent->fileUrl));
        QCOMPARE(stored.size(), upload.value(u"size"_s).toInteger());
        QCOMPARE(stored.mid(4, 4), QByteArray("ftyp"));

        // Cancelled: nothing is sent and nothing stays.
        QVERIFY(h.click(u"composer.send"_s));
        QTRY_VERIFY(h.find(u"composer.recording"_s, true));
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"composer.time"_s), u"0:01"_s, 5000);
        QVERIFY(h.click(u"composer.cancel"_s));
        QTRY_VERIFY(h.find(u"composer.field"_s, true));
        QTRY_VERIFY(QDir(m_temp.path()).entryList({u"voice_*"_s}, QDir::Files).isEmpty());
        QTest::qWait(300);
        QCOMPARE(sends().size(), 1);
    }

    // Without the media components there is no microphone: the button says so and nothing records.
    void voiceNoteWithoutMedia()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QVERIFY(h.click(u"composer.send"_s));
        QTRY_COMPARE(text(h, u"snack.text"_s), u"Could not start recording"_s);
        QVERIFY(!h.find(u"composer.recording"_s, true));
    }

    // The assistant's conversation: three chips for its last message; a chip sends its text; a newer message
    // with five suggestions, one blank, shows the first three; the cross dismisses them; an answer for an
    // older message than the newest is not shown.
    void smartReplies()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Kestrivel AI"_s));
        const int conv = convId(h, u"Kestrivel AI"_s);
        const auto asked = [&] { return m_service.received(u"ai.php?action=smart_reply"_s); };
        const auto peerSays = [&](const QString &content) {
            m_service.control(u"send"_s, {{u"from"_s, u"kestrivel_ai"_s}, {u"to"_s, u"alice"_s},
                                          {u"content"_s, content}});
        };
        const auto suggestions = [&] { return chips(h); };

        QTRY_COMPARE(suggestions(), (QStringList{u"Sounds good!"_s, u"Thanks!"_s, u"👍"_s}));
        QCOMPARE(asked().size(), 1);
        const QJsonObject request = asked().first().toObject().value(u"body"_s).toObject();
        QCOMPARE(request.value(u"conversation_id"_s).toInt(), conv);
        QCOMPARE(request.value(u"message"_s).toString(), u"Hi! I'm Kestrivel AI. Ask me anything."_s);
        QTest::qWait(300); // the bar has grown in
        QVERIFY(h.screenshot(u"composer.smartReplies"_s));

        // A chip sends its text; the own message then newest asks for nothing.
        QVERIFY(h.click(u"smartReplies.chip1"_s));
        QTRY_COMPARE(sends().size(), 1);
        QCOMPARE(sends().constFirst().value(u"content"_s).toString(), u"Thanks!"_s);
        QTRY_COMPARE(suggestions(), QStringList());
        QTRY_VERIFY(idOf(h, u"Thanks!"_s) > 0);
        QTest::qWait(300);
        QCOMPARE(asked().size(), 1);

        // Five suggestions with a blank one: the first three of the others, as they are.
        m_service.control(u"fail"_s, {{u"path"_s, u"ai.php?action=smart_reply"_s}, {u"status"_s, 200},
                                      {u"body"_s, QJsonObject{{u"success"_s, true},
                                                              {u"replies"_s, QJsonArray{u"One"_s, u"  "_s, u"Two"_s,
                                                                                        u"Three"_s, u"Four"_s}}}}});
        peerSays(u"Anything else?"_s);
        QTRY_COMPARE(suggestions(), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
        QTest::qWait(400); // the bar has grown in and holds still
        QVERIFY(h.click(u"smartReplies.close"_s));
        QTRY_COMPARE(suggestions(), QStringList());
        QCOMPARE(sends().size(), 1);

        // The answer for an older message comes after the newer one's: it is not shown.
        m_service.control(u"fail"_s, {{u"path"_s, u"ai.php?action=smart_reply"_s}, {u"status"_s, 200},
                                      {u"delay_ms"_s, 1500},
                                      {u"body"_s, QJsonObject{{u"success"_s, true},
                                                              {u"replies"_s, QJsonArray{u"Old"_s}}}}});
        peerSays(u"first"_s);
        QTRY_COMPARE(asked().size(), 3);
        QTRY_VERIFY(h.find(u"smartReplies.thinking"_s, true));
        peerSays(u"second"_s);
        QTRY_COMPARE(asked().size(), 4);
        QTRY_COMPARE(suggestions(), (QStringList{u"Sounds good!"_s, u"Thanks!"_s, u"👍"_s}));
        QTest::qWait(1800);
        QCOMPARE(suggestions(), (QStringList{u"Sounds good!"_s, u"Thanks!"_s, u"👍"_s}));
        QVERIFY(!h.find(u"smartReplies.thinking"_s, true));

        h.resize(ScreenHarness::narrowWidth);
        QTRY_COMPARE(suggestions(), (QStringList{u"Sounds good!"_s, u"Thanks!"_s, u"👍"_s}));
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"composer.smartReplies"_s));
    }

    // While the assistant's suggestions are on their way, the bar says so in the secondary colour.
    void thinkingOfReplies()
    {
        // The answer is kept back until the test has ended.
        m_service.control(u"fail"_s, {{u"path"_s, u"ai.php?action=smart_reply"_s}, {u"status"_s, 200},
                                      {u"delay_ms"_s, 60000},
                                      {u"body"_s, QJsonObject{{u"success"_s, true},
                                                              {u"replies"_s, QJsonArray{u"Later"_s}}}}});
        ScreenHarness h;
        QVERIFY(openChat(h, u"Kestrivel AI"_s));
        QTRY_VERIFY(h.find(u"smartReplies.thinking"_s, true));
        QCOMPARE(text(h, u"smartReplies.thinking"_s), u"Thinking of replies…"_s);
        QCOMPARE(h.find(u"smartReplies.thinking"_s)->property("color").value<QColor>(), QColor(0x667781));
        QCOMPARE(chips(h), QStringList());
        QQuickItem *bar = h.find(u"chat.smartReplies"_s);
        QTRY_COMPARE(bar->parentItem()->height(), bar->height()); // grown in
        QVERIFY(bothWidths(h, u"composer.thinking"_s, u"smartReplies.thinking"_s));
        QVERIFY(h.find(u"smartReplies.thinking"_s, true));

        // One strip in the panel colour across the whole pane, square at its ends, at both widths.
        for (const int w : {int(ScreenHarness::wideWidth), int(ScreenHarness::narrowWidth)}) {
            h.resize(w);
            QVERIFY(drawnInFull(h, u"smartReplies.thinking"_s));
            QQuickItem *pane = h.find(u"chat"_s, true);
            QQuickItem *fill = h.find(u"smartReplies.fill"_s, true);
            QVERIFY(pane && fill);
            const QRectF paneBox = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
            const QRectF fillBox = fill->mapRectToScene(QRectF(0, 0, fill->width(), fill->height()));
            QCOMPARE(fillBox.left(), paneBox.left());
            QCOMPARE(fillBox.width(), paneBox.width());
            QCOMPARE(fill->property("radius").toReal(), 0.0);
            QCOMPARE(fill->property("color").value<QColor>(), QColor::fromRgba(0xE6FFFFFFu));
        }
    }

    // A conversation only on the local network: Attach is disabled and the microphone only says why.
    void localNetworkOnly()
    {
        ScreenHarness h;
        QVERIFY(h.start({.width = ScreenHarness::narrowWidth, .user = u"alice"_s, .service = &m_service,
                         .root = false, .media = true}));
        QQuickItem *pane = h.showInline(R"(
import QtQuick
import Kestrivel.App
import Kestrivel.Composer
Item {
    id: pane
    required property AppState appState
    property string shown
    readonly property QtObject controller: QtObject {
        property int convId: -50
        property real editingId: 0
        property bool lanOnly: true
        property bool onLan: true
        function endEdit() {}
    }
    signal composerTextRequested(string text)
    signal composerFocusRequested()
    function snack(text) { shown = text }
    function toBottom() {}
    anchors.fill: parent
    Composer {
        anchors.bottom: parent.bottom
        width: parent.width
        appState: pane.appState
        pane: pane
    }
}
)", {{u"appState"_s, QVariant::fromValue(h.state())}});
        QVERIFY(pane);
        QTRY_VERIFY(h.find(u"composer.attach"_s, true));
        QVERIFY(!h.find(u"composer.attach"_s)->isEnabled());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"disabled"_s));
        QVERIFY(!h.click(u"composer.attach"_s));
        QVERIFY(h.click(u"composer.send"_s));
        QTRY_COMPARE(pane->property("shown").toString(), u"Voice messages need the internet"_s);
        QVERIFY(!h.find(u"composer.recording"_s, true));
        QVERIFY(ScreenHarness::recording().lastRecorder()->settings.isEmpty());
        QVERIFY(h.screenshot(u"composer.lanOnly"_s));
    }

    // Nobody else's conversation asks for suggestions; the collapsed suggestion and reply bars, and what they
    // hold, are not reported as showing.
    void noSmartRepliesForPeople()
    {
        ScreenHarness h;
        QVERIFY(openChat(h, u"Bob Brown"_s));
        QTest::qWait(500);
        QVERIFY(m_service.received(u"ai.php?action=smart_reply"_s).isEmpty());
        QVERIFY(!h.find(u"chat.smartReplies"_s, true) || h.find(u"chat.smartReplies"_s)->parentItem()->height() == 0);
        for (const QString &name : {u"chat.smartReplies"_s, u"chat.bar"_s, u"chat.bar.close"_s}) {
            QQuickItem *item = h.find(name);
            QVERIFY2(item, qPrintable(name));
            QAccessibleInterface *exposed = QAccessible::queryAccessibleInterface(item);
            QVERIFY2(exposed && exposed->state().invisible, qPrintable(name));
        }
    }
};

QTEST_MAIN(ComposerScreensTest)
#include "tst_composer_screens.moc"
