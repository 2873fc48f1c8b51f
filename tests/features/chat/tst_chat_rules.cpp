/*
 * Feeds plain values to the ChatRules functions and compares the texts, glyph names, flags and
 * menus they return with tables of expected results. Nearly every test is a pair: the slot ending
 * in _data fills the table, and QtTest then runs the slot of the same name once per row, where
 * QFETCH and QTEST find the columns by name. Two helpers build a message and reduce a menu to its
 * values. The tests share no state, so they can run in any order, and a new case is usually just a
 * new row.
 */
#include "chat_rules.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Leaving out the content gives a message with none, which the rules may treat differently from an
// empty string. Fields not set here keep their defaults until the caller changes them.
Msg message(qint64 id, const QString &type, std::optional<QString> content = std::nullopt)
{
    Msg m;
    m.id = id;
    m.type = type;
    m.content = std::move(content);
    return m;
}

// The order is kept, so comparing the result checks a menu's sequence as well as its entries. An
// entry without a "value" shows up as an empty string instead of vanishing.
QStringList values(const QVariantList &entries)
{
    QStringList out;
    for (const QVariant &e : entries)
        out.append(e.toMap().value(u"value"_s).toString());
    return out;
}

} // namespace

class ChatRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The content is read as kind|status|seconds, split at the bars. The side matters too: an
    // unanswered call is a missed one only when the peer made it.
    void callCard_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("tone");

        // 75 seconds are one minute and 15 seconds, hence "1:15".
        QTest::newRow("own answered video") << u"video|answered|75"_s << true << u"Video call"_s << u"1:15"_s
                                            << u"callOut"_s << u"answered"_s;
        QTest::newRow("peer missed voice") << u"voice|missed|0"_s << false << u"Missed voice call"_s
                                           << u"Tap the call button to call back"_s << u"callMissed"_s << u"missed"_s;
        // An own call that was declined keeps the plain title and the outgoing glyph; only the
        // line tells the outcome.
        QTest::newRow("own rejected") << u"voice|rejected|0"_s << true << u"Voice call"_s << u"Declined"_s
                                      << u"callOut"_s << u"accent"_s;
        // The same content from the other side: title, glyph and tone turn to missed, while the
        // line still says "Declined".
        QTest::newRow("peer rejected is missed") << u"voice|rejected|0"_s << false << u"Missed voice call"_s
                                                 << u"Declined"_s << u"callMissed"_s << u"missed"_s;
        // Twelve seconds of talk outweigh the "missed" status, so the card is that of an answered
        // call.
        QTest::newRow("seconds beat the status") << u"voice|missed|12"_s << false << u"Voice call"_s << u"0:12"_s
                                                 << u"callIn"_s << u"answered"_s;
        // "completed" counts as answered even without a third field; the missing seconds are taken
        // as 0 and shown as "0:00".
        QTest::newRow("two fields completed") << u"voice|completed"_s << false << u"Voice call"_s << u"0:00"_s
                                              << u"callIn"_s << u"answered"_s;
        // Without a status the call counts as unanswered, which reads "No answer" on the own side
        // and as missed on the peer's.
        QTest::newRow("kind alone, own") << u"voice"_s << true << u"Voice call"_s << u"No answer"_s << u"callOut"_s
                                         << u"accent"_s;
        QTest::newRow("kind alone, peer") << u"voice"_s << false << u"Missed voice call"_s
                                          << u"Tap the call button to call back"_s << u"callMissed"_s << u"missed"_s;
        // "1.5" is not a whole number, so it doesn't count as talk time and the status decides.
        // Were it read as 1, the card would say "0:01".
        QTest::newRow("seconds not a number") << u"video|missed|1.5"_s << true << u"Video call"_s << u"No answer"_s
                                              << u"callOut"_s << u"accent"_s;
        // No kind at all falls back to a voice call, and no status to an unanswered one.
        QTest::newRow("empty content") << QString() << false << u"Missed voice call"_s
                                       << u"Tap the call button to call back"_s << u"callMissed"_s << u"missed"_s;
        // Minutes are not carried into hours: 3600 seconds give "60:00". The fields "x" and "y"
        // change nothing.
        QTest::newRow("fields beyond the third") << u"video|answered|3600|x|y"_s << true << u"Video call"_s
                                                 << u"60:00"_s << u"callOut"_s << u"answered"_s;
        // The leading blank makes the kind " video", which doesn't match, so the card falls back
        // to voice. The other fields are still read, giving "0:05".
        QTest::newRow("not trimmed") << u" video|answered|5"_s << true << u"Voice call"_s << u"0:05"_s
                                     << u"callOut"_s << u"answered"_s;
    }
    void callCard()
    {
        QFETCH(QString, content);
        QFETCH(bool, mine);
        const ChatRules::CallCard card = ChatRules::callCard(content, mine);
        QTEST(card.title, "title");
        QTEST(card.line, "line");
        QTEST(card.glyph, "glyph");
        QTEST(card.tone, "tone");
    }

    // A placeholder is a text that begins with a media marker; the rest of the text becomes the
    // title and the marker picks the glyph.
    void placeholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title"); // "" when no placeholder
        QTest::addColumn<QString>("glyph");

        QTest::newRow("camera and a word") << u"\U0001F4F7 Photo"_s << u"Photo"_s << u"photo"_s;
        // With nothing after the marker the title is "Media", so a placeholder's title is not
        // empty.
        QTest::newRow("microphone alone") << u"\U0001F3A4"_s << u"Media"_s << u"mic"_s;
        // The blank after the marker is optional.
        QTest::newRow("video, no blank") << u"\U0001F3A5clip.mp4"_s << u"clip.mp4"_s << u"video"_s;
        // Blanks before the marker and around the title are dropped.
        QTest::newRow("clip, surrounding blanks") << u"  \U0001F4CE report.pdf  "_s << u"report.pdf"_s << u"doc"_s;
        // The frame may be followed by the variation selector U+FE0F. It belongs to the marker and
        // must not stay at the start of the title, so both spellings give "Sticker".
        QTest::newRow("frame with selector") << u"\U0001F5BC\uFE0F Sticker"_s << u"Sticker"_s << u"photo"_s;
        QTest::newRow("frame without selector") << u"\U0001F5BC Sticker"_s << u"Sticker"_s << u"photo"_s;
        // The marker counts only at the start; after other words the text is an ordinary message.
        QTest::newRow("marker after words") << u"look \U0001F4F7 Photo"_s << QString() << QString();
        // A title may not span lines, so a text of several lines stays a message even with a
        // marker in front.
        QTest::newRow("line break in the title") << u"\U0001F4F7 one\ntwo"_s << QString() << QString();
        QTest::newRow("plain text") << u"hello"_s << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void placeholder()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        const auto p = ChatRules::placeholder(text);
        // An empty title in the table stands for no placeholder. That works because a bare marker
        // still yields "Media".
        QCOMPARE(p.has_value(), !title.isEmpty());
        if (p) {
            QCOMPARE(p->title, title);
            QTEST(p->glyph, "glyph");
        }
    }

    // The body is the text in the message's own bubble, the quote the text that stands for it
    // elsewhere; the same message often gives two different ones.
    void bodyAndQuote_data()
    {
        QTest::addColumn<QString>("type");
        // A QVariant column can hold an invalid value, which stands for absent content; a QString
        // column could not tell that from an empty string.
        QTest::addColumn<QVariant>("content");
        QTest::addColumn<QVariant>("fileName");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("quote");

        const QVariant none;
        QTest::newRow("text") << u"text"_s << QVariant(u"hi"_s) << none << false << u"hi"_s << u"hi"_s;
        QTest::newRow("text without content") << u"text"_s << none << none << false << QString() << u"Message"_s;
        // Deletion empties the body but leaves the quote as it was.
        QTest::newRow("deleted text") << u"text"_s << QVariant(u"hi"_s) << none << true << QString() << u"hi"_s;
        // The caption is the body, yet the quote names the kind of message and leaves the caption
        // out.
        QTest::newRow("image with caption") << u"image"_s << QVariant(u"sunset"_s) << none << false << u"sunset"_s
                                            << u"Photo"_s;
        QTest::newRow("voice") << u"voice"_s << QVariant(u"x"_s) << none << false << QString() << u"Voice message"_s;
        QTest::newRow("audio") << u"audio"_s << none << none << false << QString() << u"Voice message"_s;
        QTest::newRow("video") << u"video"_s << QVariant(u"x"_s) << none << false << QString() << u"Video"_s;
        // The quote takes the file name and not the content "x"; the row below shows "File" when
        // there is no name.
        QTest::newRow("file with name") << u"file"_s << QVariant(u"x"_s) << QVariant(u"a.pdf"_s) << false
                                        << QString() << u"a.pdf"_s;
        QTest::newRow("file without name") << u"file"_s << none << none << false << QString() << u"File"_s;
        // The quote is the raw call content, bars included, and not the wording of the call card.
        QTest::newRow("call") << u"call"_s << QVariant(u"voice|missed|0"_s) << none << false << QString()
                              << u"voice|missed|0"_s;
        // A type the rules don't know is handled like text, so its content still shows.
        QTest::newRow("unknown type keeps text") << u"sticker"_s << QVariant(u"s"_s) << none << false << u"s"_s
                                                 << u"s"_s;
    }
    void bodyAndQuote()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, content);
        QFETCH(QVariant, fileName);
        QFETCH(bool, deleted);
        // An invalid QVariant becomes nullopt here, a valid one a string, even if that is empty.
        Msg m = message(1, type, content.isValid() ? std::optional(content.toString()) : std::nullopt);
        m.deleted = deleted;
        if (fileName.isValid())
            m.fileName = fileName.toString();
        QTEST(ChatRules::bodyText(m), "body");
        QTEST(ChatRules::quoteText(m), "quote");
        // bubbleBody() takes loose values where bodyText() takes a message; both are held to the
        // same column so that they can't drift apart.
        QTEST(ChatRules::bubbleBody(type, deleted, content), "body");
    }

    // Here the quoted message is known only by its type and content, and either may be missing.
    void replyQuote_data()
    {
        QTest::addColumn<QVariant>("replyType");
        QTest::addColumn<QVariant>("replyContent");
        QTest::addColumn<QString>("text");

        const QVariant none;
        QTest::newRow("missing type is text") << none << QVariant(u"hello"_s) << u"hello"_s;
        QTest::newRow("text without content") << QVariant(u"text"_s) << none << u"Message"_s;
        // Empty content gives the same "Message" as absent content.
        QTest::newRow("empty content") << QVariant(u"text"_s) << QVariant(QString()) << u"Message"_s;
        // The content "a.pdf" is not used: a reply to a file reads "File", unlike quoteText(),
        // which has a file name to show.
        QTest::newRow("file") << QVariant(u"file"_s) << QVariant(u"a.pdf"_s) << u"File"_s;
        QTest::newRow("video") << QVariant(u"video"_s) << none << u"Video"_s;
        QTest::newRow("voice") << QVariant(u"voice"_s) << none << u"Voice message"_s;
        QTest::newRow("audio") << QVariant(u"audio"_s) << none << u"Voice message"_s;
        QTest::newRow("image") << QVariant(u"image"_s) << QVariant(u"cap"_s) << u"Photo"_s;
    }
    void replyQuote()
    {
        QFETCH(QVariant, replyType);
        QFETCH(QVariant, replyContent);
        QTEST(ChatRules::replyQuote(replyType, replyContent), "text");
    }

    // What each row offers, by id, side, type and deletion; the More menu in its order.
    void actions_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("content");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("starred");
        QTest::addColumn<QString>("offered"); // reply star react edit remove, as letters
        QTest::addColumn<QStringList>("more");

        const QVariant none;
        // The fullest case: an own text with a positive id offers all five actions and both
        // deletions.
        QTest::newRow("own text") << qint64(42) << true << u"text"_s << QVariant(u"hi"_s) << false << false
                                  << u"RSXED"_s
                                  << QStringList{u"copy"_s, u"edit"_s, u"translate"_s, u"forward"_s, u"star"_s,
                                                 u"del_me"_s, u"del_all"_s};
        // On a peer's message editing and "del_all" fall away. This is the row with the star set,
        // so it is the one that expects the label "Unstar".
        QTest::newRow("peer text") << qint64(42) << false << u"text"_s << QVariant(u"hi"_s) << false << true
                                   << u"RSX-D"_s
                                   << QStringList{u"copy"_s, u"translate"_s, u"forward"_s, u"star"_s, u"del_me"_s};
        // A negative id belongs to a message the service has not taken. Whatever needs the
        // service's id is withheld, and only what works on the text itself remains.
        QTest::newRow("local text") << qint64(-5) << true << u"text"_s << QVariant(u"hi"_s) << false << false
                                    << u"-----"_s << QStringList{u"copy"_s, u"translate"_s, u"forward"_s};
        // Zero is on the same side of the limit as the negative ids, and even "transcribe" is
        // missing.
        QTest::newRow("id zero voice") << qint64(0) << false << u"voice"_s << none << false << false << u"-----"_s
                                       << QStringList{};
        // Deletion takes away editing and removing, in the letters and in the menu. The content is
        // still present, so copying, translating and forwarding stay.
        QTest::newRow("deleted own text") << qint64(7) << true << u"text"_s << QVariant(u"hi"_s) << true << false
                                          << u"RSX--"_s
                                          << QStringList{u"copy"_s, u"translate"_s, u"forward"_s, u"star"_s};
        // Copying, translating and forwarding need some text, so empty content drops them, while
        // editing stays possible.
        QTest::newRow("own empty text") << qint64(7) << true << u"text"_s << QVariant(QString()) << false << false
                                        << u"RSXED"_s
                                        << QStringList{u"edit"_s, u"star"_s, u"del_me"_s, u"del_all"_s};
        // A caption doesn't make an image a text: no copying, no translating, no editing.
        QTest::newRow("own image") << qint64(8) << true << u"image"_s << QVariant(u"cap"_s) << false << false
                                   << u"RSX-D"_s << QStringList{u"star"_s, u"del_me"_s, u"del_all"_s};
        // "transcribe" comes first for voice and, in the next row, for audio.
        QTest::newRow("peer voice") << qint64(9) << false << u"voice"_s << none << false << false << u"RSX-D"_s
                                    << QStringList{u"transcribe"_s, u"star"_s, u"del_me"_s};
        QTest::newRow("peer audio") << qint64(9) << false << u"audio"_s << none << false << false << u"RSX-D"_s
                                    << QStringList{u"transcribe"_s, u"star"_s, u"del_me"_s};
    }
    void actions()
    {
        QFETCH(qint64, id);
        QFETCH(bool, mine);
        QFETCH(QString, type);
        QFETCH(QVariant, content);
        QFETCH(bool, deleted);
        QFETCH(bool, starred);
        QFETCH(QString, offered);
        const QVariantMap a = ChatRules::actionsOf(id, mine, type, deleted);
        // The first letter is wrapped in a QString so that each + appends a character; two bare
        // char16_t values would be added as numbers. An own text gives "RSXED", a peer's "RSX-D".
        const QString letters = QString(a.value(u"reply"_s).toBool() ? u'R' : u'-')
                                + (a.value(u"star"_s).toBool() ? u'S' : u'-')
                                + (a.value(u"react"_s).toBool() ? u'X' : u'-')
                                + (a.value(u"edit"_s).toBool() ? u'E' : u'-')
                                + (a.value(u"remove"_s).toBool() ? u'D' : u'-');
        QCOMPARE(letters, offered);
        // The flags go in as starred, mine, deleted, while actionsOf() takes mine before the type.
        // They are all bool, so a swap would compile without complaint.
        const QVariantList more = ChatRules::moreOf(id, type, content, starred, mine, deleted);
        QTEST(values(more), "more");
        for (const QVariant &e : more) {
            const QVariantMap entry = e.toMap();
            if (entry.value(u"value"_s) == u"star"_s)
                QCOMPARE(entry.value(u"label"_s).toString(), starred ? u"Unstar"_s : u"Star"_s);
            // Only deletion for everyone is marked destructive; "del_me" is not.
            QCOMPARE(entry.value(u"destructive"_s).toBool(), entry.value(u"value"_s) == u"del_all"_s);
        }
    }

    // An own message the service never took offers to be sent again or dropped, in its menu and on its mark.
    void failedMessageMenu_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("more");
        const QStringList text{u"copy"_s, u"translate"_s, u"forward"_s};
        // "retry" and "discard" follow the usual entries, and need all three: an id below 1, the
        // own side and the status "failed". Each of the last three rows breaks one of them.
        QTest::newRow("failed text") << qint64(-5) << true << u"text"_s << u"failed"_s << text + QStringList{u"retry"_s, u"discard"_s};
        QTest::newRow("failed file") << qint64(-5) << true << u"file"_s << u"failed"_s << QStringList{u"retry"_s, u"discard"_s};
        QTest::newRow("still sending") << qint64(-5) << true << u"text"_s << u"sending"_s << text;
        // With a positive id the status is ignored and the ordinary menu appears.
        QTest::newRow("sent") << qint64(5) << true << u"file"_s << u"failed"_s << QStringList{u"star"_s, u"del_me"_s, u"del_all"_s};
        QTest::newRow("someone else's") << qint64(-5) << false << u"file"_s << u"failed"_s << QStringList{};
    }

    void failedMessageMenu()
    {
        QFETCH(qint64, id);
        QFETCH(bool, mine);
        QFETCH(QString, type);
        QFETCH(QString, status);
        // Only the text rows get content, which is why the file rows lack copying, translating and
        // forwarding.
        const QVariant content = type == u"text" ? QVariant(u"hi"_s) : QVariant();
        // The status is the last argument and may be left out, as actions() does.
        const QVariantList more = ChatRules::moreOf(id, type, content, false, mine, false, status);
        QTEST(values(more), "more");
        for (const QVariant &e : more)
            QCOMPARE(e.toMap().value(u"destructive"_s).toBool(),
                     QStringList({u"del_all"_s, u"discard"_s}).contains(e.toMap().value(u"value"_s).toString()));
        // The menu on the mark takes no arguments, so it is the caller who must show it for failed
        // messages only.
        const QVariantList mark = ChatRules::failedMenu();
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(values(mark), (QStringList{u"retry"_s, u"discard"_s}));
        QCOMPARE(mark.at(0).toMap().value(u"label"_s).toString(), u"Retry"_s);
        // The value is "discard" but the user reads "Delete"; code that handles the choice must go
        // by the value.
        QCOMPARE(mark.at(1).toMap().value(u"label"_s).toString(), u"Delete"_s);
    }

    void reactionChips_data()
    {
        QTest::addColumn<QVariantList>("reactions");
        QTest::addColumn<int>("myId");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("mine");

        // Builds one reaction in the form chipsOf() reads: a map with the emoji and the list of
        // the ids of those who gave it.
        auto r = [](const QString &emoji, QList<int> users) {
            QVariantList ids;
            for (int u : users)
                ids.append(u);
            return QVariant(QVariantMap{{u"emoji"_s, emoji}, {u"users"_s, ids}});
        };
        // The thumb has no users and gives no chip. The heart has one, so it shows without a
        // number, and since that one is 7, the own id, it is marked as own.
        QTest::newRow("empty list left out") << QVariantList{r(u"\U0001F44D"_s, {}), r(u"\u2764\uFE0F"_s, {7})} << 7
                                             << QStringList{u"\u2764\uFE0F"_s} << QList<bool>{true};
        // Three users give the emoji, a blank and "3"; a single user gives the bare emoji. Chips
        // keep the order of the reactions and are not sorted by count, and 9 is in neither list.
        QTest::newRow("counts and order") << QVariantList{r(u"\U0001F602"_s, {1, 2, 3}), r(u"\U0001F44D"_s, {4})}
                                          << 9 << QStringList{u"\U0001F602 3"_s, u"\U0001F44D"_s}
                                          << QList<bool>{false, false};
        // The own id need not come first: 9 is second of two, and the chip reads 2 and is marked.
        QTest::newRow("own among many") << QVariantList{r(u"\U0001F64F"_s, {5, 9})} << 9
                                        << QStringList{u"\U0001F64F 2"_s} << QList<bool>{true};
        QTest::newRow("none") << QVariantList{} << 1 << QStringList{} << QList<bool>{};
    }
    void reactionChips()
    {
        QFETCH(QVariantList, reactions);
        QFETCH(int, myId);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, mine);
        const QVariantList chips = ChatRules::chipsOf(reactions, myId);
        // A failed QCOMPARE leaves the function, so the loop below can index both expected lists
        // without running past their end.
        QCOMPARE(chips.size(), texts.size());
        for (qsizetype i = 0; i < chips.size(); ++i) {
            QCOMPARE(chips[i].toMap().value(u"text"_s).toString(), texts[i]);
            QCOMPARE(chips[i].toMap().value(u"mine"_s).toBool(), mine[i]);
        }
    }

    void statusAndTime_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("color");

        QTest::newRow("sending") << u"sending"_s << u"clock"_s << u"#667781"_s;
        QTest::newRow("failed") << u"failed"_s << u"alert"_s << u"#EF4444"_s;
        // Read and delivered share the double tick; only the color tells them apart.
        QTest::newRow("read") << u"read"_s << u"ticks"_s << u"#0A84FF"_s;
        QTest::newRow("delivered") << u"delivered"_s << u"ticks"_s << u"#667781"_s;
        QTest::newRow("sent") << u"sent"_s << u"tick"_s << u"#667781"_s;
        // An unknown status looks like "sent", so a new one gets a tick and not an empty glyph.
        QTest::newRow("anything else") << u"queued"_s << u"tick"_s << u"#667781"_s;
    }
    void statusAndTime()
    {
        QFETCH(QString, status);
        const QVariantMap look = ChatRules::statusLook(status);
        QTEST(look.value(u"glyph"_s).toString(), "glyph");
        QTEST(look.value(u"color"_s).toString(), "color");
    }

    // The clock has twelve hours, with no leading zero on the hour but always two digits for the
    // minutes.
    void footerTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // Hour 15 is 15 - 12 = 3 in the afternoon, and minute 7 is padded to "07".
        QTest::newRow("afternoon") << QTime(15, 7) << u"3:07 PM"_s;
        // Hour 0 is written as 12 AM; the next row has hour 12, which stays 12 and turns to PM.
        QTest::newRow("midnight") << QTime(0, 0) << u"12:00 AM"_s;
        QTest::newRow("noon") << QTime(12, 30) << u"12:30 PM"_s;
        QTest::newRow("morning") << QTime(9, 5) << u"9:05 AM"_s;
    }
    void footerTime()
    {
        QFETCH(QTime, time);
        QTEST(ChatRules::footerTime(QDateTime(QDate(2025, 3, 7), time)), "text");
        // A message without a valid time gets an empty footer text.
        QCOMPARE(ChatRules::footerTime(QDateTime()), QString());
    }

    // The flags are tried in the order of the columns and the first one set decides. Each row
    // turns off one more from the left, so it shows which text wins over those behind it.
    void subtitle_data()
    {
        QTest::addColumn<bool>("onLan");
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("lanOnly");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("text");
        QTest::newRow("lan wins") << true << true << true << true << u"On your network · LAN"_s;
        QTest::newRow("group") << false << true << true << true << u"Group"_s;
        QTest::newRow("lan only") << false << false << true << true << u"LAN only"_s;
        QTest::newRow("online") << false << false << false << true << u"Online"_s;
        // With no flag set the line is empty; there is no text for being offline.
        QTest::newRow("nothing") << false << false << false << false << QString();
    }
    void subtitle()
    {
        QFETCH(bool, onLan);
        QFETCH(bool, group);
        QFETCH(bool, lanOnly);
        QFETCH(bool, online);
        QTEST(ChatRules::subtitle(onLan, group, lanOnly, online), "text");
    }

    // Forty others, the current one and local-network-only ones among them: the first thirty others with ids of 1
    // and more.
    void forwardCandidates()
    {
        // The 43 entries are -3, 5, then 100 to 139 with a 0 after 110. Unwanted ids must be
        // dropped before the list is cut: cutting to thirty first would leave only 100 to 126,
        // which is 27.
        QList<Conv> list;
        auto add = [&](int id) {
            Conv c;
            c.id = id;
            c.title = u"c%1"_s.arg(id);
            list.append(c);
        };
        add(-3);
        add(5);
        for (int id = 100; id < 140; ++id) {
            add(id);
            if (id == 110)
                add(0);
        }
        const QList<Conv> picked = ChatRules::forwardCandidates(list, 5);
        QCOMPARE(picked.size(), 30);
        QCOMPARE(picked.first().id, 100);
        // Thirty ids from 100 on end at 129. If the 0 in the middle took a place, the last would
        // be 128.
        QCOMPARE(picked.last().id, 129);
        for (const Conv &c : picked)
            QVERIFY(c.id >= 1 && c.id != 5);
        QVERIFY(ChatRules::forwardCandidates({}, 5).isEmpty());
    }

    // The error is shown word for word after "Not sent: ". An offer to connect goes with it only
    // if the error contains "whatsapp" in any mix of cases.
    void notSent_data()
    {
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("connect");
        QTest::newRow("plain") << u"No connection. Check your internet."_s << false;
        QTest::newRow("mixed case") << u"Link your WhatsApp first"_s << true;
        QTest::newRow("upper case") << u"WHATSAPP is offline"_s << true;
        // The blank breaks the word, so nothing matches.
        QTest::newRow("split word") << u"whats app"_s << false;
    }
    void notSent()
    {
        QFETCH(QString, error);
        QCOMPARE(ChatRules::notSentText(error), u"Not sent: "_s + error);
        QTEST(ChatRules::notSentConnects(error), "connect");
    }

    // Only web addresses are handed to the platform: a peer's file link never starts a program.
    void openable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("open");
        // A port and a path don't matter; the scheme and the host decide.
        QTest::newRow("https") << u"https://127.0.0.1:8080/uploads/a.pdf"_s << true;
        QTest::newRow("http") << u"http://localhost/x.mp4"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("other scheme") << u"ms-settings:privacy"_s << false;
        // Without a scheme the address is refused as it stands and is not completed from some base
        // address.
        QTest::newRow("relative") << u"uploads/a.pdf"_s << false;
        // The scheme is right but the host between the slashes is empty, so the scheme alone is
        // not enough.
        QTest::newRow("no host") << u"http:///x"_s << false;
    }
    void openable()
    {
        QFETCH(QString, url);
        QTEST(ChatRules::openable(url), "open");
    }
};

// Creates only a core application, without a GUI. That is enough while the rules work on plain
// values; a rule that needs the clipboard or fonts would need QTEST_MAIN.
QTEST_GUILESS_MAIN(ChatRulesTest)
#include "tst_chat_rules.moc"
