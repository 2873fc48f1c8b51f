#include "glyph_paths.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many numbers each SVG path command takes at a time.
int arity(QChar command)
{
    switch (command.toUpper().unicode()) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'S': case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 7;
    case 'Z': return 0;
    default: return -1;
    }
}

// Where the outline stops being a path PathSvg draws whole; "" when it is one.
QString pathFault(const QString &path)
{
    static const QRegularExpression token(u"\\s*(?:([A-Za-z])|(-?(?:\\d+\\.?\\d*|\\.\\d+)))\\s*,?"_s);
    QChar command;
    int numbers = 0;
    qsizetype at = 0;
    const auto close = [&] {
        const int n = arity(command);
        return n < 0 ? u"unknown command %1"_s.arg(command)
             : (n == 0 ? numbers != 0 : numbers == 0 || numbers % n != 0)
                 ? u"%1 numbers after %2"_s.arg(numbers).arg(command) : QString();
    };
    while (at < path.size()) {
        const QRegularExpressionMatch m = token.match(path, at, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedLength() == 0)
            return u"stray text at %1"_s.arg(at);
        at += m.capturedLength();
        if (m.hasCaptured(1)) {
            if (command.isNull() && m.captured(1).toUpper() != u"M")
                return u"starts with %1"_s.arg(m.captured(1));
            if (!command.isNull()) {
                if (const QString fault = close(); !fault.isEmpty())
                    return fault;
            }
            command = m.captured(1).at(0);
            numbers = 0;
        } else if (command.isNull()) {
            return u"a number before any command"_s;
        } else {
            ++numbers;
        }
    }
    return command.isNull() ? u"empty"_s : close();
}

} // namespace

class GlyphPathsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every glyph the screens name is a whole outline: a broken path draws nothing and says nothing.
    void wellFormed_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"chats", "contacts", "personPlus", "calls", "handset", "phone", "settings", "search",
                                 "qr", "scanQr", "more", "antenna", "pin", "bell", "bellOff", "bin", "camera", "mic",
                                 "video", "videoWide", "clip", "missed", "outgoing", "incoming", "sealBody", "check",
                                 "seal", "info", "link", "close", "chevron", "down", "downSmall", "plus", "pen",
                                 "refresh", "sparkles", "photo", "photos", "text", "broken"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void wellFormed()
    {
        QFETCH(QString, name);
        const QString path = GlyphPaths::path(name);
        QCOMPARE(pathFault(path), QString());
    }

    void unknownNameHasNoOutline()
    {
        QCOMPARE(GlyphPaths::path(u"nope"_s), QString());
        QCOMPARE(GlyphPaths::path(QString()), QString());
        QCOMPARE(GlyphPaths::path(u"Chats"_s), QString());
    }

    // The two drawings of one name stay apart, and the composed seal is its body with the check inside.
    void variants()
    {
        QVERIFY(GlyphPaths::path(u"down"_s) != GlyphPaths::path(u"downSmall"_s));
        QVERIFY(GlyphPaths::path(u"video"_s) != GlyphPaths::path(u"videoWide"_s));
        QCOMPARE(GlyphPaths::path(u"seal"_s), GlyphPaths::path(u"sealBody"_s) + GlyphPaths::path(u"check"_s));
        QCOMPARE(pathFault(u"M3 3l18"_s), u"1 numbers after l"_s);
        QCOMPARE(pathFault(u"L3 3"_s), u"starts with L"_s);
    }
};

QTEST_GUILESS_MAIN(GlyphPathsTest)
#include "tst_glyph_paths.moc"
