// The state as a screen sees it, from QML: the state and both call controllers reached through the root's one
// property, bindings re-evaluated only by their own family's signal (a running call's seconds leave every state
// binding alone), an operation of each kind of answer, and what the operations screens leave to their controllers
// give.
#include "support/screen_test.h"
#include "support/family_spies.h"

#include "core/calls/call_controller.h"
#include "core/calls/wa_call_controller.h"
#include "core/state/call_window_hooks.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Stage = AppState::AuthStage;
using CallPhase = CallController::CallPhase;

namespace {

// Each binding counts its evaluations in `seen` (a plain object, so counting notifies nothing).
const QByteArray probeRoot = R"(
    import QtQuick
    import Kestrivel.App
    Item {
        id: probe
        required property AppState appState
        readonly property CallController calls: appState.calls
        readonly property WaCallController waCalls: appState.waCalls
        property var seen: ({})
        function note(name, value) { seen[name] = (seen[name] || 0) + 1; return value }
        function count(name) { return seen[name] || 0 }
        function reset() { for (var name in seen) delete seen[name] }

        readonly property int stage: note("stage", appState.sessionState.stage)
        readonly property string me: note("me", appState.sessionState.displayName)
        readonly property int tab: note("tab", appState.navigation.tab)
        readonly property bool convLoading: note("lists", appState.store.convLoading)
        readonly property int selectedId: note("selection", appState.navigation.selectedId)
        readonly property int phase: note("phase", calls.phase)
        readonly property string peer: note("peer", calls.peerName)
        readonly property int duration: note("duration", calls.duration)
        readonly property bool waIdle: note("waPhase", waCalls.phase === WaCallController.Idle)
        readonly property bool peerIdle: phase === CallController.Idle

        AppStateOperations { id: ops; state: probe.appState }
        CallOperations { id: callOps; controller: probe.calls }

        property var results: ({})
        property int answered: 0
        function keep(name) {
            return function(value) {
                results[name] = value === undefined ? "undefined" : value === null ? "null"
                               : Array.isArray(value) ? "array" : typeof value
                results[name + ".json"] = value === undefined ? "" : JSON.stringify(value)
                answered++
            }
        }
        function result(name) { return results[name] }
        function resultJson(name) { return results[name + ".json"] }

        function showCalls() { appState.navigation.setTab(Navigation.Calls) }
        function call(userId) { callOps.start("", "Bob", userId, 0).then(keep("start")) }
        function hangUp() { callOps.hangup() }
        function operations() {
            ops.openFromQr("not a code!").then(keep("text"))
            ops.loadCalls().then(keep("none"))
            ops.aiTranslate("hello", "de").then(keep("value"))
            ops.deleteChat(987654).then(keep("notRun"))
        }
    }
)";

} // namespace

// Each test loads a small QML root through ScreenHarness and then works from both sides: it drives
// the QML functions with invokeMethod, reads the root's properties back, and compares them with
// what the C++ state holds. The first test follows one call from start to hang-up on a single
// root, so its steps depend on each other's order. The second covers the list models.
class QmlStateTest : public ScreenTest
{
    Q_OBJECT

    static int count(QQuickItem *probe, const char *name)
    {
        // QML functions with untyped parameters take and return QVariant, so the argument and the
        // result are both wrapped. A name that no binding passes to note() also gives 0, just like
        // a binding that was not re-evaluated, so the names used by the tests must match the
        // probe's spelling exactly.
        QVariant value;
        QMetaObject::invokeMethod(probe, "count", Q_RETURN_ARG(QVariant, value), Q_ARG(QVariant, QString::fromLatin1(name)));
        return value.toInt();
    }

