// The WhatsApp linking page's reading of the link state: QR codes, status line, main button, the poll that asks
// for a connection again, and the pairing number.

#include "wa_link_rules.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Table-driven tests: each _data function fills named columns, and the function of the same name
// runs once per row, fetching inputs with QFETCH and comparing results with QTEST against the
// expected column. Where a row carries a status, its JSON becomes a WaLinkStatus and then a View
// through WaLinkRules::read, and the status line, main button and poll step are judged from that
// View. The helpers at the top build the inputs in memory: JSON objects, PNG bytes and data
// addresses. Rows share no state, so they can be added or reordered freely.
QJsonObject json(const char *text)
{
    // Text that does not parse gives an empty object, so a typo in a row's literal reads as a
    // status without keys instead of stopping the test.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QByteArray pngBytes(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // A new QImage has undefined pixels; filling it keeps the encoded bytes the same on each run.
    image.fill(Qt::white);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return buffer.data();
}

QString dataUrl(const QByteArray &png)
{
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
    return u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
}

} // namespace

class WaLinkRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void qrAndStatus_data()
    {
        // The first four columns are inputs, the last four expectations. Values must be streamed
        // in this order and with exactly these types, hence the _s on texts.
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<bool>("hasStatus");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QString>("qrRaw");
        QTest::addColumn<bool>("png");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        const QString png = dataUrl(pngBytes(8));
        // Takes the object by value, so each row gets its own copy with the same 8 x 8 picture
        // added under "qr".
        const auto with = [&](QJsonObject o) {
            o.insert(u"qr"_s, png);
            return o;
        };
        // With hasStatus false the status object is ignored; no reply yet and no failure reads as
        // still checking.
        QTest::newRow("checking") << QJsonObject() << false << false << false << QString() << false
                                  << u"Checking…"_s << u"Get WhatsApp QR"_s;
        QTest::newRow("failed first") << QJsonObject() << false << true << false << QString() << false
                                      << u"Service unavailable"_s << u"Get WhatsApp QR"_s;
        // An old status stays on show under a failure.
        QTest::newRow("failed over linked") << json(R"({"connected":true})") << true << true << false << QString()
                                            << false << u"Service unavailable"_s << u"Disconnect"_s;
        QTest::newRow("not connected") << json(R"({"connected":false})") << true << false << false << QString()
                                       << false << u"Not connected"_s << u"Get WhatsApp QR"_s;
        // Same status as the row above; only the pending request changes the text.
        QTest::newRow("getting qr") << json(R"({"connected":false})") << true << false << true << QString()
                                    << false << u"Getting QR…"_s << u"Get WhatsApp QR"_s;
        // Both forms of the code are present: the raw text wins and the picture is left out.
        // Having a code also outranks the pending request, so the text is not "Getting QR…".
        QTest::newRow("raw before picture") << with(json(R"({"connected":false,"qr_raw":"2@abc"})")) << true
                                            << false << true << u"2@abc"_s << false << u"Waiting for scan"_s
                                            << u"Get WhatsApp QR"_s;
        // An empty raw text counts as none, so the picture is used. The missing "connected" key
        // reads as not linked.
        QTest::newRow("empty raw, picture") << with(json(R"({"qr_raw":""})")) << true << false << false
                                            << QString() << true << u"Waiting for scan"_s << u"Get WhatsApp QR"_s;
        QTest::newRow("picture age 59") << with(json(R"({"qr_age":59})")) << true << false << false << QString()
                                        << true << u"Waiting for scan"_s << u"Get WhatsApp QR"_s;
        // An age sent as text counts like the number. The limit lies between this 59, still shown,
        // and the 60 below, which drops the picture and falls back to "Not connected".
        QTest::newRow("picture age text 59") << with(json(R"({"qr_age":"59"})")) << true << false << false
                                             << QString() << true << u"Waiting for scan"_s << u"Get WhatsApp QR"_s;
        QTest::newRow("picture age 60") << with(json(R"({"qr_age":60})")) << true << false << false << QString()
                                        << false << u"Not connected"_s << u"Get WhatsApp QR"_s;
        // An age that cannot be read does not expire the picture.
        QTest::newRow("picture age unreadable") << with(json(R"({"qr_age":"soon"})")) << true << false << false
                                                << QString() << true << u"Waiting for scan"_s
                                                << u"Get WhatsApp QR"_s;
        // Once connected, a leftover raw code is dropped, and a missing "online" key counts as
        // online; only an explicit false gives the offline row below.
        QTest::newRow("connected, no online key") << json(R"({"connected":true,"qr_raw":"2@abc"})") << true
                                                  << false << true << QString() << false << u"Connected"_s
                                                  << u"Disconnect"_s;
        QTest::newRow("linked but offline") << json(R"({"connected":true,"online":false})") << true << false
                                            << false << QString() << false << u"Linked, but offline"_s
                                            << u"Link again"_s;
        // Only the value true links; "1" does not.
        QTest::newRow("connected as text") << json(R"({"connected":"1"})") << true << false << false << QString()
                                           << false << u"Not connected"_s << u"Get WhatsApp QR"_s;
    }
    void qrAndStatus()
    {
        QFETCH(QJsonObject, status);
        QFETCH(bool, hasStatus);
        QFETCH(bool, failed);
        QFETCH(bool, requested);
        // The empty optional means no status has arrived, which differs from a status that arrived
        // without keys.
        const WaLinkRules::View view = WaLinkRules::read(hasStatus ? std::optional(WaLinkStatus::fromJson(status)) : std::nullopt);
        QTEST(view.qrRaw, "qrRaw");
        QTEST(!view.qrPng.isEmpty(), "png");
        // Gray is handed in as the neutral colour, so a gray result shows that the rules chose no
        // colour of their own.
        const WaLinkRules::StatusLine line = WaLinkRules::statusLine(view, failed, requested, Qt::gray);
        QTEST(line.text, "text");
        QTEST(WaLinkRules::mainLabel(WaLinkRules::mainAction(view)), "label");
        const QHash<QString, QColor> colours{
            {u"Service unavailable"_s, QColor(0xEF, 0x44, 0x44)}, {u"Not connected"_s, QColor(0xEF, 0x44, 0x44)},
            {u"Linked, but offline"_s, QColor(0xF5, 0x9E, 0x0B)}, {u"Waiting for scan"_s, QColor(0xF5, 0x9E, 0x0B)},
            {u"Connected"_s, QColor(0x16, 0xA3, 0x4A)}};
        // Texts missing from the table, "Checking…" and "Getting QR…", must come back in the gray
        // passed in. The text itself is already verified, since a failed QTEST leaves the
        // function.
        QCOMPARE(line.color, colours.value(line.text, QColor(Qt::gray)));
    }

    // A picture address that is not a PNG data address, or not sound Base64, or too large, shows no picture;
    // bytes that are no picture decode to nothing.
    void pngAddresses_data()
    {
        // Two stages are expected separately: whether the address yields bytes, and whether those
        // bytes decode to a picture.
        QTest::addColumn<QString>("qr");
        QTest::addColumn<bool>("bytes");
        QTest::addColumn<bool>("picture");
        QTest::newRow("sound") << dataUrl(pngBytes(40)) << true << true;
        QTest::newRow("jpeg address") << u"data:image/jpeg;base64,/9j/4AAQ"_s << false << false;
        QTest::newRow("link") << u"https://127.0.0.1/qr.png"_s << false << false;
        QTest::newRow("bad base64") << u"data:image/png;base64,iVBO*w0K"_s << false << false;
        QTest::newRow("empty") << u"data:image/png;base64,"_s << false << false;
        QTest::newRow("not a picture") << dataUrl("plain text, no PNG") << true << false;
        // The 8-byte signature and 25-byte IHDR chunk end at byte 33, so 40 bytes keep a whole
        // header but no pixel data.
        QTest::newRow("truncated png") << dataUrl(pngBytes(40).left(40)) << true << false;
        // These bytes are no picture anyway; expecting no bytes at all shows that the size alone
        // refuses them.
        QTest::newRow("over the size limit") << dataUrl(QByteArray(WaLinkRules::maxPngBytes + 16, 'x')) << false
                                             << false;
    }
    void pngAddresses()
    {
        QFETCH(QString, qr);
        const QByteArray png = WaLinkRules::pngOf(qr, std::nullopt);
        QTEST(!png.isEmpty(), "bytes");
        // Also run when the bytes are empty, so decodePng must answer empty input with a null
        // image.
        QTEST(!WaLinkRules::decodePng(png).isNull(), "picture");
    }

    // A PNG whose header announces a picture far beyond the allocation limit is refused before it is decoded.
    void pngAllocationLimit()
    {
        QByteArray png = pngBytes(4);
        // Width and height of the IHDR chunk: 30000 x 30000 (3.6 GB as 32-bit pixels); the chunk's CRC is fixed
        // so that only the limit stops it.
        const auto put32 = [&](int at, quint32 v) {
            // PNG numbers are big-endian: 30000 is 0x7530, written as 00 00 75 30.
            for (int i = 0; i < 4; ++i)
                png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
        };
        // Width starts at 16, after the signature (8), chunk length (4) and chunk type (4); height
        // follows at 20.
        put32(16, 30000);
        put32(20, 30000);
        quint32 crc = 0xFFFFFFFFu;
        // The CRC covers the chunk's type and data, bytes 12 to 28, but not its length field; it
        // is stored inverted at 29.
        for (int i = 12; i < 29; ++i) {
            crc ^= quint8(png[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        put32(29, crc ^ 0xFFFFFFFFu);
        // Must come before the call that logs. Qt Test fails the function if the message never
        // appears, so this also proves that the limit was what refused the picture.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u".*limit.*"_s));
        QVERIFY(WaLinkRules::decodePng(png).isNull());
    }

    // The fourth empty poll in a row after a connect request asks again and starts the count over; anything
    // else resets the count.
    void pollStep_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("hadResult");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("reconnect");
        const QJsonObject empty = json(R"({"connected":false})");
        QTest::newRow("first empty") << 0 << true << true << empty << 1 << false;
        QTest::newRow("third empty") << 2 << true << true << empty << 3 << false;
        // A count of 3 becomes the fourth empty poll: reconnect is set and the count returns to 0.
        QTest::newRow("fourth empty") << 3 << true << true << empty << 0 << true;
        QTest::newRow("qr came") << 2 << true << true << json(R"({"qr_raw":"2@x"})") << 0 << false;
        QTest::newRow("connected") << 2 << true << true << json(R"({"connected":true})") << 0 << false;
        QTest::newRow("no connect asked") << 3 << true << false << empty << 0 << false;
        // The status is as empty as in the counting rows, yet without a result the poll resets the
        // count, even at 3.
        QTest::newRow("failed poll") << 3 << false << true << empty << 0 << false;
    }
    void pollStep()
    {
        QFETCH(int, before);
        QFETCH(bool, hadResult);
        QFETCH(bool, requested);
        QFETCH(QJsonObject, status);
        const WaLinkRules::PollStep step = WaLinkRules::afterPoll(before, hadResult, requested,
                                                                  WaLinkRules::read(WaLinkStatus::fromJson(status)));
        QTEST(step.emptyPolls, "after");
        QTEST(step.reconnect, "reconnect");
    }

    void pairNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dial");
        QTest::addColumn<QString>("number");
        // Blanks, hyphen and leading zero go, leaving 3001234567; the dial code without its plus
        // goes in front.
        QTest::newRow("leading zero, blanks, hyphen") << u"0 300 123-4567"_s << u"+92"_s << u"923001234567"_s;
        QTest::newRow("several zeros") << u"00300 1234567"_s << u"+92"_s << u"923001234567"_s;
        QTest::newRow("00123 is too short") << u"00123"_s << u"+92"_s << QString();
        QTest::newRow("five digits") << u"12345"_s << u"+1"_s << QString();
        // Six digits are the fewest accepted; the row above falls one short.
        QTest::newRow("six digits") << u"123456"_s << u"+1"_s << u"1123456"_s;
        QTest::newRow("letters only") << u"call me"_s << u"+1"_s << QString();
    }
    void pairNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, dial);
        // A refused number comes back as no value, shown in the table as an empty string.
        QTEST(WaLinkRules::pairNumber(typed, dial).value_or(QString()), "number");
    }

    void errorText()
    {
        QCOMPARE(WaLinkRules::errorText(QString()),
                 u"WhatsApp service is temporarily unavailable. Try again in a moment."_s);
        // The server's own words follow the general sentence after two spaces; with no words, as
        // above, nothing is appended.
        QCOMPARE(WaLinkRules::errorText(u"Bridge down"_s),
                 u"WhatsApp service is temporarily unavailable. Try again in a moment.  Server said: Bridge down"_s);
    }
};

// Creates no GUI application; QImage and QColor work without one.
QTEST_GUILESS_MAIN(WaLinkRulesTest)
#include "tst_wa_link_rules.moc"
