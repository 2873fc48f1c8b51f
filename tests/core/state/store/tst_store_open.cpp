// Opening a conversation: the messages a view shows and the rows the message model lists, where the usual
// case (every message shown, nothing from the local network, already in order) shares the store's list; and a
// reload of the open conversation whose reply is the one last read, or nearly.
#include "core/state/app_state.h"
#include "core/state/conversation_store.h"
#include "core/state/conversation_views.h"
#include "core/state/message_list_model.h"
#include "support/app_state_fixture.h"
#include "support/scripted_http_server.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Reply = ScriptedHttpServer::Reply;

namespace {

const QDateTime t0 = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));

Msg message(qint64 id, int minute, const QString &waId = {})
{
    Msg m;
    m.id = id;
    m.senderId = 50;
    m.createdAt = t0.addSecs(60 * minute);
    m.content = u"m%1"_s.arg(id);
    m.waId = waId;
    if (id < 0)
        m.status = u"sending"_s;
    return m;
}

// The reply of a conversation's messages, oldest first; `contents` are written as they stand.
QByteArray messagesReply(const QList<QByteArray> &contents)
{
    QByteArray out = R"({"success":true,"messages":[)";
    for (qsizetype i = 0; i < contents.size(); ++i) {
        out += i ? ","_ba : ""_ba;
        out += R"({"id":)" + QByteArray::number(101 + i) + R"(,"conversation_id":1,"sender_id":50,"type":"text","content":")"
               + contents[i] + R"(","created_at":"2024-05-01 10:0)" + QByteArray::number(i) + R"(:00","is_edited":0})";
    }
    return out + "]}";
}

