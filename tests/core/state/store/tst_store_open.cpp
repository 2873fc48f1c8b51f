// Opening a conversation: the messages a view shows and the rows the message model lists, where the usual
// case (every message shown, nothing from the local network, already in order) shares the store's list.
#include "core/state/conversation_views.h"
#include "core/state/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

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
};

QTEST_GUILESS_MAIN(StoreOpenTest)
#include "tst_store_open.moc"
