// Text and file sends end to end against the development service: where a message ends on every path of
// success and failure, the fields each send carries, and the reply target around a send.
#include "support/app_state_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// The sendPath and sendFileOutcomes rows compare these texts exactly with what the client reports,
// so new wording in the client has to be repeated here. A text send that gets no usable answer
// reports noConnection, while a file send in the same situation reports uploadFailed. refusedText
// goes the other way round: failFor puts it into the service's answer and the client has to show
// it unchanged.
const QString noConnection = u"No connection. Check your internet."_s;
const QString uploadFailed = u"Upload failed. Check your connection."_s;
const QString refusedText = u"You can't message this person"_s;
const QString tooLarge = u"This file is too large. Try a smaller photo or a shorter video."_s;

// Returns a copy, so later changes in the store do not show in it. A conversation without an entry
// gives an empty list too; tests that need to tell the two apart ask messages().contains()
// instead.
QList<Msg> serverList(const AppState *state, int convId)
{
    return state->store()->messages().value(convId);
}

// A peer without a thread gives a null pointer here, which becomes an empty list so that callers
// can check sizes directly.
QList<Msg> lanThread(const AppState *state, int peer)
{
    const QList<Msg> *thread = state->store()->lanChats().findThread(peer);
    return thread ? *thread : QList<Msg>{};
}

// The content is optional, and a message without one equals no string, not even an empty one.
QList<Msg> withContent(const QList<Msg> &list, const QString &content)
{
    QList<Msg> out;
    for (const Msg &m : list) {
        if (m.content == content)
            out.append(m);
    }
    return out;
}

// File messages are looked up by name because a local file message has no text to search for.
QList<Msg> withFileName(const QList<Msg> &list, const QString &name)
{
    QList<Msg> out;
    for (const Msg &m : list) {
        if (m.fileName == name)
            out.append(m);
    }
    return out;
}

} // namespace

