// The WhatsApp linking page in a real window against the development service: linking by QR, the pairing code,
// disconnecting through the dialog, the offline and failed states, a picture QR and the country picker.

#include "app/app_state_operations.h"
#include "qr_code.h"
#include "support/inked_lines.h"
#include "support/screen_test.h"
#include "wa_connect_controller.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Every test opens its own harness with the linking page on it and plays the phone and the server
// through the service's controls. What the service changes reaches the page with a later poll, so
// those checks retry; fixed waits are for animations, layout, or giving an unwanted change time to
// appear.
class WaConnectScreensTest : public ScreenTest
{
    Q_OBJECT

    static bool shown(ScreenHarness &h, const QString &name) { return h.find(name, true) != nullptr; }
    // Both widths of the page as it is now.
    static bool shoot(ScreenHarness &h, const QString &screen)
    {
        // Expects the window at the wide width and leaves it there, so clicks that follow meet the
        // same layout as before. The second picture is taken even if the first failed, because the
        // call stands before "&& ok". Each wait lets the layout settle after a resize.
        bool ok = h.screenshot(screen);
        h.resize(ScreenHarness::narrowWidth);
        QTest::qWait(150);
        ok = h.screenshot(screen) && ok;
        h.resize(ScreenHarness::wideWidth);
        QTest::qWait(150);
        return ok;
    }
    // Adds the user that pushPage signs in, so the settings apply to the account whose page is
    // open.
    void setLink(const QJsonObject &settings)
    {
        QJsonObject body = settings;
        body.insert(u"user"_s, u"dave"_s);
        m_service.control(u"whatsapp"_s, body);
    }
    // With "action=" in front, the text for connect does not occur inside the one for disconnect,
    // so the two can be counted apart.
    int sent(const QString &action)
    {
        return int(m_service.received(u"whatsapp-connection.php?action="_s + action).size());
    }
    // Dave's home with the linking page pushed on the pane, polling every 150 ms, its first answer in.
    bool openPage(ScreenHarness &h)
    {
        // Anything but "Checking…" counts as the first answer, a failure included. A test that
        // holds the first answer back must call pushPage instead, or this wait runs out after 5 s.
        if (!pushPage(h))
            return false;
        if (!QTest::qWaitFor([&] { return text(h, u"waConnect.status"_s, true) != u"Checking…"_s; }, 5000))
            return false;
        QTest::qWait(450); // the push transition, which takes no input
        return true;
    }
    // Returns as soon as the page is visible and its controller found, without waiting for a
    // status or for the transition to end. Each step that fails returns false, so the caller's
    // QVERIFY stops the test there.
    bool pushPage(ScreenHarness &h)
    {
        if (!h.start({.width = ScreenHarness::wideWidth, .user = u"dave"_s, .service = &m_service}))
            return false;
        if (!QTest::qWaitFor([&] { return shown(h, u"home.rail"_s); }, stateWaitMs))
            return false;
        // Needed just to push the page: it goes away when this function returns, while the page
        // stays open. The page gets the app state as an initial property.
        AppStateOperations ops;
        ops.setState(h.state());
        ops.openPage(QVariantMap{{u"source"_s, u"qrc:/qt/qml/Kestrivel/WhatsApp/WaConnectPage.qml"_s},
                                 {u"properties"_s, QVariantMap{{u"appState"_s, QVariant::fromValue(h.state())}}}});
        if (!QTest::qWaitFor([&] { return shown(h, u"waConnect"_s); }, 5000))
            return false;
        auto *controller = h.find(u"waConnect"_s)->findChild<WaConnectController *>();
        if (!controller)
            return false;
        // The page is already up by now, so its first poll may have gone out under the default
        // timings. The short interval lets later changes on the service show within the retry
        // limits.
        controller->setTimings({.poll = 150ms, .relinkPause = 200ms});
        return true;
    }

private Q_SLOTS:
    // Not connected, Get WhatsApp QR, a pairing code on the way, the phone scans: linked. Then Disconnect asks
    // first; Cancel sends nothing, Disconnect unlinks.
    void linkThroughTheService()
    {
        ScreenHarness h;
        QVERIFY(openPage(h));
        QCOMPARE(text(h, u"waConnect.title"_s, true), u"WhatsApp connection"_s);
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Not connected"_s);
        QCOMPARE(h.find(u"waConnect.status"_s)->property("color").value<QColor>(), QColor(0xEF, 0x44, 0x44));
        QCOMPARE(text(h, u"waConnect.mainLabel"_s, true), u"Get WhatsApp QR"_s);
        QVERIFY(shown(h, u"waConnect.qrGlyph"_s));
        QVERIFY(shown(h, u"waConnect.phoneCard"_s));
        QVERIFY(!shown(h, u"waConnect.linkedCard"_s));
        // The scan instruction wraps into lines of about equal length at both widths, no word alone on the last.
        for (const int width : {ScreenHarness::narrowWidth, ScreenHarness::wideWidth}) {
            // Narrow comes first and wide last, so the window is back at the width that shoot
            // expects.
            h.resize(width);
            QQuickItem *hint = h.find(u"waConnect.scanHint"_s);
            // Waits until the text has been laid out anew for this width; a grab taken earlier
            // could show the old line breaks.
            QTRY_VERIFY(hint->width() <= hint->parentItem()->width());
            QTest::qWait(150);
            // Works on the grabbed picture, not on the text. An empty string means nothing was
            // found, and otherwise the text appears in the failure message.
            QCOMPARE(unbalancedLines(h.grab(), hint), QString());
        }
        QVERIFY(shoot(h, u"waConnect.notConnected"_s));

        // The service takes its time to connect: a spinner where the QR will be.
        m_service.control(u"delay"_s, {{u"path"_s, u"whatsapp-connection.php?action=connect"_s}, {u"ms"_s, 3000}});
        QVERIFY(h.click(u"waConnect.main"_s));
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Getting QR…"_s);
        QCOMPARE(h.find(u"waConnect.status"_s)->property("color").value<QColor>(), QColor(0x66, 0x77, 0x81));
        QVERIFY(shown(h, u"waConnect.qrSpinner"_s));
        // The 3 s delay has to outlast both pictures with their resizes, or the narrow one would
        // show the QR instead of the spinner. It also has to stay under the 5 s that the next
        // retry waits.
        QVERIFY(shoot(h, u"waConnect.gettingQr"_s));
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Waiting for scan"_s);
        QVERIFY(shown(h, u"waConnect.qr"_s));
        QVERIFY(h.find(u"waConnect.qr"_s)->property("text").toString().startsWith(u"2@"_s));
        QVERIFY(h.find(u"waConnect.qr"_s)->property("valid").toBool());

        QVERIFY(h.type(u"waConnect.phone"_s, u"0300 123-4567"_s));
        QVERIFY(h.click(u"waConnect.getCode"_s));
        QTRY_COMPARE(text(h, u"waConnect.code"_s, true).size(), 8);
        const QJsonArray pairs = m_service.received(u"whatsapp-connection.php?action=pair"_s);
        // One click must send one request, not several.
        QCOMPARE(pairs.size(), 1);
        // Typed as 0300 123-4567 with +92 chosen: the blank, the hyphen and the leading 0 go, and
        // 92 is put in front of 3001234567.
        QCOMPARE(pairs[0][u"body"_s][u"phone"_s].toString(), u"923001234567"_s);
        QQuickItem *scroll = h.find(u"waConnect.scroll"_s);
        // Scrolls so that the end of the content meets the lower edge of the view, which brings
        // the code into reach of the click. The position is set directly because no scrolling
        // animation is wanted here.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        QTest::qWait(100);
        QVERIFY(h.click(u"waConnect.code"_s));
        // Clicking the code copies it, and the clipboard must hold just what is shown.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), text(h, u"waConnect.code"_s, true));
        QVERIFY(shoot(h, u"waConnect.qr"_s));
        // Back to the top, because the main button is clicked again further down.
        scroll->setProperty("contentY", 0);

        // This is the phone's scan: the page did nothing itself and learns of it from its next
        // poll.
        setLink({{u"connected"_s, true}});
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Connected"_s);
        QCOMPARE(h.find(u"waConnect.status"_s)->property("color").value<QColor>(), QColor(0x16, 0xA3, 0x4A));
        QVERIFY(shown(h, u"waConnect.linkedCard"_s));
        QVERIFY(!shown(h, u"waConnect.scanCard"_s));
        QVERIFY(!shown(h, u"waConnect.phoneCard"_s));
        QCOMPARE(text(h, u"waConnect.mainLabel"_s, true), u"Disconnect"_s);
        // The account holds an optional, so an unknown state would fail here just as false would.
        QTRY_COMPARE(h.state()->account()->waOnline(), std::optional(true));
        QVERIFY(shoot(h, u"waConnect.connected"_s));

        QVERIFY(h.click(u"waConnect.main"_s));
        QTRY_COMPARE(text(h, u"alert.title"_s, true), u"Disconnect WhatsApp?"_s);
        QCOMPARE(text(h, u"alert.message"_s, true), u"Unlink your WhatsApp account from Kestrivel?"_s);
        QTest::qWait(300);
        QVERIFY(h.screenshot(u"waConnect.disconnect"_s));
        // action0 is Cancel and action1 is Disconnect.
        QVERIFY(h.click(u"alert.action0"_s));
        QTRY_VERIFY(!shown(h, u"alert"_s));
        // An absence cannot be waited for, so a request sent by mistake gets 300 ms to arrive
        // before the count is checked. The dialog's closing also ends in that time, before the
        // next click.
        QTest::qWait(300);
        QCOMPARE(sent(u"disconnect"_s), 0);
        QVERIFY(h.click(u"waConnect.main"_s));
        QTRY_VERIFY(shown(h, u"alert.action1"_s));
        QTest::qWait(300);
        QVERIFY(h.click(u"alert.action1"_s));
        QTRY_COMPARE(sent(u"disconnect"_s), 1);
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Not connected"_s);
        QCOMPARE(h.state()->account()->waOnline(), std::optional(false));
    }

