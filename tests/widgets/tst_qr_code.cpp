/*
 * Draws QR codes and reads them back with a separate reader, so that the tests judge the picture
 * and not only the module matrix. encode() gives the matrix, whose size is used to work out where
 * modules fall in the picture that render() makes from the same text and level. Single pixels are
 * then checked for the quiet zone and the shape of the eyes. Text that is empty or too long must
 * give nothing through every entry point.
 */
#include "qr_code.h"
#include "qr_read.h"

#include <QPainter>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class QrCodeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QrCode::Level>("level");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QString>("ecLevel");
        QTest::newRow("profile link, medium") << "https://kestrivel.net/s/alice" << QrCode::Medium << 2 << "M";
        QTest::newRow("device token, low, wide margin") << "kestrivel://link?token=9f8e7d6c5b4a3928" << QrCode::Low
                                                        << 4 << "L";
        QTest::newRow("non-Latin text, high") << u"Привет, \u4f60\u597d"_s << QrCode::High << 1 << "H";
        QTest::newRow("long text, quartile") << QString(300, u'k') << QrCode::Quartile << 2 << "Q";
    }
    void readsBack()
    {
        QFETCH(QString, text);
        QFETCH(QrCode::Level, level);
        QFETCH(int, margin);
        QFETCH(QString, ecLevel);
        const QImage picture = QrCode::render(text, level, margin, 420);
        QCOMPARE(picture.size(), QSize(420, 420));
        const QrRead read = readQr(picture);
        QCOMPARE(read.text, text);
        QCOMPARE(read.level, ecLevel);

        // The quiet zone is `margin` modules of background on every side.
        const auto matrix = QrCode::encode(text, level);
        QVERIFY(matrix);
        // The margin counts on both sides. A symbol of 29 modules with margin 2 gives 420 / 33,
        // about 12.7 pixels a module, and a zone of int(25.45) - 1 = 24; the 1 keeps the samples
        // off smoothed edges.
        const qreal cell = 420.0 / (matrix->size + 2 * margin);
        const int zone = int(margin * cell) - 1;
        for (int i = 0; i < 420; i += 7) {
            for (const QPoint p : {QPoint(zone, i), QPoint(i, zone), QPoint(419 - zone, i), QPoint(i, 419 - zone)})
                QCOMPARE(picture.pixelColor(p), QColor(Qt::white));
        }
        // The top-left eye starts right after it; it is a circle, so near its box's corner, where a rounded
        // square's ring would be, lies background.
        QCOMPARE(picture.pixelColor(int((margin + 0.5) * cell), int((margin + 3.5) * cell)), QColor(Qt::black));
        // Measured from the eye's own corner the point is (0.6, 1.1), about 3.76 modules from the
        // centre at (3.5, 3.5) and so just outside the radius of 3.5.
        QCOMPARE(picture.pixelColor(int((margin + 0.6) * cell), int((margin + 1.1) * cell)), QColor(Qt::white));
    }

    // Drawn on a transparent background the light parts stay transparent, eyes included, so the code reads on
    // whatever it is laid over.
    void transparentBackground()
    {
        const QString text = u"https://kestrivel.net/s/ann%20lee"_s;
        const QImage picture = QrCode::render(text, QrCode::Low, 0, 420, Qt::black, Qt::transparent);
        const auto matrix = QrCode::encode(text, QrCode::Low);
        QVERIFY(matrix);
        const qreal cell = 420.0 / matrix->size;
        // The light ring of the top-left eye, and its dark centre.
        QCOMPARE(picture.pixelColor(int(1.5 * cell), int(3.5 * cell)).alpha(), 0);
        QCOMPARE(picture.pixelColor(int(3.5 * cell), int(3.5 * cell)), QColor(Qt::black));
        // The code was drawn with margin 0, so the 10 white pixels on each side serve as its quiet
        // zone.
        QImage onWhite(440, 440, QImage::Format_ARGB32);
        onWhite.fill(Qt::white);
        QPainter painter(&onWhite);
        painter.drawImage(10, 10, picture);
        painter.end();
        QCOMPARE(readQr(onWhite).text, text);
    }

    void higherLevelsNeedLargerSymbols()
    {
        const QString text = u"https://kestrivel.net/s/alice"_s;
        // A higher level spends more of the symbol on error correction, so the same text needs
        // more modules.
        QVERIFY(QrCode::encode(text, QrCode::Low)->size < QrCode::encode(text, QrCode::High)->size);
    }

    void nothingToDraw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // The largest QR symbol holds 2953 bytes even at the lowest level, so 4000 characters
        // cannot fit.
        QTest::newRow("more than a symbol holds") << QString(4000, u'x');
    }
    void nothingToDraw()
    {
        QFETCH(QString, text);
        QVERIFY(!QrCode::encode(text, QrCode::High));
        QVERIFY(QrCode::render(text, QrCode::High, 2, 200).isNull());
        QrCode item;
        item.setText(text);
        QVERIFY(!item.valid());
    }
};

QTEST_MAIN(QrCodeTest)
#include "tst_qr_code.moc"