    // The method is "result" for the kind of answer or "resultJson" for its JSON text. A name that
    // has not been answered yet comes back from QML as undefined and reads as an empty string
    // here.
    static QString result(QQuickItem *probe, const char *method, const char *name)
    {
        QVariant value;
        QMetaObject::invokeMethod(probe, method, Q_RETURN_ARG(QVariant, value), Q_ARG(QVariant, QString::fromLatin1(name)));
        return value.toString();
    }

private Q_SLOTS:
    void familiesAndOperations()
    {
        ScreenHarness h;
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .source = h.inlineSource(probeRoot), .media = true}));
        QQuickItem *probe = h.root();
        AppState *state = h.state();
        CallController *calls = state->calls();
        // value<T *>() gives null when the property holds another type, so this checks the QML
        // type and the identity of the object together.
        QCOMPARE(probe->property("calls").value<CallController *>(), calls);
        QCOMPARE(probe->property("waCalls").value<WaCallController *>(), state->waCalls());
        QVERIFY(probe->property("peerIdle").toBool());
        QVERIFY(probe->property("waIdle").toBool());
        // The first load and the socket have to settle before the counters are reset; a list still
        // loading would re-evaluate the "lists" binding later and spoil the zero counts.
        QTRY_VERIFY(!state->store()->conversationModel()->rows().isEmpty());
        QTRY_VERIFY(state->realtime()->wsRunning());
        QCOMPARE(probe->property("me").toString(), u"Alice Archer"_s);

        // Navigation re-evaluates what reads navigation only.
        QVERIFY(QMetaObject::invokeMethod(probe, "reset"));
        QVERIFY(QMetaObject::invokeMethod(probe, "showCalls"));
        // Read without waiting: setTab must notify before it returns. The reset dropped the
        // evaluation made at creation, so exactly one is left.
        QCOMPARE(probe->property("tab").toInt(), int(Navigation::Tab::Calls));
        QCOMPARE(count(probe, "tab"), 1);
        // "selection" reads the navigation as well, so it is not among the bindings that must stay
        // still here.
        for (const char *other : {"stage", "me", "lists", "phase", "duration"})
            QVERIFY2(count(probe, other) == 0, other);

        // A call placed from QML; the peer answers and the connection comes up.
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The clock reads the local variable by reference, so call time stands still until the
        // test adds to it.
        calls->setClock([&now] { return now; });
        CallController::Timings timings = calls->timings();
        // The tick only decides how often the clock is looked at. At 20 ms an advanced second
        // shows up almost at once instead of after a real second. The other timings keep their
        // values because the whole set is read, changed in one place and written back.
        timings.durationTick = std::chrono::milliseconds(20);
        calls->setTimings(timings);
        // The service is asked for Bob's id; a missing field would convert to 0, which the next
        // check catches.
        const int bob = m_service.control(u"token"_s, {{u"user"_s, u"bob"_s}})[u"user"_s][u"id"_s].toInt();
        QVERIFY(bob > 0);
        QVERIFY(QMetaObject::invokeMethod(probe, "call", Q_ARG(QVariant, bob)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->property("answered").toInt(), 1, 10000);
        // The start operation resolves without a value, which keep() records as "undefined".
        QCOMPARE(result(probe, "result", "start"), u"undefined"_s);
        QCOMPARE(probe->property("phase").toInt(), int(CallPhase::Calling));
        QCOMPARE(probe->property("peer").toString(), u"Bob"_s);
        // The peer's answer is handed straight to the controller, carrying the id the call was
        // placed to. The phase is expected to reach Connected only after the media connection
        // reports it too.
        calls->handleSignal(QJsonObject{{u"type"_s, u"call_answer"_s}, {u"from_user_id"_s, bob},
                                        {u"sdp"_s, u"v=0 answer"_s}});
        QVERIFY(ScreenHarness::media().last());
        ScreenHarness::media().last()->setConnectionState(PeerConnection::State::Connected);
        QTRY_COMPARE(probe->property("phase").toInt(), int(CallPhase::Connected));

        // Three seconds of a running call: the duration's binding follows each second; no binding of the state
        // moves and the state does not notify.
        QTest::qWait(20); // the connected phase has been told
        QVERIFY(QMetaObject::invokeMethod(probe, "reset"));
        // The spies are created after the connected phase has been told, so they start empty and
        // record only what the running seconds cause.
        QSignalSpy changed(state, &AppState::changed);
        FamilySpies families(state);
        QSignalSpy ticks(calls, &CallController::changed);
        // Each second is awaited before the next is added. Adding 3000 ms in one go could show 3
        // after a single evaluation, and the exact count below would fail.
        for (int second = 1; second <= 3; ++second) {
            now += 1000;
            QTRY_COMPARE(probe->property("duration").toInt(), second);
        }
        // The controller's changed signal fires at least three times, yet "phase" and "peer" must
        // stay at 0, so those properties cannot use it as their notifier. "duration" must be
        // exactly 3: a notification on a tick that leaves the second unchanged would push it
        // higher.
        QVERIFY(ticks.size() >= 3);
        QCOMPARE(count(probe, "duration"), 3);
        for (const char *other : {"stage", "me", "tab", "lists", "selection", "phase", "peer", "waPhase"})
            QVERIFY2(count(probe, other) == 0, other);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(families.properties(), QStringList());

        // One operation of each kind, its answer handed to QML.
        QVERIFY(QMetaObject::invokeMethod(probe, "operations"));
        // The answer to start was the first and reset() does not clear this counter, so four
        // operations bring it to 5. The answers may arrive in any order, since each is stored
        // under its own name.
        QTRY_COMPARE_WITH_TIMEOUT(probe->property("answered").toInt(), 5, 15000);
        QCOMPARE(result(probe, "result", "text"), u"string"_s);
        // Even an empty string has the JSON text of two quotation marks, so this shows that a
        // value arrived, not that it has content.
        QVERIFY(!result(probe, "resultJson", "text").isEmpty());
        QCOMPARE(result(probe, "result", "none"), u"undefined"_s);
        QCOMPARE(result(probe, "result", "value"), u"string"_s);
        // JSON.stringify puts quotation marks around a string, hence the escaped ones in the
        // expected text.
        QCOMPARE(result(probe, "resultJson", "value"), u"\"[de] hello\""_s);
        // Null is kept apart from undefined: undefined is the answer of an operation without a
        // value, null the answer for this chat id.
        QCOMPARE(result(probe, "result", "notRun"), u"null"_s);

        // The account's answers that its pages' controllers take: an error text, an object, a list.
        QVERIFY(QCoro::waitFor(state->account()->removeLinkedDevice(u"no-such-device"_s)).has_value());
        const std::optional<MyProfile> profile = QCoro::waitFor(state->account()->loadMyProfile());
        QVERIFY(profile);
        QVERIFY2(profile->displayName.contains(u"Alice Archer"_s), qPrintable(profile->displayName));
        QCoro::waitFor(state->account()->linkedDevices()); // a list, possibly empty; the reply must come

        // Hanging up is one more phase edge for the state.
        QVERIFY(QMetaObject::invokeMethod(probe, "hangUp"));
        // The QML binding and the call hooks learn of the phase separately, so each is waited for
        // on its own.
        QTRY_VERIFY(probe->property("peerIdle").toBool());
        QTRY_COMPARE(state->callHooks()->lastCallPhase(), CallPhase::Idle);
        QTRY_VERIFY(changed.size() >= 1);
    }
    // The state's models as typed QML properties and as a view's model: rows, count, and a search written
    // from QML narrowing what the list shows.
    void modelsFromQml()
    {
        ScreenHarness h;
        // The properties are declared with the concrete model types, so the root loads only if QML
        // knows each of them. Some are never read from C++; binding them is their whole check.
        const QUrl source = h.inlineSource(R"(
            import QtQuick
            import Kestrivel.App
            Item {
                id: probe
                required property AppState appState
                readonly property ConversationFilterModel shown: appState.store.visibleConversations
                readonly property ConversationListModel all: appState.store.conversations
                readonly property MessageListModel messages: appState.store.selectedMessages
                readonly property PersonListModel contacts: appState.account.contacts
                readonly property CallHistoryModel history: appState.account.callHistory
                readonly property StatusGroupModel recent: appState.statuses.recentStatuses
                readonly property int listed: list.count
                readonly property int contactCount: contacts.count
                function search(text) { shown.query = text }
                ListView {
                    id: list
                    width: 400; height: 700
                    model: probe.shown
                    delegate: Text { objectName: "probe.row"; text: model.title; textFormat: Text.PlainText }
                }
            }
        )");
        QVERIFY(h.start({.user = u"alice"_s, .service = &m_service, .source = source}));
        QQuickItem *probe = h.root();
        AppState *state = h.state();
        // At least two rows are needed, because the search below must leave fewer rows than before
        // but not none.
        QTRY_VERIFY(state->store()->visibleConversationModel()->rowCount() > 1);
        const int rows = state->store()->visibleConversationModel()->rowCount();
        QCOMPARE(probe->property("shown").value<QObject *>(), state->store()->visibleConversationModel());
        QTRY_COMPARE(probe->property("listed").toInt(), rows);
        QCOMPARE(probe->property("shown").value<QObject *>()->property("count").toInt(), rows);

        // The title is taken before the query is set, while the model still shows its full list.
        // With 5 rows, for example, the list must end between 1 and 4; a title that matched every
        // row would make the wait time out.
        const QString title = state->store()->visibleConversationModel()->rows().last().title;
        QVERIFY(QMetaObject::invokeMethod(probe, "search", Q_ARG(QVariant, title)));
        QTRY_VERIFY(probe->property("listed").toInt() < rows);
        QVERIFY(probe->property("listed").toInt() >= 1);
        // The rows are looked up afresh on each call, because the view creates and drops delegates
        // as the filter changes. Its count can be right before the delegate carrying the title
        // exists, so the check is retried.
        const auto showsTitle = [&] {
            const QList<QQuickItem *> shownRows = h.findAll(u"probe.row"_s);
            return std::any_of(shownRows.cbegin(), shownRows.cend(),
                               [&](QQuickItem *row) { return row->property("text").toString() == title; });
        };
        QTRY_VERIFY(showsTitle());

        // The load is not awaited here; the contact count bound in QML shows when it has arrived,
        // and is then compared with the account's own list.
        state->account()->loadContacts();
        QTRY_VERIFY(probe->property("contactCount").toInt() > 0);
        QCOMPARE(probe->property("contactCount").toInt(), int(state->account()->contacts().size()));
    }
};

// Supplies main() for this test class. The moc include after it is needed because a Q_OBJECT class
// is defined in a source file rather than a header.
QTEST_MAIN(QmlStateTest)
#include "tst_qml_state.moc"
