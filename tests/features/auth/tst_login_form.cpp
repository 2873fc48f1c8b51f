// The sign-in form's controller against the development service: sending and verifying the one-time code, the
// resend countdown and the clipboard watch, driven without a window.
#include "login_form_controller.h"

#include "support/app_state_fixture.h"
#include "support/dev_service.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Stage = AppState::AuthStage;

class LoginFormTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<AppStateFixture> m_fx;
    AppState *m_state = nullptr;
    std::unique_ptr<LoginFormController> m_form;

    // Alice's number as a user in the United States types it.
    static inline const QString alicePhone = u"555 000 0001"_s;

    static LoginFormController::Timings fast()
    {
        LoginFormController::Timings t;
        t.resendTick = 15ms;
        t.clipboardPoll = 40ms;
        t.codeFocusDelay = 30ms;
        return t;
    }

    qsizetype requests(const QString &action) { return m_service.received(u"auth.php?action="_s + action).size(); }

    QString otpFor(const QString &phone)
    {
        return m_service.control(u"otp"_s, {{u"phone"_s, phone}}).value(u"code"_s).toString();
    }

    // The form in the code step for alice, sent by `method`.
    bool sendToAlice(const QString &method = u"whatsapp"_s)
    {
        m_form->setCountry({{u"flag"_s, u"\U0001F1FA\U0001F1F8"_s}, {u"name"_s, u"United States"_s}, {u"dial"_s, u"+1"_s}});
        m_form->setPhone(alicePhone);
        m_form->setMethod(method);
        QSignalSpy focus(m_form.get(), &LoginFormController::codeFocusRequested);
        m_form->send();
        // Ready once the boxes have been given the focus.
        return QTest::qWaitFor([&] { return m_form->codeSent() && !m_form->busy() && !focus.isEmpty(); }, 5000);
    }

    static QString wrong(const QString &code) { return code == u"000000" ? u"111111"_s : u"000000"_s; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
    }

    void init()
    {
        m_service.control(u"reset"_s);
        m_fx = std::make_unique<AppStateFixture>(m_service);
        m_state = m_fx->create();
        m_state->init();
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        m_form = std::make_unique<LoginFormController>();
        m_form->setTimings(fast());
        m_form->setState(m_state);
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        m_form.reset();
        m_fx.reset();
    }

    // Sending: too short a number is refused before any request; a sent code opens the code step with the
    // countdown and the clipboard watch, and the focus moves to the boxes a moment later; a refusal of the
    // service is shown and the phone step stays.
    void send_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("error");
        QTest::newRow("sent") << alicePhone << QString() << true << QString();
        QTest::newRow("five national digits") << u"+1 55500"_s << QString() << false << u"Enter your phone number"_s;
        QTest::newRow("zeros only") << u"00000"_s << QString() << false << u"Enter your phone number"_s;
        QTest::newRow("service refuses") << alicePhone << u"Too many codes requested"_s << false
                                         << u"Too many codes requested"_s;
    }

    void send()
    {
        QFETCH(QString, phone);
        QFETCH(QString, fault);
        QFETCH(bool, sent);
        QFETCH(QString, error);
        if (!fault.isEmpty()) {
            m_service.control(u"fail"_s, {{u"path"_s, u"auth.php?action=send_otp"_s}, {u"status"_s, 429},
                                          {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, fault}}}});
        }
        m_form->setCountry({{u"flag"_s, u"\U0001F1FA\U0001F1F8"_s}, {u"name"_s, u"United States"_s}, {u"dial"_s, u"+1"_s}});
        m_form->setPhone(phone);
        QSignalSpy focus(m_form.get(), &LoginFormController::codeFocusRequested);
        QSignalSpy busy(m_form.get(), &LoginFormController::busyChanged);
        // The focus moves only after the code step is there.
        int focusAtCodeStep = -1;
        connect(m_form.get(), &LoginFormController::codeSentChanged, this, [&] { focusAtCodeStep = int(focus.size()); });
        m_form->send();
        // A second press while the first runs does nothing.
        m_form->send();
        QTRY_VERIFY(!m_form->busy());
        QCOMPARE(m_form->error(), error);
        QCOMPARE(m_form->codeSent(), sent);
        QCOMPARE(requests(u"send_otp"_s), error == u"Enter your phone number" ? 0 : 1);
        if (!sent) {
            QCOMPARE(m_form->clipboardWatched(), false);
            QCOMPARE(m_form->resendSeconds(), 0);
            return;
        }
        QCOMPARE(busy.size(), 2);
        QCOMPARE(m_form->busyLabel(), u"Sending code\u2026"_s);
        const QJsonObject body = m_service.received(u"send_otp"_s).first()[u"body"_s].toObject();
        QCOMPARE(body.value(u"phone"_s).toString(), u"+15550000001"_s);
        QCOMPARE(body.value(u"method"_s).toString(), u"whatsapp"_s);
        QVERIFY(m_form->clipboardWatched());
        QVERIFY(m_form->resendSeconds() > 0);
        QCOMPARE(focusAtCodeStep, 0);
        QTRY_COMPARE(focus.size(), 1);
    }

    // Verifying: a code of other than six characters is refused without a request; a wrong code shows the
    // service's message, empties the code and asks for the focus again; the right one signs in and the form
    // stays busy.
    void verify_data()
    {
        QTest::addColumn<QString>("typed"); // "right", "wrong" or the literal code
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("right code") << u"right"_s << QString() << true;
        QTest::newRow("wrong code") << u"wrong"_s << u"Invalid code"_s << false;
        QTest::newRow("five digits") << u"12345"_s << u"Enter the 6-digit code"_s << false;
        QTest::newRow("blank padded five") << u" 12345 "_s << u"Enter the 6-digit code"_s << false;
    }

    void verify()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(bool, signedIn);
        QVERIFY(sendToAlice());
        const QString otp = otpFor(u"+15550000001"_s);
        QCOMPARE(otp.size(), 6);
        const QString code = typed == u"right" ? otp : typed == u"wrong" ? wrong(otp) : typed;
        QSignalSpy focus(m_form.get(), &LoginFormController::codeFocusRequested);
        m_form->setCode(code);
        m_form->verify();
        if (signedIn) {
            QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
            QVERIFY(m_form->busy());
            QCOMPARE(m_form->busyLabel(), u"Checking code\u2026"_s);
            QCOMPARE(m_form->error(), QString());
            return;
        }
        QTRY_COMPARE(m_form->error(), error);
        QVERIFY(!m_form->busy());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        const bool asked = typed == u"wrong";
        QCOMPARE(requests(u"verify_otp"_s), asked ? 1 : 0);
        // Only a refused code is emptied and refocused; a short one stays for correcting.
        QCOMPARE(m_form->code(), asked ? QString() : code);
        QCOMPARE(focus.size(), asked ? 1 : 0);
        // The next try clears the message.
        m_form->setCode(otp);
        m_form->verify();
        QCOMPARE(m_form->error(), QString());
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
    }

    // The sixth typed digit verifies by itself; fewer do not.
    void typingVerifiesOnSixthDigit()
    {
        QVERIFY(sendToAlice(u"sms"_s));
        const QString otp = otpFor(u"+15550000001"_s);
        for (int i = 1; i < 6; ++i)
            m_form->typeCode(otp.left(i));
        QTest::qWait(100);
        QCOMPARE(requests(u"verify_otp"_s), 0);
        QCOMPARE(m_form->error(), QString());
        m_form->typeCode(otp);
        QVERIFY(m_form->busy());
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(m_service.received(u"verify_otp"_s).first()[u"body"_s][u"otp"_s].toString(), otp);
    }

    // The resend countdown runs from 45 down to 0 one second at a time, then offers "Resend code"; a resend
    // starts it again; "Change number" leaves it running but stops the clipboard watch.
    void resendCountdown()
    {
        QList<int> seen;
        QStringList texts;
        connect(m_form.get(), &LoginFormController::resendSecondsChanged, this, [&] {
            seen.append(m_form->resendSeconds());
            texts.append(m_form->resendText());
        });
        QVERIFY(sendToAlice());
        m_form->changeNumber();
        QVERIFY(!m_form->codeSent());
        QVERIFY(!m_form->clipboardWatched());
        QTRY_COMPARE_WITH_TIMEOUT(m_form->resendSeconds(), 0, 5000);
        QList<int> expected;
        for (int s = 45; s >= 0; --s)
            expected.append(s);
        QCOMPARE(seen, expected);
        QCOMPARE(texts.first(), u"Resend in 45s"_s);
        QCOMPARE(texts.at(44), u"Resend in 1s"_s);
        QCOMPARE(texts.last(), u"Resend code"_s);
        QTest::qWait(60);
        QCOMPARE(m_form->resendSeconds(), 0);

        // Back on the phone step, sending again restarts both.
        m_form->send();
        QTRY_VERIFY(m_form->codeSent());
        QVERIFY(m_form->resendSeconds() > 40);
        QVERIFY(m_form->clipboardWatched());
        QCOMPARE(requests(u"send_otp"_s), 2);
    }

    // The clipboard watch: a code already on the clipboard when the code step opens is never used; a newly
    // copied one is verified once, and the same clipboard is not verified again.
    void clipboardWatch()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText(u"old code 246810"_s);
        QVERIFY(sendToAlice());
        const QString otp = otpFor(u"+15550000001"_s);
        QTest::qWait(200);
        QCOMPARE(requests(u"verify_otp"_s), 0);

        clipboard->setText(u"Your Kestrivel code: "_s + wrong(otp));
        QTRY_COMPARE(requests(u"verify_otp"_s), 1);
        QTRY_COMPARE(m_form->error(), u"Invalid code"_s);
        QTest::qWait(200);
        QCOMPARE(requests(u"verify_otp"_s), 1);

        // Text without a code does nothing.
        clipboard->setText(u"no digits here"_s);
        QTest::qWait(200);
        QCOMPARE(requests(u"verify_otp"_s), 1);

        clipboard->setText(otp);
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(requests(u"verify_otp"_s), 2);
        QCOMPARE(m_form->code(), otp);
    }

    // The watch looks only while the code step is shown and the form is idle.
    void clipboardWatchWaitsWhileBusyAndStopsOnChangeNumber()
    {
        QVERIFY(sendToAlice());
        const QString otp = otpFor(u"+15550000001"_s);
        m_service.control(u"delay"_s, {{u"path"_s, u"auth.php?action=verify_otp"_s}, {u"ms"_s, 400}});
        m_form->typeCode(wrong(otp));
        QVERIFY(m_form->busy());
        QGuiApplication::clipboard()->setText(otp);
        QTest::qWait(200);
        QVERIFY(m_form->busy()); // still waiting for the delayed answer
        QCOMPARE(requests(u"verify_otp"_s), 1);
        // Idle again after the refusal: the clipboard's code is now taken.
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        const QJsonArray verifies = m_service.received(u"auth.php?action=verify_otp"_s);
        QCOMPARE(verifies.size(), 2);
        QCOMPARE(verifies.at(0)[u"status"_s].toInt(), 400);
        QCOMPARE(verifies.at(1)[u"body"_s][u"otp"_s].toString(), otp);
    }

    void changeNumberStopsTheWatch()
    {
        QVERIFY(sendToAlice());
        m_form->changeNumber();
        QGuiApplication::clipboard()->setText(otpFor(u"+15550000001"_s));
        QTest::qWait(200);
        QCOMPARE(requests(u"verify_otp"_s), 0);
        QCOMPARE(m_form->code(), QString());
    }

    // The browser wait's countdown text and ring follow the state.
    void browserWaitCountdown()
    {
        QSignalSpy wait(m_form.get(), &LoginFormController::waitChanged);
        m_state->sessionState()->startBrowserLogin();
        QTRY_COMPARE(m_state->sessionState()->stage(), Stage::WaitingBrowser);
        QVERIFY(!wait.isEmpty());
        const int left = m_state->sessionState()->loginSecondsLeft();
        QVERIFY(left > 0);
        QCOMPARE(m_form->waitText(), QString::number(left / 60) + u':' + QString::number(left % 60).rightJustified(2, u'0'));
        QCOMPARE(m_form->waitProgress(), std::clamp(left / 300.0, 0.0, 1.0));
        // In development the web host is the service's own address.
        QVERIFY(m_form->browserHint().startsWith(u"Already logged in to "_s + m_service.baseUrl().authority()
                                                 + u" in your browser?"_s));
    }
};

QTEST_MAIN(LoginFormTest)
#include "tst_login_form.moc"
