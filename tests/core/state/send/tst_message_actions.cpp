// Edits, deletions, reactions and stars against the development service.
#include "support/app_state_fixture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<Msg> findIn(const AppState *state, int convId, qint64 id)
{
    for (const Msg &m : state->store()->messages().value(convId)) {
        if (m.id == id)
            return m;
    }
    return std::nullopt;
}

} // namespace

class MessageActionsTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_fx;
    AppState *m_state = nullptr;
    Conv m_conv;

    // A message in the chat with bob, loaded into the client's list.
    Msg loadedMessage(const QString &from, const QString &content)
    {
        const QJsonObject sent = m_service.control(u"send"_s, {{u"from"_s, from}, {u"conversation_id"_s, m_conv.id}, {u"content"_s, content}});
        const qint64 id = sent.value(u"message"_s).toObject().value(u"id"_s).toInteger();
        QCoro::waitFor(m_state->store()->loadMessages(m_conv.id, true));
        return findIn(m_state, m_conv.id, id).value_or(Msg{});
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        m_service.control(u"reset"_s);
        m_fx = std::make_unique<SignedInFixture>(m_service, sendTimings());
        QVERIFY(m_fx->signIn());
        m_state = m_fx->state;
        m_conv = m_fx->conversation(u"Bob Brown"_s);
        QVERIFY(m_conv.id > 0);
    }

    void cleanup() { m_fx.reset(); }

    // One reaction per user: the same emoji twice leaves one, another emoji replaces it, locally at once and
    // on the service after the reload; another user's reaction is untouched.
    void reactions()
    {
        const Msg posted = loadedMessage(u"bob"_s, u"react to me"_s);
        QVERIFY(posted.id > 0);
        // bob reacts first, with his own client
        ApiClient bob(m_state->api()->apiBase(), nullptr);
        bob.setToken(m_service.tokenFor(u"bob"_s));
        const QString path = u"messages.php?action=react"_s;
        ApiRequestOptions options;
        options.method = ApiMethod::Post;
        options.body = QJsonObject{{u"message_id"_s, posted.id}, {u"emoji"_s, u"👍"_s}};
        QVERIFY(QCoro::waitFor(bob.request(path, options)).ok());
        QCoro::waitFor(m_state->store()->loadMessages(m_conv.id, true));
        const Msg msg = *findIn(m_state, m_conv.id, posted.id);
        QCOMPARE(msg.reactions, (Msg::Reactions{{u"👍"_s, {2}}}));
        const int me = m_state->sessionState()->me()->id;
        const auto reactionsNow = [&] { return findIn(m_state, m_conv.id, msg.id).value_or(Msg{}).reactions; };

        auto first = m_state->messaging()->react(m_conv, msg, u"👍"_s);
        // Local first: the reaction is there before the service answered.
        QCOMPARE(reactionsNow(), (Msg::Reactions{{u"👍"_s, {2, me}}}));
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(m_state->messaging()->react(m_conv, *findIn(m_state, m_conv.id, msg.id), u"👍"_s));
        QCOMPARE(reactionsNow(), (Msg::Reactions{{u"👍"_s, {2, me}}}));
        QTRY_COMPARE(m_fx->bodies(u"messages.php?action=list"_s).size() >= 3, true); // the reloads
        QTRY_COMPARE(reactionsNow(), (Msg::Reactions{{u"👍"_s, {2, me}}}));

        QCoro::waitFor(m_state->messaging()->react(m_conv, *findIn(m_state, m_conv.id, msg.id), u"❤"_s));
        QCOMPARE(reactionsNow(), (Msg::Reactions{{u"👍"_s, {2}}, {u"❤"_s, {me}}}));
        const QList<QJsonObject> sent = m_fx->bodies(path);
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.last().value(u"message_id"_s).toInteger(), msg.id);
        QCOMPARE(sent.last().value(u"emoji"_s).toString(), u"❤"_s);
        QTRY_COMPARE(reactionsNow(), (Msg::Reactions{{u"👍"_s, {2}}, {u"❤"_s, {me}}}));
        QVERIFY(m_service.received(u"wa_react"_s).isEmpty()); // own channel: the relay is not told
    }

    // A failed reaction keeps the local change; the relay hears of a reaction only in the WhatsApp channel
    // and only after the service took it.
    void reactionsInWhatsAppChannel()
    {
        m_state->navigation()->setChannel(Navigation::Channel::WhatsApp);
        const Conv wa = m_fx->conversation(u"Zara Khan"_s, u"whatsapp"_s);
        QCoro::waitFor(m_state->store()->loadMessages(wa.id, true));
        const QList<Msg> list = m_state->store()->messages().value(wa.id);
        QVERIFY(!list.isEmpty());
        const Msg msg = list.last();

        m_fx->fail(u"messages.php?action=react"_s, {{u"status"_s, 500}}, 1);
        QCoro::waitFor(m_state->messaging()->react(wa, msg, u"😂"_s));
        QVERIFY(m_service.received(u"wa_react"_s).isEmpty());

        QCoro::waitFor(m_state->messaging()->react(wa, msg, u"😮"_s));
        QTRY_COMPARE(m_service.received(u"whatsapp-relay.php?action=wa_react"_s).size(), 1);
    }

    void star()
    {
        const Msg msg = loadedMessage(u"bob"_s, u"star me"_s);
        QVERIFY(!msg.starred);
        QCoro::waitFor(m_state->messaging()->toggleStar(msg));
        QVERIFY(findIn(m_state, m_conv.id, msg.id)->starred);
        const QList<StarredMessage> starred = QCoro::waitFor(m_state->messaging()->starredMessages());
        QCOMPARE(starred.size(), 1);
        QCOMPARE(starred.first().id, msg.id);
        QCOMPARE(starred.first().content, u"star me"_s);

        // A failed star request is not reverted; a failed starred list is empty.
        m_fx->fail(u"messages.php?action=star"_s, {{u"drop"_s, true}});
        QCoro::waitFor(m_state->messaging()->toggleStar(*findIn(m_state, m_conv.id, msg.id)));
        QVERIFY(!findIn(m_state, m_conv.id, msg.id)->starred);
        m_fx->fail(u"messages.php?action=starred"_s, {{u"status"_s, 500}});
        QVERIFY(QCoro::waitFor(m_state->messaging()->starredMessages()).isEmpty());
    }

    // Edits and deletions change nothing before the reply; success reloads, a refusal shows the service's
    // text, anything else "No connection".
    void editAndDelete()
    {
        const Msg mine = loadedMessage(u"alice"_s, u"typo"_s);
        const Msg theirs = loadedMessage(u"bob"_s, u"bob's"_s);

        QCOMPARE(QCoro::waitFor(m_state->messaging()->editMessage(m_conv, mine, u"fixed"_s)), std::nullopt);
        QCOMPARE(findIn(m_state, m_conv.id, mine.id)->content, std::optional<QString>(u"fixed"_s));
        QVERIFY(findIn(m_state, m_conv.id, mine.id)->edited);
        QCOMPARE(QCoro::waitFor(m_state->messaging()->editMessage(m_conv, theirs, u"mine now"_s)),
                 std::optional<QString>(u"You can only edit your own messages"_s));
        m_fx->fail(u"messages.php?action=edit"_s, {{u"drop"_s, true}});
        QCOMPARE(QCoro::waitFor(m_state->messaging()->editMessage(m_conv, mine, u"again"_s)), std::optional<QString>(u"No connection"_s));
        QCOMPARE(findIn(m_state, m_conv.id, mine.id)->content, std::optional<QString>(u"fixed"_s));

        QCOMPARE(QCoro::waitFor(m_state->messaging()->deleteMessage(m_conv, theirs, true)),
                 std::optional<QString>(u"You can only delete your own messages for everyone"_s));
        QCOMPARE(QCoro::waitFor(m_state->messaging()->deleteMessage(m_conv, mine, true)), std::nullopt);
        QVERIFY(findIn(m_state, m_conv.id, mine.id)->deleted);
        QCOMPARE(QCoro::waitFor(m_state->messaging()->deleteMessage(m_conv, theirs, false)), std::nullopt);
        QVERIFY(!findIn(m_state, m_conv.id, theirs.id));
        const QList<QJsonObject> deletes = m_fx->bodies(u"messages.php?action=delete"_s);
        QCOMPARE(deletes.last().value(u"for_all"_s), QJsonValue(false));
    }
};

QTEST_GUILESS_MAIN(MessageActionsTest)
#include "tst_message_actions.moc"
