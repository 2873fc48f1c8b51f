// The sign-in screens in the real window against the development service, used as a new user would: a phone
// number and its one-time code, the browser sign-in, and linking with the phone by QR and by code.
#include "support/inked_lines.h"
#include "support/screen_test.h"

#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;

namespace {

bool shown(const ScreenHarness &h, const QString &name)
{
    return h.find(name, true) != nullptr;
}

QString unbalanced(const ScreenHarness &h, const QString &name)
{
    QQuickItem *item = h.find(name, true);
    return item ? unbalancedLines(h.grab(), item) : u"<missing %1>"_s.arg(name);
}

} // namespace

class SignInScreensTest : public ScreenTest
{
    Q_OBJECT

    // Signed out on the sign-in screen, its card risen into place.
    bool startSignedOut(ScreenHarness &h, int width)
    {
        if (!h.start({.width = width, .service = &m_service}))
            return false;
        return QTest::qWaitFor([&] {
            QQuickItem *card = h.find(u"login.card"_s, true);
            return card && card->parentItem()->parentItem()->opacity() == 1.0;
        }, 5000);
    }

    QString otpFor(const QString &phone)
    {
        return m_service.control(u"otp"_s, {{u"phone"_s, phone}}).value(u"code"_s).toString();
    }

    // The home screen has taken the sign-in screen's place and no page is left above it.
    static bool onHome(ScreenHarness &h)
    {
        return QTest::qWaitFor([&] {
            QQuickItem *pages = h.find(u"app.pages"_s);
            return h.state()->sessionState()->stage() == Stage::LoggedIn && shown(h, u"home"_s) && !h.find(u"login"_s)
                && pages && pages->property("depth").toInt() == 1 && !h.find(u"link"_s);
        }, 8000);
    }

private Q_SLOTS:
    // The layout at both widths: the brand panel from 900 on, the card at most 440 wide and centred in its column.
    void layout_data() { widths(); }
    void layout()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startSignedOut(h, width));
        const bool wide = width >= 900;
        QCOMPARE(shown(h, u"login.brandPanel"_s), wide);
        QQuickItem *card = h.find(u"login.card"_s);
        QCOMPARE(card->width(), 440.0);
        QCOMPARE(card->property("radius").toReal(), 28.0);
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, 0));
        const qreal panel = wide ? std::round(width * 5.0 / 11) : 0;
        QVERIFY(std::abs(centre.x() - (panel + (width - panel) / 2)) <= 1);
        QCOMPARE(text(h, u"login.title"_s), u"Enter your phone"_s);
        QCOMPARE(text(h, u"login.subtitle"_s), u"Enter your number to get started"_s);
        QCOMPARE(text(h, u"login.dial"_s), u"+92"_s);
        QCOMPARE(h.find(u"login.phone"_s)->property("placeholderText").toString(), u"3XX XXXXXXX"_s);
        QCOMPARE(text(h, u"login.hint"_s),
                 u"Already logged in to "_s + AppState::webHost()
                     + u" in your browser? Use \u201cLogin from browser\u201d \u2014 one tap to allow."_s);
        QVERIFY(h.find(u"login.phone"_s)->hasActiveFocus());
        if (wide) {
            // The panel's gradient runs from 0xFFFF4560 at the top left to 0xFFD01030 at the bottom right.
            const QImage shot = h.grab();
            const QColor topLeft = shot.pixelColor(2, 2);
            const QColor bottomRight = shot.pixelColor(int(panel) - 3, shot.height() - 3);
            QVERIFY2(topLeft.red() > 240 && topLeft.green() > 0x38, qPrintable(topLeft.name()));
            QVERIFY2(bottomRight.red() < 0xE0 && bottomRight.green() < 0x20, qPrintable(bottomRight.name()));
        }
        QVERIFY(h.screenshot(u"login"_s));
        // Exactly 900 still shows the panel, 899 does not.
        h.resize(900);
        QTRY_VERIFY(shown(h, u"login.brandPanel"_s));
        h.resize(899);
        QTRY_VERIFY(!shown(h, u"login.brandPanel"_s));
    }

    // A new user: the number typed with the default country, the code from the service's control interface
    // typed into the boxes, which verify on the sixth digit; the home screen follows.
    void phoneSignIn_data() { widths(); }
    void phoneSignIn()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startSignedOut(h, width));
        QVERIFY(h.type(u"login.phone"_s, u"0300 12a34567"_s));
        // Letters are not taken.
        QCOMPARE(text(h, u"login.phone"_s), u"0300 1234567"_s);
        QVERIFY(h.click(u"login.method.sms"_s));
        // The service takes its time: the button is busy meanwhile.
        m_service.control(u"delay"_s, {{u"path"_s, u"auth.php?action=send_otp"_s}, {u"ms"_s, 1500}});
        h.key(Qt::Key_Return);
        QTRY_COMPARE(text(h, u"login.primary.busyLabel"_s), u"Sending code…"_s);
        QVERIFY(!h.find(u"login.primary"_s)->isEnabled());
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"login-sending"_s));
        QTRY_COMPARE(text(h, u"login.title"_s), u"Verification code"_s);
        QCOMPARE(text(h, u"login.subtitle"_s), u"Code sent to +923001234567"_s);
        QVERIFY(shown(h, u"login.channel"_s));
        QTRY_VERIFY(h.find(u"login.code"_s)->hasActiveFocus());
        QCOMPARE(text(h, u"login.resend"_s).left(10), u"Resend in "_s);
        QVERIFY(!h.find(u"login.resend"_s)->isEnabled());
        const QString otp = otpFor(u"+923001234567"_s);
        QCOMPARE(otp.size(), 6);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"login-code"_s));

        h.typeText(otp.left(5));
        QCOMPARE(h.state()->sessionState()->stage(), Stage::LoggedOut);
        // Boxes holding a digit take the accent tint, the empty one keeps the field colour.
        QTRY_VERIFY(h.find(u"login.codeBox.4"_s)->property("color").value<QColor>().alpha() < 255);
        QCOMPARE(h.find(u"login.codeBox.5"_s)->property("color").value<QColor>(), QColor(0xF0, 0xF2, 0xF5));
        m_service.control(u"delay"_s, {{u"path"_s, u"auth.php?action=verify_otp"_s}, {u"ms"_s, 1500}});
        h.typeText(otp.mid(5));
        QTRY_COMPARE(text(h, u"login.primary.busyLabel"_s), u"Checking code…"_s);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"login-checking"_s));
        QVERIFY(onHome(h));
        QCOMPARE(h.state()->sessionState()->me()->displayName, u"+923001234567"_s);
    }

    // A wrong code shows the service's message, empties the boxes and keeps the focus in them; "Change number"
    // goes back with the number kept. Alice's number is typed after choosing her country in the picker.
    void wrongCode()
    {
        ScreenHarness h;
        QVERIFY(startSignedOut(h, ScreenHarness::narrowWidth));
        QVERIFY(h.click(u"login.country"_s));
        QTRY_VERIFY(shown(h, u"countryDialog.search"_s));
        h.typeText(u"United States"_s);
        QTRY_VERIFY(shown(h, u"countryDialog.row.US"_s));
        QVERIFY(h.click(u"countryDialog.row.US"_s));
        QTRY_COMPARE(text(h, u"login.dial"_s), u"+1"_s);
        QTRY_VERIFY(!h.find(u"countryDialog"_s));
        QVERIFY(h.type(u"login.phone"_s, u"555 000 0001"_s));
        QVERIFY(h.click(u"login.primary"_s));
        QTRY_COMPARE(text(h, u"login.subtitle"_s), u"Code sent to +15550000001"_s);
        QTRY_VERIFY(h.find(u"login.code"_s)->hasActiveFocus());
        const QString otp = otpFor(u"+15550000001"_s);
        h.typeText(otp == u"000000" ? u"111111"_s : u"000000"_s);
        QTRY_COMPARE(text(h, u"login.error.text"_s), u"Invalid code"_s);
        QVERIFY(shown(h, u"login.error"_s));
        QCOMPARE(text(h, u"login.code"_s), QString());
        QVERIFY(h.find(u"login.code"_s)->hasActiveFocus());
        QVERIFY(h.find(u"login.codeBox.0"_s)->property("current").toBool());
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"login-wrongCode"_s));

        QVERIFY(h.click(u"login.changeNumber"_s));
        QTRY_COMPARE(text(h, u"login.title"_s), u"Enter your phone"_s);
        QVERIFY(!shown(h, u"login.error"_s));
        QCOMPARE(text(h, u"login.phone"_s), u"555 000 0001"_s);
    }

    // "Login from browser": the wait view with its countdown, the page opened in the browser; cancelling brings
    // the form back as it was, and a second start approved through the control interface signs in.
    void browserSignIn()
    {
        ScreenHarness h;
        QVERIFY(startSignedOut(h, ScreenHarness::wideWidth));
        QVERIFY(h.type(u"login.phone"_s, u"3001234567"_s));
        const qsizetype opened = ScreenHarness::browser().opened.size();
        QVERIFY(h.click(u"login.browser"_s));
        QTRY_VERIFY(shown(h, u"login.waiting"_s));
        QTRY_COMPARE(h.find(u"login.waiting"_s)->opacity(), 1.0);
        QVERIFY(!shown(h, u"login.primary"_s));
        QVERIFY(QRegularExpression(u"^\\d:\\d\\d$"_s).match(text(h, u"login.waitCountdown"_s)).hasMatch());
        QCOMPARE(text(h, u"login.waitTitle"_s), u"Waiting for approval in your browser\u2026"_s);
        QCOMPARE(ScreenHarness::browser().opened.size(), opened + 1);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"login-browser"_s));
        // The ring stands as far below the logo as the form's title does, clear of the logo's glow.
        QQuickItem *ring = h.find(u"login.waitRing"_s);
        QQuickItem *logo = h.find(u"login.waiting"_s)->findChild<QQuickItem *>(u"brandLogo"_s);
        QVERIFY(ring && logo);
        const qreal gap = ring->mapToScene(QPointF(0, 0)).y() - logo->mapToScene(QPointF(0, logo->height())).y();
        QCOMPARE(gap, 30.0);
        // The title wraps into lines of about equal length, no word alone on the last.
        QCOMPARE(unbalanced(h, u"login.waitTitle"_s), QString());
        QVERIFY(h.click(u"login.openAgain"_s));
        QTRY_COMPARE(ScreenHarness::browser().opened.size(), opened + 2);

        QVERIFY(h.click(u"login.cancelBrowser"_s));
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::LoggedOut);
        QTRY_VERIFY(!shown(h, u"login.waiting"_s));
        QCOMPARE(text(h, u"login.phone"_s), u"3001234567"_s);

        QVERIFY(h.click(u"login.browser"_s));
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::WaitingBrowser);
        QVERIFY(m_service.control(u"desktop-login/approve"_s, {{u"user"_s, u"dave"_s}}).value(u"success"_s).toBool());
        QVERIFY(onHome(h));
        QCOMPARE(h.state()->sessionState()->me()->displayName, u"Dave Diaz"_s);
    }

    // A browser sign-in that the service ends shows the state's message in the card's second error box.
    void browserSignInFailure()
    {
        ScreenHarness h;
        QVERIFY(startSignedOut(h, ScreenHarness::narrowWidth));
        QVERIFY(h.click(u"login.browser"_s));
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::WaitingBrowser);
        m_service.control(u"desktop-login/cancel"_s);
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::LoggedOut);
        QTRY_VERIFY(shown(h, u"login.authError"_s));
        QCOMPARE(text(h, u"login.authError.text"_s), u"Login was cancelled."_s);
        QTRY_VERIFY(shown(h, u"login.primary"_s));
        QTRY_COMPARE(h.find(u"login.primary"_s)->parentItem()->parentItem()->opacity(), 1.0);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"login-authError"_s));
    }

    // "Scan QR": the link page over the sign-in screen with a QR the phone scans; the page leaves and the home
    // screen follows.
    void linkByQr_data() { widths(); }
    void linkByQr()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startSignedOut(h, width));
        QVERIFY(h.click(u"login.scanQr"_s));
        QTRY_VERIFY(shown(h, u"link.qr"_s));
        QQuickItem *qr = h.find(u"link.qr"_s);
        QVERIFY(qr->property("valid").toBool());
        QCOMPARE(qr->width(), 200.0);
        QTRY_VERIFY(text(h, u"link.expires"_s).startsWith(u"Expires in "_s));
        QCOMPARE(text(h, u"link.title"_s), u"Link with your phone"_s);
        QCOMPARE(h.find(u"link.card"_s)->width(), 440.0);
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"link-qr"_s));
        QCOMPARE(unbalanced(h, u"link.qrHint"_s), QString());
        QVERIFY(m_service.control(u"qr/scan"_s, {{u"user"_s, u"carol"_s}}).value(u"success"_s).toBool());
        QVERIFY(onHome(h));
        QCOMPARE(h.state()->sessionState()->me()->displayName, u"Carol Chen"_s);
    }

    // The back button returns to the form; an expired QR dims and offers "New QR".
    void linkPageBackAndExpiredQr()
    {
        ScreenHarness h;
        QVERIFY(startSignedOut(h, ScreenHarness::narrowWidth));
        m_service.control(u"config"_s, {{u"qr_lifetime_seconds"_s, 1}});
        m_service.control(u"fail"_s, {{u"path"_s, u"qr.php?action=generate"_s}, {u"status"_s, 200},
                                      {u"body"_s, QJsonObject{{u"success"_s, true}, {u"token"_s, u"gone"_s},
                                                              {u"qr_value"_s, u"kestrivel://link?token=gone"_s},
                                                              {u"expires_in"_s, 1}}}});
        QVERIFY(h.click(u"login.scanQr"_s));
        QTRY_VERIFY(shown(h, u"link.newQr"_s));
        QCOMPARE(h.find(u"link.qr"_s)->opacity(), 0.12);
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"link-qrExpired"_s));
        QVERIFY(h.click(u"link.newQr"_s));
        QTRY_VERIFY(!shown(h, u"link.newQr"_s));
        QTRY_COMPARE(h.find(u"link.qr"_s)->opacity(), 1.0);
        QVERIFY(h.click(u"link.back"_s));
        QTRY_VERIFY(!h.find(u"link"_s));
        QVERIFY(shown(h, u"login.primary"_s));
    }

    // "Link code": the code tab; the code of the phone typed as it comes, shown as ABCD-EFGH, approved on the phone.
    void linkByCode_data() { widths(); }
    void linkByCode()
    {
        QFETCH(int, width);
        ScreenHarness h;
        QVERIFY(startSignedOut(h, width));
        QVERIFY(h.click(u"login.linkCode"_s));
        QTRY_VERIFY(shown(h, u"link.code"_s));
        QTRY_VERIFY(h.find(u"link.code"_s)->hasActiveFocus());
        // The empty field's caret stands before the hint, clear of its letters.
        QQuickItem *caret = h.find(u"link.codeCaret"_s, true);
        QVERIFY(caret);
        QQuickItem *hint = h.find(u"link.codeHint"_s);
        const qreal hintLeft = hint->mapToScene(QPointF(0, 0)).x();
        const qreal caretRight = caret->mapToScene(QPointF(caret->width(), 0)).x();
        QVERIFY2(caretRight <= hintLeft && caretRight > hintLeft - 8,
                 qPrintable(u"caret ends at %1, hint starts at %2"_s.arg(caretRight).arg(hintLeft)));
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"link-code"_s));
        QCOMPARE(unbalanced(h, u"link.codeHelp"_s), QString());
        QCOMPARE(m_service.received(u"qr.php?action=generate"_s).size(), 0);

        const QString code = m_service.control(u"link/generate"_s, {{u"user"_s, u"bob"_s}}).value(u"code"_s).toString();
        QCOMPARE(code.size(), 9);
        h.typeText(code.toLower().remove(u'-'));
        QCOMPARE(text(h, u"link.code"_s), code);
        h.key(Qt::Key_Return);
        QTRY_VERIFY(shown(h, u"link.awaiting"_s));
        QVERIFY(m_service.control(u"link/respond"_s, {{u"approve"_s, true}}).value(u"success"_s).toBool());
        QVERIFY(onHome(h));
        QCOMPARE(h.state()->sessionState()->me()->displayName, u"Bob Brown"_s);
    }

    // A short code is refused on the page; switching to the QR tab while approval is awaited withdraws the
    // request and shows a fresh QR.
    void linkCodeRefusedAndWithdrawn()
    {
        ScreenHarness h;
        QVERIFY(startSignedOut(h, ScreenHarness::wideWidth));
        QVERIFY(h.click(u"login.linkCode"_s));
        QTRY_VERIFY(h.find(u"link.code"_s, true) && h.find(u"link.code"_s)->hasActiveFocus());
        h.typeText(u"abcd123"_s);
        QCOMPARE(text(h, u"link.code"_s), u"ABCD-123"_s);
        QVERIFY(h.click(u"link.redeem"_s));
        QTRY_COMPARE(text(h, u"link.error"_s), u"Enter the 8-character code shown on your phone"_s);
        QCOMPARE(m_service.received(u"action=redeem"_s).size(), 0);
        QCOMPARE(h.find(u"link.error"_s)->property("color").value<QColor>(), QColor(0xE1, 0x1D, 0x48));
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"link-codeError"_s));

        const QString code = m_service.control(u"link/generate"_s, {{u"user"_s, u"bob"_s}}).value(u"code"_s).toString();
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.typeText(code);
        QCOMPARE(text(h, u"link.code"_s), code);
        QVERIFY(h.click(u"link.redeem"_s));
        QTRY_VERIFY(shown(h, u"link.awaiting"_s));
        QTest::qWait(400);
        QVERIFY(h.screenshot(u"link-awaiting"_s));
        QVERIFY(h.click(u"link.tabQr"_s));
        QTRY_COMPARE(m_service.received(u"device_link_codes.php?action=cancel"_s).size(), 1);
        QTRY_VERIFY(shown(h, u"link.qr"_s));
        QCOMPARE(m_service.received(u"qr.php?action=generate"_s).size(), 1);
    }
};

QTEST_MAIN(SignInScreensTest)
#include "tst_sign_in_screens.moc"
