// The conversation store of AppState against the development service: both lists, the 401 rule and the
// generation guard, selection with mark-read, the conversation actions and the two stores across a restart.
#include "core/lan/lan_service.h"
#include "core/realtime/sse_stream.h"
#include "core/state/message_list_model.h"
#include "core/storage/json_store.h"
#include "support/app_state_fixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Stage = AppState::AuthStage;

namespace {

// The result is a copy of the first match, so it stays valid while the store changes its list, but
// it also goes stale: look the conversation up again to see a new unread count or mute flag.
std::optional<Conv> findConv(const QList<Conv> &list, const std::function<bool(const Conv &)> &match)
{
    const auto it = std::find_if(list.cbegin(), list.cend(), match);
    return it == list.cend() ? std::nullopt : std::optional<Conv>(*it);
}

// Keeps the order of the list, so comparing two results checks the sorting as well as which
// conversations are there.
QList<int> idsOf(const QList<Conv> &list)
{
    QList<int> out;
    for (const Conv &c : list)
        out.append(c.id);
    return out;
}

// A text as the local network service would hand it over. The store files such a thread under the
// negated uid, so uid 777 turns up in the tests as conversation -777, unless the sender has a
// service conversation.
LanMessage lanText(int uid, const QString &name, const QString &text)
{
    LanMessage m;
    m.uid = uid;
    m.name = name;
    m.text = text;
    m.at = QDateTime::currentDateTime();
    return m;
}

} // namespace

// Each test starts from freshly seeded service data and an AppState already signed in as alice.
// Requests are counted from the last `forget`, and faults are planted in the service with `fail`
// before the call they should hit. QCOMPARE straight after a waited call means the effect must be
// there when the call ends; QTRY_COMPARE marks effects that may come later through the event loop.
class AppStateStoreTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    // Must outlive every use of m_state, which is a plain pointer to what the fixture's `create`
    // returned.
    std::unique_ptr<SignedInFixture> m_fx;
    AppState *m_state = nullptr;
    // Both models checked through every change the store makes; the list never reset, the messages reset only
    // when they are another conversation's.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    // Index 0 is the conversation list's model and index 1 the message model, in the order
    // watchModels adds them; cleanup depends on it.
    std::vector<std::unique_ptr<QSignalSpy>> m_resets;
    std::unique_ptr<QSignalSpy> m_otherConversations;

    // Call it after an AppState is created and before it signs in, so that the first filling of
    // the models is checked too.
    void watchModels()
    {
        for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(m_state->store()->conversationModel()),
                                          static_cast<QAbstractItemModel *>(m_state->store()->messageModel())}) {
            // In QtTest mode a broken model contract is reported as a failure of the running test
            // instead of only being logged.
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
            m_resets.push_back(std::make_unique<QSignalSpy>(model, &QAbstractItemModel::modelReset));
        }
        m_otherConversations = std::make_unique<QSignalSpy>(m_state->store()->messageModel(),
                                                            &MessageListModel::conversationChanged);
    }

    // Starts another AppState over the same fixture, and so over the same stores and stored
    // session. The watchers go first because they observe the models of the state being replaced.
    // The new state is not signed in: follow with `signIn` or `init`. The reset counts start again
    // from zero.
    void recreate(AppState::Timings timings = storeTimings())
    {
        m_testers.clear();
        m_resets.clear();
        m_otherConversations.reset();
        m_state = m_fx->create(timings);
        watchModels();
    }

    // Looks only in the own channel's records, and ends the whole test program when there is no
    // match, so use it only for users whose conversation must exist at that point.
    Conv conversationWith(const QString &username) const
    {
        const auto c = findConv(m_state->store()->chats(), [&](const Conv &c) { return c.username == username; });
        if (!c)
            qFatal("no conversation with %s", qPrintable(username));
        return *c;
    }

    // Both channels' lists are asked for with the same path and action; only the WhatsApp request
    // carries a `channel` in its query, so the requests without one are the own list's.
    qsizetype ownListLoads()
    {
        qsizetype n = 0;
        for (const QJsonValue &r : m_fx->received(u"conversations.php?action=list"_s))
            n += r[u"query"_s][u"channel"_s].isUndefined() ? 1 : 0;
        return n;
    }

