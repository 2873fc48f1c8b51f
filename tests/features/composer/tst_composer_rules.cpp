// The composer's rules: keys, emoji insertion, the emoji card's place, attachment kinds, the hint, voice-note
// names, and the smart replies' gate and reply reading.
#include "composer_rules.h"
#include "smart_reply_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks stateless rules of the composer and the smart replies by calling them directly, with no
// window, QML or network. Qt Test runs a slot once for each row built by the slot of the same name
// ending in _data. The two halves meet only through column names given as strings, so a renamed or
// retyped column must change in both. The class has no fields, so slots and rows share nothing and
// can run alone or in any order.
class ComposerRulesTest : public QObject
{
    Q_OBJECT

    static Msg peerText(qint64 id, const QString &content)
    {
        // Sender 7 stands for a peer, since gate() passes 1 as the user's own id. The type and
        // deleted flag keep their defaults here, and gate() sets both from its row.
        Msg m;
        m.id = id;
        m.senderId = 7;
        m.content = content;
        return m;
    }

private Q_SLOTS:
    // Only Return sends, either plain or with Ctrl. Shift, auto-repeat and both signs of the
    // keypad, the Enter key code and the keypad modifier, each keep it from sending.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("sends");
        // Keys and modifiers are cast to int because a value streamed into a row must have exactly
        // the type of its column.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << false;
        QTest::newRow("held Enter") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << false;
        QTest::newRow("keypad Enter without flag") << int(Qt::Key_Enter) << 0 << false << false;
        QTest::newRow("Return from the keypad") << int(Qt::Key_Return) << int(Qt::KeypadModifier) << false << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << false << false;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, sends);
        // Only sending is told apart from the rest: a row with false accepts whatever other action
        // keyAction returns.
        QCOMPARE(ComposerRules::keyAction(key, Qt::KeyboardModifiers(modifiers), repeat) == ComposerRules::SendKey,
                 sends);
    }

    // Positions are UTF-16 units, as the text field counts them.
    void emojiInsertion_data()
    {
        // Each emoji here takes two UTF-16 units, as a surrogate pair or as one unit plus a
        // variation selector, so the expected cursor is the insertion point plus 2.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("cursor");
        QTest::newRow("caret inside") << u"abcd"_s << 2 << u"😀"_s << u"ab😀cd"_s << 4;
        // The emoji goes in at the start of the selection and replaces nothing: inserted at 1 it
        // leaves b and c in place, and the cursor lands on 1 + 2 = 3.
        QTest::newRow("selection bc kept") << u"abcd"_s << 1 << u"😀"_s << u"a😀bcd"_s << 3;
        QTest::newRow("at the start") << u"abcd"_s << 0 << u"🔥"_s << u"🔥abcd"_s << 2;
        QTest::newRow("empty text") << QString() << 0 << u"👍"_s << u"👍"_s << 2;
        // A negative start means the end of the text: 4 units, plus 2 for the emoji, gives 6.
        QTest::newRow("no selection") << u"abcd"_s << -1 << u"😀"_s << u"abcd😀"_s << 6;
        // A start beyond the text is clamped to its length, so 9 becomes 2 and the cursor ends at
        // 4.
        QTest::newRow("past the end") << u"ab"_s << 9 << u"😀"_s << u"ab😀"_s << 4;
        QTest::newRow("after a pair") << u"😀x"_s << 2 << u"✌️"_s << u"😀✌️x"_s << 4;
        QTest::newRow("variation selector") << u"hi"_s << 2 << u"❤️"_s << u"hi❤️"_s << 4;
    }
    void emojiInsertion()
    {
        QFETCH(QString, text);
        QFETCH(int, selectionStart);
        QFETCH(QString, emoji);
        const ComposerRules::Insertion got = ComposerRules::insertEmoji(text, selectionStart, emoji);
        // QTEST compares with the named column of the current row, which is why result and cursor
        // are not fetched above.
        QTEST(got.text, "result");
        QTEST(got.cursor, "cursor");
    }

    void emojiCard_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("wide") << 1240.0 << 780.0 << QPointF(400, 450);
        QTest::newRow("narrow") << 820.0 << 780.0 << QPointF(400, 450);
        // The card moves left of its usual x of 400 once the width leaves too little room: 600
        // gives 252, which keeps 348 to the right of its left edge. At 820 the same sum gives 472,
        // so 400 stands.
        QTest::newRow("too narrow for 400") << 600.0 << 780.0 << QPointF(252, 450);
        // Here 300 - 348 would be negative, and x stops at 0.
        QTest::newRow("narrower than the card") << 300.0 << 780.0 << QPointF(0, 450);
        // With a card 250 high, the 780 rows put y at 450, leaving 80 below it. A height of 200
        // would give -130, so y stops at 0.
        QTest::newRow("too short") << 1240.0 << 200.0 << QPointF(400, 0);
    }
    void emojiCard()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QTEST(ComposerRules::emojiCardPosition(width, height, ComposerRules::emojiCardWidth, 250), "at");
    }

    void emojiOrder()
    {
        const QStringList all = ComposerRules::emojis();
        // The size is checked first because a failed QCOMPARE leaves the slot, so at(23) is never
        // reached with a shorter list.
        QCOMPARE(all.size(), 48);
        QCOMPARE(all.first(), u"😀"_s);
        QCOMPARE(all.at(23), u"✌️"_s);
        QCOMPARE(all.last(), u"🤫"_s);
    }

    void fileKinds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("upper-case JPEG") << u"PHOTO.JPEG"_s << u"image"_s;
        QTest::newRow("heic") << u"x.heic"_s << u"image"_s;
        QTest::newRow("MKV") << u"clip.MKV"_s << u"video"_s;
        QTest::newRow("Opus") << u"song.Opus"_s << u"audio"_s;
        QTest::newRow("m4a") << u"voice_1.m4a"_s << u"audio"_s;
        QTest::newRow("pdf") << u"notes.pdf"_s << u"file"_s;
        // Only the last ending counts, so the jpeg in the middle does not make this an image.
        QTest::newRow("image name, zip ending") << u"archive.jpeg.zip"_s << u"file"_s;
        // Without a dot there is no ending, even when the whole name spells a known one.
        QTest::newRow("no ending") << u"jpg"_s << u"file"_s;
    }
    void fileKinds()
    {
        QFETCH(QString, name);
        QTEST(ComposerRules::fileType(name), "kind");
    }

    void hint_data()
    {
        QTest::addColumn<bool>("onLan");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("hint");
        // The LAN hint needs both conditions: the peer on the network and the service away. The
        // next two rows change one of them each and get the ordinary hint.
        QTest::newRow("on the network, service away") << true << false << u"Message over LAN (no internet)…"_s;
        QTest::newRow("on the network, online") << true << true << u"Type a message"_s;
        QTest::newRow("offline, peer away") << false << false << u"Type a message"_s;
    }
    void hint()
    {
        QFETCH(bool, onLan);
        QFETCH(bool, online);
        QTEST(ComposerRules::hint(onLan, online), "hint");
    }

    void voiceNames()
    {
        // This stamp does not fit in 32 bits, so the parameter has to stay a 64-bit integer.
        QCOMPARE(ComposerRules::voiceFileName(1718000000000), u"voice_1718000000000.m4a"_s);
        QCOMPARE(ComposerRules::voicePath(u"/tmp/x"_s, 5), u"/tmp/x/voice_5.m4a"_s);
    }

    void assistant_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("assistant");
        // The flag is enough by itself, whatever the title says. The next two rows leave it off
        // and are recognised by title alone, one of them with the name in mixed case in the
        // middle.
        QTest::newRow("flagged") << u"Helper"_s << true << true;
        QTest::newRow("named, any case") << u"My TolVik buddy"_s << false << true;
        QTest::newRow("the product's name") << u"Kestrivel AI"_s << false << true;
        QTest::newRow("anyone else") << u"Bob Brown"_s << false << false;
    }
    void assistant()
    {
        QFETCH(QString, title);
        QFETCH(bool, flag);
        Conv c;
        c.title = title;
        c.isAiBot = flag;
        QTEST(SmartReplyController::isAssistant(c), "assistant");
    }

    void gate_data()
    {
        QTest::addColumn<bool>("assistant");
        QTest::addColumn<bool>("hasMessage");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("asks");
        const QString text = u"text"_s;
        // The one row that asks. Each row below changes a single value of it, so a failure points
        // at the condition that broke; a new condition should get its row the same way.
        QTest::newRow("a peer's text") << true << true << qint64(10) << 7 << text << false << u"Hi"_s << false << false << true;
        QTest::newRow("not the assistant") << false << true << qint64(10) << 7 << text << false << u"Hi"_s << false << false << false;
        QTest::newRow("no messages") << true << false << qint64(10) << 7 << text << false << u"Hi"_s << false << false << false;
        QTest::newRow("own message") << true << true << qint64(10) << 1 << text << false << u"Hi"_s << false << false << false;
        QTest::newRow("a photo") << true << true << qint64(10) << 7 << u"image"_s << false << u"Hi"_s << false << false << false;
        QTest::newRow("deleted") << true << true << qint64(10) << 7 << text << true << u"Hi"_s << false << false << false;
        QTest::newRow("local id") << true << true << qint64(-3) << 7 << text << false << u"Hi"_s << false << false << false;
        QTest::newRow("blank") << true << true << qint64(10) << 7 << text << false << u" \n "_s << false << false << false;
        QTest::newRow("dismissed") << true << true << qint64(99) << 7 << text << false << u"Hi"_s << false << false << false;
        QTest::newRow("editing") << true << true << qint64(10) << 7 << text << false << u"Hi"_s << true << false << false;
        QTest::newRow("recording") << true << true << qint64(10) << 7 << text << false << u"Hi"_s << false << true << false;
    }
    void gate()
    {
        QFETCH(bool, assistant);
        QFETCH(bool, hasMessage);
        QFETCH(qint64, id);
        QFETCH(int, sender);
        QFETCH(QString, type);
        QFETCH(bool, deleted);
        QFETCH(QString, content);
        QFETCH(bool, editing);
        QFETCH(bool, recording);
        QFETCH(bool, asks);
        // Stays empty for the "no messages" row, whose id, sender and content are then unused.
        std::optional<Msg> newest;
        if (hasMessage) {
            newest = peerText(id, content);
            newest->senderId = sender;
            newest->type = type;
            newest->deleted = deleted;
        }
        // The 1 is the user's own id, matched by the "own message" row, and 99 is the one
        // dismissed message id.
        const auto got = SmartReplyController::candidate(assistant, newest, editing, recording, 1, {99});
        QCOMPARE(got.has_value(), asks);
        // The result may be dereferenced here because the comparison above has already left the
        // slot if it was empty when an id was expected.
        if (asks)
            QCOMPARE(*got, id);
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("shown");
        // Blank entries are dropped before the limit of three is applied, so Maybe still gets in
        // and Later is cut off. The spaces around Maybe are kept: trimming only decides what is
        // blank.
        QTest::newRow("five, one blank") << QByteArray(R"({"replies":["Yes","  ","No"," Maybe ","Later"]})")
                                         << QStringList{u"Yes"_s, u"No"_s, u" Maybe "_s};
        QTest::newRow("numbers as text") << QByteArray(R"({"replies":[42, 1.5, ""]})")
                                         << QStringList{u"42"_s, u"1.5"_s};
        QTest::newRow("null elements dropped") << QByteArray(R"({"replies":[null, "ok"]})") << QStringList{u"ok"_s};
        // A reply with no list, whether the key is missing, null or a plain string, gives an empty
        // list and no error.
        QTest::newRow("missing") << QByteArray(R"({"success":true})") << QStringList{};
        QTest::newRow("null") << QByteArray(R"({"replies":null})") << QStringList{};
        QTest::newRow("not a list") << QByteArray(R"({"replies":"Yes"})") << QStringList{};
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QTEST(Messaging::smartRepliesOf(QJsonDocument::fromJson(reply).object()), "shown");
    }
};

// Runs on a QCoreApplication, so the rules tested here must not come to need a screen, fonts or a
// clipboard.
QTEST_GUILESS_MAIN(ComposerRulesTest)
#include "tst_composer_rules.moc"
