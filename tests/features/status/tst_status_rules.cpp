// The statuses' rules: card colours, relative times, names, what a status shows, and the composer's result.

#include "status_composer_controller.h"
#include "status_rules.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the status rules and the composer's controller through tables and direct checks, with no
// window or service. Each _data slot fills a table, and the slot of the same name fetches one row
// at a time and compares what the rule returns with the expected column. Group tests go through
// groupFrom, which turns a plain map into JSON and parses it as a reply would be, then unwraps the
// result, so a record must be one that fromJson accepts. The composer tests build a fresh
// controller each, since its text, swatch and file carry over from call to call.
StatusGroup groupFrom(const QVariantMap &record)
{
    return StatusGroup::fromJson(QJsonObject::fromVariantMap(record)).value();
}

} // namespace

class StatusRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected values are 0xAARRGGBB. Six digits get full opacity, other lengths are taken as
    // the number itself, and input that is no usable number gives the fallback red 0xFFDC2626.
    void hex_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("#RRGGBB") << QVariant(u"#0A84FF"_s) << 0xFF0A84FFu;
        QTest::newRow("RRGGBB") << QVariant(u"16a34a"_s) << 0xFF16A34Au;
        QTest::newRow("#AARRGGBB keeps its opacity") << QVariant(u"#800A84FF"_s) << 0x800A84FFu;
        QTest::newRow("empty") << QVariant(u""_s) << 0xFFDC2626u;
        QTest::newRow("none") << QVariant() << 0xFFDC2626u;
        // Three digits are not doubled as in CSS: the number 0xFFF leaves the alpha byte at 0, so
        // the colour is fully transparent.
        QTest::newRow("#FFF is the number 0xFFF") << QVariant(u"#FFF"_s) << 0x00000FFFu;
        QTest::newRow("not hex") << QVariant(u"#GGHHII"_s) << 0xFFDC2626u;
        QTest::newRow("only #") << QVariant(u"###"_s) << 0xFFDC2626u;
        // C-style base-16 parsers such as strtoull take a sign, a 0x prefix and leading blanks.
        // This row and the next two hold the rule to digits and # alone.
        QTest::newRow("sign") << QVariant(u"-FF0000"_s) << 0xFFDC2626u;
        QTest::newRow("0x prefix") << QVariant(u"0xFF0000"_s) << 0xFFDC2626u;
        QTest::newRow("blanks") << QVariant(u" #0A84FF"_s) << 0xFFDC2626u;
        // A # is dropped wherever it stands, which leaves 0A84FF, six digits and therefore opaque.
        QTest::newRow("several #") << QVariant(u"##0A#84FF"_s) << 0xFF0A84FFu;
        // Ten digits make a 40-bit number; its low 32 bits are FF0A84FF, and the leading 12 is
        // lost.
        QTest::newRow("longer keeps the low bits") << QVariant(u"12FF0A84FF"_s) << 0xFF0A84FFu;
        // Eighteen digits need 72 bits, so the conversion overflows and the fallback applies
        // instead of the low bits.
        QTest::newRow("beyond 64 bits") << QVariant(u"FFFFFFFFFFFFFFFFFF"_s) << 0xFFDC2626u;
    }
    void hex()
    {
        QFETCH(QVariant, value);
        QFETCH(quint32, argb);
        QCOMPARE(StatusRules::hex(value).rgba(), argb);
    }

    // Rows sit on both sides of each change of unit, and units are cut, not rounded: 3599 s is 59
    // min, 86340 s is 23 h. The LL suffix gives the values the column's exact type, qint64, which
    // Qt Test checks at run time.
    void ago_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << 30LL << u"Just now"_s;
        QTest::newRow("59 s") << 59LL << u"Just now"_s;
        QTest::newRow("1 min") << 60LL << u"1 min ago"_s;
        QTest::newRow("59 min 59 s") << 59 * 60 + 59LL << u"59 min ago"_s;
        QTest::newRow("60 min") << 3600LL << u"1 h ago"_s;
        QTest::newRow("23 h 59 min") << 23 * 3600 + 59 * 60LL << u"23 h ago"_s;
        QTest::newRow("24 h") << 24 * 3600LL << u"Yesterday"_s;
        // There is no unit above a day, so 432000 s still reads the same as 24 h.
        QTest::newRow("5 days") << 5 * 86400LL << u"Yesterday"_s;
        QTest::newRow("future") << -3600LL << u"Just now"_s;
    }
    void ago()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed "now" keeps the boundary rows exact. A negative secondsAgo moves the time ahead
        // of it, to 13:00 for the "future" row.
        const QDateTime now(QDate(2026, 3, 29), QTime(12, 0));
        QCOMPARE(StatusRules::agoAt(now.addSecs(-secondsAgo), now), text);
    }
    void agoOfUnreadableTimes()
    {
        QCOMPARE(StatusRules::ago(QVariant()), QString());
        // Text gives an empty string even when it looks like a date and time.
        QCOMPARE(StatusRules::ago(u"2026-03-29 12:00:00"_s), QString());
        QCOMPARE(StatusRules::ago(QDateTime()), QString());
        // This one reads the real clock: anything from 120 to 179 s gives 2 min, so a slow run has
        // almost a minute to spare.
        QCOMPARE(StatusRules::ago(QDateTime::currentDateTime().addSecs(-120)), u"2 min ago"_s);
    }

    void isVideo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("CLIP.MOV") << u"CLIP.MOV"_s << true;
        QTest::newRow("clip.avi") << u"clip.avi"_s << true;
        QTest::newRow("a.3gp") << u"a.3gp"_s << true;
        QTest::newRow("photo.jpg") << u"photo.jpg"_s << false;
        // The ending counts with its dot, in either case, and has to be the last one in the name.
        QTest::newRow("mp4 without dot") << u"clipmp4"_s << false;
        QTest::newRow("extension inside") << u"a.mp4.jpg"_s << false;
        QTest::newRow("no name") << QString() << false;
    }
    void isVideo()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QCOMPARE(StatusRules::isVideo(name), video);
    }

    void ownSubtitle_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << u"Tap to add a status"_s;
        QTest::newRow("one") << 1 << u"1 update · tap to view"_s;
        QTest::newRow("two") << 2 << u"2 updates · tap to view"_s;
    }
    void ownSubtitle()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(StatusRules::ownSubtitle(count), text);
    }

    // The display name comes first, then the username, then the fallback passed in by the caller.
    // An empty or null name counts as missing, and the number 5 is not turned into text.
    void posterName_data()
    {
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("display name") << QVariantMap{{u"display_name"_s, u"Ann"_s}, {u"username"_s, u"ann"_s}} << u"Ann"_s;
        QTest::newRow("empty display name") << QVariantMap{{u"display_name"_s, u""_s}, {u"username"_s, u"ann"_s}} << u"ann"_s;
        QTest::newRow("none") << QVariantMap{{u"display_name"_s, QVariant()}} << u"User"_s;
        QTest::newRow("not text") << QVariantMap{{u"display_name"_s, 5}} << u"User"_s;
    }
    void posterName()
    {
        QFETCH(QVariantMap, user);
        QFETCH(QString, name);
        QCOMPARE(StatusRules::posterName(groupFrom({{u"user"_s, user}}), u"User"_s), name);
    }

    // Only true counts as mine; the statuses come in the model's form with absolute addresses.
    void groups()
    {
        QVERIFY(groupFrom({{u"is_me"_s, true}}).isMe);
        // QVariant's own conversion would make true of both 1 and "true", so the flag has to be
        // read strictly as a JSON boolean.
        QVERIFY(!groupFrom({{u"is_me"_s, 1}}).isMe);
        QVERIFY(!groupFrom({{u"is_me"_s, u"true"_s}}).isMe);
        // A group without a statuses array parses and gives an empty list.
        QVERIFY(groupFrom({{u"user"_s, QVariantMap{}}}).statusMaps().isEmpty());
        const QVariantMap group{
            {u"statuses"_s, QVariantList{QVariantMap{{u"id"_s, u"12"_s}, {u"type"_s, u"image"_s},
                                                     {u"media_url"_s, u"/uploads/a.jpg"_s}},
                                         QVariantMap{{u"id"_s, u"x1"_s}}}}};
        const QVariantList statuses = groupFrom(group).statusMaps();
        QCOMPARE(statuses.size(), 2);
        // Ids arrive as text: "12" becomes 12, while "x1" becomes 0. The status with the
        // unreadable id stays in the list.
        QCOMPARE(StatusRules::reportId(statuses[0]), 12);
        QCOMPARE(StatusRules::reportId(statuses[1]), 0);
        // The key changes from media_url to mediaUrl, and the relative path gains a host in front.
        QVERIFY(statuses[0].toMap().value(u"mediaUrl"_s).toString().endsWith(u"/uploads/a.jpg"_s));
        QVERIFY(statuses[0].toMap().value(u"mediaUrl"_s).toString().startsWith(u"http"_s));
    }

    void shownAs_data()
    {
        QTest::addColumn<QVariantMap>("status");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<quint32>("color");
        // A photo's card is black whatever its bgColor says.
        QTest::newRow("photo") << QVariantMap{{u"type"_s, u"image"_s}, {u"mediaUrl"_s, u"http://h/a.jpg"_s},
                                              {u"bgColor"_s, u"#0A84FF"_s}} << true << 0xFF000000u;
        // An address of blanks counts as none, so the status falls back to its own colour.
        QTest::newRow("photo without address")
            << QVariantMap{{u"type"_s, u"image"_s}, {u"mediaUrl"_s, u"  "_s}, {u"bgColor"_s, u"#0A84FF"_s}}
            << false << 0xFF0A84FFu;
        QTest::newRow("video shows its colour")
            << QVariantMap{{u"type"_s, u"video"_s}, {u"mediaUrl"_s, u"http://h/a.mp4"_s}, {u"bgColor"_s, u"#000000"_s}}
            << false << 0xFF000000u;
        QTest::newRow("text") << QVariantMap{{u"type"_s, u"text"_s}, {u"bgColor"_s, u"#16A34A"_s}} << false << 0xFF16A34Au;
        QTest::newRow("no type, bad colour") << QVariantMap{{u"bgColor"_s, u"blue"_s}} << false << 0xFFDC2626u;
    }
    void shownAs()
    {
        QFETCH(QVariantMap, status);
        QFETCH(bool, photo);
        QFETCH(quint32, color);
        QCOMPARE(StatusRules::showsPhoto(status), photo);
        QCOMPARE(StatusRules::cardColor(status).rgba(), color);
    }

    // What the post button closes the composer with, by mode and text.
    void composerResult_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("swatch");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariant>("result");
        // A text result carries all four keys, with the file fields empty; a media result leaves
        // bgColor empty instead.
        const auto text = [](const QString &t, const QString &colour) {
            return QVariant(QVariantMap{{u"text"_s, t}, {u"bgColor"_s, colour}, {u"file"_s, QString()},
                                        {u"fileName"_s, QString()}});
        };
        const auto media = [](const QString &t, const QString &file, const QString &name) {
            return QVariant(QVariantMap{{u"text"_s, t}, {u"bgColor"_s, QString()}, {u"file"_s, file},
                                        {u"fileName"_s, name}});
        };
        QTest::newRow("text, trimmed") << u"  hello \n"_s << 0 << QString() << text(u"hello"_s, u"#DC2626"_s);
        QTest::newRow("text, chosen swatch") << u"hi"_s << 3 << QString() << text(u"hi"_s, u"#7C3AED"_s);
        // An invalid QVariant is the controller's sign that there is nothing to post.
        QTest::newRow("blanks stay open") << u" \n\t "_s << 0 << QString() << QVariant();
        QTest::newRow("nothing stays open") << QString() << 0 << QString() << QVariant();
        // A file is enough to post without a caption, and the chosen swatch 2 does not reach the
        // result.
        QTest::newRow("media, empty caption") << u"  "_s << 2 << u"/tmp/p/a.png"_s
                                              << media(QString(), u"/tmp/p/a.png"_s, u"a.png"_s);
        // A file URL comes back as a local path, with the name taken from its last part.
        QTest::newRow("media, caption") << u" Sea "_s << 0 << u"file:///tmp/p/CLIP.MOV"_s
                                        << media(u"Sea"_s, u"/tmp/p/CLIP.MOV"_s, u"CLIP.MOV"_s);
        // A path ending in a slash has no last part, so the name falls back to status.jpg.
        QTest::newRow("media, no name") << QString() << 0 << u"/tmp/p/"_s << media(QString(), u"/tmp/p/"_s, u"status.jpg"_s);
    }
    void composerResult()
    {
        QFETCH(QString, text);
        QFETCH(int, swatch);
        QFETCH(QString, file);
        QFETCH(QVariant, result);
        StatusComposerController c;
        c.setText(text);
        c.setSwatch(swatch);
        // For the text rows the file is empty, and choosing it must leave the controller in text
        // mode.
        c.choose(file);
        QCOMPARE(c.mediaMode(), !file.isEmpty());
        QCOMPARE(c.result(), result);
    }

    // Choosing, and going back to text mode with the text kept; colours follow the mode.
    void composerModes()
    {
        StatusComposerController c;
        QSignalSpy look(&c, &StatusComposerController::lookChanged);
        QCOMPARE(c.cardColor().rgba(), 0xFFDC2626u);
        c.setSwatch(1);
        QCOMPARE(c.cardColor().rgba(), 0xFF0A84FFu);
        QCOMPARE(c.buttonTextColor(), c.cardColor());
        // Indexes outside the palette are ignored rather than clamped, so swatch 1 stays chosen.
        c.setSwatch(6);
        c.setSwatch(-1);
        QCOMPARE(c.swatch(), 1);
        // Neither an empty choice nor a web address starts media mode; the file has to be local.
        c.choose(QString());
        c.choose(u"http://127.0.0.1/a.jpg"_s);
        QVERIFY(!c.mediaMode());
        c.setText(u"caption"_s);
        c.choose(QUrl::fromLocalFile(u"/tmp/x/clip.webm"_s));
        QVERIFY(c.mediaMode());
        QVERIFY(c.isVideo());
        QCOMPARE(c.fileUrl(), QUrl::fromLocalFile(u"/tmp/x/clip.webm"_s));
        // With a file chosen, the card and button text take fixed colours, and the swatch is kept
        // for later.
        QCOMPARE(c.cardColor().rgba(), 0xFF111111u);
        QCOMPARE(c.buttonTextColor().rgba(), 0xFFE81235u);
        // A second choice replaces the first without dropFile in between, and the video flag
        // follows the new name.
        c.choose(u"/tmp/x/photo.JPG"_s);
        QVERIFY(!c.isVideo());
        // Dropping the file clears its name but leaves text and swatch, so the card returns to
        // swatch 1's blue.
        c.dropFile();
        QVERIFY(!c.mediaMode());
        QCOMPARE(c.fileName(), QString());
        QCOMPARE(c.text(), u"caption"_s);
        QCOMPARE(c.cardColor().rgba(), 0xFF0A84FFu);
        // Four calls change the look: the valid swatch, the two files and the drop. The lower
        // bound leaves room for further signals.
        QVERIFY(look.count() >= 4);
    }

    // At most 400 characters as a person counts them; the caption has no limit.
    void composerLength()
    {
        StatusComposerController c;
        const QString flag = u"🇩🇪"_s; // one character, four UTF-16 units
        // 399 letters and the flag are 400 characters but 403 UTF-16 units, so counting with
        // size() would cut the flag apart.
        const QString full = QString(399, u'a') + flag;
        QCOMPARE(c.limited(full), full);
        QCOMPARE(c.limited(full + u"b"_s), full);
        QCOMPARE(c.limited(QString(401, u'a')), QString(400, u'a'));
        c.setText(full);
        // The counter has to count as limited() does, or a full text would read 403/400.
        QCOMPARE(c.counter(), u"400/400"_s);
        c.setText(QString());
        QCOMPARE(c.counter(), u"0/400"_s);
        // Choosing a file switches the limit off, so all 900 units pass.
        c.choose(u"/tmp/a.png"_s);
        QCOMPARE(c.limited(QString(900, u'a')).size(), 900);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display; QColor works without
// a GUI application.
QTEST_GUILESS_MAIN(StatusRulesTest)
#include "tst_status_rules.moc"