    // Until the service's first answer: "Checking…" in the secondary colour.
    void checking()
    {
        // Set before the page opens, so that the very first poll is held. The null stands where a
        // number of times could be given; the delay is taken off with clear-faults below.
        m_service.control(u"delay"_s, {{u"path"_s, u"whatsapp-connection.php?action=status"_s}, {u"ms"_s, 8000},
                                       {u"times"_s, QJsonValue()}});
        ScreenHarness h;
        // Not openPage, which would wait for "Checking…" to go away and fail long before the 8 s
        // are over.
        QVERIFY(pushPage(h));
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Checking…"_s);
        QCOMPARE(h.find(u"waConnect.status"_s)->property("color").value<QColor>(), QColor(0x66, 0x77, 0x81));
        // Three poll intervals: the status must not change just because time passes without an
        // answer.
        QTest::qWait(450);
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Checking…"_s);
        QVERIFY(shoot(h, u"waConnect.checking"_s));
        m_service.control(u"clear-faults"_s);
        // One poll at a time: the next one goes once the held one is answered.
        QTRY_COMPARE_WITH_TIMEOUT(text(h, u"waConnect.status"_s, true), u"Not connected"_s, 20000);
    }

    // Linked but offline: the offline card and Link again, which disconnects, waits and connects for a new QR.
    void offlineLinkAgain()
    {
        // Set before the page opens, so its first answer already says offline and openPage returns
        // with that status in place.
        setLink({{u"connected"_s, true}, {u"online"_s, false}});
        ScreenHarness h;
        QVERIFY(openPage(h));
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Linked, but offline"_s);
        QCOMPARE(h.find(u"waConnect.status"_s)->property("color").value<QColor>(), QColor(0xF5, 0x9E, 0x0B));
        QVERIFY(shown(h, u"waConnect.offlineCard"_s));
        QVERIFY(!shown(h, u"waConnect.linkedCard"_s));
        QCOMPARE(text(h, u"waConnect.mainLabel"_s, true), u"Link again"_s);
        QVERIFY(shoot(h, u"waConnect.offline"_s));
        QVERIFY(h.click(u"waConnect.main"_s));
        QTRY_VERIFY(shown(h, u"waConnect.spinner"_s));
        // While the relinking runs the button takes no input, so a second click cannot start
        // another round.
        QVERIFY(!h.find(u"waConnect.main"_s)->isEnabled());
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Waiting for scan"_s);
        // Both counts are exact: linking again is one disconnect and one connect, and showing the
        // new QR needs no further request.
        QCOMPARE(sent(u"disconnect"_s), 1);
        QCOMPARE(sent(u"connect"_s), 1);
        QVERIFY(shown(h, u"waConnect.qr"_s));
    }

