// The root view as the entry builds it: the state handed over at creation, init after, dispose when the root goes;
// two roots on two engines in one process; the placeholder's picture; the harness's own guarantees.
#include "support/screen_test.h"

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;

class RootTest : public ScreenTest
{
    Q_OBJECT

private Q_SLOTS:
    // The root reads the stage it was handed: the sign-in screen's place without a stored session, the home
    // screen's with one.
    void placeholderShowsStage_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("width");
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("text");
        for (const auto &[name, width] : twoWidths)
            QTest::addRow("signed out, %s", name) << QString() << width << Stage::LoggedOut << u"login.title"_s
                                                  << u"Enter your phone"_s;
        QTest::newRow("signed in") << u"alice"_s << ScreenHarness::wideWidth << Stage::LoggedIn
                                   << u"home.welcome.title"_s << u"Welcome to Kestrivel"_s;
    }

    void placeholderShowsStage()
    {
        QFETCH(QString, user);
        QFETCH(int, width);
        QFETCH(Stage, stage);
        QFETCH(QString, screen);
        QFETCH(QString, text);
        ScreenHarness h;
        QVERIFY(h.start({.width = width, .user = user, .service = &m_service}));
        QCOMPARE(h.state()->sessionState()->stage(), stage);
        QCOMPARE(h.root()->property("appState").value<AppState *>(), h.state());
        QTRY_VERIFY(h.find(screen, true));
        QQuickItem *label = h.find(screen, true);
        QTRY_VERIFY(!h.find(u"app.home"_s)->property("switching").toBool());
        QTRY_COMPARE(label->property("text").toString(), text);
        if (stage == Stage::LoggedIn)
            QCOMPARE(h.state()->sessionState()->me()->displayName, u"Alice Archer"_s);

        const QImage image = h.grab();
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(width, ScreenHarness::height));
        // The right edge: a wide sign-in screen has its brand panel on the left; the home screen paints its own
        // background over the page's.
        if (user.isEmpty())
            QCOMPARE(image.pixelColor(image.width() - 5, 5), QColor(u"#F6F7FB"_s));
        if (user.isEmpty())
            QVERIFY(h.screenshot(u"root"_s));
    }

    // The root has its state when it completes, and init has not moved the stage yet.
    void stateHandedOverBeforeInit()
    {
        ScreenHarness h;
        const QUrl source = h.inlineSource(R"(
            import QtQuick
            import Kestrivel.App
            Item {
                required property AppState appState
                property int stageAtCompletion: -1
                property int tabAtCompletion: -1
                Component.onCompleted: {
                    stageAtCompletion = appState.sessionState.stage
                    tabAtCompletion = appState.navigation.tab
                }
            }
        )");
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .source = source}));
        QCOMPARE(h.root()->property("stageAtCompletion").toInt(), int(Stage::Starting));
        QCOMPARE(h.root()->property("tabAtCompletion").toInt(), int(Navigation::Tab::Chats));
        QCOMPARE(h.state()->sessionState()->stage(), Stage::LoggedIn);
    }

    // A root that cannot be built reports why and leaves nothing behind.
    void brokenRootReportsError()
    {
        QQmlEngine engine;
        QQuickWindow window;
        ScreenHarness h; // only for its file folder and its plugin fakes
        const QUrl source = h.inlineSource("import QtQuick\nItem { required property int missing }\n");
        const RootView view = createRoot(&engine, window.contentItem(), {.source = source});
        QVERIFY(!view.item);
        QVERIFY(!view.state);
        QVERIFY2(view.error.contains(u"missing"_s), qPrintable(view.error));
        QVERIFY(window.contentItem()->childItems().isEmpty());
    }

    // The state is disposed (its loops stopped) before the root's children go.
    void disposeWhenRootGoes()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service}));
        AppState *state = h.state();
        QTRY_VERIFY(state->realtime()->sseRunning());
        bool disposedFirst = false;
        connect(h.root(), &QObject::destroyed, state, [&] { disposedFirst = state->disposed() && !state->realtime()->sseRunning(); });
        QSignalSpy gone(state, &QObject::destroyed);
        delete h.root();
        QVERIFY(disposedFirst);
        QCOMPARE(gone.count(), 1);
    }

    // Two parties in one process: each root has its own state and engine; one going leaves the other working.
    void twoRootsOnTwoEngines()
    {
        auto first = std::make_unique<ScreenHarness>();
        QVERIFY(first->start({.user = u"alice"_s, .service = &m_service}));
        ScreenHarness second;
        QVERIFY(second.start({.service = &m_service}));
        QVERIFY(first->engine() != second.engine());
        QVERIFY(first->state() != second.state());
        QCOMPARE(first->state()->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(second.state()->sessionState()->stage(), Stage::LoggedOut);

        // The second signs in as someone else through its own screen's call.
        const QString phone = u"+1 555 000 0002"_s;
        QVERIFY(QCoro::waitFor(second.state()->sessionState()->sendOtp(phone, u"sms"_s)) == std::nullopt);
        const QString code = m_service.control(u"otp"_s, {{u"phone"_s, phone}}).value(u"code"_s).toString();
        QVERIFY(!code.isEmpty());
        QVERIFY(QCoro::waitFor(second.state()->sessionState()->verifyOtp(phone, code)) == std::nullopt);
        QTRY_VERIFY(second.find(u"home.rail"_s, true));
        QVERIFY(second.state()->sessionState()->me()->id != first->state()->sessionState()->me()->id);
        QVERIFY(first->find(u"home.rail"_s, true));

        first.reset();
        QCOMPARE(second.state()->sessionState()->stage(), Stage::LoggedIn);
        QVERIFY(!second.state()->disposed());
        QVERIFY(QCoro::waitFor(second.state()->account()->loadMyProfile()).has_value());
    }

    // Elements are shown alone with their initial properties; required ones must be given.
    void showsOneComponent()
    {
        ScreenHarness h;
        QVERIFY(h.start({.service = &m_service, .root = false}));
        QQuickItem *item = h.showInline(R"(
            import QtQuick
            import Kestrivel.App
            Rectangle {
                required property AppState appState
                required property string label
                objectName: "element.box"
                width: 200; height: 60
                color: "red"
                Text { objectName: "element.label"; text: parent.label + " " + parent.appState.navigation.tab }
            }
        )", {{u"appState"_s, QVariant::fromValue(h.state())}, {u"label"_s, u"Tab"_s}});
        QVERIFY(item);
        QCOMPARE(h.find(u"element.label"_s)->property("text").toString(), u"Tab 0"_s);
        QCOMPARE(h.grab().pixelColor(100, 30), QColor(Qt::red));
    }

    // Clicks reach the item under the point, typed text (not only ASCII) the focused field, keys its handlers;
    // hidden or disabled items are not clicked.
    void drivesInput()
    {
        ScreenHarness h;
        QVERIFY(h.start({.width = ScreenHarness::narrowWidth, .service = &m_service, .root = false}));
        QQuickItem *item = h.showInline(R"(
            import QtQuick
            Item {
                anchors.fill: parent
                property int clicks: 0
                property int rightClicks: 0
                property string submitted
                Rectangle {
                    objectName: "element.button"
                    x: 700; y: 700; width: 80; height: 40
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        onClicked: function(mouse) {
                            if (mouse.button === Qt.RightButton) parent.parent.rightClicks++
                            else parent.parent.clicks++
                        }
                    }
                }
                Rectangle { objectName: "element.hidden"; visible: false; width: 10; height: 10 }
                Rectangle { objectName: "element.off"; enabled: false; width: 10; height: 10 }
                TextInput {
                    objectName: "element.field"
                    x: 20; y: 20; width: 300; height: 30
                    Keys.onReturnPressed: parent.submitted = text
                }
            }
        )");
        QVERIFY(item);
        QVERIFY(h.click(u"element.button"_s));
        QVERIFY(h.click(u"element.button"_s, Qt::RightButton));
        QCOMPARE(item->property("clicks").toInt(), 1);
        QCOMPARE(item->property("rightClicks").toInt(), 1);
        QVERIFY(!h.click(u"element.hidden"_s));
        QVERIFY(!h.click(u"element.off"_s));
        QVERIFY(!h.click(u"element.none"_s));

        QVERIFY(h.type(u"element.field"_s, u"Grüße, 9 Ä!"_s));
        h.key(Qt::Key_Return);
        QCOMPARE(item->property("submitted").toString(), u"Grüße, 9 Ä!"_s);
        h.key(Qt::Key_Backspace);
        QCOMPARE(h.find(u"element.field"_s)->property("text").toString(), u"Grüße, 9 Ä"_s);
    }

    // A warning of the QML engine fails the running test.
    void qmlWarningFailsTest()
    {
        ScreenHarness h;
        QVERIFY(h.start({.service = &m_service, .root = false}));
        QEXPECT_FAIL("", "the harness fails a test on a QML warning", Continue);
        QVERIFY(h.showInline("import QtQuick\nItem { width: undefinedName * 2 }\n"));
        QCOMPARE(h.warnings().size(), 1);
        QVERIFY(h.warnings().first().contains(u"undefinedName"_s));
    }
};

QTEST_MAIN(RootTest)
#include "tst_root.moc"
