/*
 * Checks the SVG path strings that GlyphPaths::path() returns for a name alone or for a set and a
 * name. pathFault() reads a string token by token, uses arity() to judge how many numbers each
 * command got, and describes the first fault it meets. The data-driven tests compare that
 * description with an empty string, so a failing row prints what is wrong with the outline. The
 * lookup tests instead compare outlines with each other, which pins down what a set shares and
 * what it draws its own way.
 */
#include "glyph_paths.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many numbers each SVG path command takes at a time.
int arity(QChar command)
{
    // Relative (lower-case) and absolute commands take the same numbers, so case is dropped here.
    switch (command.toUpper().unicode()) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'S': case 'Q': return 4;
    case 'C': return 6;
    case 'A': return 7;
    case 'Z': return 0;
    // Kept apart from the 0 of Z: -1 means the letter is no path command at all.
    default: return -1;
    }
}

// Where the outline stops being a path PathSvg draws whole; "" when it is one.
QString pathFault(const QString &path)
{
    // One token is a letter (group 1) or a number (group 2), with the spaces and the comma around
    // it. "3-2" splits into 3 and -2, and "1.5.5" into 1.5 and .5, as compact paths write them.
    // Exponents and plus signs are not accepted. Arc flags run together, such as "01", count as
    // one number, so an arc written that way is reported.
    static const QRegularExpression token(u"\\s*(?:([A-Za-z])|(-?(?:\\d+\\.?\\d*|\\.\\d+)))\\s*,?"_s);
    QChar command;
    int numbers = 0;
    qsizetype at = 0;
    // Judges the command that has just ended. Numbers may repeat in whole groups, so L with 4
    // numbers is two segments, while L with 3 or with none is a fault. Z must have none.
    const auto close = [&] {
        const int n = arity(command);
        return n < 0 ? u"unknown command %1"_s.arg(command)
             : (n == 0 ? numbers != 0 : numbers == 0 || numbers % n != 0)
                 ? u"%1 numbers after %2"_s.arg(numbers).arg(command) : QString();
    };
    while (at < path.size()) {
        // The anchor forces the match to begin exactly at the current offset; without it the
        // search would skip over stray characters to the next token and never report them.
        const QRegularExpressionMatch m = token.match(path, at, QRegularExpression::NormalMatch,
                                                      QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedLength() == 0)
            return u"stray text at %1"_s.arg(at);
        at += m.capturedLength();
        if (m.hasCaptured(1)) {
            if (command.isNull() && m.captured(1).toUpper() != u"M")
                return u"starts with %1"_s.arg(m.captured(1));
            // A new letter ends the previous command, which is judged before its letter and count
            // are overwritten. The last command has no successor and is judged after the loop.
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
    // An empty path never enters the loop and is reported as "empty". GlyphPaths gives an empty
    // string for a name it doesn't know, so this is what makes a missing glyph fail the tests.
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

    // The screens' own outlines, and what each set takes from the one it extends.
    void setsWellFormed_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("name");
        // Names a set takes from elsewhere are listed too: the composer's smiley is the chat set's
        // outline, as setLookups() shows.
        const std::pair<const char *, QStringList> sets[] = {
            {"chat", {"back", "phone", "search", "info", "infoMark", "close", "copy", "smiley", "reply", "chevronDown",
                      "noEntry", "video", "mic", "doc", "photo", "broken", "radio", "star", "clock", "tick", "ticks",
                      "alert", "callOut", "callIn", "callMissed", "external", "seal", "check"}},
            {"composer", {"clip", "arrowUp", "bin", "sparkle", "smiley", "close"}},
            {"calls", {"phone", "phoneDown", "mic", "micOff"}},
            {"media", {"play", "pause", "zoomIn", "zoomOut", "save", "hourglass", "close", "external", "photo"}},
            {"info", {"phone", "share", "close", "video", "search", "seal"}},
            {"status", {"video", "close", "plus", "refresh", "text", "photos"}},
            {"people", {"down", "check", "personPlus", "scanQr"}},
        };
        for (const auto &[set, names] : sets) {
            // Names such as "close" recur in several sets; the set in front keeps the row names
            // apart.
            for (const QString &name : names)
                QTest::addRow("%s %s", set, qPrintable(name)) << QString::fromLatin1(set) << name;
        }
    }
    void setsWellFormed()
    {
        QFETCH(QString, set);
        QFETCH(QString, name);
        QCOMPARE(pathFault(GlyphPaths::path(set, name)), QString());
    }

    void setLookups()
    {
        // A null set name gives the same result as the lookup by name alone.
        QCOMPARE(GlyphPaths::path(QString(), u"search"_s), GlyphPaths::path(u"search"_s));
        QCOMPARE(GlyphPaths::path(u"status"_s, u"video"_s), GlyphPaths::path(u"videoWide"_s));
        QCOMPARE(GlyphPaths::path(u"people"_s, u"down"_s), GlyphPaths::path(u"downSmall"_s));
        QCOMPARE(GlyphPaths::path(u"status"_s, u"plus"_s), GlyphPaths::path(u"plus"_s));
        // The composer's clip is its own; its smiley the chat pane's. The chat pane's phone is not the shared one.
        QVERIFY(GlyphPaths::path(u"composer"_s, u"clip"_s) != GlyphPaths::path(u"clip"_s));
        QCOMPARE(GlyphPaths::path(u"composer"_s, u"smiley"_s), GlyphPaths::path(u"chat"_s, u"smiley"_s));
        QVERIFY(GlyphPaths::path(u"chat"_s, u"phone"_s) != GlyphPaths::path(u"phone"_s));
        QVERIFY(GlyphPaths::path(u"info"_s, u"phone"_s) != GlyphPaths::path(u"chat"_s, u"phone"_s));
        // A set built on the chat pane's draws none of the shared outlines it lacks, and an unknown set nothing.
        QCOMPARE(GlyphPaths::path(u"calls"_s, u"plus"_s), QString());
        QCOMPARE(GlyphPaths::path(u"nope"_s, u"search"_s), QString());
        QCOMPARE(GlyphPaths::path(u"chat"_s, u"nope"_s), QString());
    }

    void unknownNameHasNoOutline()
    {
        QCOMPARE(GlyphPaths::path(u"nope"_s), QString());
        QCOMPARE(GlyphPaths::path(QString()), QString());
        // The lookup is case-sensitive: "chats" is a glyph, "Chats" is not.
        QCOMPARE(GlyphPaths::path(u"Chats"_s), QString());
    }

    // The two drawings of one name stay apart, and the composed seal is its body with the check inside.
    void variants()
    {
        QVERIFY(GlyphPaths::path(u"down"_s) != GlyphPaths::path(u"downSmall"_s));
        QVERIFY(GlyphPaths::path(u"video"_s) != GlyphPaths::path(u"videoWide"_s));
        // Plain joining gives a valid path because each part opens with its own move command,
        // which pathFault() demands of both.
        QCOMPARE(GlyphPaths::path(u"seal"_s), GlyphPaths::path(u"sealBody"_s) + GlyphPaths::path(u"check"_s));
        // These two test the checker itself; if it returned an empty string for everything, the
        // outline tests would pass whatever they were given. Here M gets its 2 numbers and passes,
        // then l ends the text with 1 number where it needs 2.
        QCOMPARE(pathFault(u"M3 3l18"_s), u"1 numbers after l"_s);
        QCOMPARE(pathFault(u"L3 3"_s), u"starts with L"_s);
    }
};

// Only strings are handled, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(GlyphPathsTest)
#include "tst_glyph_paths.moc"