QStringList contentsOf(const QList<Msg> &list)
{
    QStringList out;
    for (const Msg &m : list)
        out.append(m.content.value_or(QString()));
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

class StoreOpenTest : public QObject
{
    Q_OBJECT

public:
    // What happens here to the open conversation before the reload.
    enum class Local { Nothing, Edited, Sending };
    Q_ENUM(Local)

private Q_SLOTS:
    void messagesShown_data()
    {
        QTest::addColumn<QList<Msg>>("server");
        QTest::addColumn<bool>("withThread");
        QTest::addColumn<QList<Msg>>("thread");
        QTest::addColumn<QList<qint64>>("expected");

        QTest::newRow("in order") << QList<Msg>{message(1, 1), message(2, 2), message(3, 3)} << false << QList<Msg>{}
                                  << QList<qint64>{1, 2, 3};
        // A message added here after an older one arrived keeps the list out of order until it is shown.
        QTest::newRow("out of order") << QList<Msg>{message(3, 3), message(1, 1), message(2, 2)} << false
                                      << QList<Msg>{} << QList<qint64>{1, 2, 3};
        QTest::newRow("same time keeps the list's order")
            << QList<Msg>{message(5, 1), message(4, 1), message(6, 0)} << false << QList<Msg>{} << QList<qint64>{6, 5, 4};
        QTest::newRow("message being sent kept in its place")
            << QList<Msg>{message(1, 1), message(-7, 5), message(2, 3)} << false << QList<Msg>{}
            << QList<qint64>{1, 2, -7};
        QTest::newRow("relayed message left out") << QList<Msg>{message(1, 1), message(2, 2, u"wa2"_s), message(3, 3)}
                                                  << false << QList<Msg>{} << QList<qint64>{1, 3};
        QTest::newRow("empty local thread") << QList<Msg>{message(2, 2), message(1, 1)} << true << QList<Msg>{}
                                            << QList<qint64>{1, 2};
        QTest::newRow("local thread merged by time") << QList<Msg>{message(1, 1), message(3, 3)} << true
                                                     << QList<Msg>{message(-2, 2), message(-4, 4)}
                                                     << QList<qint64>{1, -2, 3, -4};
    }

    // The view's list, and the model's rows made of it; the store's own list stays as it was.
    void messagesShown()
    {
        QFETCH(QList<Msg>, server);
        QFETCH(bool, withThread);
        QFETCH(QList<Msg>, thread);
        QFETCH(QList<qint64>, expected);

        Conv conv;
        conv.id = 1;
        conv.otherUserId = 50;
        const QHash<int, QList<Msg>> messages{{1, server}};
        LanChats lan;
        if (withThread)
            lan.thread(50) = thread;
        const ChannelContext own{.whatsApp = false, .myUserId = 7};
        const QList<Msg> shown = messagesForView(conv, messages, lan, own);
        QCOMPARE(ids(shown), expected);
        QCOMPARE(ids(messages.value(1)), ids(server));

        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.show(shown, 1);
        QList<qint64> newestFirst = expected;
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(ids(model.rows()), newestFirst);
        QCOMPARE(ids(shown), expected);
        // The same list again, now the model's own copy apart: the rows stay.
        model.show(messagesForView(conv, messages, lan, own), 1);
        QCOMPARE(ids(model.rows()), newestFirst);
        // A search keeps its matches in the same order, and clearing it brings every row back.
        model.setQuery(u"m%1"_s.arg(expected.first()));
        QCOMPARE(ids(model.rows()), QList<qint64>{expected.first()});
        model.setQuery({});
        QCOMPARE(ids(model.rows()), newestFirst);
    }

    void reloadOfTheOpenConversation_data()
    {
        QTest::addColumn<Local>("local");
        QTest::addColumn<QByteArray>("reload");
        QTest::addColumn<QStringList>("expected"); // newest first
        QTest::addColumn<bool>("rowsChange");

        const QByteArray first = messagesReply({"hello", "see you", "at ten"});
        QTest::newRow("same reply") << Local::Nothing << first << QStringList{u"at ten"_s, u"see you"_s, u"hello"_s}
                                    << false;
        // The same length, one byte apart: read, not taken for the reply before.
        QTest::newRow("one letter changed") << Local::Nothing << messagesReply({"hello", "see yoU", "at ten"})
                                            << QStringList{u"at ten"_s, u"see yoU"_s, u"hello"_s} << true;
        QTest::newRow("edited on the service") << Local::Nothing << QByteArray(first).replace("\"is_edited\":0}]", "\"is_edited\":1}]")
                                               << QStringList{u"at ten"_s, u"see you"_s, u"hello"_s} << true;
        QTest::newRow("a message more") << Local::Nothing << messagesReply({"hello", "see you", "at ten", "ok"})
                                        << QStringList{u"ok"_s, u"at ten"_s, u"see you"_s, u"hello"_s} << true;
        // What was changed here goes back to what the service says, as with any reply.
        QTest::newRow("same reply after a change here") << Local::Edited << first
                                                        << QStringList{u"at ten"_s, u"see you"_s, u"hello"_s} << true;
        QTest::newRow("same reply, a message being sent") << Local::Sending << first
                                                          << QStringList{u"on its way"_s, u"at ten"_s, u"see you"_s, u"hello"_s}
                                                          << false;
    }

    // The store and the model after a silent reload of the open conversation.
    void reloadOfTheOpenConversation()
    {
        QFETCH(Local, local);
        QFETCH(QByteArray, reload);
        QFETCH(QStringList, expected);
        QFETCH(bool, rowsChange);

        ScriptedHttpServer server;
        QVERIFY(server.listen());
        AppStateFixture fx(server.origin());
        AppState *state = fx.create(storeTimings());
        state->api()->setToken(u"token"_s);
        ConversationStore *store = state->store();
        MessageListModel *model = store->messageModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QByteArray first = messagesReply({"hello", "see you", "at ten"});
        server.setFallback(Reply::json(500, R"({"error":"unscripted"})"));
        server.enqueue(Reply::json(200, R"({"success":true,"conversations":[{"id":1,"type":"direct","name":null,"unread_count":0,"other_user":{"id":50,"display_name":"Bo","username":"bo"}}]})"));
        server.enqueue(Reply::json(200, first)); // the prefetch
        server.enqueue(Reply::json(200, first)); // the open
        QCoro::waitFor(store->loadConversations());
        QTRY_VERIFY(!store->prefetching());
        QCOMPARE(contentsOf(store->messages().value(1)), (QStringList{u"hello"_s, u"see you"_s, u"at ten"_s}));
        QCoro::waitFor(store->select(1));
        QTRY_COMPARE(model->rowCount(), 3);

        if (local == Local::Edited) {
            Msg *edited = store->findMessage(1, 102);
            QVERIFY(edited);
            edited->content = u"changed here"_s;
        } else if (local == Local::Sending) {
            Msg sending;
            sending.id = -1;
            sending.senderId = 7;
            sending.createdAt = QDateTime::currentDateTime();
            sending.content = u"on its way"_s;
            sending.status = u"sending"_s;
            store->appendMessage(1, sending);
        }
        if (local != Local::Nothing) {
            state->notify();
            QTRY_COMPARE(model->rowCount(), local == Local::Sending ? 4 : 3);
            QTRY_VERIFY(contentsOf(model->rows()).contains(local == Local::Sending ? u"on its way"_s : u"changed here"_s));
        }

        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        server.enqueue(Reply::json(200, reload));
        QCoro::waitFor(store->loadMessages(1, true));
        QCOMPARE(server.requestsTo("messages.php?action=list").size(), 3);
        QCOMPARE(contentsOf(store->messages().value(1)).size(), expected.size());
        QTRY_COMPARE(contentsOf(model->rows()), expected);
        QCOMPARE(reset.size(), 0);
        QTest::qWait(20); // the model follows at the next turn; nothing more comes
        QCOMPARE(changed.size() + inserted.size() > 0, rowsChange);
        QCOMPARE(model->rows().constFirst().edited, reload.contains("\"is_edited\":1"));
    }
};

QTEST_GUILESS_MAIN(StoreOpenTest)
#include "tst_store_open.moc"