private Q_SLOTS:
    // One service process serves all the tests; `init` puts its data back before each of them.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        QVERIFY(m_service.control(u"reset"_s).value(u"success"_s).toBool());
        // Comment lines often enough for the shortened idle limit of the event stream.
        QVERIFY(m_service.control(u"config"_s, {{u"sse_ping_seconds"_s, 0.3}}).value(u"success"_s).toBool());
        m_fx = std::make_unique<SignedInFixture>(m_service, storeTimings());
        m_state = m_fx->create();
        watchModels();
        // Returns once the own list is filled and neither a load nor a prefetch is running, so a
        // test's own request counts are not mixed with those of the sign-in.
        QVERIFY(m_fx->signIn(u"alice"_s));
    }

    void cleanup()
    {
        // The two spies exist only once watchModels has run, and the indexes below need both. The
        // list must have changed by row operations alone, while every reset of the messages must
        // be matched by one conversationChanged: opening two different chats may give two resets,
        // a reload of the open chat none.
        if (m_resets.size() == 2) {
            QCOMPARE(m_resets[0]->size(), 0);
            QCOMPARE(m_resets[1]->size(), m_otherConversations->size());
        }
        // The testers and spies go before the fixture, while the models they watch still exist.
        m_testers.clear();
        m_resets.clear();
        m_otherConversations.reset();
        m_fx.reset();
        m_state = nullptr;
    }

    void bothChannelsLists()
    {
        // The own list leaves out the WhatsApp shadow's chat; the WhatsApp list has it.
        QVERIFY(!findConv(m_state->store()->chats(), [](const Conv &c) { return c.waShadow; }));
        // The model may follow the store's list a moment later, hence the retrying comparison.
        QTRY_COMPARE(m_state->store()->conversationModel()->rowCount(), m_state->store()->conversations().size());
        // `conversations` is the shown list, with local network threads merged in, and `chats` the
        // service's records; with no local thread yet, both have the same size.
        QCOMPARE(m_state->store()->conversations().size(), m_state->store()->chats().size());
        QVERIFY(m_state->store()->online());

        QCoro::waitFor(m_state->store()->loadWaConversations());
        QVERIFY(!m_state->store()->waChats().isEmpty());
        QVERIFY(findConv(m_state->store()->waChats(), [](const Conv &c) { return c.waShadow; }));
        QVERIFY(m_state->store()->waLoadedAt());

        // A silent load within 30 s asks nothing; a non-silent one asks again.
        m_fx->forget();
        QCoro::waitFor(m_state->store()->loadWaConversations(true));
        QCOMPARE(m_fx->received(u"channel=whatsapp"_s).size(), 0);
        // The count still runs from the `forget` above, so exactly 1 shows both that this call
        // asked and that the silent one before it did not.
        QCoro::waitFor(m_state->store()->loadWaConversations(false));
        QCOMPARE(m_fx->received(u"channel=whatsapp"_s).size(), 1);
    }

    // A 401 means the session is over only when it answers the own list. On the WhatsApp list it
    // becomes that list's error and leaves the session alone.
    void unauthorizedOwnListSignsOutWhatsAppListDoesNot()
    {
        // The `query` part narrows the fault to the WhatsApp list; without it, an own list load
        // could take the 401 and sign the user out.
        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=list"_s},
                                          {u"query"_s, QJsonObject{{u"channel"_s, u"whatsapp"_s}}},
                                          {u"status"_s, 401}}));
        QCoro::waitFor(m_state->store()->loadWaConversations());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QVERIFY(m_state->store()->waError());
        QVERIFY(m_state->store()->waChats().isEmpty());

        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=list"_s}, {u"status"_s, 401}}));
        QCoro::waitFor(m_state->store()->loadConversations(true));
        // Checked without retries: by the time the load returns, the sign-out has already emptied
        // the list, dropped the token and stopped both realtime loops.
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedOut);
        QVERIFY(m_state->store()->chats().isEmpty());
        QVERIFY(!m_state->api()->token());
        QVERIFY(!m_state->realtime()->sseRunning());
        QVERIFY(!m_state->realtime()->wsRunning());
    }

    // Each row gives the fault, without its path, and the error text the user should see. A text
    // sent by the service is shown as it is; failures without one become "No connection".
    void otherFailuresKeepTheList_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("service error") << QJsonObject{{u"status"_s, 500}, {u"body"_s, QJsonObject{{u"error"_s, u"Down for a bit"_s}}}}
                                       << u"Down for a bit"_s;
        // Dropped more than once: the network layer may resend a request once on its own.
        QTest::newRow("dropped connection") << QJsonObject{{u"drop"_s, true}, {u"times"_s, 3}} << u"No connection"_s;
        // A successful status with an unusable body must count as a failure. Taken as an empty
        // list, it would wipe the conversations on screen.
        QTest::newRow("list that is not a list") << QJsonObject{{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"conversations"_s, 5}}}}
                                                 << u"No connection"_s;
    }

    void otherFailuresKeepTheList()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, error);
        const QList<int> before = idsOf(m_state->store()->chats());
        // A copy changed only here. Its `online` flag stays true throughout, so peerOnline's
        // answers below can differ only by whether the service is answering.
        Conv present = conversationWith(u"bob"_s);
        present.online = true; // as the service listed the peer while it answered
        QVERIFY(m_state->store()->peerOnline(present));
        fault.insert(u"path"_s, u"conversations.php?action=list"_s);
        QVERIFY(m_fx->control(u"fail"_s, fault));
        QCoro::waitFor(m_state->store()->loadConversations());
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(m_state->store()->convError(), std::optional<QString>(error));
        QVERIFY(!m_state->store()->online());
        QVERIFY(!m_state->store()->convLoading());
        QCOMPARE(idsOf(m_state->store()->chats()), before);
        // Nobody's presence is known while the service does not answer; it is again once it does.
        QVERIFY(!m_state->store()->peerOnline(present));
        // The planted fault has been used up by now, so this load gets through and presence counts
        // again.
        QCoro::waitFor(m_state->store()->loadConversations());
        QVERIFY(m_state->store()->peerOnline(present));
    }

    void replyOfAnEarlierSignInChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("list") << 200;
    }

    // A load started under one sign-in may be answered under the next. Applied by mistake, the 401
    // row would sign Bob out and the list row would put Alice's conversations in place of his.
    void replyOfAnEarlierSignInChangesNothing()
    {
        QFETCH(int, status);
        QJsonObject fault{{u"path"_s, u"conversations.php?action=list"_s}, {u"delay_ms"_s, 1500}};
        // For 200 no status is set, so the service answers with its real list for Alice, only 1.5
        // s late.
        if (status != 200)
            fault.insert(u"status"_s, status);
        QVERIFY(m_fx->control(u"fail"_s, fault));
        auto late = m_state->store()->loadConversations(true); // Alice's, answered after she has gone
        // Lets Alice's request leave and take the delayed fault; otherwise Bob's first list load
        // could be the one to meet it.
        QTest::qWait(100);
        QCoro::waitFor(m_state->logout());
        QVERIFY(m_fx->signIn(u"bob"_s));
        const QList<int> bobs = idsOf(m_state->store()->chats());
        // Waits until the old load has ended, so the checks below cannot pass merely because its
        // reply was still on the way. The task can only be moved, not copied.
        QCoro::waitFor(std::move(late));
        QCOMPARE(m_state->sessionState()->stage(), Stage::LoggedIn);
        QCOMPARE(m_state->sessionState()->me()->id, m_fx->myId());
        QCOMPARE(idsOf(m_state->store()->chats()), bobs);
    }

    void selectLoadsAndMarksRead()
    {
        const Conv bob = conversationWith(u"bob"_s);
        // Without unread messages no mark would be sent, and the count of marks below would prove
        // nothing.
        QVERIFY(bob.unreadCount > 0);
        m_fx->forget();
        QCoro::waitFor(m_state->store()->select(bob.id));
        QCOMPARE(m_state->navigation()->selectedId(), std::optional<int>(bob.id));
        QVERIFY(!m_state->store()->messages().value(bob.id).isEmpty());
        QCOMPARE(conversationWith(u"bob"_s).unreadCount, 0);
        // One selection sends one mark-read and one message load, and both have been sent when
        // `select` returns.
        const QJsonArray marks = m_fx->received(u"action=mark_read"_s);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks[0][u"body"_s][u"conversation_id"_s].toInt(), bob.id);
        const QJsonArray loads = m_fx->received(u"messages.php?action=list"_s);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(loads[0][u"query"_s][u"limit"_s].toString(), u"100"_s);
        // The model catches up through the event loop; its rows are compared with the messages the
        // store gives for the selected conversation.
        QTRY_COMPARE(m_state->store()->messageModel()->rowCount(), m_state->store()->messagesFor(*m_state->store()->selected()).size());

        // Selected again with nothing unread: no second mark.
        QCoro::waitFor(m_state->store()->select(bob.id));
        QCOMPARE(m_fx->received(u"action=mark_read"_s).size(), 1);
    }

    void messagesArrivingInTheOpenConversationAreRead_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<Navigation::Tab>("tab");
        QTest::addColumn<bool>("read");
        QTest::newRow("open in the focused window") << true << Navigation::Tab::Chats << true;
        QTest::newRow("window not focused") << false << Navigation::Tab::Chats << false;
        QTest::newRow("another tab") << true << Navigation::Tab::Calls << false;
    }

    // An arriving message is read at once only when its conversation is selected, the Chats tab is
    // shown and the window has the focus. The rows take away the last two conditions one at a
    // time.
    void messagesArrivingInTheOpenConversationAreRead()
    {
        QFETCH(bool, focused);
        QFETCH(Navigation::Tab, tab);
        QFETCH(bool, read);
        const Conv bob = conversationWith(u"bob"_s);
        QCoro::waitFor(m_state->store()->select(bob.id));
        QCOMPARE(conversationWith(u"bob"_s).unreadCount, 0);
        // The messages below are announced by an event, so wait for the stream; an event sent
        // before it is connected might not come in time.
        QVERIFY(QTest::qWaitFor([&] { return m_state->realtime()->sseStream()->connected(); }, 10000));
        m_state->navigation()->setTab(tab);
        m_fx->window.isFocused = focused;
        m_fx->forget();
        for (const QString &text : {u"one"_s, u"two"_s}) {
            QVERIFY(m_fx->control(u"send"_s, {{u"from"_s, u"bob"_s}, {u"conversation_id"_s, bob.id}, {u"content"_s, text}}));
            // The event's reload brings the message.
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(m_state->store()->messages().value(bob.id).cbegin(),
                                                 m_state->store()->messages().value(bob.id).cend(),
                                                 [&](const Msg &m) { return m.content == text; }), 10000);
            // Unread adds up per message: after "one" it is 1 + 0 = 1, after "two" 1 + 1 = 2. When
            // the conversation is being read it returns to 0 each time, possibly after showing the
            // service's count for a moment.
            QTRY_COMPARE_WITH_TIMEOUT(conversationWith(u"bob"_s).unreadCount, read ? 0 : 1 + (text == u"two"), 15000);
        }
        // Leaves time for a late mark-read or reload that would change the count after it first
        // looked right.
        QTest::qWait(300);
        QCOMPARE(conversationWith(u"bob"_s).unreadCount, read ? 0 : 2);
        const QJsonArray marks = m_fx->received(u"action=mark_read"_s);
        QCOMPARE(marks.size() > 0, read);
        for (const QJsonValue &mark : marks)
            QCOMPARE(mark[u"body"_s][u"conversation_id"_s].toInt(), bob.id);
        if (read) {
            // The service counts it read: its next list agrees.
            QCoro::waitFor(m_state->store()->loadConversations(true));
            QCOMPARE(conversationWith(u"bob"_s).unreadCount, 0);
            // At most one mark for each of the two messages: the reload just made, with nothing
            // unread, must not send another.
            QVERIFY(m_fx->received(u"action=mark_read"_s).size() <= 2);
        }
    }

    // A local network thread lives only on this side, so opening and reading it must never reach
    // the service.
    void localNetworkChatSelectsWithoutRequests()
    {
        // The store handles the signal before the emit returns, which is why the checks that
        // follow need no waiting.
        Q_EMIT m_state->lan()->messageReceived(lanText(777, u"Pat"_s, u"psst"_s));
        const auto lan = findConv(m_state->store()->conversations(), [](const Conv &c) { return c.id == -777; });
        QVERIFY(lan);
        QCOMPARE(lan->unreadCount, 1);
        QCOMPARE(lan->title, u"Pat"_s);
        QCOMPARE(lan->lastMessageContent, u"psst"_s);
        QCOMPARE(m_fx->window.log.filter(u"toast:"_s), QStringList{u"toast:Pat|psst"_s});
        m_fx->forget();
        QCoro::waitFor(m_state->store()->select(-777));
        QTest::qWait(100);
        // Neither count can be negative, so a sum of 0 means that neither script was asked.
        QCOMPARE(m_fx->received(u"messages.php"_s).size() + m_fx->received(u"conversations.php"_s).size(), 0);
        QCOMPARE(findConv(m_state->store()->conversations(), [](const Conv &c) { return c.id == -777; })->unreadCount, 0);
        QTRY_COMPARE(m_state->store()->messageModel()->rowCount(), 1);

        // With that chat open in the focused window, the next text counts nothing and shows nothing.
        Q_EMIT m_state->lan()->messageReceived(lanText(777, u"Pat"_s, u"again"_s));
        // Local unread counts are kept under the plain uid, 777, not under the conversation id
        // -777.
        QCOMPARE(m_state->store()->lanChats().unread.value(777), 0);
        QCOMPARE(m_fx->window.log.filter(u"toast:"_s).size(), 1);
        QTRY_COMPARE(m_state->store()->messageModel()->rowCount(), 2);
    }

    void localTextCountsOnTheServiceConversation()
    {
        Conv carol = conversationWith(u"carol"_s);
        // The sender's user id ties a local text to a service conversation. Only with Carol's own
        // id does the text join her chat instead of opening a thread of its own.
        const int carolId = *carol.otherUserId;
        // Muted before the text arrives, to show that muting silences the notification but still
        // lets the unread count rise to 1.
        QCoro::waitFor(m_state->store()->muteChat(carol));
        QVERIFY(conversationWith(u"carol"_s).muted);
        Q_EMIT m_state->lan()->messageReceived(lanText(carolId, u"Carol"_s, u"over here"_s));
        QCOMPARE(conversationWith(u"carol"_s).unreadCount, 1);
        // Shown inside her service conversation; reading the view writes it into the record.
        const QList<Conv> view = m_state->store()->conversations();
        QVERIFY(!findConv(view, [&](const Conv &c) { return c.id == -carolId; }));
        QCOMPARE(findConv(view, [&](const Conv &c) { return c.id == carol.id; })->lastMessageContent, u"over here"_s);
        QCOMPARE(conversationWith(u"carol"_s).lastMessageContent, u"over here"_s);
        QVERIFY(m_fx->window.log.filter(u"toast:"_s).isEmpty()); // muted
    }

    // One lookup by id for every screen: the shown list (with the local-network threads), then either channel's
    // records; what it gives follows a reload.
    void conversationById()
    {
        const Conv bob = conversationWith(u"bob"_s);
        // Compares the whole record, not just the id.
        QCOMPARE(m_state->store()->conversation(bob.id), std::optional(bob));
        QCOMPARE(m_state->store()->conversation(0), std::nullopt);
        QCOMPARE(m_state->store()->conversation(987654), std::nullopt);

        // The WhatsApp list's chats are found while the own channel is shown, and so is a local-network thread
        // that only the shown list has.
        QCoro::waitFor(m_state->store()->loadWaConversations());
        const auto shadow = findConv(m_state->store()->waChats(), [](const Conv &c) { return c.waShadow; });
        QVERIFY(shadow);
        QVERIFY(!m_state->navigation()->isWa());
        QCOMPARE(m_state->store()->conversation(shadow->id), shadow);
        Q_EMIT m_state->lan()->messageReceived(lanText(777, u"Pat"_s, u"psst"_s));
        const auto lan = m_state->store()->conversation(-777);
        QVERIFY(lan);
        QVERIFY(lan->lanOnly);
        QCOMPARE(lan->title, u"Pat"_s);

        // Read here while the mark-read fails: the reload brings the service's count back, and the lookup has it.
        QVERIFY(bob.unreadCount > 0);
        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=mark_read"_s}, {u"status"_s, 503}}));
        QCoro::waitFor(m_state->store()->select(bob.id));
        // The count is cleared here even though the service refused the mark-read, so the two
        // sides now disagree until the next list.
        QCOMPARE(m_state->store()->conversation(bob.id)->unreadCount, 0);
        // Lets background message loads finish first, so that the reload below is the only thing
        // that can change the count.
        QTRY_VERIFY(!m_state->store()->prefetching());
        m_fx->window.isFocused = false; // else what the open conversation holds is read as it comes
        QCoro::waitFor(m_state->store()->loadConversations(true));
        QCOMPARE(m_state->store()->conversation(bob.id)->unreadCount, bob.unreadCount);
    }

    // A silent reload that brings the list it brought last changes nothing: no notification, no cache write.
    // A record changed here since goes back to what the service lists; a list changed on the service is read,
    // shown and written.
    void silentReloadOfAnUnchangedList()
    {
        const JsonStore cache(u"chat_list"_s, m_fx->support.path());
        // A marker in place of the real cache: any write of the list would replace it, so finding
        // "[]" later proves that none happened.
        QVERIFY(cache.write(m_fx->myId(), "[]"_ba)); // stays until the list is written again
        const QList<Conv> listed = m_state->store()->chats();
        QTest::qWait(20); // what the sign-in changed has been told
        QSignalSpy changes(m_state, &AppState::changed);
        QCoro::waitFor(m_state->store()->loadConversations(true));
        // Changes are announced through the event loop, so give one time to arrive before counting
        // none.
        QTest::qWait(20);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(m_state->store()->chats(), listed);
        QCOMPARE(cache.read(m_fx->myId()), std::optional("[]"_ba));

        // The mark-read fails: the unread count cleared here comes back with the same reply.
        const Conv bob = conversationWith(u"bob"_s);
        QVERIFY(bob.unreadCount > 0);
        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=mark_read"_s}, {u"status"_s, 503}}));
        QCoro::waitFor(m_state->store()->select(bob.id));
        QCOMPARE(conversationWith(u"bob"_s).unreadCount, 0);
        QTRY_VERIFY(!m_state->store()->prefetching());
        changes.clear();
        m_fx->window.isFocused = false; // else what the open conversation holds is read as it comes
        QCoro::waitFor(m_state->store()->loadConversations(true));
        // Exactly one notification: the reply equals the last one, but the local record had moved
        // away from it, so putting it back is a visible change.
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(conversationWith(u"bob"_s).unreadCount, bob.unreadCount);
        QCOMPARE(m_state->store()->chats(), listed);
        // The cache holds what the service listed, and that did not change, so restoring the local
        // record writes nothing.
        QCOMPARE(cache.read(m_fx->myId()), std::optional("[]"_ba));

        // Muted on the service: the next reply differs and is read and written.
        QCoro::waitFor(m_state->store()->muteChat(bob));
        QVERIFY(conversationWith(u"bob"_s).muted);
        QCoro::waitFor(m_state->store()->loadConversations(true));
        QVERIFY(conversationWith(u"bob"_s).muted);
        const auto written = cache.read(m_fx->myId());
        QVERIFY(written && *written != "[]");
        const auto cached = Conv::listFromJson(*written);
        QVERIFY(cached);
        QVERIFY(findConv(*cached, [&](const Conv &c) { return c.id == bob.id && c.muted; }));
    }

    void muteAndPinToggle()
    {
        const Conv bob = conversationWith(u"bob"_s);
        QCoro::waitFor(m_state->store()->muteChat(bob));
        QVERIFY(conversationWith(u"bob"_s).muted);
        // Looked up again because `bob` is a copy from before the first toggle and still says
        // unmuted.
        QCoro::waitFor(m_state->store()->muteChat(conversationWith(u"bob"_s)));
        QVERIFY(!conversationWith(u"bob"_s).muted);

        m_fx->forget();
        QCoro::waitFor(m_state->store()->pinChat(bob));
        QVERIFY(conversationWith(u"bob"_s).pinned);
        // Pinning asks for the own list once more. The check after this load shows that the pin
        // comes from the service and is not just a local flag.
        QTRY_COMPARE(ownListLoads(), 1);
        QTRY_VERIFY(!m_state->store()->convLoading());
        QVERIFY(conversationWith(u"bob"_s).pinned); // as the service now lists it
        QCOMPARE(m_state->store()->conversations().first().id, bob.id);

        // A failure changes nothing.
        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=mute"_s}, {u"status"_s, 500}}));
        QCoro::waitFor(m_state->store()->muteChat(bob));
        QVERIFY(!conversationWith(u"bob"_s).muted);
    }

    // deleteChat gives nothing on success and the error text on failure. Success also clears the
    // selection if that chat was open; a failure must leave the conversation in the list.
    void deleteChat()
    {
        const Conv bob = conversationWith(u"bob"_s);
        QCoro::waitFor(m_state->store()->select(bob.id));
        QCOMPARE(QCoro::waitFor(m_state->store()->deleteChat(bob)), std::nullopt);
        QVERIFY(!m_state->navigation()->selectedId());
        QVERIFY(!findConv(m_state->store()->chats(), [&](const Conv &c) { return c.id == bob.id; }));

        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=delete"_s}, {u"drop"_s, true}, {u"times"_s, 3}}));
        const Conv carol = conversationWith(u"carol"_s);
        QCOMPARE(QCoro::waitFor(m_state->store()->deleteChat(carol)), std::optional<QString>(u"No connection"_s));
        QVERIFY(findConv(m_state->store()->chats(), [&](const Conv &c) { return c.id == carol.id; }));
    }

    void restartStartsFromTheStores()
    {
        const QList<int> listed = idsOf(m_state->store()->chats());
        Q_EMIT m_state->lan()->messageReceived(lanText(888, u"Lou"_s, u"kept"_s));
        const JsonStore lanStore(u"lan_chats"_s, m_fx->support.path());
        // The local threads are saved after a short delay, so wait for the file before starting
        // the next run.
        QTRY_VERIFY(lanStore.read(m_fx->myId()));
        QVERIFY(QFile::exists(JsonStore(u"chat_list"_s, m_fx->support.path()).path(m_fx->myId())));

        // The next run finds the service unreachable.
        QVERIFY(m_fx->control(u"fail"_s, {{u"path"_s, u"conversations.php?action=list"_s}, {u"drop"_s, true}, {u"times"_s, QJsonValue()}}));
        recreate();
        // Plain `init` restores the session stored at the first sign-in; `signIn` would first get
        // a new token and store it.
        QCoro::waitFor(m_state->init());
        // Wait for the failed load before checking the list: only then is it certain that the
        // failure left the cached conversations in place.
        QTRY_COMPARE(m_state->store()->convError(), std::optional<QString>(u"No connection"_s));
        QCOMPARE(idsOf(m_state->store()->chats()), listed);
        const auto lan = findConv(m_state->store()->conversations(), [](const Conv &c) { return c.id == -888; });
        QVERIFY(lan);
        QCOMPARE(lan->title, u"Lou"_s);
        QCOMPARE(lan->lastMessageContent, u"kept"_s);
        QCOMPARE(lan->unreadCount, 1);
    }

    void pendingLocalSaveWrittenForItsUser_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("sign-out") << false;
        QTest::newRow("dispose") << true;
    }

    void pendingLocalSaveWrittenForItsUser()
    {
        QFETCH(bool, dispose);
        AppState::Timings timings = storeTimings();
        // Far longer than the test takes, so a file found below can only have been written by the
        // sign-out or the dispose, not by the timer.
        timings.lanSaveDelay = 60s;
        recreate(timings);
        QVERIFY(m_fx->signIn(u"alice"_s));
        Q_EMIT m_state->lan()->messageReceived(lanText(999, u"Max"_s, u"last words"_s));
        if (dispose)
            m_state->dispose();
        else
            QCoro::waitFor(m_state->logout());
        const JsonStore lanStore(u"lan_chats"_s, m_fx->support.path());
        // The fixture keeps its own copy of the user, so the id is still known after the session
        // has ended.
        const auto stored = lanStore.read(m_fx->myId());
        QVERIFY(stored);
        QVERIFY(stored->contains("last words"));
        // Nothing may be stored under user id 0, where a save made after the user was cleared
        // would end up.
        QVERIFY(!lanStore.read(0));
        if (!dispose)
            QVERIFY(m_state->store()->lanChats().threads.isEmpty()); // emptied after the write
    }

    // A message still marked as sending when the program stopped has no send left to finish it, so
    // loading turns it into a failed one.
    void storedSendingReadsBackFailed()
    {
        const JsonStore lanStore(u"lan_chats"_s, m_fx->support.path());
        // Written behind the running state's back. No local text has arrived in this test, so no
        // save is pending that could overwrite it at the sign-out; the next sign-in then reads it,
        // with the key "31" becoming uid 31.
        QVERIFY(lanStore.write(m_fx->myId(), R"({"31":{"name":"Ida","unread":0,"msgs":[{"id":-5,"s":0,"at":"2024-05-01T10:00:00.000","t":"cut off","n":"","st":"sending"}]}})"));
        QCoro::waitFor(m_state->logout());
        QVERIFY(m_fx->signIn(u"alice"_s));
        const QList<Msg> thread = m_state->store()->lanChats().threads.value(31);
        QCOMPARE(thread.size(), 1);
        QCOMPARE(thread[0].status, u"failed"_s);
    }
};

// Runs with an event loop but no graphical application; the fixture's recording window takes the
// place of a real one.
QTEST_GUILESS_MAIN(AppStateStoreTest)
#include "tst_app_state_store.moc"
