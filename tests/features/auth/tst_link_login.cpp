// The link sign-in page's controller against the development service: the QR code and its poll, the link code
// and its approval poll, tab switches and leaving, driven without a window.
#include "link_login_controller.h"

#include "support/app_state_fixture.h"
#include "support/dev_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Stage = AppState::AuthStage;

class LinkLoginTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<AppStateFixture> m_fx;
    AppState *m_state = nullptr;

    static LinkLoginController::Timings fast()
    {
        LinkLoginController::Timings t;
        t.qrTick = 1000ms;
        t.qrPollPause = 30ms;
        t.approvalPoll = 60ms;
        return t;
    }

    std::unique_ptr<LinkLoginController> page(bool startOnCode, LinkLoginController::Timings timings = fast())
    {
        auto link = std::make_unique<LinkLoginController>();
        link->setTimings(timings);
        link->setState(m_state);
        link->setStartOnCode(startOnCode);
        link->start();
        return link;
    }

    qsizetype requests(const QString &path) { return m_service.received(path).size(); }
    qsizetype qrRequests() { return requests(u"qr.php?action=generate"_s); }
    qsizetype qrPolls() { return requests(u"qr.php?action=poll"_s); }
    qsizetype codePolls() { return requests(u"device_link_codes.php?action=poll"_s); }
    qsizetype unansweredPolls()
    {
        const QJsonArray polls = m_service.received(u"device_link_codes.php?action=poll"_s);
        return std::count_if(polls.begin(), polls.end(), [](const QJsonValue &p) { return p[u"status"_s].toInt() == 0; });
    }
    qsizetype cancels() { return requests(u"device_link_codes.php?action=cancel"_s); }

    // The next QR request answers with `reply`.
    void scriptQr(const QJsonObject &reply)
    {
        m_service.control(u"fail"_s, {{u"path"_s, u"qr.php?action=generate"_s}, {u"status"_s, 200}, {u"body"_s, reply}});
    }

    // A link code of bob's phone typed in and redeemed: the page awaits approval.
    bool redeemBobsCode(LinkLoginController &link)
    {
        const QString code = m_service.control(u"link/generate"_s, {{u"user"_s, u"bob"_s}}).value(u"code"_s).toString();
        if (code.size() != 9)
            return false;
        link.setCode(code.toLower().remove(u'-'));
        link.redeem();
        return QTest::qWaitFor([&] { return link.awaiting(); }, 5000);
    }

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
    }

    void cleanup()
    {
        m_fx.reset();
    }

    // The QR tab asks for a QR at once, the code tab only when the QR tab is chosen, and every later switch back
    // asks for a fresh one.
    void qrRequestedPerSwitch_data()
    {
        QTest::addColumn<bool>("startOnCode");
        QTest::newRow("opened on the QR tab") << false;
        QTest::newRow("opened on the code tab") << true;
    }

    void qrRequestedPerSwitch()
    {
        QFETCH(bool, startOnCode);
        auto link = page(startOnCode);
        QCOMPARE(link->codeTab(), startOnCode);
        QTest::qWait(100);
        QCOMPARE(qrRequests(), startOnCode ? 0 : 1);
        link->showTab(false);
        link->showTab(false); // already shown: nothing
        QTRY_VERIFY(link->hasQr());
        QCOMPARE(qrRequests(), 1);
        const QString first = link->qrValue();
        QVERIFY(first.contains(u"link?token="_s + link->qrToken()));
        link->showTab(true);
        link->showTab(false);
        QVERIFY(link->qrLoading());
        QTRY_VERIFY(!link->qrLoading());
        QCOMPARE(qrRequests(), 2);
        QVERIFY(link->qrValue() != first);
    }

    // The QR's lifetime: `expires_in` as a number, as text, absent or not a number.
    void qrLifetime_data()
    {
        QTest::addColumn<QJsonValue>("expiresIn");
        QTest::addColumn<int>("seconds");
        QTest::newRow("number") << QJsonValue(45) << 45;
        QTest::newRow("text") << QJsonValue(u"300"_s) << 300;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 120;
        QTest::newRow("not a number") << QJsonValue(u"soon"_s) << 120;
    }

    void qrLifetime()
    {
        QFETCH(QJsonValue, expiresIn);
        QFETCH(int, seconds);
        QJsonObject reply{{u"success"_s, true}, {u"qr_value"_s, u"kestrivel://link?token=abc"_s}, {u"token"_s, u"abc"_s}};
        if (!expiresIn.isUndefined())
            reply.insert(u"expires_in"_s, expiresIn);
        scriptQr(reply);
        auto link = page(false);
        QTRY_VERIFY(link->hasQr());
        QCOMPARE(link->qrSeconds(), seconds);
        QCOMPARE(link->qrValue(), u"kestrivel://link?token=abc"_s);
        QVERIFY(!link->qrExpired());
        QVERIFY(!link->qrFailed());
    }

    // No QR: a failed request or a reply without `qr_value`; "New QR" asks again.
    void qrFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("server error") << 500 << QJsonObject{{u"success"_s, false}, {u"error"_s, u"down"_s}};
        QTest::newRow("no qr_value") << 200 << QJsonObject{{u"success"_s, true}, {u"token"_s, u"abc"_s}};
    }

    void qrFailure()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        m_service.control(u"fail"_s, {{u"path"_s, u"qr.php?action=generate"_s}, {u"status"_s, status}, {u"body"_s, body}});
        auto link = page(false);
        QTRY_VERIFY(link->qrFailed());
        QVERIFY(!link->qrLoading());
        QVERIFY(!link->hasQr());
        QTest::qWait(60);
        QCOMPARE(qrPolls(), 0);
        link->newQr();
        QTRY_VERIFY(link->hasQr());
        QVERIFY(!link->qrFailed());
    }

    // The QR poll loop ends on each of its ends: scanned (signed in, the page is done), expired by the service,
    // a tab change, and the QR's time running out.
    void qrPollEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("scanned") << u"scanned"_s;
        QTest::newRow("expired") << u"expired"_s;
        QTest::newRow("tab change") << u"tab"_s;
        QTest::newRow("time") << u"time"_s;
    }

    void qrPollEnds()
    {
        QFETCH(QString, end);
        // Short long-polls, so the loop turns often.
        m_service.control(u"config"_s, {{u"qr_long_poll_seconds"_s, 0.05}});
        m_service.control(u"config"_s, {{u"qr_lifetime_seconds"_s, 30}});
        // Time runs out after 30 fast ticks, long before the service's own expiry.
        LinkLoginController::Timings timings = fast();
        timings.qrTick = end == u"time" ? 40ms : 10s;
        auto link = page(false, timings);
        QSignalSpy done(link.get(), &LinkLoginController::done);
        QTRY_VERIFY(link->hasQr());
        QTRY_VERIFY(qrPolls() >= 2);

        if (end == u"scanned") {
            m_service.control(u"qr/scan"_s, {{u"user"_s, u"carol"_s}, {u"token"_s, link->qrToken()}});
            QTRY_COMPARE(done.size(), 1);
            QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        } else if (end == u"expired") {
            m_service.control(u"qr/expire"_s, {{u"token"_s, link->qrToken()}});
        } else if (end == u"tab") {
            link->showTab(true);
        } else {
            QTRY_VERIFY(link->qrExpired());
            QCOMPARE(link->qrSeconds(), 0);
        }
        QTest::qWait(300);
        const qsizetype polls = qrPolls();
        QTest::qWait(300);
        QCOMPARE(qrPolls(), polls);
        if (end != u"scanned")
            QCOMPARE(done.size(), 0);
        if (end == u"expired") {
            // The countdown runs on to 0; the QR is not counted as expired before.
            QVERIFY(link->qrSeconds() > 0);
            QVERIFY(!link->qrExpired());
        }
    }

    // The link code: the input rule as typed, a code of other than eight characters refused without a request,
    // and the service's refusal shown.
    void redeemRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        QTest::newRow("seven characters") << u"ABCD-123"_s << u"ABCD-123"_s
                                          << u"Enter the 8-character code shown on your phone"_s << 0;
        QTest::newRow("unknown code") << u"ab-cd 12 34"_s << u"ABCD-1234"_s << u"Invalid or expired code"_s << 1;
    }

    void redeemRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, error);
        QFETCH(int, requests);
        auto link = page(true);
        link->setCode(typed);
        QCOMPARE(link->code(), shown);
        link->redeem();
        QTRY_COMPARE(link->error(), error);
        QVERIFY(!link->busy());
        QVERIFY(!link->awaiting());
        QCOMPARE(this->requests(u"device_link_codes.php?action=redeem"_s), requests);
        if (requests)
            QCOMPARE(m_service.received(u"action=redeem"_s).first()[u"body"_s][u"code"_s].toString(), shown);
    }

    // The approval poll ends on each final answer with the page done or the answer's text, and polls no more.
    void approvalEnds_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("approved") << u"approved"_s << QString();
        QTest::newRow("denied") << u"denied"_s << u"Request denied on your phone"_s;
        QTest::newRow("expired") << u"expired"_s << u"Code expired. Make a new one."_s;
        QTest::newRow("used") << u"used"_s << u"This code was already used. Make a new one."_s;
    }

    void approvalEnds()
    {
        QFETCH(QString, answer);
        QFETCH(QString, error);
        auto link = page(true);
        QSignalSpy done(link.get(), &LinkLoginController::done);
        QVERIFY(redeemBobsCode(*link));
        QTRY_VERIFY(codePolls() >= 2);
        QVERIFY(link->awaiting());
        if (answer == u"approved" || answer == u"denied")
            m_service.control(u"link/respond"_s, {{u"approve"_s, answer == u"approved"}});
        else if (answer == u"expired")
            m_service.control(u"link/expire"_s);
        else // an approval that carries no sign-in
            m_service.control(u"fail"_s, {{u"path"_s, u"device_link_codes.php?action=poll"_s}, {u"status"_s, 200},
                                          {u"times"_s, QJsonValue()},
                                          {u"body"_s, QJsonObject{{u"success"_s, true}, {u"status"_s, u"approved"_s}}}});
        QTRY_VERIFY(!link->awaiting());
        QCOMPARE(link->error(), error);
        QCOMPARE(done.size(), answer == u"approved" ? 1 : 0);
        QCOMPARE(m_state->sessionState()->stage(), answer == u"approved" ? Stage::LoggedIn : Stage::LoggedOut);
        QTest::qWait(150);
        const qsizetype polls = codePolls();
        QTest::qWait(200);
        QCOMPARE(codePolls(), polls);
        QTest::qWait(100);
        QCOMPARE(done.size(), answer == u"approved" ? 1 : 0);
        m_service.control(u"clear-faults"_s);
    }

    // Approval ticks do not wait for each other: while answers are slow, new polls keep going out; a tick that
    // comes while the approved sign-in is still being stored keeps waiting instead of ending the wait as expired.
    void approvalTicksOverlap()
    {
        m_fx->store.latency = 400ms;
        auto link = page(true);
        QVERIFY(redeemBobsCode(*link));
        m_service.control(u"delay"_s, {{u"path"_s, u"device_link_codes.php?action=poll"_s}, {u"ms"_s, 1000},
                                       {u"times"_s, QJsonValue()}});
        // Several polls are out at once, none of them answered yet.
        QTRY_VERIFY(unansweredPolls() >= 3);
        m_service.control(u"link/respond"_s, {{u"approve"_s, true}});
        QSignalSpy done(link.get(), &LinkLoginController::done);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 5000);
        QCOMPARE(link->error(), QString());
        QTest::qWait(1200);
        QCOMPARE(done.size(), 1);
        m_service.control(u"clear-faults"_s);
    }

    // Leaving the code tab, or the page, while approval is awaited withdraws the redeemed code; leaving
    // otherwise sends nothing.
    void withdrawal_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("awaiting");
        QTest::newRow("switch to QR while awaiting") << u"switch"_s << true;
        QTest::newRow("leave while awaiting") << u"leave"_s << true;
        QTest::newRow("leave before redeeming") << u"leave"_s << false;
    }

    void withdrawal()
    {
        QFETCH(QString, how);
        QFETCH(bool, awaiting);
        auto link = page(true);
        if (awaiting)
            QVERIFY(redeemBobsCode(*link));
        else
            link->setCode(u"ABC"_s), link->redeem();
        if (how == u"switch") {
            link->showTab(false);
            QVERIFY(!link->awaiting());
            QCOMPARE(link->error(), QString());
            QTRY_VERIFY(link->hasQr());
        } else {
            link.reset();
        }
        QTRY_COMPARE(cancels(), awaiting ? 1 : 0);
        QTest::qWait(200);
        QCOMPARE(cancels(), awaiting ? 1 : 0);
        if (awaiting) {
            const qsizetype polls = codePolls();
            QTest::qWait(200);
            QCOMPARE(codePolls(), polls);
        }
    }
};

QTEST_GUILESS_MAIN(LinkLoginTest)
#include "tst_link_login.moc"
