// The conversation-list and message models follow new lists by keyed changes, checked by the model tester.
#include "core/state/conversation_list_model.h"
#include "core/state/message_list_model.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows made from the same id with the defaults compare equal, so a second sync with them has no
// field to report as changed.
Conv conv(int id, const QString &title = {}, int unread = 0)
{
    Conv c;
    c.id = id;
    c.title = title.isEmpty() ? u"c%1"_s.arg(id) : title;
    c.unreadCount = unread;
    return c;
}

// The time is the id in seconds after a fixed midnight, so equal arguments give equal messages and
// higher ids are later.
Msg msg(qint64 id, const QString &content = {})
{
    Msg m;
    m.id = id;
    m.content = content.isEmpty() ? u"m%1"_s.arg(id) : content;
    m.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(id);
    return m;
}

QList<Conv> convs(std::initializer_list<int> ids)
{
    QList<Conv> out;
    for (const int id : ids)
        out.append(conv(id));
    return out;
}

// Reads the ids through index() and data(), as a view does, rather than from rows(), so the role
// lookup is tested as well.
QList<int> idsOf(const ConversationListModel &model)
{
    QList<int> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), ConversationListModel::ConvIdRole).toInt());
    return out;
}

// Counts what a model told its views.
struct Changes
{
    // Counting starts at construction. Create it after the first sync, or the signals of the
    // initial fill are counted too.
    explicit Changes(QAbstractItemModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , moved(model, &QAbstractItemModel::rowsMoved)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
        , layout(model, &QAbstractItemModel::layoutChanged)
    {
    }

    QSignalSpy inserted, removed, moved, changed, reset, layout;
};

} // namespace

class ConversationModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected numbers count signals, not rows: neighbouring rows that come or go together
    // make one signal. Removing 2, 3 and 4 from five rows is one removal, while removing 2 and 4
    // around a kept 3 is two.
    void followsListsByKeyedChanges_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");

        QTest::newRow("fill") << QList<int>{} << QList<int>{1, 2, 3} << 1 << 0 << 0;
        QTest::newRow("one new on top") << QList<int>{1, 2, 3} << QList<int>{4, 1, 2, 3} << 1 << 0 << 0;
        QTest::newRow("one moves to the top") << QList<int>{1, 2, 3, 4} << QList<int>{3, 1, 2, 4} << 0 << 0 << 1;
        QTest::newRow("two removed apart") << QList<int>{1, 2, 3, 4, 5} << QList<int>{1, 3, 5} << 0 << 2 << 0;
        QTest::newRow("a run removed") << QList<int>{1, 2, 3, 4, 5} << QList<int>{1, 5} << 0 << 1 << 0;
        QTest::newRow("other list altogether") << QList<int>{1, 2} << QList<int>{7, 8, 9} << 1 << 1 << 0;
        QTest::newRow("emptied") << QList<int>{1, 2} << QList<int>{} << 0 << 1 << 0;
        // Row 2 goes (one removal), 3 passes above 1 (one move), and 5 and 6 arrive at separate
        // places (two inserts).
        QTest::newRow("mixed") << QList<int>{1, 2, 3, 4} << QList<int>{5, 3, 1, 6, 4} << 2 << 1 << 1;
        // Two moves are enough for three rows: 3 to the top gives 3, 1, 2, and then 2 before 1
        // gives 3, 2, 1.
        QTest::newRow("reversed") << QList<int>{1, 2, 3} << QList<int>{3, 2, 1} << 0 << 0 << 2;
        QTest::newRow("repeated key") << QList<int>{1, 2} << QList<int>{1, 2, 2} << 1 << 0 << 0;
        QTest::newRow("two new on top") << QList<int>{1, 2, 3} << QList<int>{5, 4, 1, 2, 3} << 1 << 0 << 0;
        QTest::newRow("one new in between") << QList<int>{1, 2, 3} << QList<int>{1, 4, 2, 3} << 1 << 0 << 0;
        QTest::newRow("new on top and at the end") << QList<int>{1, 2} << QList<int>{4, 1, 2, 5} << 2 << 0 << 0;
        QTest::newRow("top one gone") << QList<int>{1, 2, 3} << QList<int>{2, 3} << 0 << 1 << 0;
        QTest::newRow("last one gone") << QList<int>{1, 2, 3} << QList<int>{1, 2} << 0 << 1 << 0;
        // The ids are not unique here, so both rows with id 1 must be kept and just the 2 between
        // them removed.
        QTest::newRow("repeated key at both ends") << QList<int>{1, 2, 1} << QList<int>{1, 1} << 0 << 1 << 0;
        QTest::newRow("repeated key between") << QList<int>{1, 2} << QList<int>{1, 2, 1, 2} << 1 << 0 << 0;
    }

    void followsListsByKeyedChanges()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);

        ConversationListModel model;
        // The tester is attached before the first sync so that it sees the initial fill too; in
        // this mode a broken model rule fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Conv> first;
        for (const int id : before)
            first.append(conv(id));
        model.sync(first);
        Changes changes(&model);
        QList<Conv> next;
        for (const int id : after)
            next.append(conv(id));
        model.sync(next);
        QCOMPARE(idsOf(model), after);
        // Compares whole records, where the line above compares ids alone and so shows an order
        // mistake more plainly.
        QCOMPARE(model.rows(), next);
        QCOMPARE(changes.inserted.size(), inserts);
        QCOMPARE(changes.removed.size(), removes);
        QCOMPARE(changes.moved.size(), moves);
        // Kept rows have equal contents, so no data change may be reported. The checks for reset
        // and layout rule out a model that reaches the right rows by telling its views to start
        // over.
        QCOMPARE(changes.changed.size(), 0);
        QCOMPARE(changes.reset.size(), 0);
        QCOMPARE(changes.layout.size(), 0);
    }

    void changedRecordNamesTheRolesThatDiffer()
    {
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sync(convs({1, 2, 3}));
        Changes changes(&model);
        QList<Conv> next = convs({1, 2, 3});
        next[1].unreadCount = 4;
        model.sync(next);
        QCOMPARE(changes.changed.size(), 1);
        QCOMPARE(changes.changed[0][0].toModelIndex().row(), 1);
        // The third argument of dataChanged is the list of roles. It must name the unread count
        // alone; an empty list would mean that everything may have changed.
        QCOMPARE(changes.changed[0][2].value<QList<int>>(), QList<int>{ConversationListModel::UnreadCountRole});
        QCOMPARE(model.data(model.index(1), ConversationListModel::UnreadCountRole).toInt(), 4);

        // The same list again changes nothing.
        model.sync(next);
        QCOMPARE(changes.changed.size(), 1);

        // A new last message changes the text, the preview and the row's second line.
        next[2].lastMessageContent = u"new"_s;
        model.sync(next);
        QList<int> roles = changes.changed[1][2].value<QList<int>>();
        // The order in which the model lists the roles is left open, so they are sorted first; the
        // expected list must stand in ascending enum order.
        std::sort(roles.begin(), roles.end());
        QCOMPARE(roles, (QList<int>{ConversationListModel::LastMessageContentRole, ConversationListModel::PreviewRole,
                                    ConversationListModel::LineRole}));
    }

    void randomListsStayConsistent()
    {
        // Many syncs between random lists: the tester checks every signal, the rows must equal each target.
        MessageListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The fixed seed gives the same lists on every run, so a failing round can be repeated.
        QRandomGenerator random(7);
        QList<Msg> next;
        for (int round = 0; round < 400; ++round) {
            // Even rounds draw a fresh list and odd ones edit the previous list; an odd round that
            // finds it empty draws a fresh one instead.
            if (round % 2 == 0 || next.isEmpty()) {
                next.clear();
                const int n = random.bounded(0, 30);
                // Ids run from 1 to 39 and contents are one of three, so a list can hold repeated
                // ids, and a kept id can come back with another content.
                for (int i = 0; i < n; ++i)
                    next.append(msg(random.bounded(1, 40), u"r%1"_s.arg(random.bounded(3))));
            } else {
                // A few rows added or gone at either end or in between, the rest as they were.
                for (int edits = random.bounded(1, 4); edits > 0; --edits) {
                    // Half of the picks are an end of the list, the other half any position from 0
                    // to the size. The size itself is a place to insert but not a row to remove,
                    // so the next test sends it to the insert branch.
                    const qsizetype at = random.bounded(2) ? (random.bounded(2) ? 0 : next.size()) : random.bounded(next.size() + 1);
                    if (random.bounded(2) && at < next.size())
                        next.remove(at);
                    else
                        next.insert(at, msg(random.bounded(1, 40), u"r%1"_s.arg(random.bounded(3))));
                }
            }
            // The model lives through all rounds, so each sync starts from the rows the previous
            // one left.
            model.sync(next);
            QCOMPARE(model.rows(), next);
            QCOMPARE(model.rowCount(), next.size());
        }
    }

    void roleValues()
    {
        ConversationListModel convModel;
        Conv c = conv(5, u"Ann"_s);
        c.lastMessageType = u"voice"_s;
        c.otherUserId = 12;
        convModel.sync({c});
        const QModelIndex ci = convModel.index(0);
        // This name is what QML delegates use to reach the role.
        QCOMPARE(convModel.roleNames().value(ConversationListModel::ConvIdRole), "convId");
        // No content was set, so the preview falls back to a label for the message type.
        QCOMPARE(convModel.data(ci, ConversationListModel::PreviewRole).toString(), u"Voice message"_s);
        QCOMPARE(convModel.data(ci, ConversationListModel::OtherUserIdRole).toInt(), 12);
        QVERIFY(!convModel.data(ci, ConversationListModel::AvatarRole).isValid()); // none
        // Row 1 is past the end of a one-row model: index() returns an invalid index, and data()
        // must answer it with an invalid value.
        QVERIFY(!convModel.data(convModel.index(1), ConversationListModel::TitleRole).isValid());

        MessageListModel msgModel;
        // A negative id must pass through the role unchanged, sign included.
        Msg m = msg(-3);
        m.reactions = {{u"\U0001F44D"_s, {3, 5}}, {u"\u2764"_s, {3}}};
        msgModel.sync({m});
        // Each reaction becomes a map with its emoji and the ids of its users, in the order of the
        // message's list.
        const QVariantList reactions = msgModel.data(msgModel.index(0), MessageListModel::ReactionsRole).toList();
        QCOMPARE(reactions.size(), 2);
        QCOMPARE(reactions[0].toMap().value(u"emoji"_s).toString(), u"\U0001F44D"_s);
        QCOMPARE(reactions[0].toMap().value(u"users"_s).toList(), (QVariantList{3, 5}));
        QCOMPARE(msgModel.data(msgModel.index(0), MessageListModel::MsgIdRole).toLongLong(), -3);
    }
};

QTEST_GUILESS_MAIN(ConversationModelsTest)
#include "tst_conversation_models.moc"