    // The service fails: the error card with what it said; it recovers with the next good poll.
    void serviceFailure()
    {
        // The page opens on a working service first, so the failure arrives on a later poll and
        // has to replace a status already shown.
        ScreenHarness h;
        QVERIFY(openPage(h));
        m_service.control(u"fail"_s, {{u"path"_s, u"whatsapp-connection.php?action=status"_s}, {u"status"_s, 503},
                                      {u"times"_s, QJsonValue()},
                                      {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, u"Bridge down"_s}}}});
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Service unavailable"_s);
        // A fixed sentence followed by the service's own words: "Bridge down" is the error in the
        // body and 503 the reply's status.
        QTRY_COMPARE(text(h, u"waConnect.errorText"_s, true),
                     u"WhatsApp service is temporarily unavailable. Try again in a moment.  Server said: Bridge down (503)"_s);
        QCOMPARE(h.find(u"waConnect.errorText"_s)->property("color").value<QColor>(), QColor(0xB9, 0x1C, 0x1C));
        QVERIFY(shoot(h, u"waConnect.failed"_s));
        m_service.control(u"clear-faults"_s);
        QTRY_COMPARE(text(h, u"waConnect.status"_s, true), u"Not connected"_s);
        QVERIFY(!shown(h, u"waConnect.errorCard"_s));
    }

    // A QR sent as a picture is shown while young; once 60 s old it is not, and a broken one shows no picture.
    void pictureQr()
    {
        // A real QR is written as a PNG into memory and sent as a data address, so the page has a
        // picture it can load without fetching a file.
        const QImage qr = QrCode::render(u"2@picture-qr,key,1"_s, QrCode::Medium, 2, 264);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        qr.save(&buffer, "png");
        const QString address = u"data:image/png;base64,"_s + QString::fromLatin1(buffer.data().toBase64());
        setLink({{u"qr"_s, address}, {u"qr_age"_s, 12}});
        ScreenHarness h;
        QVERIFY(openPage(h));
        QTRY_VERIFY(shown(h, u"waConnect.qrPng"_s));
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Waiting for scan"_s);
        // The picture and the QR drawn from raw text are separate items, and just one of them may
        // show.
        QVERIFY(!shown(h, u"waConnect.qr"_s));
        QVERIFY(shoot(h, u"waConnect.qrPng"_s));
        // Exactly 60 tests the limit itself: at that age the picture is already too old. With no
        // usable QR left, the status falls back to "Not connected".
        setLink({{u"qr_age"_s, 60}});
        QTRY_VERIFY(!shown(h, u"waConnect.qrPng"_s));
        QCOMPARE(text(h, u"waConnect.status"_s, true), u"Not connected"_s);
        setLink({{u"qr"_s, u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUg=="_s}, {u"qr_age"_s, QJsonValue()}});
        // The picture was hidden before this change too, so a retrying check would pass at once
        // and prove nothing. 500 ms covers about three polls, enough for the new address to reach
        // the page.
        QTest::qWait(500);
        QVERIFY(!shown(h, u"waConnect.qrPng"_s));
        QVERIFY(shown(h, u"waConnect.qrGlyph"_s));
    }

    // The country picker lists every country; the chosen one's dial code goes into the number.
    void countryPicker()
    {
        ScreenHarness h;
        QVERIFY(openPage(h));
        QCOMPARE(text(h, u"waConnect.dial"_s, true), u"+92"_s);
        QVERIFY(h.click(u"waConnect.country"_s));
        // Menu entries are named by their position from 0, and entry 1 is the United States. A
        // change to the list's order breaks the names used here.
        QTRY_VERIFY(shown(h, u"waConnect.countryMenu.1"_s));
        QCOMPARE(h.findAll(u"waConnect.countryMenu.29"_s).size(), 1);
        QVERIFY(text(h, u"waConnect.countryMenu.1"_s, true).startsWith(u"🇺🇸  United States  +1"_s));
        QTest::qWait(300); // the menu's opening
        QVERIFY(h.screenshot(u"waConnect.countries"_s));
        // Every entry whole; the menu opens at its field, under or over it, inside the window.
        for (int i = 0; i < 30; ++i) {
            // Looks up all 30 entries, 0 to 29, so one that was not created fails here.
            QQuickItem *entry = h.find(u"waConnect.countryMenu.%1"_s.arg(i));
            QVERIFY(entry);
            // The entry's own text is complete even when the label cuts it off, so the label is
            // asked whether it was truncated.
            const QQuickItem *label = entry->property("contentItem").value<QQuickItem *>();
            QVERIFY2(label && !label->property("truncated").toBool(), qPrintable(entry->property("text").toString()));
        }
        QQuickItem *picker = h.find(u"waConnect.country"_s);
        // Goes up two levels, from the entry to the item holding the entries and from there to the
        // visible list. Another layer in the menu's structure would make this measure the wrong
        // item.
        QQuickItem *list = h.find(u"waConnect.countryMenu.0"_s)->parentItem()->parentItem();
        // Both rectangles are mapped to the scene, because the positions of items with different
        // parents cannot be compared directly.
        const QRectF menu = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF field = picker->mapRectToScene(QRectF(0, 0, picker->width(), picker->height()));
        const QString where = u"menu %1 to %2, field %3 to %4"_s.arg(menu.top()).arg(menu.bottom()).arg(field.top())
                                  .arg(field.bottom());
        // The first half is a menu under the field, the second one over it. With a field from 200
        // to 240, a menu starting anywhere from 228 to 252 passes, and so does one ending from 188
        // to 212.
        QVERIFY2(qAbs(menu.top() - field.bottom()) <= 12 || qAbs(menu.bottom() - field.top()) <= 12, qPrintable(where));
        QVERIFY2(menu.top() >= 0 && menu.bottom() <= picker->window()->height(), qPrintable(where));
        QVERIFY(h.click(u"waConnect.countryMenu.1"_s));
        QTRY_COMPARE(text(h, u"waConnect.dial"_s, true), u"+1"_s);
        QVERIFY(h.type(u"waConnect.phone"_s, u"00123"_s));
        h.key(Qt::Key_Return);
        QTRY_COMPARE(text(h, u"waConnect.codeError"_s, true), u"Enter your WhatsApp number with country code"_s);
        // The number is refused on the page itself, so the message appears without any request
        // having been sent.
        QCOMPARE(sent(u"pair"_s), 0);
        // Selects the refused number so that the typing replaces it; otherwise the new digits
        // would be added to 00123.
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.typeText(u"555 010 9999"_s);
        h.key(Qt::Key_Return);
        QTRY_COMPARE(sent(u"pair"_s), 1);
        // The dial code chosen from the menu goes in front: +1 and 555 010 9999 become
        // 15550109999, without the blanks.
        QCOMPARE(m_service.received(u"action=pair"_s)[0][u"body"_s][u"phone"_s].toString(), u"15550109999"_s);
        QVERIFY(h.click(u"waConnect.back"_s));
        QTRY_VERIFY(!shown(h, u"waConnect"_s));
    }
};

// Unlike the controller tests that need no window, this one needs a GUI application for its
// windows and the clipboard.
QTEST_MAIN(WaConnectScreensTest)
#include "tst_wa_connect_screens.moc"
