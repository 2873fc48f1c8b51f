// The WhatsApp linking page's controller against the development service, without a window: linking by QR,
// the connect asked again after empty polls, linking again, disconnecting, failures and the pairing code.
#include "wa_connect_controller.h"

#include "support/app_state_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class WaConnectTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_signed;

    std::unique_ptr<WaConnectController> page(std::chrono::milliseconds poll = 60ms)
    {
        auto controller = std::make_unique<WaConnectController>();
        controller->setTimings({.poll = poll, .relinkPause = 200ms});
        controller->setState(m_signed->state);
        controller->start();
        return controller;
    }
    DevService &service() { return m_service; }
    void link(const QJsonObject &settings)
    {
        QJsonObject body = settings;
        body.insert(u"user"_s, u"dave"_s);
        service().control(u"whatsapp"_s, body);
    }
    // The actions of the linking script received so far, oldest first ("status", "connect", ...).
    QStringList actions()
    {
        QStringList out;
        for (const QJsonValue r : service().received(u"whatsapp-connection.php"_s))
            out << r[u"query"_s][u"action"_s].toString();
        return out;
    }
    int count(const QString &action) { return int(actions().count(action)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
    }
    void init()
    {
        m_signed = SignedInFixture::afterReset(m_service);
        // Dave has no conversation: signed in is as far as entering the app goes for him.
        QVERIFY(m_signed && m_signed->restoreSession(u"dave"_s));
        service().control(u"received/clear"_s);
    }
    void cleanup()
    {
        m_signed.reset();
    }

    // Get WhatsApp QR, the phone scans it, then Disconnect (only once the dialog says yes).
    void linkByQrThenDisconnect()
    {
        auto c = page();
        QCOMPARE(c->statusText(), u"Checking…"_s);
        QTRY_COMPARE(c->statusText(), u"Not connected"_s);
        QCOMPARE(c->mainLabel(), u"Get WhatsApp QR"_s);
        c->activate();
        QVERIFY(c->busy());
        QVERIFY(c->connectRequested());
        QTRY_COMPARE(c->statusText(), u"Waiting for scan"_s);
        QVERIFY(c->qrRaw().startsWith(u"2@"_s));

        link({{u"connected"_s, true}});
        QTRY_COMPARE(c->statusText(), u"Connected"_s);
        QVERIFY(c->qrRaw().isEmpty());
        QCOMPARE(c->mainActionName(), u"disconnect"_s);
        QCOMPARE(c->mainLabel(), u"Disconnect"_s);
        QTRY_COMPARE(m_signed->state->account()->waOnline(), std::optional(true));

        QSignalSpy asked(c.get(), &WaConnectController::disconnectAsked);
        c->activate();
        QCOMPARE(asked.size(), 1);
        // Cancel, and a dismissed dialog, send nothing.
        c->confirmDisconnect(false);
        c->confirmDisconnect(QVariant());
        QTest::qWait(200);
        QCOMPARE(count(u"disconnect"_s), 0);
        QCOMPARE(c->statusText(), u"Connected"_s);
        c->confirmDisconnect(true);
        QTRY_COMPARE(count(u"disconnect"_s), 1);
        QTRY_COMPARE(c->statusText(), u"Not connected"_s);
        QCOMPARE(m_signed->state->account()->waOnline(), std::optional(false));
    }

    // A connect request that brings no QR: every fourth empty poll in a row asks again.
    void emptyPollsAskAgain()
    {
        link({{u"connect_qr"_s, false}});
        auto c = page(50ms);
        QTRY_COMPARE(c->statusText(), u"Not connected"_s);
        c->activate();
        QTRY_COMPARE(c->statusText(), u"Getting QR…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(count(u"connect"_s) >= 3, 5000);
        c.reset();
        const QStringList seen = actions();
        const qsizetype first = seen.indexOf(u"connect"_s);
        QStringList between = seen.mid(first + 1, 5);
        QCOMPARE(between, (QStringList{u"status"_s, u"status"_s, u"status"_s, u"status"_s, u"connect"_s}));
        const qsizetype second = first + 5;
        QCOMPARE(seen.mid(second + 1, 5), between);
    }

    // Linked but offline: Link again disconnects, waits, connects, and shows the new QR.
    void linkAgain()
    {
        link({{u"connected"_s, true}, {u"online"_s, false}});
        auto c = page(5000ms);
        QTRY_COMPARE(c->statusText(), u"Linked, but offline"_s);
        QVERIFY(c->offline());
        QCOMPARE(c->mainLabel(), u"Link again"_s);
        c->activate();
        QVERIFY(c->busy());
        QTRY_COMPARE(count(u"disconnect"_s), 1);
        QCOMPARE(count(u"connect"_s), 0);
        QTRY_COMPARE(count(u"connect"_s), 1);
        QTRY_VERIFY(!c->busy());
        QVERIFY(c->connectRequested());
        QCOMPARE(c->statusText(), u"Waiting for scan"_s);
        QCOMPARE(c->mainLabel(), u"Get WhatsApp QR"_s);
    }

    // A failed poll shows the service as unavailable with what it said; the next good poll clears it.
    void failureAndRecovery()
    {
        service().control(u"fail"_s, {{u"path"_s, u"whatsapp-connection.php?action=status"_s}, {u"status"_s, 503},
                                      {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, u"Bridge down"_s}}}});
        auto c = page(150ms);
        QTRY_VERIFY(c->failed());
        QCOMPARE(c->statusText(), u"Service unavailable"_s);
        QCOMPARE(WaConnectController::errorText(m_signed->state->account()->waServiceErrorText()),
                 u"WhatsApp service is temporarily unavailable. Try again in a moment.  Server said: Bridge down (503)"_s);
        QTRY_VERIFY(!c->failed());
        QCOMPARE(c->statusText(), u"Not connected"_s);
        QCOMPARE(m_signed->state->account()->waServiceErrorText(), QString());
    }

    // Polls are skipped while an action runs, and a poll answered after an action started changes nothing.
    void pollsWaitForActions()
    {
        service().control(u"delay"_s, {{u"path"_s, u"whatsapp-connection.php?action=connect"_s}, {u"ms"_s, 600}});
        auto c = page(50ms);
        QTRY_COMPARE(c->statusText(), u"Not connected"_s);
        c->activate();
        const int before = count(u"status"_s);
        QTest::qWait(400);
        QVERIFY(c->busy());
        QVERIFY(count(u"status"_s) <= before + 1);
        QTRY_VERIFY(!c->busy());
        QCOMPARE(c->statusText(), u"Waiting for scan"_s);
    }

    void pairingCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("reply"); // empty: the service's own answer
        QTest::addColumn<QString>("phone");      // empty: no request
        QTest::addColumn<bool>("hasCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("zero, blanks and hyphen") << u"0300 123-4567"_s << QJsonObject() << u"923001234567"_s
                                                 << true << QString();
        QTest::newRow("00123") << u"00123"_s << QJsonObject() << QString() << false
                               << u"Enter your WhatsApp number with country code"_s;
        QTest::newRow("no code, no error") << u"3001234567"_s << QJsonObject{{u"success"_s, true}}
                                           << u"923001234567"_s << false << u"Could not create a code. Try again."_s;
        QTest::newRow("the service's error") << u"3001234567"_s
                                             << QJsonObject{{u"success"_s, true}, {u"error"_s, u"Too many codes"_s}}
                                             << u"923001234567"_s << false << u"Too many codes"_s;
        QTest::newRow("request failed") << u"3001234567"_s
                                        << QJsonObject{{u"success"_s, false}, {u"error"_s, u"Nope"_s}}
                                        << u"923001234567"_s << false << u"Could not create a code. Try again."_s;
    }
    void pairingCode()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, phone);
        QFETCH(bool, hasCode);
        if (!reply.isEmpty())
            service().control(u"fail"_s, {{u"path"_s, u"whatsapp-connection.php?action=pair"_s},
                                          {u"status"_s, reply[u"success"_s].toBool() ? 200 : 500}, {u"body"_s, reply}});
        auto c = page(5000ms);
        c->getCode(typed, u"+92"_s);
        if (!phone.isEmpty()) {
            QVERIFY(c->codeBusy());
            QTRY_VERIFY(!c->codeBusy());
        }
        QTEST(c->codeError(), "error");
        QCOMPARE(c->code().size() == 8, hasCode);
        const QJsonArray pairs = service().received(u"whatsapp-connection.php?action=pair"_s);
        QCOMPARE(pairs.size(), phone.isEmpty() ? 0 : 1);
        if (!phone.isEmpty())
            QCOMPARE(pairs[0][u"body"_s][u"phone"_s].toString(), phone);
    }

    // A reply that comes after the page closed changes nothing (and touches nothing freed).
    void replyAfterClose()
    {
        service().control(u"delay"_s, {{u"path"_s, u"whatsapp-connection.php"_s}, {u"ms"_s, 300}, {u"times"_s, 5}});
        auto c = page(5000ms);
        c->getCode(u"3001234567"_s, u"+92"_s);
        c.reset();
        QTest::qWait(600);
        QCOMPARE(count(u"status"_s), 1);
    }
};

QTEST_MAIN(WaConnectTest)
#include "tst_wa_connect.moc"
