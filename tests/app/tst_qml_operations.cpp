// The core as QML reaches it: the state's operations of each kind of answer called from QML against the development
// service, answers for a screen (or a menu's caller) that went, the call controllers' operations, the answers of the
// operations screens leave to their controllers, and the process-wide singletons.
#include "support/screen_test.h"

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/state/ui_flags.h"
#include "core/system/update_service.h"
#include "core/system/window_service.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlEngine>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;

namespace {

// A root that calls one operation by name and keeps what its `then` function received.
const QByteArray probeRoot = R"(
    import QtQuick
    import Kestrivel.App
    Item {
        required property AppState appState
        AppStateOperations { id: ops; state: appState }
        property string kind
        property string json
        property bool done: false
        function call(name, argsJson) {
            done = false
            ops[name].apply(ops, JSON.parse(argsJson)).then(function(value) {
                kind = value === undefined ? "undefined" : value === null ? "null"
                     : Array.isArray(value) ? "array" : typeof value
                json = value === undefined ? "" : JSON.stringify(value)
                done = true
            })
        }
    }
)";

} // namespace

class QmlOperationsTest : public ScreenTest
{
    Q_OBJECT

    bool call(ScreenHarness &h, const QString &name, const QString &args)
    {
        return QMetaObject::invokeMethod(h.root(), "call", Q_ARG(QVariant, name), Q_ARG(QVariant, args));
    }

private Q_SLOTS:
    void init()
    {
        ScreenTest::init();
        ScreenHarness::browser().opened.clear();
    }

    void operationResult_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<Stage>("stageAfter");

