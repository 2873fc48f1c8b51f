// The rules of the media pieces as tables: web and e-mail addresses in text, the rich text built from them, the
// pointer and the copy menu over linked text, the address a voice note is played from, the player row's speed,
// slider and time, the saved photo's name and message, and the viewer's zoom.
#include "link_rules.h"
#include "viewer_rules.h"
#include "voice_rules.h"

#include <QColor>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Range = LinkRules::Range;
// A table column needs a type known to Qt's meta-type system. Without these two declarations
// addColumn and QFETCH would not compile for the ranges and the zoom. They stand at global scope,
// as the macro requires.
Q_DECLARE_METATYPE(QList<LinkRules::Range>)
Q_DECLARE_METATYPE(ViewerRules::Zoom)

namespace QTest {
template<>
char *toString(const QList<LinkRules::Range> &ranges)
{
    QStringList parts;
    for (const Range &r : ranges)
        parts << u"[%1,%2) %3"_s.arg(r.start).arg(r.end).arg(r.target);
    // Qt Test frees the returned text with delete[], so it must be a copy made by qstrdup. The
    // byte array it is copied from is gone at the end of this statement.
    return qstrdup(parts.join(u"; "_s).toUtf8().constData());
}
// The same for the zoom: a failure reads "scale 1.5 shift -400,-300" for both sides.
template<>
char *toString(const ViewerRules::Zoom &z)
{
    return qstrdup(u"scale %1 shift %2,%3"_s.arg(z.scale).arg(z.shift.x()).arg(z.shift.y()).toUtf8().constData());
}
} // namespace QTest

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data,
// which fills its rows. Renaming one of a pair without the other leaves the test without its
// table. The rules are called directly, with neither window nor service.
class MediaRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("none") << u"no address here"_s << u"-"_s;
        QTest::newRow("plain https") << u"see https://example.com/a?b=1 now"_s << u"https://example.com/a?b=1"_s;
        QTest::newRow("www gets https") << u"go to www.example.com"_s << u"https://www.example.com"_s;
        // The opening bracket lies before the address; the dot and the closing bracket at its end
        // are cut off.
        QTest::newRow("trailing punctuation") << u"(www.example.com.)"_s << u"https://www.example.com"_s;
        QTest::newRow("capital scheme kept") << u"HTTP://Example.com/x"_s << u"HTTP://Example.com/x"_s;
        QTest::newRow("first of two") << u"http://a.io and https://b.io"_s << u"http://a.io"_s;
        QTest::newRow("www alone") << u"www.)"_s << u"https://www"_s;
        QTest::newRow("ends at a no-break space") << u"www.a.com\u00A0rest"_s << u"https://www.a.com"_s;
        QTest::newRow("ends at an ideographic space") << u"www.a.com\u3000rest"_s << u"https://www.a.com"_s;
        QTest::newRow("bare host is no address") << u"example.com"_s << u"-"_s;
    }
    void firstUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The rule returns an optional. The dash stands for an empty one, so that a missing
        // address and an empty string stay different results.
        QCOMPARE(LinkRules::firstUrl(text).value_or(u"-"_s), expected);
    }

    void linkRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Range>>("expected");
        QTest::newRow("plain text") << u"hello there"_s << QList<Range>{};
        // Offsets count from 0 and the end is exclusive: "at " takes 0 to 2, the 12 characters of
        // the address take 3 to 14, and the ".)" after them stays plain text.
        QTest::newRow("www before dot and paren")
            << u"at www.site.org.) ok"_s << QList<Range>{{3, 15, u"https://www.site.org"_s}};
        QTest::newRow("capital scheme")
            << u"HTTPS://X.io"_s << QList<Range>{{0, 12, u"HTTPS://X.io"_s}};
        QTest::newRow("only www dot paren") << u"www.)"_s << QList<Range>{{0, 3, u"https://www"_s}};
        QTest::newRow("mail")
            << u"write to ann@mail.example.com!"_s << QList<Range>{{9, 29, u"mailto:ann@mail.example.com"_s}};
        QTest::newRow("mail whose domain starts with www")
            << u"me@www.example.com"_s << QList<Range>{{0, 18, u"mailto:me@www.example.com"_s}};
        // The other way round, the web address wins and the mail pattern in its path gives no
        // range. Overlapping ranges would put a link inside a link.
        QTest::newRow("mail inside a web address")
            << u"http://x.com/a@b.com"_s << QList<Range>{{0, 20, u"http://x.com/a@b.com"_s}};
        // Ranges come in the order of the text, whatever their kind.
        QTest::newRow("web and mail in order")
            << u"a@b.co then www.c.de"_s
            << QList<Range>{{0, 6, u"mailto:a@b.co"_s}, {12, 20, u"https://www.c.de"_s}};
        QTest::newRow("line break ends a link")
            << u"www.a.com\nwww.b.com"_s
            << QList<Range>{{0, 9, u"https://www.a.com"_s}, {10, 19, u"https://www.b.com"_s}};
        // Offsets are QString positions, in UTF-16 units. The emoji takes two of them and the
        // space one, so the link starts at 3 and not at 2.
        QTest::newRow("after a character outside the BMP")
            << u"\U0001F600 www.a.com"_s << QList<Range>{{3, 12, u"https://www.a.com"_s}};
    }
    void linkRanges()
    {
        QFETCH(QString, text);
        QFETCH(QList<Range>, expected);
        QCOMPARE(LinkRules::linkRanges(text), expected);
    }

    // Everything but the links is escaped, also inside a link's text and target; spaces and lines are kept. Links
    // keep their full colour, the underline is that colour at 40 %.
    void linkedHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("inner");
        const QColor plain = LinkRules::linkColor();
        // The expected link, with %1 for the target and %2 for the visible text. The two-argument
        // arg() fills both in one pass, so a percent sign in the target cannot be taken for a
        // place marker. The underline repeats the text colour in decimal: 0b, 4f and c4 are 11, 79
        // and 196.
        const QString a = u"<a href=\"%1\" style=\"color: #0b4fc4; font-weight: 600; text-decoration: underline; "
                          u"text-decoration-color: rgba(11, 79, 196, 0.4);\">%2</a>"_s;
        QTest::newRow("markup stays text") << u"<b>hi</b> & <img src=x>"_s << plain
                                           << u"&lt;b&gt;hi&lt;/b&gt; &amp; &lt;img src=x&gt;"_s;
        QTest::newRow("link") << u"see www.a.com."_s << plain
                              << u"see "_s + a.arg(u"https://www.a.com"_s, u"www.a.com"_s) + u"."_s;
        // The address runs on to the end of the text, so it takes in the quote and the tag. Left
        // unescaped, the quote would end the href attribute and the rest would become markup.
        QTest::newRow("quote and tag in a link")
            << u"http://a.io/\"><script>"_s << plain
            << a.arg(u"http://a.io/&quot;&gt;&lt;script&gt;"_s, u"http://a.io/&quot;&gt;&lt;script&gt;"_s);
        QTest::newRow("lines") << u"one\ntwo"_s << plain << u"one<br>two"_s;
        QTest::newRow("mail") << u"x@y.io"_s << plain << a.arg(u"mailto:x@y.io"_s, u"x@y.io"_s);
        // The status viewer's light links on dark cards.
        QTest::newRow("status text colour")
            << u"go www.b.org"_s << QColor(0xFFBFE0FF)
            << u"go <a href=\"https://www.b.org\" style=\"color: #bfe0ff; font-weight: 600; text-decoration: underline; "
               u"text-decoration-color: rgba(191, 224, 255, 0.4);\">www.b.org</a>"_s;
    }
    void linkedHtml()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QFETCH(QString, inner);
        // The outer span is the same for every row. Its pre-wrap keeps runs of spaces, which rich
        // text would otherwise fold into one.
        QCOMPARE(LinkRules::linkedHtml(text, color), u"<span style=\"white-space: pre-wrap;\">"_s + inner + u"</span>"_s);
    }

    // The pointer over linked text.
    void cursorShapeOver_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("selectable");
        QTest::addColumn<int>("shape");
        QTest::newRow("link in selectable text") << u"https://a.io"_s << true << int(Qt::PointingHandCursor);
        QTest::newRow("link in plain text") << u"mailto:x@y.io"_s << false << int(Qt::PointingHandCursor);
        // An empty link means that the pointer is over no link. Only then does it matter whether
        // the text can be selected.
        QTest::newRow("selectable text") << QString() << true << int(Qt::IBeamCursor);
        QTest::newRow("plain text") << QString() << false << int(Qt::ArrowCursor);
    }
    void cursorShapeOver()
    {
        QFETCH(QString, link);
        QFETCH(bool, selectable);
        QFETCH(int, shape);
        QCOMPARE(int(LinkRules::cursorShapeOver(link, selectable)), shape);
    }

    // The copy menu offers what can be done with the selection: copy it, select the rest.
    void copyMenuEntries_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("nothing selected") << 0 << 12 << QStringList{u"selectAll:Select all"_s};
        QTest::newRow("part selected") << 4 << 12 << QStringList{u"copy:Copy"_s, u"selectAll:Select all"_s};
        // With 12 of 12 selected nothing is left to add, so "Select all" is dropped. For an empty
        // text both entries go and the list is empty.
        QTest::newRow("all selected") << 12 << 12 << QStringList{u"copy:Copy"_s};
        QTest::newRow("one character of one") << 1 << 1 << QStringList{u"copy:Copy"_s};
        QTest::newRow("empty text") << 0 << 0 << QStringList{};
    }
    void copyMenuEntries()
    {
        QFETCH(int, selected);
        QFETCH(int, length);
        QFETCH(QStringList, entries);
        QStringList got;
        // Each entry is a map with a value and a label. Joining them as "copy:Copy" checks both,
        // and the order, in one comparison.
        for (const QVariant &e : LinkRules::copyMenuEntries(selected, length)) {
            const QVariantMap m = e.toMap();
            got << m.value(u"value"_s).toString() + u":"_s + m.value(u"label"_s).toString();
        }
        QCOMPARE(got, entries);
    }

    void playable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("expected");
        const QString svc = u"https://svc.example/api/audio-compat.php?f="_s;
        // The name is decoded and then encoded for a query: %20 becomes a space and then a plus.
        // The extension matches in any case, but the name keeps its capitals.
        QTest::newRow("upload in capitals, spaces encoded again")
            << u"https://svc.example/uploads/messages/a%20b.OGG"_s << QString() << svc + u"a+b.OGG"_s;
        QTest::newRow("opus") << u"https://svc.example/uploads/messages/n.opus"_s << QString() << svc + u"n.opus"_s;
        QTest::newRow("3gp") << u"https://svc.example/uploads/messages/n.3gp"_s << QString() << svc + u"n.3gp"_s;
        QTest::newRow("outside the message uploads")
            << u"https://svc.example/uploads/statuses/a.ogg"_s << QString() << u"https://svc.example/uploads/statuses/a.ogg"_s;
        QTest::newRow("m4a stays") << u"https://svc.example/uploads/messages/v.m4a"_s << QString()
                                   << u"https://svc.example/uploads/messages/v.m4a"_s;
        QTest::newRow("extension must end the name") << u"https://svc.example/uploads/messages/a.ogg.txt"_s
                                                     << QString() << u"https://svc.example/uploads/messages/a.ogg.txt"_s;
        // Decoded, the name ends in a line feed. A pattern closed with a plain $ would still match
        // before that last line feed; this row demands that the extension be the very end.
        QTest::newRow("an encoded line break after the extension")
            << u"https://svc.example/uploads/messages/a.ogg%0A"_s << QString()
            << u"https://svc.example/uploads/messages/a.ogg%0A"_s;
        // Without a matching origin the address is built from the host alone, so both the http
        // scheme and the port 8080 are dropped.
        QTest::newRow("http with a port: https without it")
            << u"http://svc.example:8080/uploads/messages/x.webm"_s << QString() << svc + u"x.webm"_s;
        // The ampersand must become %26, or it would end the f parameter and cut the name short.
        QTest::newRow("non-ASCII and symbols")
            << u"https://svc.example/uploads/messages/%C3%A9t%C3%A9&1.amr"_s << QString()
            << svc + u"%C3%A9t%C3%A9%261.amr"_s;
        QTest::newRow("an encoded slash stays in the name")
            << u"https://svc.example/uploads/messages/a%2Fb.oga"_s << QString() << svc + u"a%2Fb.oga"_s;
        QTest::newRow("not an address") << u"just text.ogg"_s << QString() << u"just text.ogg"_s;
        // When the address belongs to the given origin, that origin is used as it is, with its
        // http scheme and its port.
        QTest::newRow("the development service stands for the host")
            << u"http://127.0.0.1:8787/uploads/messages/v.ogg"_s << u"http://127.0.0.1:8787"_s
            << u"http://127.0.0.1:8787/api/audio-compat.php?f=v.ogg"_s;
        // The host is the same, but the port makes it another origin, so the general rule applies:
        // https and no port.
        QTest::newRow("another host than the development service")
            << u"http://127.0.0.1:9999/uploads/messages/v.ogg"_s << u"http://127.0.0.1:8787"_s
            << u"https://127.0.0.1/api/audio-compat.php?f=v.ogg"_s;
    }
    void playable()
    {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QFETCH(QString, expected);
        QCOMPARE(VoiceRules::playable(url, origin), expected);
    }

    // Three taps from 1 come back to 1; the chip reads each speed.
    void speedCycle()
    {
        double speed = 1.0;
        QStringList labels;
        for (int i = 0; i < 3; ++i) {
            speed = VoiceRules::nextSpeed(speed);
            labels << VoiceRules::speedLabel(speed);
        }
        // The labels are not uniform: 2 keeps its decimal as "2.0x", while 1 is written "1x".
        QCOMPARE(labels, (QStringList{u"1.5x"_s, u"2.0x"_s, u"1x"_s}));
        QCOMPARE(speed, 1.0);
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("clock");
        QTest::newRow("start") << qint64(0) << qint64(7000) << 0.0 << u"0:00"_s;
        // The clock counts whole seconds that have passed: 3500 ms reads 0:03, not 0:04.
        QTest::newRow("half") << qint64(3500) << qint64(7000) << 0.5 << u"0:03"_s;
        // A length of 0 counts as 1 ms, which avoids a division by zero. 250 / 1 is then held at
        // 1.
        QTest::newRow("no length yet: against 1 ms") << qint64(250) << qint64(0) << 1.0 << u"0:00"_s;
        // Only the slider is held at its end; the clock goes on with the position and reads 0:09.
        QTest::newRow("past the end") << qint64(9000) << qint64(7000) << 1.0 << u"0:09"_s;
        QTest::newRow("minutes") << qint64(90'400) << qint64(725'000) << 90'400.0 / 725'000.0 << u"1:30"_s;
        QTest::newRow("long") << qint64(725'000) << qint64(725'000) << 1.0 << u"12:05"_s;
    }
    void progress()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, total);
        QFETCH(double, value);
        QFETCH(QString, clock);
        QCOMPARE(VoiceRules::sliderValue(position, total), value);
        QCOMPARE(VoiceRules::clock(position), clock);
    }

    void seekTarget()
    {
        // Half of 7001 is 3500.5, which rounds up to 3501. The next two lines hold fractions
        // outside 0 to 1 at the ends of the note.
        QCOMPARE(VoiceRules::seekTarget(0.5, 7001), qint64(3501));
        QCOMPARE(VoiceRules::seekTarget(1.4, 2000), qint64(2000));
        QCOMPARE(VoiceRules::seekTarget(-1, 2000), qint64(0));
    }

    void savedName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"https://h.io/uploads/messages/beach.png"_s << u"Kestrivel_beach.png"_s;
        QTest::newRow("nothing after the host") << u"https://h.io"_s << u"Kestrivel_photo.jpg"_s;
        // No name is left after the last slash, so "photo.jpg" stands in.
        QTest::newRow("trailing slash") << u"https://h.io/a/"_s << u"Kestrivel_photo.jpg"_s;
        QTest::newRow("no dot") << u"https://h.io/p/IMG_1"_s << u"Kestrivel_IMG_1.jpg"_s;
        QTest::newRow("query is not the name") << u"https://h.io/p/a.png?x=../y"_s << u"Kestrivel_a.png"_s;
        // The name is decoded first and split afterwards, at backslashes as well as slashes. Only
        // "evil.png" remains, so the file cannot land outside the chosen folder.
        QTest::newRow("encoded backslash parts")
            << u"https://h.io/p/..%5C..%5Cevil.png"_s << u"Kestrivel_evil.png"_s;
        QTest::newRow("encoded slash parts") << u"https://h.io/p/..%2F..%2Fevil.png"_s << u"Kestrivel_evil.png"_s;
        QTest::newRow("parent alone") << u"https://h.io/p/%2E%2E"_s << u"Kestrivel_photo.jpg"_s;
        QTest::newRow("drive") << u"https://h.io/p/C:evil.png"_s << u"Kestrivel_evil.png"_s;
        // Each refused character becomes one underscore. Decoded, the name is a<b>|"c?*.png: the
        // three between b and c give "___", the two before the dot "__".
        QTest::newRow("characters Windows refuses")
            << u"https://h.io/p/a%3Cb%3E%7C%22c%3F*.png"_s << u"Kestrivel_a_b___c__.png"_s;
        QTest::newRow("control character") << u"https://h.io/p/a%0Ab.png"_s << u"Kestrivel_a_b.png"_s;
        // Windows drops dots and spaces at the end of a file name. Cutting them here keeps the
        // name in step with the file on disk.
        QTest::newRow("trailing dots and spaces") << u"https://h.io/p/a.png.%20."_s << u"Kestrivel_a.png"_s;
        QTest::newRow("non-ASCII kept") << u"https://h.io/p/%C3%A9t%C3%A9.jpg"_s << u"Kestrivel_\u00E9t\u00E9.jpg"_s;
    }
    void savedName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(ViewerRules::savedName(url), name);
    }

    void saveResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("saved");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        // Only the 2xx statuses in this table count as saved. A 304 carries no body, so there
        // would be nothing to write.
        QTest::newRow("304") << 304 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("no status") << 0 << false;
    }
    void saveResult()
    {
        QFETCH(int, status);
        QFETCH(bool, saved);
        QCOMPARE(ViewerRules::savedStatus(status), saved);
        QCOMPARE(ViewerRules::saveMessage(saved, u"D:\\Down\\Kestrivel_a.png"_s),
                 saved ? u"Saved to D:\\Down\\Kestrivel_a.png"_s : u"Could not save the photo"_s);
    }

    // The photo is decoded for the view, in whole steps of finer detail as the zoom needs, and never to more
    // pixels than the image reader decodes.
    void decodeSize_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("the view") << QSizeF(1200, 700) << 1.0 << 1.0 << QSize(1200, 700);
        QTest::newRow("at the screen's pixel ratio") << QSizeF(1200, 700) << 1.0 << 2.0 << QSize(2400, 1400);
        QTest::newRow("zoomed: twice") << QSizeF(1200, 700) << 1.5 << 1.0 << QSize(2400, 1400);
        // The detail doubles from step to step: 3.375 is above 2, so the next step, 4, is taken
        // and 1200 x 700 becomes 4800 x 2800.
        QTest::newRow("zoomed further: four times") << QSizeF(1200, 700) << 3.375 << 1.0 << QSize(4800, 2800);
        // The full size would be far over the limit, so both sides shrink together. 6196 x 3872 is
        // 23,990,912 pixels and keeps the 2400:1500 shape.
        QTest::newRow("held within the pixel budget") << QSizeF(2400, 1500) << 6.0 << 2.0 << QSize(6196, 3872);
        QTest::newRow("no view yet") << QSizeF() << 1.0 << 1.0 << QSize();
    }
    void decodeSize()
    {
        QFETCH(QSizeF, view);
        QFETCH(double, scale);
        QFETCH(double, ratio);
        QFETCH(QSize, expected);
        const QSize size = ViewerRules::decodeSize(view, scale, ratio);
        QCOMPARE(size, expected);
        // The product is formed in 64 bits so that a large size cannot overflow int and slip under
        // the limit. The row without a view passes too: an invalid QSize is -1 x -1, which gives
        // 1.
        QVERIFY(qint64(size.width()) * size.height() <= ViewerRules::maxDecodePixels);
    }

    // The zoom: button steps about the top-left corner, held at 6; wheel and pinch about a point, held in 1..6;
    // panning never shows a gap at the edges.
    void zoom_data()
    {
        // Steps are words separated by single spaces: "in" is a button press, "wheel" is followed
        // by the number for zoomAbout, and "pan" by the distance in pixels, used for both axes.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<ViewerRules::Zoom>("expected");
        QTest::newRow("one press") << u"in"_s << ViewerRules::Zoom{1.5, {}};
        QTest::newRow("presses keep multiplying") << u"in in in"_s << ViewerRules::Zoom{3.375, {}};
        // Four presses give 5.0625; the fifth would give 7.59 and is held at 6, where the sixth
        // leaves it.
        QTest::newRow("held at six") << u"in in in in in in"_s << ViewerRules::Zoom{6.0, {}};
        // The point under the pointer stays where it is. At scale 2 the centre 400,300 would move
        // to 800,600, so the shift is -400,-300.
        QTest::newRow("wheel about the centre") << u"wheel2"_s << ViewerRules::Zoom{2.0, {-400, -300}};
        QTest::newRow("below one is one") << u"in wheel0.1"_s << ViewerRules::Zoom{1.0, {}};
        QTest::newRow("pan within the picture") << u"in in pan-100"_s << ViewerRules::Zoom{2.25, {-100, -100}};
        // At 1.5 the 800 x 600 picture measures 1200 x 900, so it can move by at most 400 and 300
        // before its far edge comes into view.
        QTest::newRow("pan held at the far edge") << u"in pan-5000"_s << ViewerRules::Zoom{1.5, {-400, -300}};
        QTest::newRow("pan held at the near edge") << u"in pan300"_s << ViewerRules::Zoom{1.5, {0, 0}};
        // At scale 1 the picture is as large as the view, which leaves no room to move in.
        QTest::newRow("no pan at scale one") << u"pan-50"_s << ViewerRules::Zoom{1.0, {}};
    }
    void zoom()
    {
        QFETCH(QString, steps);
        QFETCH(ViewerRules::Zoom, expected);
        const QSizeF view(800, 600);
        // Each row starts from the default zoom, scale 1 without a shift, and every step works on
        // the result of the one before.
        ViewerRules::Zoom z;
        for (const QString &step : steps.split(u' ')) {
            if (step == u"in")
                z = ViewerRules::zoomIn(z, view);
            else if (step.startsWith(u"wheel"))
                z = ViewerRules::zoomAbout(z, step.mid(5).toDouble(), {400, 300}, view);
            else if (step.startsWith(u"pan"))
                z = ViewerRules::pan(z, {step.mid(3).toDouble(), step.mid(3).toDouble()}, view);
        }
        QCOMPARE(z, expected);
    }
};

// The rules need no window system, so the test runs on a QCoreApplication and also works on a
// machine without a display.
QTEST_GUILESS_MAIN(MediaRulesTest)
#include "tst_media_rules.moc"
