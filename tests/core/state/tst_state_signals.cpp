// What the screens bind to: each family signal of AppState fires when a value of its family really changed
// (also where the state changes a value without its notification), a running call leaves the state alone, the
// models are rebuilt only when the store's data changed, and the values read besides the fields.
#include "support/app_state_fixture.h"
#include "core/state/call_window_hooks.h"
#include "core/state/conversation_list_model.h"
#include "core/state/message_list_model.h"
#include "support/fake_media.h"
#include "support/family_spies.h"
#include "support/scripted_http_server.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;

namespace {

// Runs an AppState against a scripted HTTP server and records which signals its families send and
// when the collected AppState::changed follows. init() builds the server, the fixture and a fresh
// state; tests that need lists call signIn(), which waits until the loads of the entry have
// settled. Replies are queued before the call that fetches them, and a request without one gets
// the fallback error, which some tests use on purpose. Spies are attached only after the
// preparation is over, since leftovers of it would be counted. Family signals can be compared
// right after an operation, whereas `changed` and the models need a turn of the event loop.
Reply at(const QByteArray &path, const QByteArray &json, int status = 200)
{
    Reply r = Reply::json(status, json);
    r.path = path;
    return r;
}

// The ids and counts are relied on below: chat 5 is direct, with user 50, and comes first; chat 6
// is the group. Their unread counts add up to 2 + 3 = 5.
const QByteArray twoChats = R"({"conversations":[
    {"id":5,"type":"direct","name":"Ann","unread_count":2,"last_message_at":"2024-05-02 10:00:00","other_user":{"id":50,"username":"ann"}},
    {"id":6,"type":"group","name":"Team","unread_count":3,"last_message_at":"2024-05-01 10:00:00"}]})";

template<typename E>
E named(const QString &key)
{
    // The key must be spelled exactly like the enumerator, for instance "Calls". For an unknown
    // key keyToValue() returns -1, which would be cast to E without any error here.
    return E(QMetaEnum::fromType<E>().keyToValue(key.toLatin1().constData()));
}

Msg message(qint64 id)
{
    Msg m;
    m.id = id;
    m.content = u"hello"_s;
    return m;
}

} // namespace

class StateSignalsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedHttpServer> m_server;
    // Both fakes are registered by address in the plugin registry, so they have to outlive the
    // states that use them. As members they last for all tests, while the fixture is rebuilt for
    // each.
    FakeRealtimeMedia m_media;
    FakeAudioPlayback m_sounds;
    std::unique_ptr<AppStateFixture> m_fx;
    AppState *m_state = nullptr;

    // Signed in as user 7 with the lists of `chats`, once the entry's own loads have settled.
    void signIn(const QByteArray &chats = twoChats)
    {
        // Queued before init(), because restoring the stored session enters the app and loads the
        // conversations at once.
        m_server->enqueue(at("/api/conversations.php", chats));
        m_fx->storeSession(u"tok"_s, uR"({"id":7,"display_name":"Ann","username":"ann"})"_s);
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), AppState::AuthStage::LoggedIn);
        QTRY_VERIFY(!m_state->store()->convLoading());
        // Fixed at two rows, so a different `chats` must also show two conversations.
        QTRY_COMPARE(m_state->store()->conversationModel()->rowCount(), 2);
        // The other loads of the entry are unscripted and fail; this lets their notifications pass
        // before a test attaches its spies.
        QTest::qWait(100);
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        // The text matters: it becomes the error shown for a failed send, and
        // changesWithoutNotificationStillSignal() compares it.
        m_server->setFallback(Reply::json(500, R"({"error":"unscripted"})"));
        m_fx = std::make_unique<AppStateFixture>(m_server->origin());
        // The fakes are in place before the state is created below.
        PluginRegistry::instance().set(QString::fromLatin1(RealtimeMedia::pluginName), &m_media);
        PluginRegistry::instance().set(QString::fromLatin1(AudioPlayback::pluginName), &m_sounds);
        m_state = m_fx->create();
    }

    void cleanup()
    {
        // The fixture goes first, so that the server is still there while the state is taken down.
        m_fx.reset();
        m_server.reset();
    }

    void familySignals_data()
    {
        // A step is a verb with an optional argument, separated by a space. `fired` lists the
        // families that signal during the operation itself; `notifies` says whether
        // AppState::changed follows. The two are independent, as the rows for a reply in another
        // chat and for the deep link show.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("fired");
        QTest::addColumn<bool>("notifies");

        QTest::newRow("the stored sign-in is read") << "" << "init" << QStringList{u"sessionState"_s} << true;
        QTest::newRow("another tab") << "" << "tab Calls" << QStringList{u"navigation"_s} << true;
        // A new state starts on Chats, so this sets the value it already has.
        QTest::newRow("the same tab") << "" << "tab Chats" << QStringList{} << false;
        QTest::newRow("a filter") << "" << "filter Unread" << QStringList{u"navigation"_s} << true;
        QTest::newRow("the information panel") << "" << "info" << QStringList{u"navigation"_s} << true;
        QTest::newRow("a selection") << "" << "select 3" << QStringList{u"navigation"_s} << true;
        QTest::newRow("a reply in the selected chat") << "select 3" << "reply 3" << QStringList{u"messaging"_s} << true;
        // The reply is stored and `changed` follows, but the messaging property speaks for the
        // selected chat 3 only, so its family stays silent.
        QTest::newRow("a reply in another chat") << "select 3" << "reply 4" << QStringList{} << true;
        // The opposite case: the navigation family signals although no `changed` comes.
        QTest::newRow("a deep link that opens nothing") << "tab Calls" << "link kestrivel://chat/nobody"
                                                        << QStringList{u"navigation"_s} << false;
        QTest::newRow("the WhatsApp link") << "" << "waOnline" << QStringList{u"account"_s} << true;
        QTest::newRow("the WhatsApp link again") << "waOnline" << "waOnline" << QStringList{} << false;
    }

    void familySignals()
    {
        QFETCH(QString, before);
        QFETCH(QString, operation);
        QFETCH(QStringList, fired);
        QFETCH(bool, notifies);
        // An unknown verb does nothing, and words[1] is read without a check, so a row has to
        // spell its verb exactly and give an argument where one is used.
        const auto run = [this](const QString &step) {
            const QStringList words = step.split(u' ');
            if (words[0] == u"init")
                QCoro::waitFor(m_state->init());
            else if (words[0] == u"tab")
                m_state->navigation()->setTab(named<Navigation::Tab>(words[1]));
            else if (words[0] == u"filter")
                m_state->navigation()->setFilter(named<Navigation::Filter>(words[1]));
            else if (words[0] == u"info")
                m_state->navigation()->toggleInfo();
            else if (words[0] == u"select")
                QCoro::waitFor(m_state->store()->select(words[1].toInt()));
            else if (words[0] == u"reply")
                m_state->messaging()->setReply(words[1].toInt(), message(9));
            else if (words[0] == u"link")
                QCoro::waitFor(m_state->navigation()->handleUrl(words[1]));
            else if (words[0] == u"waOnline")
                m_state->account()->setWaOnline(true);
        };
        if (!before.isEmpty())
            run(before);
        QTest::qWait(20); // what `before` changed has been told
        FamilySpies spies(m_state);
        run(operation);
        // Compared without returning to the event loop first: the signals of the families belong
        // to the operation and are not delayed.
        QCOMPARE(spies.fired(), fired);
        if (notifies)
            QTRY_VERIFY(!spies.changed.isEmpty());
        // Time for a `changed` that should not come. Without it the rows that expect none would
        // pass simply by looking too early.
        QTest::qWait(20);
        QCOMPARE(!spies.changed.isEmpty(), notifies);
    }

    // Changes in any number of families in one turn of the event loop give one `changed`, at the next turn.
    void changedOncePerTurn()
    {
        signIn();
        QSignalSpy changed(m_state, &AppState::changed);
        QSignalSpy tabs(m_state->navigation(), &Navigation::tabChanged);
        m_state->navigation()->setTab(Navigation::Tab::Calls);
        m_state->navigation()->toggleInfo();
        m_state->account()->setWaOnline(true);
        m_state->messaging()->setReply(5, message(9));
        QCOMPARE(tabs.size(), 1); // the family's own signal at once
        // Nothing may run the event loop between the first change and this line, or the collected
        // signal would already have been sent.
        QCOMPARE(changed.size(), 0);
        QVERIFY(changed.wait());
        // Room for a second signal, which would mean that the four changes were not gathered into
        // one.
        QTest::qWait(20);
        QCOMPARE(changed.size(), 1);

        // A turn without a change gives none.
        m_state->navigation()->setTab(Navigation::Tab::Calls);
        QTest::qWait(20);
        QCOMPARE(changed.size(), 1);
    }

    // A change in one family notifies its own properties and no other family's, signed in with the lists shown.
    void oneFamilyLeavesTheOthersSilent_data()
    {
        // Finer than familySignals(): `fired` names single properties as "family.property", so a
        // family that notifies one property too many fails as well.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("fired");

        QTest::newRow("a contacts load") << "contacts" << QStringList{u"account.contactsLoading"_s};
        QTest::newRow("a call-history load") << "calls" << QStringList{u"account.callsLoading"_s};
        // The loaded group carries no all_viewed flag and therefore counts as unseen, which
        // changes the second property too.
        QTest::newRow("a status load")
            << "statuses" << QStringList{u"statuses.statusLoading"_s, u"statuses.hasUnseenStatuses"_s};
        QTest::newRow("the WhatsApp link") << "waOnline" << QStringList{u"account.waOnline"_s};
        QTest::newRow("another tab") << "tab" << QStringList{u"navigation.tab"_s};
        QTest::newRow("the profile saved") << "saveMe" << QStringList{u"sessionState.me"_s};
        QTest::newRow("the information panel") << "info" << QStringList{u"navigation.infoOpen"_s};
        QTest::newRow("a list load") << "list" << QStringList{u"store.convLoading"_s};
        // Opening chat 5 also reads it, so its 2 unread messages leave the total of 5.
        QTest::newRow("a conversation opened")
            << "open" << QStringList{u"navigation.selectedId"_s, u"store.selected"_s, u"store.selectedLoading"_s,
                                     u"store.unreadTotal"_s};
        QTest::newRow("a failed send") << "send" << QStringList{u"messaging.sendError"_s};
    }

    void oneFamilyLeavesTheOthersSilent()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, fired);
        signIn();
        // Attached after signIn(), whose own loads touch several of these properties.
        FamilySpies spies(m_state);
        if (operation == u"contacts") {
            m_server->enqueue(at("/api/users.php", R"({"contacts":[{"id":3,"display_name":"bob"}]})"));
            QCoro::waitFor(m_state->account()->loadContacts());
            QCOMPARE(m_state->account()->contactModel()->rowCount(), 1);
        } else if (operation == u"calls") {
            m_server->enqueue(at("/api/calls.php", R"({"calls":[{"caller_id":7,"callee_id":3,"status":"answered"}]})"));
            QCoro::waitFor(m_state->account()->loadCalls());
            QCOMPARE(m_state->account()->callHistoryModel()->rowCount(), 1);
        } else if (operation == u"statuses") {
            m_server->enqueue(at("/api/statuses.php", R"({"groups":[{"user":{"id":3},"statuses":[{"id":1}]}]})"));
            QCoro::waitFor(m_state->statuses()->loadStatuses());
            QCOMPARE(m_state->statuses()->recentStatusModel()->rowCount(), 1);
        } else if (operation == u"waOnline") {
            m_state->account()->setWaOnline(true);
        } else if (operation == u"saveMe") {
            QCoro::waitFor(m_state->saveMe(QJsonObject{{u"id"_s, 7}, {u"display_name"_s, u"Ann B"_s}}));
            // Read through the property system, as a binding would do it, to show that the
            // profile's parts follow `me`.
            QCOMPARE(m_state->sessionState()->property("displayName").toString(), u"Ann B"_s);
        } else if (operation == u"info") {
            m_state->navigation()->toggleInfo();
        } else if (operation == u"list") {
            // The same two chats again, so the loading flag is the only thing that changes; other
            // data could move the unread total as well.
            m_server->enqueue(at("/api/conversations.php", twoChats));
            QCoro::waitFor(m_state->store()->loadConversations());
        } else if (operation == u"open") {
            m_server->enqueue(at("/api/messages.php", R"({"messages":[{"id":1,"sender_id":50,"content":"a"}]})"));
            QCoro::waitFor(m_state->store()->select(5));
            // The model is filled from the store a turn later, hence the wait.
            QTRY_COMPARE(m_state->store()->messageModel()->rowCount(), 1);
        } else if (operation == u"send") {
            Conv group;
            group.id = 6;
            group.type = u"group"_s;
            // No reply is queued for this, so the send fails with the fallback error, which is
            // what the row is about.
            QCoro::waitFor(m_state->messaging()->sendText(group, u"hi"_s));
        } else {
            m_state->navigation()->setTab(Navigation::Tab::Calls);
        }
        QTest::qWait(50); // the models' refresh, a turn of the event loop later, notifies nothing either
        QCOMPARE(spies.properties(), fired);
        QVERIFY(!spies.changed.isEmpty());
    }

    void changesWithoutNotificationStillSignal()
    {
        signIn();
        Conv group;
        group.id = 6;
        group.type = u"group"_s;
        // Both requests fail on the fallback and set their errors before the spies exist. The wait
        // after them lets their `changed` pass, since the last line of this test expects none at
        // all.
        QCoro::waitFor(m_state->messaging()->sendText(group, u"hi"_s));
        QCOMPARE(m_state->messaging()->property("sendError").toString(), u"unscripted"_s);
        QCoro::waitFor(m_state->account()->waStatus());
        QTest::qWait(20);

        // The pane takes the error without a notification; the property follows all the same.
        FamilySpies spies(m_state);
        m_state->messaging()->clearSendError();
        QCOMPARE(spies.fired(), QStringList{u"messaging"_s});
        QCOMPARE(m_state->messaging()->property("sendError").toString(), QString());

        // A failed connection request sets its error without a notification; so does the success clearing it.
        QCoro::waitFor(m_state->account()->waStatus());
        // Empty although messaging was reported above: fired() tells what has come since it was
        // last asked. Setting an equal error is no change.
        QCOMPARE(spies.fired(), QStringList{}); // the same error again
        QVERIFY(m_state->account()->waServiceError());
        m_server->enqueue(at("/api/whatsapp-connection.php", R"({"success":true})", 200));
        // The scripted success clears the error left by waStatus(), and that alone makes the
        // account family signal.
        QCoro::waitFor(m_state->account()->waAction(u"connect"_s));
        QCOMPARE(spies.fired(), QStringList{u"account"_s});
        QCOMPARE(m_state->account()->property("waServiceError").toString(), QString());
        // Covers everything since the spies were made: both properties changed and signalled, yet
        // no `changed` was sent.
        QVERIFY(spies.changed.isEmpty());
    }

    void runningCallLeavesTheStateAlone()
    {
        signIn();
        CallController *calls = m_state->calls();
        // Timings are read, changed in one field and written back, so the other intervals stay as
        // they were. With 20 ms per tick, ten signals take about 200 ms at most.
        CallController::Timings t = calls->timings();
        t.durationTick = 20ms;
        calls->setTimings(t);
        QSignalSpy changed(m_state, &AppState::changed);
        QSignalSpy ticks(calls, &CallController::changed);

        // Each phase edge notifies (once its turn of the event loop is over).
        QCOMPARE(QCoro::waitFor(calls->start(QUrl(), u"Bob"_s, 50, 5)), std::nullopt);
        QTRY_COMPARE(changed.size(), 1); // calling
        // The sender has to be user 50, the one called above, for the answer to belong to this
        // call.
        QJsonObject answer{{u"type"_s, u"call_answer"_s}, {u"from_user_id"_s, 50}, {u"sdp"_s, u"v=0 answer"_s}};
        calls->handleSignal(answer);
        QTRY_COMPARE(changed.size(), 2); // connecting
        m_media.last()->setConnectionState(PeerConnection::State::Connected);
        QCOMPARE(calls->phase(), CallPhase::Connected);
        QTRY_COMPARE(changed.size(), 3); // connected
        // Proves that the call was really running and signalling through its own controller. The
        // count of `changed` below would otherwise stay at 3 for lack of anything happening.
        QTRY_VERIFY(ticks.size() >= 10);
        calls->toggleMute();
        QTest::qWait(20);
        // Neither the duration ticks nor the mute reach AppState::changed; the three so far are
        // calling, connecting and connected.
        QCOMPARE(changed.size(), 3);

        QCoro::waitFor(calls->hangup());
        // Hanging up is the fourth phase edge and must give one signal, not several.
        QTRY_COMPARE(changed.size(), 4);
        QTest::qWait(20);
        QCOMPARE(changed.size(), 4);
        QCOMPARE(m_state->callHooks()->lastCallPhase(), CallPhase::Idle);
    }

    void modelsFollowTheStoreNotTheNotifications()
    {
        signIn();
        ConversationListModel *model = m_state->store()->conversationModel();
        QSignalSpy rowsChanged(model, &QAbstractItemModel::dataChanged);
        // The counter only grows, so the test compares with this starting value.
        const int refreshes = m_state->store()->modelRefreshes();

        // Navigation and flags notify, but the lists stay as they were.
        m_state->navigation()->setTab(Navigation::Tab::Calls);
        m_state->navigation()->toggleInfo();
        m_state->navigation()->setFilter(Navigation::Filter::Unread);
        m_state->account()->setWaOnline(true);
        QTest::qWait(30);
        QCOMPARE(m_state->store()->modelRefreshes(), refreshes);

        // A record that changes in place is seen.
        m_server->enqueue(at("/api/conversations.php", R"({"success":true})"));
        // The first chat is chat 5, row 0 of the model, whose muted role is read below.
        QCoro::waitFor(m_state->store()->muteChat(m_state->store()->chats().first()));
        QTRY_COMPARE(m_state->store()->modelRefreshes(), refreshes + 1);
        // One dataChanged for the row, so a view learns of the change without the list being
        // rebuilt under it.
        QCOMPARE(rowsChanged.size(), 1);
        QVERIFY(model->data(model->index(0), ConversationListModel::MutedRole).toBool());

        // So is a selection, which changes the messages shown.
        m_server->enqueue(at("/api/messages.php", R"({"messages":[{"id":1,"sender_id":50,"content":"a"}]})"));
        QCoro::waitFor(m_state->store()->select(5));
        QTRY_COMPARE(m_state->store()->messageModel()->rowCount(), 1);
    }

    // The periodic reload of the open chat: the same messages again (in whatever form the reply takes) rebuild
    // no model and notify nothing; a changed one is shown.
    void reloadOfTheOpenChat_data()
    {
        // `shown` decides three things together: whether the models are refreshed, whether
        // `changed` is sent and whether the message model reports a change.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("newestText");

        // Newest first, whereas the test opens the chat with the same two messages oldest first.
        // The order within a reply must therefore not count as a difference.
        const QByteArray same = R"({"messages":[{"id":2,"sender_id":7,"content":"b","created_at":"2024-05-02 10:01:00"},
            {"id":1,"sender_id":50,"content":"a","created_at":"2024-05-02 10:00:00"}]})";
        QTest::newRow("the same messages") << 200 << same << false << u"b"_s;
        QTest::newRow("the same messages written otherwise")
            << 200 << QByteArray(R"({"messages":[ {"content":"a","id":1,"created_at":"2024-05-02 10:00:00","sender_id":50},
                {"sender_id":7,"id":2,"created_at":"2024-05-02 10:01:00","content":"b"} ]})") << false << u"b"_s;
        QTest::newRow("a failed reload") << 500 << QByteArray(R"({"error":"down"})") << false << u"b"_s;
        // replace() works in place, so it is applied to a copy; `same` is used again by the next
        // row.
        QTest::newRow("an edit") << 200 << QByteArray(same).replace(R"("content":"b")", R"("content":"b!")") << true
                                 << u"b!"_s;
        QTest::newRow("a new message")
            << 200 << QByteArray(same).replace(R"("messages":[)", R"("messages":[{"id":3,"sender_id":50,"content":"c","created_at":"2024-05-02 10:02:00"},)")
            << true << u"c"_s;
    }
    void reloadOfTheOpenChat()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, shown);
        QFETCH(QString, newestText);
        signIn();
        m_server->enqueue(at("/api/messages.php", R"({"messages":[{"id":1,"sender_id":50,"content":"a","created_at":"2024-05-02 10:00:00"},
            {"id":2,"sender_id":7,"content":"b","created_at":"2024-05-02 10:01:00"}]})"));
        // Opening the chat also marks it read with a request to this path. Without a reply it
        // would run into the fallback error.
        m_server->enqueue(at("/api/conversations.php", R"({"success":true})")); // read on opening
        QCoro::waitFor(m_state->store()->select(5));
        MessageListModel *messages = m_state->store()->messageModel();
        QTRY_COMPARE(messages->rowCount(), 2);
        // Lets the opening and its read request settle, so that the counter and the spies below
        // see the reload alone.
        QTest::qWait(50);
        const int refreshes = m_state->store()->modelRefreshes();
        FamilySpies spies(m_state);
        QSignalSpy reset(messages, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(messages, &QAbstractItemModel::rowsInserted);
        QSignalSpy edited(messages, &QAbstractItemModel::dataChanged);

        m_server->enqueue(at("/api/messages.php", reply, status));
        QCoro::waitFor(m_state->store()->loadMessages(5, true));
        QTest::qWait(50);
        QCOMPARE(m_state->store()->modelRefreshes() > refreshes, shown);
        QCOMPARE(!spies.changed.isEmpty(), shown);
        // Any of the three signals will do, which leaves open whether the model inserts, edits or
        // resets.
        QCOMPARE(!reset.isEmpty() || !inserted.isEmpty() || !edited.isEmpty(), shown);
        // Newest first.
        QCOMPARE(messages->index(0).data(MessageListModel::ContentRole).toString(), newestText);
    }

    void valuesReadBesides()
    {
        signIn();
        // 2 unread in chat 5 and 3 in chat 6.
        QCOMPARE(m_state->store()->property("unreadTotal").toInt(), 5);
        QVERIFY(m_state->store()->property("lanRunning").toBool());
        QCOMPARE(m_state->store()->property("lanPeerCount").toInt(), 0);
        QCOMPARE(m_state->property("version").toString(), u"1.0.47"_s);
        QCOMPARE(m_state->property("webHost").toString(), EnvironmentConfig::serviceHost());
        QCOMPARE(m_state->property("calls").value<CallController *>(), m_state->calls());
        QCOMPARE(m_state->property("waCalls").value<WaCallController *>(), m_state->waCalls());

        // The selection as a row of the list, only while the id is in the shown channel.
        QVERIFY(m_state->store()->property("selected").isNull());
        m_server->enqueue(at("/api/messages.php", R"({"messages":[]})", 200));
        QCoro::waitFor(m_state->store()->select(6));
        QTRY_COMPARE(m_state->store()->property("selected").toMap().value(u"title"_s).toString(), u"Team"_s);
        QVERIFY(!m_state->store()->property("selectedOnLan").toBool());
        m_state->messaging()->setReply(6, message(9));
        QCOMPARE(m_state->messaging()->property("replyTarget").toMap().value(u"msgId"_s).toLongLong(), 9);
        // Chat 6 is not in this channel, so the selection has no row here, and the reply kept for
        // it is not shown either. The unread total covers the shown channel only and falls to 0.
        m_state->navigation()->setChannel(Navigation::Channel::WhatsApp);
        QTRY_VERIFY(m_state->store()->property("selected").isNull());
        QVERIFY(m_state->messaging()->property("replyTarget").isNull());
        QTRY_COMPARE(m_state->store()->property("unreadTotal").toInt(), 0);
        m_state->navigation()->setChannel(Navigation::Channel::Kestrivel);
        // 5 less the 3 of the group.
        QTRY_COMPARE(m_state->store()->property("unreadTotal").toInt(), 2); // the group was read when it was opened
        // No chat has this id, so the selection stays without a row instead of showing the
        // previous one.
        QCoro::waitFor(m_state->store()->select(99));
        QTest::qWait(20);
        QVERIFY(m_state->store()->property("selected").isNull());
    }

    void listModelsFollowTheState()
    {
        signIn();
        ConversationFilterModel *visible = m_state->store()->visibleConversationModel();
        // Checks the model's signals and indexes at every change from here on and reports an
        // inconsistency as a test failure, so it is attached before the first filter.
        QAbstractItemModelTester tester(visible, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(visible->property("count").toInt(), 2);
        m_state->navigation()->setFilter(Navigation::Filter::Groups);
        // The filter is set on the navigation and reaches the model later, hence the wait. The
        // query below is set on the model itself and works at once.
        QTRY_COMPARE(visible->property("count").toInt(), 1);
        QCOMPARE(visible->data(visible->index(0), ConversationListModel::ConvIdRole).toInt(), 6);
        visible->setQuery(u"nobody"_s);
        QCOMPARE(visible->property("count").toInt(), 0);

        // Listed with bob first, so that Amy in row 0 shows that the model sorts by name and does
        // not keep the order of the reply.
        m_server->enqueue(at("/api/users.php", R"({"contacts":[{"id":3,"display_name":"bob"},{"id":2,"display_name":"Amy"}]})"));
        QCoro::waitFor(m_state->account()->loadContacts());
        QTRY_COMPARE(m_state->account()->contactModel()->property("count").toInt(), 2);
        QCOMPARE(m_state->account()->contactModel()->data(m_state->account()->contactModel()->index(0), PersonListModel::DisplayNameRole),
                 QVariant(u"Amy"_s));

        m_server->enqueue(at("/api/calls.php", R"({"calls":[{"caller_id":7,"callee_id":3,"callee_name":"bob","status":"answered"}]})"));
        QCoro::waitFor(m_state->account()->loadCalls());
        QTRY_COMPARE(m_state->account()->callHistoryModel()->rowCount(), m_state->account()->callHistory().size());
        // Needed beside the comparison above, which would also hold if both the model and the list
        // were empty.
        QCOMPARE(m_state->account()->callHistory().size(), 1);

        // One group of my own without statuses and one of user 3 with an unviewed status. The
        // first belongs to the "my" model alone, the second to the recent and story models, and
        // nothing is left for the viewed one.
        m_server->enqueue(at("/api/statuses.php",
                             R"({"groups":[{"user":{"id":7},"is_me":true},{"user":{"id":3},"statuses":[{"id":1}]}]})"));
        QCoro::waitFor(m_state->statuses()->loadStatuses());
        QTRY_COMPARE(m_state->statuses()->recentStatusModel()->rowCount(), 1);
        QCOMPARE(m_state->statuses()->myStatusModel()->rowCount(), 1);
        QCOMPARE(m_state->statuses()->viewedStatusModel()->rowCount(), 0);
        QCOMPARE(m_state->statuses()->storyGroupModel()->rowCount(), 1);
    }

    void selectedLoadingFollowsTheLoad()
    {
        signIn();
        Reply slow = at("/api/messages.php", R"({"messages":[]})");
        // Long enough for the loading flag to be seen as true before the reply arrives.
        slow.delay = 150ms;
        m_server->enqueue(slow);
        QSignalSpy selection(m_state->store(), &ConversationStore::selectedLoadingChanged);
        // Started but not awaited yet; the QTRY below runs the event loop, in which the load goes
        // on. The task is then moved into waitFor(), which sees it to its end.
        auto selecting = m_state->store()->select(5);
        QTRY_VERIFY(m_state->store()->property("selectedLoading").toBool());
        QCoro::waitFor(std::move(selecting));
        QTRY_VERIFY(!m_state->store()->property("selectedLoading").toBool());
        // At least on and off again; further changes in between are allowed.
        QVERIFY(selection.size() >= 2);
    }

    void unseenStatuses_data()
    {
        QTest::addColumn<QByteArray>("groups");
        QTest::addColumn<bool>("unseen");
        // The rows pin the rule: a group counts as unseen if it is not my own and its all_viewed
        // is not the JSON value true. A missing flag or the number 1 therefore leaves it unseen.
        QTest::newRow("none") << QByteArray("[]") << false;
        QTest::newRow("only my own, not viewed") << QByteArray(R"([{"is_me":true,"all_viewed":false,"user":{}}])") << false;
        QTest::newRow("another's, all viewed") << QByteArray(R"([{"is_me":false,"all_viewed":true,"user":{}}])") << false;
        QTest::newRow("another's, no flag") << QByteArray(R"([{"user":{},"statuses":[]}])") << true;
        QTest::newRow("viewed as the number 1 is not true") << QByteArray(R"([{"all_viewed":1,"user":{}}])") << true;
    }

    void unseenStatuses()
    {
        QFETCH(QByteArray, groups);
        QFETCH(bool, unseen);
        // The row gives only the array, which is wrapped here into the object that the service
        // would send. No sign-in is needed, as the load is called directly on the fresh state.
        m_server->enqueue(at("/api/statuses.php", "{\"groups\":" + groups + "}"));
        Statuses *statuses = m_state->statuses();
        QSignalSpy replaced(statuses, &Statuses::statusGroupsChanged);
        QSignalSpy unseenChanged(statuses, &Statuses::hasUnseenStatusesChanged);
        QCoro::waitFor(statuses->loadStatuses());
        QCOMPARE(statuses->property("hasUnseenStatuses").toBool(), unseen);
        // The list starts empty, so loading "[]" replaces nothing and stays silent.
        QCOMPARE(replaced.size(), groups == "[]" ? 0 : 1);
        // The property starts as false, so it signals once when it turns true and not at all
        // otherwise.
        QCOMPARE(unseenChanged.size(), unseen ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(StateSignalsTest)
#include "tst_state_signals.moc"
