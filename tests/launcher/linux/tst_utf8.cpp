/*
 * Checks isValidUtf8 against a table of byte sequences, with accepted and refused forms side by
 * side.
 */
#include "utf8.h"

#include <QTest>

class Utf8Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ascii") << QByteArray("kestrivel://chat/bob") << true;
        QTest::newRow("two and three bytes") << QByteArray("J\xc3\xb6rg \xe2\x82\xac") << true;
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << true;
        QTest::newRow("lone continuation") << QByteArray("a\x80") << false;
        // E2 announces three bytes, but only one continuation byte follows.
        QTest::newRow("truncated") << QByteArray("\xe2\x82") << false;
        // C0 AF would spell U+002F in two bytes where one is enough.
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
        // ED A0 80 would decode to U+D800.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        // F4 90 80 80 would decode to U+110000, one past the limit.
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("empty") << QByteArray() << true;
    }

    void validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(isValidUtf8(bytes.toStdString()), valid);
    }
};

QTEST_GUILESS_MAIN(Utf8Test)
#include "tst_utf8.moc"
