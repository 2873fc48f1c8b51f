// The conversation store's views: the merged conversation list and the messages a channel shows.
#include "core/state/conversation_views.h"

#include <QTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Base time for the timestamps here. The helpers take whole minutes after it, so a test fixes an
// order by small numbers: minute 9 is t0 plus 540 seconds.
const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));

// The server's side of a row: the text "server N" and a time, so a test can tell by the text
// whether the server's last message or one from the local network won. The last sender is left
// unset, and tests that need one set it.
Conv direct(int id, int other, int minute, bool pinned = false)
{
    Conv c;
    c.id = id;
    c.title = u"c%1"_s.arg(id);
    c.otherUserId = other;
    c.lastMessageContent = u"server %1"_s.arg(id);
    c.lastMessageAt = t0.addSecs(60 * minute);
    c.pinned = pinned;
    return c;
}

Conv group(int id, int minute)
{
    Conv c;
    c.id = id;
    c.type = u"group"_s;
    c.title = u"g%1"_s.arg(id);
    c.lastMessageAt = t0.addSecs(60 * minute);
    return c;
}

// An empty text becomes "m" plus the id. Messages of the local threads get negative ids in these
// tests, server messages positive ones, so a merged list shows by its ids where each entry came
// from.
Msg message(qint64 id, int sender, int minute, const QString &text = {})
{
    Msg m;
    m.id = id;
    m.senderId = sender;
    m.createdAt = t0.addSecs(60 * minute);
    m.content = text.isEmpty() ? u"m%1"_s.arg(id) : text;
    return m;
}

LanPeer peer(int uid, const QString &name)
{
    LanPeer p;
    p.uid = uid;
    p.name = name;
    return p;
}

// Results are compared as id lists, which checks membership, order and duplicates in one step. The
// overload for messages below does the same.
QList<int> ids(const QList<Conv> &list)
{
    QList<int> out;
    for (const Conv &c : list)
        out.append(c.id);
    return out;
}

