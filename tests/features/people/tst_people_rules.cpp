/*
 * Tests the people rules (search hint, list state, phone number, profile link, paste prefill) and
 * the decoding of QR pictures, without a window or a service. Most tests are tables: a _data slot
 * adds the rows, and the slot of the same name fetches one row, calls the rule and compares. For
 * decoding, images are built in memory, encoded as PNG and handed over as bytes, with lambda
 * readers that record or count what reaches them. The last test leaves the reader out, so the
 * default one has to read back a link that was built and drawn by the real code.
 */
#include "people_rules.h"
#include "qr_code.h"
#include "qr_image_reader.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// PNG is lossless, so the decoder gets exactly the pixels that were drawn. The buffer writes
// straight into bytes, which therefore holds the whole file once save returns.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage blank(int width, int height)
{
    // An image made from a size alone has uninitialised pixels; the fill is what makes the page
    // white and the tests repeatable.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A QR code as the QR dialog draws it, on a page of its own colour.
QImage picture(const QString &text, int side, QColor ink = Qt::black, QColor paper = Qt::white)
{
    return QrCode::render(text, QrCode::Low, 4, side, ink, paper).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, matched by name, so the two must be
// renamed together. QFETCH needs the same name and type as the column, otherwise the test aborts
// at run time.
class PeopleRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newChatText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("searchable");
        QTest::addColumn<QString>("empty");
        QTest::newRow("nothing") << QString() << false << false << u"Type to find people"_s;
        QTest::newRow("one letter") << u"a"_s << false << false << u"Type to find people"_s;
        // Blanks around the text do not count: five characters trim to one, which is below the
        // minimum of two. The hint also wins over a running search, as searching is true here.
        QTest::newRow("one letter in blanks") << u"  a  "_s << true << false << u"Type to find people"_s;
        QTest::newRow("two letters, searching") << u"an"_s << true << true << QString();
        QTest::newRow("two letters, answered") << u"an"_s << false << true << u"No one found"_s;
        // One character outside the basic plane is two UTF-16 units.
        QTest::newRow("one emoji") << u"😀"_s << false << true << u"No one found"_s;
    }
    void newChatText()
    {
        QFETCH(QString, text);
        QFETCH(bool, searching);
        QFETCH(bool, searchable);
        QFETCH(QString, empty);
        QCOMPARE(PeopleRules::searchable(text), searchable);
        QCOMPARE(PeopleRules::emptyText(text, searching), empty);
    }

    void listState_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("state");
        // The skeleton needs both loading and an empty full list. Otherwise only the shown count
        // decides: 3 loaded with 0 shown is "empty" even during a reload, and 2 loaded with 1
        // shown is "rows".
        QTest::newRow("first load") << true << 0 << 0 << u"skeleton"_s;
        QTest::newRow("reload keeps rows") << true << 3 << 3 << u"rows"_s;
        QTest::newRow("reload, none matching") << true << 3 << 0 << u"empty"_s;
        QTest::newRow("loaded, none") << false << 0 << 0 << u"empty"_s;
        QTest::newRow("loaded") << false << 2 << 1 << u"rows"_s;
    }
    void listState()
    {
        QFETCH(bool, loading);
        QFETCH(int, all);
        QFETCH(int, shown);
        QFETCH(QString, state);
        QCOMPARE(PeopleRules::listState(loading, all, shown), state);
    }

    void phone_data()
    {
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sent"); // empty: refused
        // The entry is reduced to its digits, leading zeros go, and the dial code is put in front:
        // "0 123 45" becomes 012345, then 12345, then +9212345.
        QTest::newRow("leading zero dropped") << u"+92"_s << u"0 123 45"_s << u"+9212345"_s;
        QTest::newRow("brackets and hyphen") << u"+92"_s << u"(0) 123-45"_s << u"+9212345"_s;
        // A code typed into the entry is not recognised as one: its digits 9212345 stay whole
        // behind the dial code, which gives +92 twice.
        QTest::newRow("own plus and code kept") << u"+92"_s << u"+92 123 45"_s << u"+929212345"_s;
        QTest::newRow("zeros only") << u"+1"_s << u"0000000"_s << QString();
        QTest::newRow("four digits") << u"+1"_s << u"12-34"_s << QString();
        // The minimum of five digits applies after the zeros are dropped: 001234 has six digits
        // but leaves 1234, so it is refused.
        QTest::newRow("four after the zeros") << u"+1"_s << u"001234"_s << QString();
        QTest::newRow("five digits") << u"+44"_s << u"12345"_s << u"+4412345"_s;
        QTest::newRow("inner zeros stay") << u"+44"_s << u"0070 0809"_s << u"+44700809"_s;
        QTest::newRow("letters") << u"+1"_s << u"call me"_s << QString();
        // Other scripts' digits are not the service's digits.
        QTest::newRow("arabic-indic digits") << u"+92"_s << u"١٢٣٤٥"_s << QString();
    }
    void phone()
    {
        QFETCH(QString, dial);
        QFETCH(QString, entry);
        QFETCH(QString, sent);
        const std::optional<QString> number = PeopleRules::fullPhone(dial, entry);
        QCOMPARE(number.value_or(QString()), sent);
    }

    void profileLink_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("link");
        QTest::newRow("plain") << u"anna"_s << u"https://example.test/s/anna"_s;
        QTest::newRow("blank inside") << u"ann lee"_s << u"https://example.test/s/ann%20lee"_s;
        QTest::newRow("trimmed") << u"  anna \n"_s << u"https://example.test/s/anna"_s;
        QTest::newRow("reserved characters") << u"a/b?c#d&e"_s << u"https://example.test/s/a%2Fb%3Fc%23d%26e"_s;
        // These marks must stay unescaped, as in JavaScript's encodeURIComponent.
        // QUrl::toPercentEncoding escapes ! * ( ) and ' unless they are listed as exclusions.
        QTest::newRow("kept as they are") << u"a.b_c-d~e!f*(g)'"_s << u"https://example.test/s/a.b_c-d~e!f*(g)'"_s;
        QTest::newRow("non-ASCII as UTF-8") << u"zoë"_s << u"https://example.test/s/zo%C3%AB"_s;
    }
    void profileLink()
    {
        QFETCH(QString, username);
        QFETCH(QString, link);
        QCOMPARE(PeopleRules::profileLink(u"example.test"_s, username), link);
    }

    void pastePrefill_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("prefill");
        QTest::newRow("profile link") << u"  https://kestrivel.example/s/anna \n"_s << u"https://kestrivel.example/s/anna"_s;
        QTest::newRow("user name only") << u"@anna"_s << QString();
        // The product name is matched with case, so a capital K gives no prefill. The link above
        // matches in lower case and comes back trimmed.
        QTest::newRow("capital letter") << u"Kestrivel anna"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void pastePrefill()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, prefill);
        QCOMPARE(PeopleRules::pastePrefill(clipboard), prefill);
    }

    // Which pictures the reader gets, and with which binariser, until one answers.
    void qrCandidates_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("answersAt"); // "", or "<plane width>/<binariser>"
        QTest::addColumn<QStringList>("tries");
        QTest::addColumn<bool>("found");
        // Each size is tried with the hybrid binariser first, then the global one. A width of 1200
        // is still read at full size only.
        const QStringList fullOnly{u"1200x600/hybrid"_s, u"1200x600/global"_s};
        // Above 1200 a copy 1000 wide follows the full size. Its height keeps the proportion: 600
        // * 1000 / 1201 is 499.6, rounded to 500.
        const QStringList both{u"1201x600/hybrid"_s, u"1201x600/global"_s, u"1000x500/hybrid"_s,
                               u"1000x500/global"_s};
        QTest::newRow("1200 wide: once") << 1200 << 600 << QString() << fullOnly << false;
        QTest::newRow("1201 wide: full, then 1000") << 1201 << 600 << QString() << both << false;
        // The first answer ends the search, so just one try is expected although three more were
        // possible.
        QTest::newRow("hybrid finds it") << 1201 << 600 << u"1201/hybrid"_s << QStringList{both.first()} << true;
        QTest::newRow("only the global binariser") << 1200 << 600 << u"1200/global"_s << fullOnly << true;
        QTest::newRow("only the smaller copy") << 1201 << 600 << u"1000/global"_s << both << true;
    }
    void qrCandidates()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, answersAt);
        QFETCH(QStringList, tries);
        QFETCH(bool, found);
        QStringList seen;
        const auto reader = [&](const LuminancePlane &plane, QrBinariser b) -> std::optional<QString> {
            const QString name = b == QrBinariser::Hybrid ? u"hybrid"_s : u"global"_s;
            // Recorded before any return, so tries that find nothing are listed too and the order
            // can be compared.
            seen << u"%1x%2/%3"_s.arg(plane.width).arg(plane.height).arg(name);
            // A plane holds one byte per pixel with no padding between rows. If the size is off,
            // the reader gives no answer and the rows that expect a find fail. The cast makes the
            // product as wide as size().
            if (plane.bytes.size() != qsizetype(plane.width) * plane.height)
                return std::nullopt;
            if (u"%1/%2"_s.arg(plane.width).arg(name) == answersAt)
                return u"found"_s;
            return std::nullopt;
        };
        const std::optional<QString> text = decodeQrImage(png(blank(width, height)), reader);
        QCOMPARE(seen, tries);
        QCOMPARE(text.has_value(), found);
    }

    // The plane is (R + 2G + B) / 4 rounded down, alpha ignored, row by row.
    void luminance()
    {
        // This format is not premultiplied, so the last pixel keeps its 200, 100, 50 under alpha
        // 0; a premultiplied one would store black.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.setPixelColor(0, 0, QColor(255, 255, 255));
        image.setPixelColor(1, 0, QColor(0, 0, 0));
        image.setPixelColor(2, 0, QColor(255, 0, 0));
        image.setPixelColor(0, 1, QColor(0, 255, 0));
        image.setPixelColor(1, 1, QColor(1, 1, 2));
        image.setPixelColor(2, 1, QColor(200, 100, 50, 0));
        const LuminancePlane plane = luminancePlane(image);
        QCOMPARE(plane.width, 3);
        QCOMPARE(plane.height, 2);
        // Most values have a fraction to drop: red 255 / 4 is 63.75 and gives 63, green 510 / 4
        // gives 127, and the transparent pixel (200 + 200 + 50) / 4 gives 112.
        const QList<int> expected{255, 0, 63, 127, 1, 112};
        QList<int> got;
        // char may be signed, and 255 would then arrive as -1; hence the cast through uchar.
        for (const char c : plane.bytes)
            got << int(uchar(c));
        QCOMPARE(got, expected);
    }

    // Pictures that cannot be read, or are larger than the limit, give nothing and never reach the reader.
    void unreadablePictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxPixels");
        const qint64 normal = QrImageLimits{}.maxPixels;
        QTest::newRow("empty") << QByteArray() << normal;
        QTest::newRow("not a picture") << QByteArray("hello, this is text") << normal;
        // Forty bytes keep the PNG signature and header chunk, 33 bytes together, but no pixel
        // data: the size can be read while decoding has to fail.
        QTest::newRow("cut-off PNG") << png(blank(64, 64)).left(40) << normal;
        // 100 x 60 is 6000 pixels, one more than this limit allows.
        QTest::newRow("above the limit") << png(blank(100, 60)) << qint64(5999);
    }
    void unreadablePictures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxPixels);
        int calls = 0;
        const auto reader = [&](const LuminancePlane &, QrBinariser) -> std::optional<QString> {
            ++calls;
            return u"never"_s;
        };
        QrImageLimits limits;
        limits.maxPixels = maxPixels;
        QCOMPARE(decodeQrImage(bytes, reader, limits), std::nullopt);
        // Has to come before the block below, where the accepted picture does call the reader and
        // raises the count.
        QCOMPARE(calls, 0);
        // At the limit itself the picture is read.
        if (maxPixels != QrImageLimits{}.maxPixels) {
            limits.maxPixels = 6000;
            QCOMPARE(decodeQrImage(bytes, reader, limits), std::optional<QString>(u"never"_s));
        }
    }

    // A profile link drawn as the QR dialog draws it reads back with the real reader, also when the picture is
    // large enough to be tried again smaller, and in faint ink; a picture without a code gives nothing.
    void renderedCodeReadsBack_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("text");
        const QString link = PeopleRules::profileLink(u"kestrivel.example"_s, u"ann lee"_s);
        QTest::newRow("small") << picture(link, 300) << link;
        // 1600 is above the 1200 that is read at full size only. The code covers 600 to 1020
        // across and 200 to 620 down, so it lies wholly on the page.
        QTest::newRow("wide screenshot") << [&] {
            QImage page = blank(1600, 900);
            QPainter p(&page);
            p.drawImage(600, 200, picture(link, 420));
            return page;
        }() << link;
        // Equal channels keep their value as luminance, so the reader has 90 against 170 to work
        // with instead of 0 against 255.
        QTest::newRow("grey on grey") << picture(link, 300, QColor(90, 90, 90), QColor(170, 170, 170)) << link;
        QTest::newRow("no code") << blank(400, 300) << QString();
    }
    void renderedCodeReadsBack()
    {
        QFETCH(QImage, image);
        QFETCH(QString, text);
        QCOMPARE(decodeQrImage(png(image)).value_or(QString()), text);
    }
};

// Creates a QCoreApplication only. Drawing on a QImage works with that, but text drawing or a
// QPixmap in a new test would need QTEST_MAIN.
QTEST_GUILESS_MAIN(PeopleRulesTest)
#include "tst_people_rules.moc"