        const QString out;
        const QString alice = u"alice"_s;
        QTest::newRow("action: went through") << alice << u"openAiBot"_s << u"[]"_s << u"undefined"_s << QString()
                                              << Stage::LoggedIn;
        QTest::newRow("action: the text to show") << alice << u"openFromQr"_s << u"[\"not a code!\"]"_s << u"string"_s
                                                  << u"not a Kestrivel QR"_s << Stage::LoggedIn;
        QTest::newRow("runs only, state changed") << out << u"startBrowserLogin"_s << u"[]"_s << u"undefined"_s
                                                  << QString() << Stage::WaitingBrowser;
        QTest::newRow("value") << alice << u"aiTranslate"_s << u"[\"hello\", \"fr\"]"_s << u"string"_s
                               << u"[fr] hello"_s << Stage::LoggedIn;
        QTest::newRow("value: none came") << alice << u"aiTranslate"_s << u"[\" \", \"fr\"]"_s << u"null"_s
                                          << QString() << Stage::LoggedIn;
        QTest::newRow("unknown conversation") << alice << u"deleteChat"_s << u"[987654]"_s << u"null"_s << QString()
                                              << Stage::LoggedIn;
        QTest::newRow("fire and forget") << alice << u"logout"_s << u"[]"_s << QString() << QString()
                                         << Stage::LoggedOut;
        // Last: the window service stays quitting for the rest of the process.
        QTest::newRow("quit") << out << u"quit"_s << u"[]"_s << QString() << QString() << Stage::LoggedOut;
    }

    void operationResult()
    {
        QFETCH(QString, user);
        QFETCH(QString, operation);
        QFETCH(QString, args);
        QFETCH(QString, kind);
        QFETCH(QString, contains);
        QFETCH(Stage, stageAfter);

        ScreenHarness h;
        QVERIFY(h.start({.user = user, .service = &m_service, .source = h.inlineSource(probeRoot)}));
        if (kind.isEmpty()) {
            // A plain invokable: nothing comes back, the work runs on.
            QQmlExpression expression(qmlContext(h.root()), h.root(), u"ops.%1()"_s.arg(operation));
            expression.evaluate();
            QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));
        } else {
            QVERIFY(call(h, operation, args));
            QTRY_VERIFY_WITH_TIMEOUT(h.root()->property("done").toBool(), 15000);
            QCOMPARE(h.root()->property("kind").toString(), kind);
            const QString json = h.root()->property("json").toString();
            QVERIFY2(json.contains(contains), qPrintable(json));
        }
        QTRY_COMPARE(h.state()->sessionState()->stage(), stageAfter);
        if (operation == u"quit")
            QTRY_VERIFY(ScreenHarness::windowControl().log.contains(u"destroy"_s));
        if (stageAfter == Stage::WaitingBrowser)
            QCOMPARE(ScreenHarness::browser().opened.size(), 1);
    }

    // A message named by id is looked up in the store: found, the reaction reaches the service; not found, null.
    // An edit of one's own message, asked of the family, reaches the service too.
    void messageById()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .source = h.inlineSource(probeRoot)}));
        QTRY_VERIFY(!h.state()->store()->chats().isEmpty());
        const Conv conv = h.state()->store()->chats().first();
        QCoro::waitFor(h.state()->store()->loadMessages(conv.id));
        const QList<Msg> messages = h.state()->store()->messagesFor(conv);
        const auto mine = std::find_if(messages.cbegin(), messages.cend(),
                                       [&](const Msg &m) { return m.senderId == h.state()->sessionState()->me()->id && m.type == u"text"; });
        QVERIFY(mine != messages.cend());
        QCOMPARE(QCoro::waitFor(h.state()->messaging()->editMessage(conv, *mine, u"edited"_s)), std::nullopt);
        QVERIFY(!m_service.received(u"edit"_s).isEmpty());

        QVERIFY(call(h, u"react"_s, u"[%1, %2, \"\U0001F44D\"]"_s.arg(conv.id).arg(mine->id)));
        QTRY_VERIFY(h.root()->property("done").toBool());
        QCOMPARE(h.root()->property("kind").toString(), u"undefined"_s);
        QTRY_VERIFY(!m_service.received(u"action=react"_s).isEmpty());

        QVERIFY(call(h, u"react"_s, u"[%1, 99999999, \"\U0001F44D\"]"_s.arg(conv.id)));
        QTRY_VERIFY(h.root()->property("done").toBool());
        QCOMPARE(h.root()->property("kind").toString(), u"null"_s);
    }

    // A reply that comes after its screen went away reaches no function: not after the screen alone went, not
    // after the whole engine went; and a menu's answer likewise, once the item it was opened for went, or with the
    // window torn down while the menu is open.
    void replyAfterScreenWent_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("engineGoes");
        QTest::newRow("screen goes") << false << false;
        QTest::newRow("engine goes") << false << true;
        QTest::newRow("menu's item goes") << true << false;
        QTest::newRow("engine goes, menu open") << true << true;
    }

    void replyAfterScreenWent()
    {
        QFETCH(bool, menu);
        QFETCH(bool, engineGoes);
        QVERIFY(m_service.control(u"delay"_s, {{u"path"_s, u"/api/desktop-login.php"_s}, {u"ms"_s, 600}})
                    .value(u"success"_s).toBool());
        auto h = std::make_unique<ScreenHarness>();
        QVERIFY(h->start({.service = &m_service, .root = false}));
        const QByteArray screen = R"(
            import QtQuick
            import Kestrivel.App
            import Kestrivel.Shell
            Item {
                id: screen
                anchors.fill: parent
                required property AppState appState
                required property bool menu
                AppStateOperations { id: ops; state: screen.appState }
                Item { id: asker; objectName: "screen.asker"; anchors.fill: parent }
                ShellLayer { anchors.fill: parent }
                function ask() {
                    if (menu)
                        Shell.showGlassMenuAt(asker, 100, 100, [{ value: 1, label: "One" }])
                            .then(function (value) { console.warn("answered", value) })
                    else
                        ops.startBrowserLogin().then(function (value) { console.warn("answered", value) })
                }
            }
        )";
        QQuickItem *shown = h->showInline(screen, {{u"appState"_s, QVariant::fromValue(h->state())}, {u"menu"_s, menu}});
        QVERIFY(shown);
        QVERIFY(QMetaObject::invokeMethod(shown, "ask"));
        if (menu)
            QTRY_VERIFY(h->find(u"glassMenu.entry0"_s, true));
        else
            QTRY_VERIFY(!m_service.received(u"desktop-login.php"_s).isEmpty());
        if (engineGoes) {
            h.reset();
            QTest::qWait(1200); // the delayed reply has come and gone
            return;
        }
        if (menu) {
            delete h->find(u"screen.asker"_s);
            QVERIFY(h->click(u"glassMenu.entry0"_s));
            QTRY_VERIFY(!h->find(u"glassMenu.card"_s));
        } else {
            delete shown;
            QTest::qWait(1200); // the delayed reply has come and gone
        }
        QTest::qWait(100);
        QVERIFY(h->warnings().isEmpty());
    }

    // An engine of its own over a state that outlives it: the reply comes after the engine went (and reaches the
    // state), and no function of that engine is called.
    void replyAfterOwnEngineWent()
    {
        QVERIFY(m_service.control(u"delay"_s, {{u"path"_s, u"/api/desktop-login.php"_s}, {u"ms"_s, 600}})
                    .value(u"success"_s).toBool());
        ScreenHarness h;
        QVERIFY(h.start({.service = &m_service, .root = false}));
        auto engine = std::make_unique<QQmlEngine>();
        prepareEngine(engine.get());
        QQmlComponent component(engine.get());
        component.setData(R"(
            import QtQml
            import Kestrivel.App
            QtObject {
                id: screen
                required property AppState appState
                property AppStateOperations ops: AppStateOperations { state: screen.appState }
                function ask() { ops.startBrowserLogin().then(function (value) { console.warn("answered", value) }) }
            }
        )", QUrl::fromLocalFile(QDir::temp().filePath(u"OwnEngine.qml"_s)));
        std::unique_ptr<QObject> screen(
            component.createWithInitialProperties({{u"appState"_s, QVariant::fromValue(h.state())}}));
        QVERIFY2(screen, qPrintable(component.errorString()));
        QVERIFY(QMetaObject::invokeMethod(screen.get(), "ask"));
        QTRY_VERIFY(!m_service.received(u"desktop-login.php"_s).isEmpty());
        screen.reset();
        engine.reset();
        QTRY_COMPARE_WITH_TIMEOUT(h.state()->sessionState()->stage(), Stage::WaitingBrowser, 10000);
        QVERIFY(h.warnings().isEmpty());
    }

    // What the operations that screens leave to their controllers give, asked of their families: a text that is
    // none on success or the error, an object, a plain text, people, a list of objects, a pair.
    void familyAnswers()
    {
        {
            ScreenHarness h;
            QVERIFY(h.start({.service = &m_service, .root = false}));
            SessionState *session = h.state()->sessionState();
            QCOMPARE(QCoro::waitFor(session->sendOtp(u"+1 555 000 0003"_s, u"sms"_s)), std::nullopt);
            QCOMPARE(QCoro::waitFor(session->codeRedeem(u"ZZZZ-0000"_s)), std::optional(u"Invalid or expired code"_s));
            const std::optional<LoginQr> qr = QCoro::waitFor(session->qrGenerate());
            QVERIFY(qr && !qr->token.isEmpty());
            QCOMPARE(QCoro::waitFor(session->codePoll()), u"expired"_s);
            QCOMPARE(session->stage(), Stage::LoggedOut);
        }
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .root = false}));
        QTRY_COMPARE(h.state()->sessionState()->stage(), Stage::LoggedIn);
        Account *account = h.state()->account();
        const std::optional<QList<Person>> people = QCoro::waitFor(account->searchPeople(u"bob"_s));
        QVERIFY(people);
        QVERIFY(std::any_of(people->cbegin(), people->cend(),
                            [](const Person &p) { return p.displayName.startsWith(u"Bob"_s); }));
        QCoro::waitFor(account->linkedDevices()); // a list, possibly empty; the reply must come
        const std::optional<std::pair<QString, int>> code = QCoro::waitFor(account->generateLinkCode());
        QVERIFY(code && !code->first.isEmpty() && code->second > 0);
    }

    // Both controllers, shown to an element as its required properties: enums, properties and operations.
    void callControllers()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .root = false}));
        QQuickItem *item = h.showInline(R"(
            import QtQuick
            import Kestrivel.App
            Item {
                required property CallController calls
                required property WaCallController waCalls
                readonly property bool idle: calls.phase === CallController.Idle
                                             && waCalls.phase === WaCallController.Idle
                property var peerText
                property var waText
                property int answered: 0
                CallOperations { id: callOps; controller: calls }
                WaCallOperations { id: waOps; controller: waCalls }
                function run() {
                    callOps.accept(); callOps.decline(); callOps.hangup()
                    waOps.accept(); waOps.decline(); waOps.hangup()
                    callOps.start("", "Bob", 2, 0).then(function(t) { peerText = t; answered++ })
                    waOps.dial("123456", "", "Six").then(function(t) { waText = t; answered++ })
                }
            }
        )", {{u"calls"_s, QVariant::fromValue(h.state()->calls())},
             {u"waCalls"_s, QVariant::fromValue(h.state()->waCalls())}});
        QVERIFY(item);
        QVERIFY(item->property("idle").toBool());
        QVERIFY(QMetaObject::invokeMethod(item, "run"));
        QTRY_COMPARE_WITH_TIMEOUT(item->property("answered").toInt(), 2, 15000);
        QCOMPARE(item->property("waText").toString(), u"This contact has no WhatsApp number"_s);
        // Without real-time media on this machine the peer call cannot start; the reason comes back as text.
        QVERIFY(!item->property("peerText").toString().isEmpty());
    }

    // The singletons are the process's one instance, owned by C++: an engine that goes does not take them along.
    void singletonsOutliveEngines()
    {
        QPointer<WindowService> window = WindowService::instance();
        QPointer<UpdateService> updates = UpdateService::instance();
        QPointer<UiFlags> flags = UiFlags::instance();
        for (int round = 0; round < 2; ++round) {
            QQmlEngine engine;
            prepareEngine(&engine);
            QQmlComponent component(&engine);
            component.setData(R"(
                import QtQml
                import Kestrivel.App
                QtObject {
                    property var window: WindowService
                    property var updates: UpdateService
                    property var flags: UiFlags
                    property bool readable: !WindowService.inCallMode && !UiFlags.whatsAppAccent
                                            && UpdateService.state !== undefined
                }
            )", QUrl::fromLocalFile(QDir::temp().filePath(u"Singletons.qml"_s)));
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            QCOMPARE(object->property("window").value<QObject *>(), window.data());
            QCOMPARE(object->property("updates").value<QObject *>(), updates.data());
            QCOMPARE(object->property("flags").value<QObject *>(), flags.data());
            QVERIFY(object->property("readable").toBool());
        }
        QVERIFY(window);
        QVERIFY(updates);
        QVERIFY(flags);
    }
};

QTEST_MAIN(QmlOperationsTest)
#include "tst_qml_operations.moc"