QList<qint64> ids(const QList<Msg> &list)
{
    QList<qint64> out;
    for (const Msg &m : list)
        out.append(m.id);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of
// that table. The tests build small lists of conversations, peers and local threads by hand and
// compare what the view functions return; they share no state, so their order does not matter.
class StoreViewsTest : public QObject
{
    Q_OBJECT

    QList<Conv> ownView(QList<Conv> &chats, const QList<LanPeer> &peers, LanChats lan,
                        const QHash<int, int> &unread = {}, const QHash<int, QString> &names = {})
    {
        // lan is this function's own copy, so the caller's keeps its values, but whatever unread
        // counts and names it held are replaced here, with nothing when the arguments are left
        // out. chats is a reference instead, because building the view can write a newer local
        // text into its records.
        lan.unread = unread;
        lan.names = names;
        return conversationsView(false, chats, {}, peers, lan);
    }

private Q_SLOTS:
    // A peer with no conversation gets a row whose id is the negated user id, 60 giving -60.
    // Without any text it has a placeholder line and no time, which places it after the
    // conversation dated minute 5.
    void knownPeerWithoutConversationGetsALocalChat()
    {
        QList<Conv> chats{direct(1, 50, 5)};
        LanChats lan;
        QList<Conv> view = ownView(chats, {peer(60, u"Pia"_s)}, lan, {{60, 2}});
        QCOMPARE(ids(view), (QList<int>{1, -60}));
        // Refers into view, so it must not be read once view is assigned again below.
        const Conv &local = view[1];
        QCOMPARE(local.title, u"Pia"_s);
        QCOMPARE(local.lastMessageContent, u"On your network \u00b7 tap to chat"_s);
        QVERIFY(!local.lastMessageAt);
        QVERIFY(!local.lastMessageType);
        QVERIFY(local.lanOnly);
        QCOMPARE(local.otherUserId, 60);
        QCOMPARE(local.type, u"direct"_s);
        QCOMPARE(local.unreadCount, 2);

        // After a text from the peer, it previews that text and sorts by its time.
        lan.thread(60).append(message(-1, 60, 9, u"hi there"_s));
        // The thread's text is from minute 9 and conversation 1 from minute 5, so the local chat
        // moves to the front.
        view = ownView(chats, {peer(60, u"Pia"_s)}, lan);
        QCOMPARE(ids(view), (QList<int>{-60, 1}));
        QCOMPARE(view[0].lastMessageContent, u"hi there"_s);
        QCOMPARE(view[0].lastMessageAt, t0.addSecs(540));
    }

    void newerLocalTextBecomesTheConversationsLastMessage()
    {
        // One thread on each side of the comparison: peer 50's text at minute 6 beats the server's
        // minute 5, while peer 51's at minute 6 loses to minute 7. The ids would come in the same
        // order without the replacement, so the contents checked below are what prove it.
        QList<Conv> chats{direct(1, 50, 5), direct(2, 51, 7)};
        LanChats lan;
        lan.thread(50) = {message(-1, 50, 6, u"over the network"_s)};
        lan.thread(51) = {message(-2, 51, 6, u"older than the server's"_s)};
        const QList<Conv> view = ownView(chats, {}, lan);
        QCOMPARE(ids(view), (QList<int>{2, 1}));
        QCOMPARE(view[1].lastMessageContent, u"over the network"_s);
        QCOMPARE(view[1].lastMessageType, u"text"_s);
        QCOMPARE(view[0].lastMessageContent, u"server 2"_s);
        // Changed in the shared record itself.
        QCOMPARE(chats[0].lastMessageContent, u"over the network"_s);
        // 360 seconds is the thread's minute 6: the time is written to the record along with the
        // text.
        QCOMPARE(chats[0].lastMessageAt, t0.addSecs(360));
        QCOMPARE(chats[1].lastMessageContent, u"server 2"_s);
    }

    // "You: " on a row follows the sender of the text it shows: the peer's text is not the user's.
    void lastLocalTextKeepsItsSender_data()
    {
        QTest::addColumn<int>("sender");
        QTest::newRow("from the peer") << 50;
        QTest::newRow("from this user") << 7;
    }

    void lastLocalTextKeepsItsSender()
    {
        QFETCH(int, sender);
        QList<Conv> chats{direct(1, 50, 5)};
        // The service's last sender is set to the opposite of the local one, 7 against 50 or 50
        // against 7, so a row that took the new text but kept the old sender fails.
        chats[0].lastMessageSenderId = sender == 7 ? 50 : 7; // the service's last text was the other side's
        LanChats lan;
        lan.thread(50) = {message(-1, sender, 6, u"over the network"_s)};
        // User 60 has no conversation, so this thread becomes a chat of its own, -60. At minute 8
        // it sorts before conversation 1, whose text is now from minute 6.
        lan.thread(60) = {message(-2, sender == 7 ? 7 : 60, 8, u"local only"_s)};
        const QList<Conv> view = ownView(chats, {}, lan);
        QCOMPARE(ids(view), (QList<int>{-60, 1}));
        QCOMPARE(view[1].lastMessageSenderId, std::optional<int>(sender));
        QCOMPARE(view[0].lastMessageSenderId, std::optional<int>(sender == 7 ? 7 : 60));
    }

    void localChatTitle_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("title");
        QTest::newRow("known peer's current name") << true << u"Now"_s << u"Then"_s << u"Now"_s;
        // Being known decides before the name does: a nameless peer on the network gets the
        // general title, even though a name is stored for it.
        QTest::newRow("known peer without a name") << true << QString() << u"Then"_s << u"Kestrivel user"_s;
        QTest::newRow("thread only, stored name") << false << QString() << u"Then"_s << u"Then"_s;
        QTest::newRow("thread only, no name") << false << QString() << QString() << u"Kestrivel user"_s;
    }

    void localChatTitle()
    {
        QFETCH(bool, known);
        QFETCH(QString, currentName);
        QFETCH(QString, storedName);
        QFETCH(QString, title);
        QList<Conv> chats;
        LanChats lan;
        // One message is enough to give user 70 a row, so the cases without a known peer have a
        // title to check.
        lan.thread(70) = {message(-1, 70, 1)};
        QHash<int, QString> names;
        // A null name means no entry at all in the stored names, which is a different case from an
        // entry with an empty name.
        if (!storedName.isNull())
            names.insert(70, storedName);
        const QList<LanPeer> peers = known ? QList<LanPeer>{peer(70, currentName)} : QList<LanPeer>{};
        const QList<Conv> view = ownView(chats, peers, lan, {}, names);
        QCOMPARE(view.size(), 1);
        QCOMPARE(view[0].title, title);
    }

    void peersOnceThreadsWithoutMessagesOnlyWhenKnown()
    {
        QList<Conv> chats{group(1, 0)};
        LanChats lan;
        lan.thread(80); // empty thread of a peer no longer around: no chat
        lan.thread(81) = {message(-1, 81, 2)};
        lan.thread(82) = {message(-2, 82, 2)};
        // User 82 is both a known peer and the owner of a thread and must come out once; user 83
        // is known without a thread and still gets a row.
        const QList<Conv> view = ownView(chats, {peer(82, u"B"_s), peer(83, u"A"_s)}, lan);
        const QList<int> got = ids(view);
        // The size is checked before the set, since a set would hide a row listed twice. Order is
        // left out because the chats of 81 and 82 carry the same time.
        QCOMPARE(got.size(), 4);
        QCOMPARE(QSet<int>(got.cbegin(), got.cend()), (QSet<int>{1, -81, -82, -83}));
    }

    void groupIsNotAPeersConversation()
    {
        Conv g = group(1, 0);
        g.otherUserId = 90; // never set for a group by the reader; the view must not rely on that
        QList<Conv> chats{g};
        LanChats lan;
        lan.thread(90) = {message(-1, 90, 3)};
        const QList<Conv> view = ownView(chats, {}, lan);
        // Had the group been taken for user 90's conversation, the text would have gone into it
        // and -90 would be absent.
        QCOMPARE(ids(view), (QList<int>{-90, 1}));
    }

    void pinnedFirstInTheOwnChannelOnly()
    {
        QList<Conv> chats{direct(1, 50, 1, true), direct(2, 51, 30), direct(3, 52, 20, true)};
        chats.append(group(4, 40));
        Conv noTime = direct(5, 53, 0);
        noTime.lastMessageAt.reset(); // counts as the start of the epoch
        chats.append(noTime);
        // Pinned rows come first, newest first among themselves: 3 at minute 20, then 1 at minute
        // 1. The rest follow by time: 4 at 40, 2 at 30, and 5 without a time last.
        QCOMPARE(ids(ownView(chats, {}, {})), (QList<int>{3, 1, 4, 2, 5}));
        // In the other channel the same records go by time alone, 40, 30, 20, 1 and none, and the
        // peer on the network adds no row.
        QCOMPARE(ids(conversationsView(true, chats, chats, {peer(99, u"x"_s)}, {})), (QList<int>{4, 2, 3, 1, 5}));
    }

    void channelTest_data()
    {
        QTest::addColumn<bool>("whatsApp");
        QTest::addColumn<QString>("conversation"); // direct, shadow, waGroup, group
        QTest::addColumn<qint64>("id");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("waId");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("shown");

        QTest::newRow("own: plain message") << false << u"direct"_s << qint64(5) << 2 << QString() << u"hi"_s << true;
        QTest::newRow("own: relayed message hidden") << false << u"direct"_s << qint64(5) << 2 << u"wa1"_s << u"hi"_s << false;
        // Id 77 is in the set of sent ids built in the test, and that alone hides the message here
        // although its waId is empty.
        QTest::newRow("own: sent through the relay here") << false << u"direct"_s << qint64(77) << 2 << QString() << u"hi"_s << false;
        QTest::newRow("own: verification text") << false << u"direct"_s << qint64(5) << 2 << QString()
                                               << u"1234 is your Kestrivel verification code"_s << false;
        // A negative id passes in either channel, whatever the waId says: here it has one in the
        // own channel, and below it has none in the WhatsApp channel.
        QTest::newRow("own: local message") << false << u"direct"_s << qint64(-5) << 2 << u"wa1"_s << u"hi"_s << true;
        QTest::newRow("wa: relayed in a direct conversation") << true << u"direct"_s << qint64(5) << 2 << u"wa1"_s << u"hi"_s << true;
        QTest::newRow("wa: plain in a direct conversation") << true << u"direct"_s << qint64(5) << 2 << QString() << u"hi"_s << false;
        QTest::newRow("wa: local message") << true << u"direct"_s << qint64(-5) << 2 << QString() << u"hi"_s << true;
        // In a shadow conversation the sender decides: 7 is this user and 9 the other side. Sender
        // 3 is neither and stays hidden even with a waId.
        QTest::newRow("wa: shadow, from me") << true << u"shadow"_s << qint64(5) << 7 << QString() << u"hi"_s << true;
        QTest::newRow("wa: shadow, from the contact") << true << u"shadow"_s << qint64(5) << 9 << QString() << u"hi"_s << true;
        QTest::newRow("wa: shadow, from someone else") << true << u"shadow"_s << qint64(5) << 3 << u"wa1"_s << u"hi"_s << false;
        QTest::newRow("wa: group of the channel") << true << u"waGroup"_s << qint64(5) << 3 << QString() << u"hi"_s << true;
        QTest::newRow("wa: other group, plain") << true << u"group"_s << qint64(5) << 3 << QString() << u"hi"_s << false;
        // Shown because of id 77, not a waId: the set of sent ids counts as relayed here just as
        // it hides the message in the own channel.
        QTest::newRow("wa: other group, relayed") << true << u"group"_s << qint64(77) << 3 << QString() << u"hi"_s << true;
    }

    void channelTest()
    {
        QFETCH(bool, whatsApp);
        QFETCH(QString, conversation);
        QFETCH(qint64, id);
        QFETCH(int, sender);
        QFETCH(QString, waId);
        QFETCH(QString, content);
        QFETCH(bool, shown);

        // The other side is user 9, which the shadow rows rely on. Sender 2 in the plain direct
        // rows is neither side, so those results do not rest on the sender.
        Conv c = direct(1, 9, 0);
        if (conversation == u"shadow")
            c.waShadow = true;
        if (conversation == u"waGroup" || conversation == u"group") {
            c = group(1, 0);
            if (conversation == u"waGroup")
                c.channel = u"whatsapp"_s;
        }
        Msg m = message(id, sender, 0, content);
        m.waId = waId;
        // The context keeps a pointer to this set, so the set has to outlive it.
        const QSet<qint64> waSent{77};
        const ChannelContext context{.whatsApp = whatsApp, .myUserId = 7, .waSentIds = &waSent};
        QCOMPARE(passesChannelTest(m, c, context), shown);
    }

    void messagesMergeTheLocalThreadByTime()
    {
        Conv c = direct(1, 50, 0);
        Msg hidden = message(4, 50, 3);
        hidden.waId = u"wa"_s;
        const QHash<int, QList<Msg>> messages{{1, {message(2, 50, 1), hidden, message(6, 7, 5)}}};
        LanChats lan;
        lan.thread(50) = {message(-10, 50, 2), message(-11, 7, 6)};
        const ChannelContext own{.whatsApp = false, .myUserId = 7};
        // By minute: 2 at 1, -10 at 2, 6 at 5, -11 at 6. Message 4 at minute 3 has a waId and
        // drops out before it could stand between -10 and 6.
        QCOMPARE(ids(messagesForView(c, messages, lan, own)), (QList<qint64>{2, -10, 6, -11}));

        // A local-network-only chat has no server part, even when an entry exists under its id.
        Conv lanOnly = c;
        // The copy keeps otherUserId 50, by which its thread is still found. The stray message at
        // minute 0 would come first if the entry under -50 were read.
        lanOnly.id = -50;
        lanOnly.lanOnly = true;
        const QHash<int, QList<Msg>> stray{{-50, {message(3, 50, 0)}}};
        QCOMPARE(ids(messagesForView(lanOnly, stray, lan, own)), (QList<qint64>{-10, -11}));

        // Not loaded and no thread: nothing.
        QVERIFY(messagesForView(direct(8, 88, 0), messages, lan, own).isEmpty());
    }

    // One row found by id is the row the whole list shows under that id, and finding it changes no record.
    void lookupIsTheListsRow_data()
    {
        QTest::addColumn<bool>("whatsApp");
        QTest::addColumn<QList<Conv>>("chats");
        QTest::addColumn<QList<Conv>>("waChats");
        QTest::addColumn<QList<LanPeer>>("peers");
        QTest::addColumn<LanChats>("lan");

        LanChats threads;
        // Newer than every record of user 50 below, so the list shows this text in place of a
        // server's. A lookup that returned the stored record as it stands would differ from the
        // list.
        threads.thread(50) = {message(-1, 50, 9, u"newer over the network"_s)};
        threads.thread(51) = {message(-2, 51, 1, u"older than the server's"_s)};
        threads.thread(70) = {message(-3, 7, 4, u"to a peer without a chat"_s)};
        threads.thread(71); // empty, and the peer is gone: no chat
        threads.names = {{70, u"Old name"_s}};
        threads.unread = {{60, 3}};

        Conv again = direct(1, 50, 2); // a second record of the same id, which the list shows after the first
        again.title = u"second"_s;
        // Stands first in the list with otherUserId 50, so a search by peer that ignored the type
        // would stop at the group instead of a direct conversation.
        Conv groupWithPeer = group(4, 8);
        groupWithPeer.otherUserId = 50;
        const QList<Conv> own{groupWithPeer, direct(1, 50, 5), direct(2, 51, 7, true), direct(3, 50, 6), again};
        QTest::newRow("own channel, with peers and threads")
            << false << own << QList<Conv>{} << QList<LanPeer>{peer(60, u"Pia"_s), peer(50, u"Ann"_s)} << threads;
        QTest::newRow("own channel, nobody on the network") << false << own << QList<Conv>{} << QList<LanPeer>{}
                                                            << LanChats{};
        // Id 1 is in both lists with different titles, "c1" and "second", so a lookup that read
        // the wrong list would return a different record.
        QTest::newRow("WhatsApp channel") << true << own << QList<Conv>{direct(9, 90, 1), direct(8, 91, 3), again}
                                          << QList<LanPeer>{peer(60, u"Pia"_s)} << threads;
    }

    void lookupIsTheListsRow()
    {
        QFETCH(bool, whatsApp);
        QFETCH(QList<Conv>, chats);
        QFETCH(QList<Conv>, waChats);
        QFETCH(QList<LanPeer>, peers);
        QFETCH(LanChats, lan);
        // The view is built from a copy because it can write local texts into the records. chats
        // stays as the table gave it, so the lookup has to work out the same text by itself.
        QList<Conv> listed = chats;
        const QList<Conv> view = conversationsView(whatsApp, listed, waChats, peers, lan);
        QList<int> asked = ids(view);
        // Besides every listed id, some that need care: 0 and 999 match no record, -71 belongs to
        // the empty thread, and -51 to a peer who already has a conversation.
        asked << 0 << 999 << -999 << -71 << -51;
        for (const int id : std::as_const(asked)) {
            // Takes the first match, which matters for id 1: with two records under it, the lookup
            // must return the one listed first.
            const auto row = std::find_if(view.cbegin(), view.cend(), [id](const Conv &c) { return c.id == id; });
            const std::optional<Conv> expected = row == view.cend() ? std::nullopt : std::optional<Conv>(*row);
            // Taken anew for each id, so a lookup that changes a record fails at the id that
            // caused it.
            const QList<Conv> before = chats;
            QCOMPARE(conversationInView(whatsApp, chats, waChats, peers, lan, id), expected);
            QCOMPARE(chats, before);
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(StoreViewsTest)
#include "tst_store_views.moc"
