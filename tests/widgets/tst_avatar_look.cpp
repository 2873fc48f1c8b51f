/*
 * Checks that an avatar's colour and letter depend on the name alone. The expected index is the
 * sum of the name's UTF-16 code units modulo 8; the letter is the first character that is not a
 * space, in upper case, or "?" when there is none.
 */
#include "avatar_look.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class AvatarLookTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void look_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("letter");

        QTest::newRow("empty") << "" << 0 << "?";
        QTest::newRow("spaces only") << "   " << (3 * 32) % 8 << "?";
        QTest::newRow("plain") << "anna" << (97 + 110 + 110 + 97) % 8 << "A";
        // The leading space counts for the colour, not for the letter.
        QTest::newRow("leading space") << " anna" << (32 + 97 + 110 + 110 + 97) % 8 << "A";
        // Both surrogate halves count for the colour (the sum 112398 gives index 6), while the
        // letter must keep the pair together.
        QTest::newRow("emoji outside the basic plane") << u"\U0001F600 Bo"_s
                                                       << (0xD83D + 0xDE00 + 32 + 66 + 111) % 8
                                                       << u"\U0001F600"_s;
        QTest::newRow("accented lower case") << u"\u00e9mile"_s << (0xE9 + 109 + 105 + 108 + 101) % 8
                                             << u"\u00c9"_s;
        QTest::newRow("large code units do not overflow to negative")
            << QString(40, QChar(0xFFFF)) << int((40u * 0xFFFFu) % 8) << u"\uFFFF"_s;
    }
    void look()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, letter);
        QCOMPARE(AvatarLook::paletteIndex(name), index);
        QCOMPARE(AvatarLook::letter(name), letter);
        QCOMPARE(AvatarRules().colorOf(name), AvatarLook::palette[index]);
    }

    void emptyNameTakesTheAccent()
    {
        // The "empty" row only compares with palette[0]; this fixes the colour's value, so a
        // changed first entry fails here.
        QCOMPARE(AvatarRules().colorOf(QString()).rgba(), 0xFFE81235u);
    }
};

QTEST_GUILESS_MAIN(AvatarLookTest)
#include "tst_avatar_look.moc"