// One service runs for the whole class, while each test row gets its own signed-in client. A test
// sets up a fault or a delay at the service, acts through the client, then compares the client's
// store with the requests the service recorded.
class SendTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    // Built on m_service and declared after it, so it is also destroyed before it.
    std::unique_ptr<SignedInFixture> m_fx;
    // Points to the state held by m_fx and is not owned here. It can be used from init() until
    // cleanup() and is set again for the next row.
    AppState *m_state = nullptr;

    QString fieldOf(const QJsonObject &multipartBody, const QString &name) const
    {
        return multipartBody.value(u"fields"_s).toObject().value(name).toString();
    }

    // A message of bob in the chat with alice, to reply to.
    qint64 messageFromBob(const QString &content)
    {
        // The message is created at the service, not through the client under test, so it has a
        // real service id. If the answer lacks the message or its id, the chain of empty JSON
        // values ends in 0.
        const QJsonObject sent = m_service.control(u"send"_s, {{u"from"_s, u"bob"_s}, {u"to"_s, u"alice"_s}, {u"content"_s, content}});
        return sent.value(u"message"_s).toObject().value(u"id"_s).toInteger();
    }

    // Any other word, such as "success", matches no branch and leaves the service answering
    // normally. The portal page and the cut reply both come with status 200, so only reading the
    // body can tell them from a success. The time-out answer waits 4000 ms and then carries status
    // 500: a client that waited for it would report a server error instead of noConnection, and
    // the row would fail.
    void failFor(const QString &path, const QString &how)
    {
        if (how == u"refusal")
            m_fx->fail(path, {{u"status"_s, 403}, {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, refusedText}}}});
        else if (how == u"no connection")
            m_fx->fail(path, {{u"drop"_s, true}});
        else if (how == u"time-out")
            m_fx->fail(path, {{u"delay_ms"_s, 4000}, {u"status"_s, 500}});
        else if (how == u"portal page")
            m_fx->fail(path, {{u"status"_s, 200}, {u"raw"_s, u"<html><body>Sign in to the Wi-Fi</body></html>"_s}});
        else if (how == u"reply cut short")
            m_fx->fail(path, {{u"status"_s, 200}, {u"raw"_s, u"{\"success\": tr"_s}});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // The service outlives the row, so it is reset before the new client signs in. Checks such
        // as received(path).size() == 1 count from this point.
        m_service.control(u"reset"_s);
        m_fx = std::make_unique<SignedInFixture>(m_service, sendTimings());
        QVERIFY(m_fx->signIn());
        m_state = m_fx->state;
    }

    // Qt Test calls this after failed rows as well, so no client is carried over to the next one.
    void cleanup() { m_fx.reset(); }

    // Service result x peer on the local network x local-network result: where the text ends, its status and
    // the error shown (none when the local network delivered it).
    void sendPath_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("service"); // success, refusal, no connection, time-out, portal page, reply cut short
        QTest::addColumn<QString>("peer");    // none, reachable, unreachable port
        QTest::addColumn<QString>("ends");    // service, conversation, lan
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sendError");

        const QString bob = u"Bob Brown"_s;
        // Together the rows say when a text may go over the local network: the service gave no
        // answer, the chat is with one person, and that person's device accepts the message. The
        // portal page and cut reply rows have no peer, so they fix only the status and the error
        // text.
        QTest::newRow("sent") << bob << "success" << "none" << "service" << "sent" << "";
        QTest::newRow("sent, peer ignored") << bob << "success" << "reachable" << "service" << "sent" << "";
        QTest::newRow("refused") << bob << "refusal" << "none" << "conversation" << "failed" << refusedText;
        // A refusal is an answer. The reachable peer must get nothing, or a block at the service
        // could be bypassed over the local network.
        QTest::newRow("refused, not sent around the service")
            << bob << "refusal" << "reachable" << "conversation" << "failed" << refusedText;
        QTest::newRow("no connection") << bob << "no connection" << "none" << "conversation" << "failed" << noConnection;
        QTest::newRow("no connection, over the local network")
            << bob << "no connection" << "reachable" << "lan" << "sent" << "";
        // When both ways fail, the message stays in the conversation and not in the local network
        // thread, and the error is the one from the service attempt.
        QTest::newRow("no connection, local network fails")
            << bob << "no connection" << "unreachable port" << "conversation" << "failed" << noConnection;
        QTest::newRow("time-out") << bob << "time-out" << "none" << "conversation" << "failed" << noConnection;
        QTest::newRow("time-out, over the local network")
            << bob << "time-out" << "reachable" << "lan" << "sent" << "";
        QTest::newRow("time-out, local network fails")
            << bob << "time-out" << "unreachable port" << "conversation" << "failed" << noConnection;
        QTest::newRow("portal page") << bob << "portal page" << "none" << "conversation" << "failed" << noConnection;
        QTest::newRow("reply cut short") << bob << "reply cut short" << "none" << "conversation" << "failed" << noConnection;
        // Bob is reachable here too, but delivering to one member would not deliver to the group,
        // so the send has to fail.
        QTest::newRow("group, no connection")
            << u"Weekend Trip"_s << "no connection" << "reachable" << "conversation" << "failed" << noConnection;
    }

    void sendPath()
    {
        // QFETCH finds a column by the variable's name, and the type has to be the one given to
        // addColumn; a mismatch shows up only at run time.
        QFETCH(QString, title);
        QFETCH(QString, service);
        QFETCH(QString, peer);
        QFETCH(QString, ends);
        QFETCH(QString, status);
        QFETCH(QString, sendError);

        const Conv conv = m_fx->conversation(title);
        QVERIFY(conv.id > 0);
        // Bob's user id at the service. It is used for the group row as well, which is how a
        // reachable peer exists there although the chat is not with him.
        const int bobId = 2;
        std::unique_ptr<LanService> peerService;
        std::unique_ptr<QSignalSpy> peerReceived;
        if (peer == u"reachable") {
            peerService = m_fx->startPeer(bobId, u"Bob Brown"_s);
            // A spy records only signals emitted after it is created, so it has to exist before
            // the send. It stays null in rows without a listening peer, and the last block is then
            // skipped.
            peerReceived = std::make_unique<QSignalSpy>(peerService.get(), &LanService::messageReceived);
        } else if (peer == u"unreachable port") {
            // The peer is announced and counts as reachable, but nothing listens on its port, so
            // the client finds out only when it tries to deliver.
            m_fx->announcePeer(bobId, u"Bob Brown"_s, SignedInFixture::closedTcpPort());
        }
        // Discovery takes time. A send before the peer is known would test the row as if its peer
        // were "none".
        if (peer != u"none")
            QTRY_VERIFY(m_state->lan()->isReachable(bobId));
        failFor(u"messages.php?action=send"_s, service);

        // The row's name makes the text unique, so it can serve as the search key in both lists.
        const QString text = u"path "_s + QString::fromLatin1(QTest::currentDataTag());
        const qsizetype listLoads = m_service.received(u"conversations.php?action=list"_s).size();
        // The added white space checks trimming: "  path refused\n" has to be stored, and found
        // below, as "path refused".
        QCoro::waitFor(m_state->messaging()->sendText(conv, u"  "_s + text + u"\n"_s));

        QCOMPARE(m_state->messaging()->sendError().value_or(QString()), sendError);
        const QList<Msg> inConversation = withContent(serverList(m_state, conv.id), text);
        const QList<Msg> inThread = withContent(lanThread(m_state, bobId), text);
        if (ends == u"service") {
            // Exactly one match also rules out a local message left next to the service's copy,
            // which would give 2.
            QCOMPARE(inConversation.size(), 1);
            QVERIFY2(inConversation.first().id > 0, "the server's copy replaces the local message");
            QVERIFY(inThread.isEmpty());
            // and the conversation list follows
            QTRY_VERIFY(m_service.received(u"conversations.php?action=list"_s).size() > listLoads);
        } else if (ends == u"conversation") {
            QCOMPARE(inConversation.size(), 1);
            // Local messages have negative ids and service messages positive ones, so the sign
            // tells which copy this is.
            QVERIFY(inConversation.first().id < 0);
            QCOMPARE(inConversation.first().status, status);
            QVERIFY(!inConversation.first().viaLan);
            // The failed message has to stay at the end, where the user wrote it. Sorting by plain
            // id would move its negative id to the top.
            QCOMPARE(serverList(m_state, conv.id).last().id, inConversation.first().id);
            QVERIFY(inThread.isEmpty());
        } else {
            QVERIFY(inConversation.isEmpty());
            QCOMPARE(inThread.size(), 1);
            QCOMPARE(inThread.first().status, status);
            QVERIFY(inThread.first().viaLan);
            QVERIFY(inThread.first().id < 0);
        }
        if (peerReceived) {
            const bool overLan = ends == u"lan";
            // Delivery to the peer runs on its own schedule, so a count of 1 is waited for; an
            // expected 0 matches at once.
            QTRY_COMPARE(peerReceived->size(), overLan ? 1 : 0);
            if (overLan) {
                // The outer first() picks the emission, the inner one its first argument.
                const auto message = peerReceived->first().first().value<LanMessage>();
                QCOMPARE(message.text, text);
                // The sender as the peer sees it: 1 is the id of alice, who is signed in on this
                // client.
                QCOMPARE(message.uid, 1);
            }
        }
    }

    // The text shows at once as the user's own "sending" message with an id from the microsecond clock.
    void localFirst()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        // Both answers are held back for 600 ms, so neither can replace its local message before
        // the list is read.
        m_service.control(u"delay"_s, {{u"path"_s, u"messages.php?action=send"_s}, {u"ms"_s, 600}, {u"times"_s, 2}});
        // Ids are the negated clock in microseconds, so a later message has a smaller id. At
        // 1,000,000 ms this is -1,000,000,000, and a message made 2 ms later gets about
        // -1,000,002,000. The millisecond clock cuts off the fraction, which keeps this value an
        // upper limit.
        const qint64 before = -QDateTime::currentMSecsSinceEpoch() * 1000;
        // A QCoro task starts running at the call and returns at its first wait. The local message
        // is therefore already in the store when sendText returns, without the event loop having
        // run.
        auto first = m_state->messaging()->sendText(conv, u" one "_s);
        auto second = m_state->messaging()->sendText(conv, u"two"_s);
        const QList<Msg> list = serverList(m_state, conv.id);
        QCOMPARE(list.size() >= 2, true);
        // These refer into the copied list, so they keep showing the "sending" state whatever the
        // store does later.
        const Msg &a = list[list.size() - 2];
        const Msg &b = list.last();
        QCOMPARE(a.content, std::optional<QString>(u"one"_s));
        QCOMPARE(b.content, std::optional<QString>(u"two"_s));
        for (const Msg &m : {a, b}) {
            QCOMPARE(m.status, u"sending"_s);
            QCOMPARE(m.senderId, m_state->sessionState()->me()->id);
            QCOMPARE(m.type, u"text"_s);
            // The id may lie at most 10,000,000 microseconds, which is 10 seconds, past the start
            // of the test; a clock in another unit would fall outside this range.
            QVERIFY(m.id <= before && m.id > before - 10'000'000);
        }
        // The second message needs a smaller id even when both are made within the same
        // millisecond. This proves that the ids are distinct and keep the order of writing.
        QVERIFY(b.id < a.id);
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QVERIFY(!m_state->messaging()->sendError());
        QCOMPARE(withContent(serverList(m_state, conv.id), u"two"_s).first().id > 0, true);
    }

    void inFlightSurvivesReload_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("fails");
        QTest::newRow("text that fails") << false << true;
        QTest::newRow("text that is sent") << false << false;
        QTest::newRow("upload that fails") << true << true;
        QTest::newRow("upload that is sent") << true << false;
    }

    // A reload that lands while a send is under way (the periodic refresh, another message) keeps the message
    // that is still being sent; it ends as failed, or as the service's copy alone.
    void inFlightSurvivesReload()
    {
        QFETCH(bool, file);
        QFETCH(bool, fails);
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        // Without a status the fault only slows the request down and the send then succeeds;
        // adding 500 turns it into a failure after the same delay.
        QJsonObject fault{{u"delay_ms"_s, 600}};
        if (fails)
            fault.insert(u"status"_s, 500);
        m_fx->fail(u"messages.php?action=send"_s, fault, 1);
        const QString name = u"survivor "_s + QString::fromLatin1(QTest::currentDataTag());
        // Reads the store afresh at each call, so the same check serves before, during and after
        // the reload.
        const auto mine = [&] {
            return file ? withFileName(serverList(m_state, conv.id), name) : withContent(serverList(m_state, conv.id), name);
        };
        std::optional<QString> answer;
        bool done = false;
        // The coroutine goes on using this lambda's captures after its first wait, so the lambda
        // is a named local that lives until the wait for done, and not a temporary called in
        // place.
        auto sending = [&]() -> QCoro::Task<void> {
            if (file)
                answer = co_await m_state->messaging()->sendFile(conv, QByteArray(512, 'f'), name, u"file"_s);
            else
                co_await m_state->messaging()->sendText(conv, name);
            done = true;
        };
        // The returned task is not kept; the end of the send is read from done, and a file send's
        // result from answer.
        sending();
        QCOMPARE(mine().size(), 1);
        QCoro::waitFor(m_state->store()->loadMessages(conv.id, true));
        // The reload has to finish inside the 600 ms delay. If the send were already over, the
        // checks below would prove nothing about a message in flight.
        QVERIFY(!done);
        QCOMPARE(mine().size(), 1);
        QCOMPARE(mine().first().status, u"sending"_s);
        QVERIFY(mine().first().id < 0);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);

        QCOMPARE(mine().size(), 1);
        if (fails) {
            QVERIFY(mine().first().id < 0);
            QCOMPARE(mine().first().status, u"failed"_s);
            // A text send leaves its error in sendError(), while sendFile returns its own. The
            // text is the one the service gives for an injected status without a body.
            if (!file)
                QCOMPARE(m_state->messaging()->sendError(), std::optional<QString>(u"Injected failure (500)"_s));
            // Later reloads keep the failed message where it is.
            QCoro::waitFor(m_state->store()->loadMessages(conv.id, true));
            QCOMPARE(mine().size(), 1);
            QCOMPARE(mine().first().status, u"failed"_s);
        } else {
            QVERIFY2(mine().first().id > 0, "the service's copy replaces the local one");
            // An empty optional is how sendFile reports success. For a text send answer is never
            // set, so the check holds there by itself.
            QVERIFY(!answer);
        }
    }

    void whiteSpaceSendsNothing()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        const QList<Msg> before = serverList(m_state, conv.id);
        // Nothing is left after trimming, so the send has to stop before it adds a local message
        // and before it makes a request. The two checks below cover one each.
        QCoro::waitFor(m_state->messaging()->sendText(conv, u" \n\t "_s));
        QCOMPARE(serverList(m_state, conv.id), before);
        QVERIFY(m_service.received(u"messages.php?action=send"_s).isEmpty());
    }

    // A chat that exists only on the local network never asks the service; the message joins the peer's
    // thread after the attempt, sent or failed, and the peer's name is kept.
    void localNetworkOnly_data()
    {
        QTest::addColumn<bool>("peerListens");
        QTest::addColumn<QString>("status");
        QTest::newRow("delivered") << true << "sent";
        QTest::newRow("not delivered") << false << "failed";
    }

    void localNetworkOnly()
    {
        QFETCH(bool, peerListens);
        QFETCH(QString, status);
        const int peer = 42;
        std::unique_ptr<LanService> peerService;
        if (peerListens)
            peerService = m_fx->startPeer(peer, u"Nina"_s);
        else
            m_fx->announcePeer(peer, u"Nina"_s, SignedInFixture::closedTcpPort());
        QTRY_VERIFY(m_state->lan()->isReachable(peer));

        Conv conv;
        // A chat known only from the local network uses the negated peer id, here -42. That keeps
        // it apart from service conversations, whose ids are above 0.
        conv.id = -peer;
        conv.otherUserId = peer;
        conv.lanOnly = true;
        // Differs on purpose from the announced name "Nina", so the check on names shows which of
        // the two is kept: the conversation's title.
        conv.title = u"Nina at home"_s;
        conv.lastMessageType = std::nullopt;
        QCoro::waitFor(m_state->messaging()->sendText(conv, u"hello over lan"_s));

        const QList<Msg> thread = lanThread(m_state, peer);
        QCOMPARE(thread.size(), 1);
        QCOMPARE(thread.first().content, std::optional<QString>(u"hello over lan"_s));
        QCOMPARE(thread.first().status, status);
        QVERIFY(thread.first().viaLan);
        QCOMPARE(m_state->store()->lanChats().names.value(peer), u"Nina at home"_s);
        // Asks for the key itself, because serverList would give an empty list whether or not an
        // entry had been created.
        QVERIFY(!m_state->store()->messages().contains(conv.id));
        // Holds for the undelivered row too: the failure shows only in the message's status.
        QVERIFY(!m_state->messaging()->sendError());
        QVERIFY(m_service.received(u"messages.php?action=send"_s).isEmpty());
        QVERIFY(m_service.received(u"whatsapp-relay.php?action=send"_s).isEmpty());
    }

    // What each send carries: reply_to_id only for a service message and never through the WhatsApp relay;
    // the duration only when above 0.
    void requestFields_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("kind");   // text or a file type
        QTest::addColumn<QString>("target"); // none, service, local
        QTest::addColumn<int>("duration");
        QTest::addColumn<bool>("sendsReply");
        QTest::addColumn<bool>("sendsDuration");

        QTest::newRow("text, reply to a service message") << "kestrivel" << "text" << "service" << 0 << true << false;
        QTest::newRow("text, reply to a local message") << "kestrivel" << "text" << "local" << 0 << false << false;
        QTest::newRow("text, no reply") << "kestrivel" << "text" << "none" << 0 << false << false;
        QTest::newRow("text, whatsapp channel") << "whatsapp" << "text" << "service" << 0 << false << false;
        QTest::newRow("file, duration 0") << "kestrivel" << "file" << "none" << 0 << false << false;
        QTest::newRow("voice note") << "kestrivel" << "audio" << "none" << 7 << false << true;
        QTest::newRow("file, reply to a service message") << "kestrivel" << "image" << "service" << 0 << true << false;
        QTest::newRow("file, reply to a local message") << "kestrivel" << "image" << "local" << 0 << false << false;
    }

    void requestFields()
    {
        QFETCH(QString, channel);
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(int, duration);
        QFETCH(bool, sendsReply);
        QFETCH(bool, sendsDuration);

        const bool whatsApp = channel == u"whatsapp";
        if (whatsApp)
            m_state->navigation()->setChannel(Navigation::Channel::WhatsApp);
        const Conv conv = whatsApp ? m_fx->conversation(u"Zara Khan"_s, u"whatsapp"_s) : m_fx->conversation(u"Bob Brown"_s);
        QVERIFY(conv.id > 0);
        Msg replyTarget;
        // The negative id makes this a local message, which the service could not look up. With
        // "none" the value is built but never set as the reply target.
        replyTarget.id = target == u"service" ? messageFromBob(u"to reply to"_s) : -123456;
        if (target != u"none")
            m_state->messaging()->setReply(conv.id, replyTarget);

        const QString script = whatsApp ? u"whatsapp-relay.php?action=send"_s : u"messages.php?action=send"_s;
        if (kind == u"text") {
            QCoro::waitFor(m_state->messaging()->sendText(conv, u"fields"_s));
            QVERIFY(!m_state->messaging()->sendError());
            const QList<QJsonObject> sent = m_fx->bodies(script);
            QCOMPARE(sent.size(), 1);
            const QJsonObject body = sent.first();
            // A text goes out as JSON, where toInt() gives 0 for a string, so this also checks
            // that the id is sent as a number.
            QCOMPARE(body.value(u"conversation_id"_s).toInt(), conv.id);
            QCOMPARE(body.value(u"content"_s).toString(), u"fields"_s);
            // The relay's request has no type key at all, while the service's own request names it
            // even for plain text.
            QCOMPARE(body.contains(u"type"_s), !whatsApp);
            QCOMPARE(body.contains(u"reply_to_id"_s), sendsReply);
            if (sendsReply)
                QCOMPARE(body.value(u"reply_to_id"_s).toInteger(), replyTarget.id);
        } else {
            const auto result = QCoro::waitFor(m_state->messaging()->sendFile(conv, QByteArray(64, 'x'), u"a.bin"_s, kind, duration));
            QCOMPARE(result, std::nullopt);
            // All file rows use the app's own channel, so the path is fixed here and not taken
            // from script.
            const QList<QJsonObject> sent = m_fx->bodies(u"messages.php?action=send"_s);
            QCOMPARE(sent.size(), 1);
            const QJsonObject fields = sent.first().value(u"fields"_s).toObject();
            // A multipart form carries only text, so numbers are compared as strings: a duration
            // of 7 arrives as "7".
            QCOMPARE(fields.value(u"conversation_id"_s).toString(), QString::number(conv.id));
            QCOMPARE(fields.value(u"type"_s).toString(), kind);
            // For a duration of 0 the field has to be missing; a "0" would fail here.
            QCOMPARE(fields.contains(u"duration"_s), sendsDuration);
            if (sendsDuration)
                QCOMPARE(fields.value(u"duration"_s).toString(), QString::number(duration));
            QCOMPARE(fields.contains(u"reply_to_id"_s), sendsReply);
            if (sendsReply)
                QCOMPARE(fields.value(u"reply_to_id"_s).toString(), QString::number(replyTarget.id));
        }
        // A successful send takes the reply target away, in either channel.
        QVERIFY(!m_state->messaging()->replyTo(conv.id));
        if (whatsApp) {
            const QList<QJsonObject> sent = m_fx->bodies(script);
            Q_UNUSED(sent);
            // One relay send leaves one remembered id.
            QCOMPARE(m_state->messaging()->waSentIds().size(), 1);
        }
    }

    // The reply target stays after a failed send, and a target chosen while a send was under way is not
    // taken away by that send.
    void replyTargetAroundSend()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        Msg first;
        first.id = messageFromBob(u"first target"_s);
        Msg second;
        second.id = messageFromBob(u"second target"_s);

        m_state->messaging()->setReply(conv.id, first);
        m_fx->fail(u"messages.php?action=send"_s, {{u"drop"_s, true}});
        QCoro::waitFor(m_state->messaging()->sendText(conv, u"lost"_s));
        QCOMPARE(m_state->messaging()->replyTo(conv.id)->id, first.id);
        // The fault would otherwise still be able to hit the sends that follow.
        m_service.control(u"clear-faults"_s);

        m_service.control(u"delay"_s, {{u"path"_s, u"messages.php?action=send"_s}, {u"ms"_s, 400}});
        // The call runs up to its first wait and has taken the first target by then. The order
        // matters: with setReply(second) placed before it, the request would carry the second id.
        auto sending = m_state->messaging()->sendText(conv, u"replying to the first"_s);
        m_state->messaging()->setReply(conv.id, second);
        QCoro::waitFor(std::move(sending));
        // The second target has to survive whether this send was answered or ended without a
        // connection, so both outcomes are accepted.
        QVERIFY(!m_state->messaging()->sendError() || m_state->messaging()->sendError() == noConnection);
        QCOMPARE(m_state->messaging()->replyTo(conv.id)->id, second.id);

        QCoro::waitFor(m_state->messaging()->sendText(conv, u"replying to the second"_s));
        QVERIFY(!m_state->messaging()->replyTo(conv.id));
        const QList<QJsonObject> sent = m_fx->bodies(u"messages.php?action=send"_s);
        // The dropped send counts as well, since the service records a request before it cuts the
        // connection. The reply ids are therefore first, first, second.
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].value(u"reply_to_id"_s).toInteger(), first.id);
        QCOMPARE(sent[1].value(u"reply_to_id"_s).toInteger(), first.id);
        QCOMPARE(sent.last().value(u"reply_to_id"_s).toInteger(), second.id);
    }

    // A file send's reply decides: the service's copy replaces the local message, or the local message stays
    // as "failed" and the reply's text is shown. An error status is never taken as sent.
    void sendFileOutcomes_data()
    {
        QTest::addColumn<QJsonObject>("fault"); // empty: none
        QTest::addColumn<QString>("result");    // empty: none
        QTest::addColumn<bool>("sent");

        // Gives the nested braces in the rows a definite type; inside another JSON object they
        // would have to be spelled out as a QJsonObject.
        const auto body = [](QJsonObject b) { return QJsonValue(b); };
        QTest::newRow("sent") << QJsonObject{} << "" << true;
        // The text shown comes from "error" here and from "message" in later rows. A readable JSON
        // answer with neither gives the short "Upload failed", and a body that is not JSON gives
        // the longer uploadFailed.
        QTest::newRow("error status with its text")
            << QJsonObject{{u"status"_s, 500}, {u"body"_s, body({{u"success"_s, false}, {u"error"_s, u"Disk full"_s}})}}
            << "Disk full" << false;
        QTest::newRow("error status without success key")
            << QJsonObject{{u"status"_s, 502}, {u"body"_s, body({{u"detail"_s, u"bad gateway"_s}})}} << "Upload failed" << false;
        QTest::newRow("error status with a message text")
            << QJsonObject{{u"status"_s, 400}, {u"body"_s, body({{u"message"_s, u"Too big"_s}})}} << "Too big" << false;
        QTest::newRow("refused with its message")
            << QJsonObject{{u"status"_s, 200}, {u"body"_s, body({{u"success"_s, false}, {u"message"_s, u"Nope"_s}})}}
            << "Nope" << false;
        // Status 200 and valid JSON are not enough: without the success key the send counts as
        // failed.
        QTest::newRow("no success key, status 200")
            << QJsonObject{{u"status"_s, 200}, {u"body"_s, body({{u"ok"_s, 1}})}} << "Upload failed" << false;
        QTest::newRow("portal page, status 200")
            << QJsonObject{{u"status"_s, 200}, {u"raw"_s, u"<html>ok</html>"_s}} << uploadFailed << false;
        QTest::newRow("cut short, status 200")
            << QJsonObject{{u"status"_s, 200}, {u"raw"_s, u"{\"success\":tr"_s}} << uploadFailed << false;
        // Here the status decides. The body is HTML as in the portal page row, yet the user has to
        // read about the size and not about the connection.
        QTest::newRow("too large, HTML page")
            << QJsonObject{{u"status"_s, 413}, {u"raw"_s, u"<html>413 Request Entity Too Large</html>"_s}} << tooLarge << false;
        QTest::newRow("connection dropped") << QJsonObject{{u"drop"_s, true}} << uploadFailed << false;
        QTest::newRow("head too late") << QJsonObject{{u"delay_ms"_s, 4000}, {u"status"_s, 500}} << uploadFailed << false;
    }

    void sendFileOutcomes()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, result);
        QFETCH(bool, sent);
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        Msg target;
        target.id = messageFromBob(u"target"_s);
        m_state->messaging()->setReply(conv.id, target);
        if (!fault.isEmpty())
            m_fx->fail(u"messages.php?action=send"_s, fault);

        const QString name = u"report "_s + QString::fromLatin1(QTest::currentDataTag()) + u".pdf"_s;
        const auto answer = QCoro::waitFor(m_state->messaging()->sendFile(conv, QByteArray(2048, 'p'), name, u"file"_s));
        QCOMPARE(answer.value_or(QString()), result);
        // value_or() makes a missing answer and an empty text look alike; this check makes sure
        // that success is a missing answer.
        QCOMPARE(answer.has_value(), !result.isEmpty());

        const QList<Msg> local = withFileName(serverList(m_state, conv.id), name);
        if (sent) {
            QVERIFY(!m_state->messaging()->replyTo(conv.id));
            // The loop alone would also pass on an empty list. The size check at the end requires
            // the service's copy to be there.
            for (const Msg &m : local)
                QVERIFY2(m.id > 0, "the local message is gone after a successful send");
        } else {
            QCOMPARE(local.size(), 1);
            QVERIFY(local.first().id < 0);
            QCOMPARE(local.first().status, u"failed"_s);
            QCOMPARE(local.first().type, u"file"_s);
            // A local file message has no text; missing and empty are both accepted.
            QCOMPARE(local.first().content.value_or(QString()), QString());
            // The target is kept after a failure, so a second attempt still replies to the same
            // message.
            QCOMPARE(m_state->messaging()->replyTo(conv.id)->id, target.id);
        }
        if (fault.isEmpty()) {
            QCOMPARE(local.size(), 1); // the service's copy, brought by the reload
            QCOMPARE(local.first().type, u"file"_s);
        }
    }

    // From a path the file is streamed; its name reaches the service without quotes, line breaks or
    // backslashes.
    void sendFileFromPath()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        QTemporaryDir dir;
        // The name on disk differs from the name passed to sendFileAt, so the check shows that the
        // passed name is the one sent.
        const QString path = dir.filePath(u"clip.mov"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(300 * 1024, 'v'));
        // Closing writes out buffered data, so the upload can read all 307,200 bytes.
        file.close();

        const auto answer = QCoro::waitFor(m_state->messaging()->sendFileAt(conv, path, u"my \"clip\"\r\n\\.mov"_s, u"video"_s));
        QCOMPARE(answer, std::nullopt);
        const QJsonArray received = m_service.received(u"messages.php?action=send"_s);
        QCOMPARE(received.size(), 1);
        const QJsonArray files = received.first().toObject().value(u"body"_s).toObject().value(u"files"_s).toArray();
        QCOMPARE(files.size(), 1);
        // From my "clip"\r\n\.mov the two quotes, the carriage return, the line feed and the
        // backslash are dropped, which leaves my clip.mov. In a multipart header a quote would end
        // the file name early and a line break would end the header line.
        QCOMPARE(files.first().toObject().value(u"filename"_s).toString(), u"my clip.mov"_s);
        QCOMPARE(files.first().toObject().value(u"size"_s).toInt(), 300 * 1024);
        // "Bearer " is 7 characters long, so only the scheme is compared and not the token.
        QCOMPARE(received.first().toObject().value(u"headers"_s).toObject().value(u"Authorization"_s).toString().left(7),
                 u"Bearer "_s);
    }

    // A file far above the service's limit: the service answers 413 after the whole upload; the refusal is
    // what the user reads, and the message stays, failed.
    void tooLargeForTheService()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        // The limit of 1000 bytes is far below the 8,388,608 bytes of the file.
        m_service.control(u"config"_s, {{u"max_upload_bytes"_s, 1000}});
        QTemporaryDir dir;
        QFile file(dir.filePath(u"huge.mkv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(8) * 1024 * 1024)); // sparse: nothing is written
        file.close();
        const auto answer = QCoro::waitFor(m_state->messaging()->sendFileAt(conv, file.fileName(), u"huge.mkv"_s, u"video"_s));
        // The placeholder makes an unexpected success readable in the failure output.
        QCOMPARE(answer.value_or(u"(none)"_s), tooLarge);
        const QList<Msg> local = withFileName(serverList(m_state, conv.id), u"huge.mkv"_s);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local.first().status, u"failed"_s);
    }

    // A send, a file send and a status post go out once per user action: when the connection drops after the
    // service read the request, nothing sends it again.
    void onceAfterADroppedConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("text") << "text" << "messages.php?action=send";
        QTest::newRow("file") << "file" << "messages.php?action=send";
        QTest::newRow("text status") << "text status" << "statuses.php?action=post";
        // Posting a media status takes two requests, an upload and then a post. This row and the
        // next run the same operation and drop a different one of the two.
        QTest::newRow("status upload") << "status upload" << "statuses.php?action=upload";
        QTest::newRow("status post after the upload") << "status upload" << "statuses.php?action=post";
    }

    void onceAfterADroppedConnection()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        m_fx->fail(path, {{u"drop"_s, true}});
        std::optional<QString> answer;
        if (operation == u"text") {
            QCoro::waitFor(m_state->messaging()->sendText(conv, u"just once"_s));
            // sendText returns no result, so its error is fetched from the messaging object to
            // share the check below.
            answer = m_state->messaging()->sendError();
        } else if (operation == u"file") {
            answer = QCoro::waitFor(m_state->messaging()->sendFile(conv, QByteArray(4096, 'f'), u"once.pdf"_s, u"file"_s));
        } else if (operation == u"text status") {
            answer = QCoro::waitFor(m_state->statuses()->postTextStatus(u"once"_s, u"#336699"_s));
        } else {
            answer = QCoro::waitFor(m_state->statuses()->postMediaStatus(QByteArray(4096, 'i'), u"once.jpg"_s, u""_s));
        }
        QVERIFY2(answer.has_value(), "a dropped connection is a failure");
        // The service has counted the dropped request, so a silent second attempt would make this
        // 2.
        QCOMPARE(m_service.received(path).size(), 1);
    }

    void sendFileLocalNetworkOnly()
    {
        Conv conv;
        conv.id = -42;
        conv.otherUserId = 42;
        conv.lanOnly = true;
        // A text in such a chat goes to the peer, but a file is turned down at once: no local
        // message is added, not even a failed one, and no request is made.
        const auto answer = QCoro::waitFor(m_state->messaging()->sendFile(conv, QByteArray("x"), u"a.jpg"_s, u"image"_s));
        QCOMPARE(answer, std::optional<QString>(u"Files need the internet (LAN chat is text only)"_s));
        QVERIFY(!m_state->store()->messages().contains(conv.id));
        QVERIFY(m_service.received(u"messages.php?action=send"_s).isEmpty());
    }

    // Two signed-in clients: a text sent by one reaches the other's list through the realtime events, not
    // through the periodic refresh.
    void reachesTheOtherClient()
    {
        AppState::Timings slow = sendTimings();
        // Ten minutes is far longer than the 8 seconds waited below, so the periodic refresh
        // cannot be what brings the message. Only bob's client is slowed, because only its list is
        // watched.
        slow.refreshInterval = std::chrono::minutes(10);
        std::unique_ptr<AppState> bob = m_fx->signInAnother(u"bob"_s, slow);
        QCOMPARE(bob->sessionState()->myId(), 2);
        int atBob = 0;
        for (const Conv &c : bob->store()->chats()) {
            // The same chat is titled after the other person, so bob finds it under alice's name.
            // If it is not found, atBob stays 0 and the next check fails.
            if (c.title == u"Alice Archer")
                atBob = c.id;
        }
        QVERIFY(atBob > 0);
        // The chat has to be the selected one, since the last check reads its preview text through
        // selected().
        QCoro::waitFor(bob->store()->select(atBob));
        QTRY_VERIFY_WITH_TIMEOUT(bob->realtime()->sseRunning() && bob->realtime()->wsRunning(), 10000);
        // The client may believe its stream is running before the service has it listed, and an
        // event sent in between could miss bob. The service is therefore asked again on each try
        // until it lists a stream for user 2.
        QTRY_VERIFY([&] {
            for (const QJsonValue c : m_service.control(u"connections"_s).value(u"sse"_s).toArray()) {
                if (c.toObject().value(u"user_id"_s).toInt() == 2)
                    return true;
            }
            return false;
        }());

        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        QCOMPARE(conv.id, atBob);
        QCoro::waitFor(m_state->messaging()->sendText(conv, u"over the event stream"_s));
        QVERIFY(!m_state->messaging()->sendError());
        QTRY_COMPARE_WITH_TIMEOUT(withContent(bob->store()->messages().value(atBob), u"over the event stream"_s).size(), 1, 8000);
        const Msg arrived = withContent(bob->store()->messages().value(atBob), u"over the event stream"_s).first();
        QVERIFY(arrived.id > 0);
        QCOMPARE(arrived.senderId, 1);
        // The message list and the conversation's preview are separate data, so the preview is
        // waited for as well.
        QTRY_COMPARE(bob->store()->selected().value_or(Conv{}).lastMessageContent, std::optional<QString>(u"over the event stream"_s));
        bob->dispose();
    }
};

// Runs with a core application: the event loop needed for network and timers is there, but no
// display. The included moc output is required because the class with Q_OBJECT is defined in a
// source file.
QTEST_GUILESS_MAIN(SendTest)
#include "tst_send.moc"
