// The list models of the screens: conversation rows with their local-network flag, time stamp and call summary;
// the rows a search and a filter leave; messages newest first with their day chips; contacts with their search;
// the call history; the status groups by part. Every model is watched by the model tester.
#include "config/environment_config.h"
#include "core/state/chat_when.h"
#include "core/state/conversation_filter_model.h"
#include "core/state/message_list_model.h"
#include "core/state/people_models.h"
#include "core/state/status_group_model.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Tester = QAbstractItemModelTester;

namespace {

constexpr int me = 7;

// Without `other` the row has no peer id, so it can never match an entry of lanUsers; the tests
// use this for group rows.
Conv conv(int id, const QString &title, std::optional<int> other = std::nullopt)
{
    Conv c;
    c.id = id;
    c.title = title;
    c.otherUserId = other;
    return c;
}

// The content has the form kind|result|seconds. The peer is user 2, so a sender of 2 makes the
// call incoming and `me` makes it outgoing.
Conv callRow(const QString &content, int sender)
{
    Conv c = conv(1, u"Bob"_s, 2);
    c.lastMessageType = u"call"_s;
    c.lastMessageContent = content;
    c.lastMessageSenderId = sender;
    return c;
}

// An empty content is not assigned, so the field keeps its default, as for an image without a
// text.
Msg msg(qint64 id, const QDateTime &at, const QString &content = u"text"_s, const QString &type = u"text"_s)
{
    Msg m;
    m.id = id;
    m.createdAt = at;
    m.type = type;
    if (!content.isEmpty())
        m.content = content;
    return m;
}

// Collects one role over all rows, top to bottom. The conversion to a number turns a bool into 0
// or 1, so flags such as OnLanRole can be compared in the same way as ids.
template<typename Model>
QList<qint64> column(const Model &model, int role)
{
    QList<qint64> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), role).toLongLong());
    return out;
}

// The day-chip flag of each row from top to bottom, which in this model is from the newest message
// to the oldest.
QList<bool> chips(const MessageListModel &model)
{
    QList<bool> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), MessageListModel::DayChipRole).toBool());
    return out;
}

// Sends the array through the same parser as a service reply, under its "groups" key. Broken JSON
// would not stop here: fromJson() then gives a null document, whose array is empty.
QList<StatusGroup> groupsFrom(const QByteArray &json)
{
    return StatusGroup::listFromReply({{u"groups"_s, QJsonDocument::fromJson(json).array()}}).value();
}

// One group for each way of sorting: the user's own, one not yet viewed, one viewed, and one
// without statuses. The last has the number 1 instead of true in all_viewed, which does not count
// as viewed: statusGroupSections_data() expects user 4 under Recent.
const QByteArray fourGroups = R"([
    {"user":{"id":1,"display_name":"Me"},"is_me":true,"statuses":[{"id":9}]},
    {"user":{"id":2,"display_name":"Ann"},"all_viewed":false,"statuses":[{"id":"10"}]},
    {"user":{"id":3,"username":"cy"},"all_viewed":true,"statuses":[{"id":11}]},
    {"user":{"id":4},"all_viewed":1,"statuses":[]}])";

// The gaps are deliberate inputs for statusGroupValues(): no display names, a second status
// without a creation time, and a second group with neither a name nor statuses.
const QByteArray twoGroups = R"([
    {"user":{"id":2,"username":"ann","avatar":"/uploads/ann.jpg"},"statuses":[
        {"id":"10","type":"image","media_url":"/uploads/s.jpg","created_at":"2024-05-01 10:00:00"},
        {"id":11,"type":"text","content":"hi","bg_color":"#0A84FF"}]},
    {"user":{"id":3},"all_viewed":true}])";

} // namespace

class ListModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The host set here is the one statusGroupValues() expects at the
    // front of relative upload paths, so the settings must be in place before any group is parsed.
    void initTestCase()
    {
        EnvironmentConfig::Settings settings;
        settings.serviceHost = u"service.test"_s;
        EnvironmentConfig::setForTests(settings);
    }

    void callSummary_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("tone");

        // For the user's own call that did not connect, the text gives the result and leaves out
        // whether it was voice or video; the glyph stays "outgoing" and only the tone is muted.
        QTest::newRow("mine, video, rejected") << "video|rejected|0" << me << "Call declined" << "outgoing" << "secondary";
        QTest::newRow("mine, not answered") << "audio|missed|0" << me << "No answer" << "outgoing" << "secondary";
        QTest::newRow("mine, answered video") << "video|answered|30" << me << "Outgoing video call" << "outgoing" << "answered";
        // "completed" counts as a connected call just as "answered" does above; the sender decides
        // between incoming and outgoing.
        QTest::newRow("theirs, completed") << "audio|completed|12" << 2 << "Incoming voice call" << "incoming" << "answered";
        // The result decides, not the length: 40 seconds do not turn a missed call into an
        // answered one.
        QTest::newRow("theirs, missed with seconds") << "audio|missed|40" << 2 << "Missed voice call" << "missed" << "missed";
        // The seconds may be left out altogether, and "busy" on a call from the peer reads as
        // missed.
        QTest::newRow("theirs, missed video") << "video|busy" << 2 << "Missed video call" << "missed" << "missed";
        // Content without a bar is not split; it is trimmed and shown as it is, with a neutral
        // glyph and tone.
        QTest::newRow("no bar: the content itself") << "  Call  " << 2 << "Call" << "handset" << "secondary";
        // Nothing to split at all: the kind falls back to voice and the result to missed.
        QTest::newRow("empty, theirs") << "" << 2 << "Missed voice call" << "missed" << "missed";
    }

    void callSummary()
    {
        QFETCH(QString, content);
        QFETCH(int, sender);
        QFETCH(QString, text);
        QFETCH(QString, glyph);
        QFETCH(QString, tone);
        ConversationListModel model;
        // The model tells the user's calls from the peer's by comparing the sender with myId, so
        // without this context the "mine" rows would not come out as outgoing.
        model.setContext({.whatsApp = false, .lanUsers = {}, .myId = me});
        model.sync({callRow(content, sender)});
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, ConversationListModel::CallTextRole).toString(), text);
        QCOMPARE(model.data(row, ConversationListModel::CallGlyphRole).toString(), glyph);
        QCOMPARE(model.data(row, ConversationListModel::CallToneRole).toString(), tone);
        // A call is never prefixed with "You: ", and its line and glyph are the summary's.
        QVERIFY(!model.data(row, ConversationListModel::LastFromMeRole).toBool());
        QCOMPARE(model.data(row, ConversationListModel::LineRole).toString(), text);
        QCOMPARE(model.data(row, ConversationListModel::LineGlyphRole).toString(), glyph);
    }

    // A row's second line and its glyph: the preview, "You: " before the user's own, the media type's glyph.
    void secondLine_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("sender");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("peer's text") << "text" << "See you" << 2 << "See you" << "";
        QTest::newRow("own text") << "text" << "See you" << me << "You: See you" << "";
        // The tags come through letter by letter, neither stripped nor escaped, with the prefix in
        // front.
        QTest::newRow("markup stays text") << "text" << "<b>hi</b>" << me << "You: <b>hi</b>" << "";
        QTest::newRow("image") << "image" << "" << 2 << "Photo" << "camera";
        // The prefix also goes before the label that stands in for missing content, not just
        // before typed text.
        QTest::newRow("own voice") << "voice" << "" << me << "You: Voice message" << "mic";
        // The types "audio" and "voice" share one label and one glyph.
        QTest::newRow("audio") << "audio" << "" << 2 << "Voice message" << "mic";
        QTest::newRow("video") << "video" << "" << 2 << "Video" << "video";
        QTest::newRow("file") << "file" << "" << 2 << "File" << "clip";
    }
    void secondLine()
    {
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(int, sender);
        QFETCH(QString, line);
        QFETCH(QString, glyph);
        Conv c = conv(1, u"Bob"_s, 2);
        c.lastMessageType = type;
        // Rows with an empty content leave the field unset, so the line has to come from the
        // message type.
        if (!content.isEmpty())
            c.lastMessageContent = content;
        c.lastMessageSenderId = sender;
        ConversationListModel model;
        model.setContext({.whatsApp = false, .lanUsers = {}, .myId = me});
        model.sync({c});
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, ConversationListModel::LineRole).toString(), line);
        QCOMPARE(model.data(row, ConversationListModel::LineGlyphRole).toString(), glyph);
    }

    // Changes the context while the rows stay the same, and checks that just the rows and roles
    // whose values depend on it are told to the views.
    void rowsFollowTheContext()
    {
        ConversationListModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        Conv mine = conv(1, u"Ann"_s, 50);
        mine.lastMessageSenderId = me;
        // The model compares with the real clock, so the time is set relative to now rather than
        // to a fixed date.
        mine.lastMessageAt = QDateTime::currentDateTime().addDays(-1);
        model.sync({mine, conv(2, u"Cy"_s, 60), conv(3, u"Team"_s)});
        QCOMPARE(model.data(model.index(0), ConversationListModel::WhenRole).toString(), u"Yesterday"_s);
        // Team has no last message time, and its stamp is empty rather than some default date.
        QCOMPARE(model.data(model.index(2), ConversationListModel::WhenRole).toString(), QString());
        QVERIFY(!model.data(model.index(0), ConversationListModel::LastFromMeRole).toBool()); // signed out

        // The spy starts after the first sync, so the signals counted below come from the context
        // alone.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // User 60 is Cy's peer id; Ann's is 50 and Team has none, so one row alone gains the
        // network flag.
        model.setContext({.whatsApp = false, .lanUsers = {60}, .myId = me});
        // Cy is on the network now, and Ann's last message is the user's own: two rows told, nothing else.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        // The line is named along with the flag because it now starts with "You: ". The roles are
        // compared unsorted, so their order matters here.
        QCOMPARE(changed[0][2].value<QList<int>>(),
                 (QList<int>{ConversationListModel::LastFromMeRole, ConversationListModel::LineRole}));
        QCOMPARE(changed[1][0].toModelIndex().row(), 1);
        QCOMPARE(changed[1][2].value<QList<int>>(), QList<int>{ConversationListModel::OnLanRole});
        QCOMPARE(column(model, ConversationListModel::OnLanRole), (QList<qint64>{0, 1, 0}));

        model.setContext({.whatsApp = true, .lanUsers = {60}, .myId = me});
        // With whatsApp set the flag is off for every row, although user 60 is still in lanUsers.
        QCOMPARE(column(model, ConversationListModel::OnLanRole), (QList<qint64>{0, 0, 0}));
        changed.clear();
        // Setting an equal context again must stay silent, or views would redraw for nothing.
        model.setContext(model.context());
        QVERIFY(changed.isEmpty());

        // No time has been altered, yet WhenRole is reported: the texts depend on today's date,
        // which can change without any change to the rows. One signal with this single role is
        // enough.
        model.refreshDates();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{ConversationListModel::WhenRole});
    }

    // The ids refer to the four rows built in searchAndFilter(): 1 is Ann, 2 is Cy (unread, on the
    // network), 3 is Team (a pinned group) and 4 is Joanna (unread).
    void searchAndFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<Navigation::Filter>("filter");
        QTest::addColumn<bool>("whatsApp");
        QTest::addColumn<QList<qint64>>("ids");

        QTest::newRow("all") << "" << Navigation::Filter::All << false << QList<qint64>{1, 2, 3, 4};
        QTest::newRow("blanks are no search") << "   " << Navigation::Filter::All << false << QList<qint64>{1, 2, 3, 4};
        // The match may lie inside the title: "aN" is found at the start of Ann and in the middle
        // of Joanna.
        QTest::newRow("title, any case") << "aN" << Navigation::Filter::All << false << QList<qint64>{1, 4};
        // Ann's user name holds this text, but her title does not, so no row is left.
        QTest::newRow("only the title is searched") << "ann_user" << Navigation::Filter::All << false << QList<qint64>{};
        QTest::newRow("unread") << "" << Navigation::Filter::Unread << false << QList<qint64>{2, 4};
        // This filter follows the pinned flag, which only Team has.
        QTest::newRow("favourites") << "" << Navigation::Filter::Fav << false << QList<qint64>{3};
        QTest::newRow("groups") << "" << Navigation::Filter::Groups << false << QList<qint64>{3};
        QTest::newRow("on the network") << "" << Navigation::Filter::Lan << false << QList<qint64>{2};
        QTest::newRow("on the network, WhatsApp") << "" << Navigation::Filter::Lan << true << QList<qint64>{};
        // Both conditions must hold: "an" leaves 1 and 4, and of these only 4 is unread.
        QTest::newRow("search, then filter") << "an" << Navigation::Filter::Unread << false << QList<qint64>{4};
        // A value outside the enum must not hide the list.
        QTest::newRow("an unknown filter keeps all") << "" << Navigation::Filter(-1) << false << QList<qint64>{1, 2, 3, 4};
    }

    void searchAndFilter()
    {
        QFETCH(QString, query);
        QFETCH(Navigation::Filter, filter);
        QFETCH(bool, whatsApp);
        QFETCH(QList<qint64>, ids);

        QList<Conv> all{conv(1, u"Ann"_s, 50), conv(2, u"Cy"_s, 60), conv(3, u"Team"_s), conv(4, u"Joanna"_s, 70)};
        all[0].username = u"ann_user"_s;
        all[1].unreadCount = 2;
        all[3].unreadCount = 1;
        all[2].type = u"group"_s;
        all[2].pinned = true;
        ConversationFilterModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        // The model is first filled without a search or filter, so that the spies below see only
        // the step from four rows to the expected ones.
        model.follow(all, {.whatsApp = whatsApp, .lanUsers = {60}, .myId = me}, Navigation::Filter::All);
        // Read by name through the property system, the way QML reads it.
        QCOMPARE(model.property("count").toInt(), 4);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy count(&model, &CountedListModel::countChanged);
        model.setQuery(query);
        model.follow(all, model.context(), filter);
        QCOMPARE(column(model, ConversationListModel::ConvIdRole), ids);
        QCOMPARE(model.property("count").toInt(), ids.size());
        // The count is announced only when it changes: cases that keep all four rows must send no
        // signal, and the others at least one.
        QCOMPARE(count.isEmpty(), ids.size() == 4);
        // Narrowing the list has to work through row changes; a reset would make views rebuild
        // everything.
        QVERIFY(reset.isEmpty());

        // The search goes: every row of the filter is back.
        model.setQuery(QString());
        // More rows than `ids` may be back, so this checks for membership, not equality: after
        // "search, then filter" the unread filter alone gives 2 and 4, where `ids` holds just 4.
        for (const qint64 id : ids)
            QVERIFY(column(model, ConversationListModel::ConvIdRole).contains(id));
    }

    void messagesNewestFirstWithDayChips()
    {
        const QDate d1(2025, 1, 10);
        const auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m)); };
        MessageListModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        // The messages are passed oldest first, and the model turns them round. A chip belongs to
        // the oldest shown message of each day.
        model.show({msg(1, at(d1, 10, 0)), msg(2, at(d1, 11, 0)), msg(3, at(d1.addDays(1), 23, 59)),
                    msg(4, at(d1.addDays(2), 0, 1))});
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{4, 3, 2, 1}));
        // A minute apart across midnight: each gets its chip; two of the same day share the older one's.
        QCOMPARE(chips(model), (QList<bool>{true, true, false, true}));
        QCOMPARE(model.data(model.index(3), MessageListModel::DayTextRole).toString(), u"10 Jan 2025"_s);

        // An older message of the same day as the oldest takes the chip from it; the row that lost it is told.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Message 0 arrives as row 4 at the bottom, so message 1 stays in row 3 but is no longer
        // the oldest of 10 January.
        model.show({msg(0, at(d1, 9, 0)), msg(1, at(d1, 10, 0)), msg(2, at(d1, 11, 0)),
                    msg(3, at(d1.addDays(1), 23, 59)), msg(4, at(d1.addDays(2), 0, 1))});
        QCOMPARE(chips(model), (QList<bool>{true, true, false, false, true}));
        // Searches all the signals instead of expecting a fixed number, since the insert may bring
        // other changes with it.
        const auto told = std::find_if(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
            return args[0].toModelIndex().row() == 3
                && args[2].value<QList<int>>().contains(int(MessageListModel::DayChipRole));
        });
        QVERIFY(told != changed.cend());

        // A search keeps the messages whose content holds it, any case; chips follow the shown messages.
        model.show({msg(1, at(d1, 10, 0), u"Hello there"_s), msg(2, at(d1, 11, 0), QString(), u"image"_s),
                    msg(3, at(d1.addDays(1), 9, 0), u"say HELLO"_s)});
        // The blanks around the query are dropped before matching. The image has no content, so it
        // cannot match.
        model.setQuery(u" hELLo "_s);
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{3, 1}));
        // With message 2 hidden, 3 and 1 are each the only shown message of their day, so both
        // have a chip.
        QCOMPARE(chips(model), (QList<bool>{true, true}));
        QCOMPARE(model.property("count").toInt(), 2);
        model.setQuery(QString());
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{3, 2, 1}));
        // Message 2 is back above 1 on the same day, and the chip stays with the older one.
        QCOMPARE(chips(model), (QList<bool>{true, false, true}));

        // Messages that come while a search is set: the matching ones show, and every one once it is cleared.
        model.setQuery(u"hello"_s);
        model.show({msg(1, at(d1, 10, 0), u"Hello there"_s), msg(2, at(d1, 11, 0), QString(), u"image"_s),
                    msg(3, at(d1.addDays(1), 9, 0), u"say HELLO"_s), msg(4, at(d1.addDays(1), 10, 0), u"hello again"_s),
                    msg(5, at(d1.addDays(1), 11, 0), u"bye"_s)});
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{4, 3, 1}));
        // Messages 4 and 3 share 11 January, so the chip is on 3; message 1 stands alone on the
        // day before.
        QCOMPARE(chips(model), (QList<bool>{false, true, true}));
        model.setQuery(QString());
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{5, 4, 3, 2, 1}));
        // Message 5, hidden until now, joins 4 and 3 on the same day, so row 2 has their chip and
        // row 4 the one for messages 2 and 1.
        QCOMPARE(chips(model), (QList<bool>{false, false, true, false, true}));
    }

    // Another conversation replaces the rows whole (one reset, then the conversation is announced); the same
    // conversation again changes rows by key, keeping the others; a search within it too.
    void messagesOfAnotherConversation()
    {
        const QDateTime t(QDate(2025, 1, 10), QTime(10, 0));
        MessageListModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy conversation(&model, &MessageListModel::conversationChanged);
        // Records the row count at the moment of each announcement. This proves that the new rows
        // are already in place when listeners hear of the conversation; a spy alone would show
        // only that the signal came.
        QList<qint64> countAtAnnouncement;
        connect(&model, &MessageListModel::conversationChanged, this,
                [&] { countAtAnnouncement.append(model.rowCount()); });

        model.show({msg(1, t), msg(2, t.addSecs(60)), msg(3, t.addSecs(120))}, 7);
        QCOMPARE(model.conversationId(), qint64(7));
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{3, 2, 1}));
        QCOMPARE(chips(model), (QList<bool>{false, false, true}));
        // The first conversation, shown in an empty model, also counts as a change of conversation
        // and comes as a reset.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(countAtAnnouncement, (QList<qint64>{3}));

        // A new message and one gone in the same conversation: keyed changes, no reset.
        model.show({msg(2, t.addSecs(60)), msg(3, t.addSecs(120)), msg(4, t.addSecs(180))}, 7);
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{4, 3, 2}));
        // Message 1 is gone, so 2 is now the oldest of the day and has taken over its chip.
        QCOMPARE(chips(model), (QList<bool>{false, false, true}));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        // Still the one announcement from the first show(): new messages in the same conversation
        // do not repeat it.
        QCOMPARE(conversation.size(), 1);

        model.setQuery(u"nothing holds this"_s);
        QCOMPARE(model.rowCount(), 0);
        // Even a search that hides every row removes them by row changes.
        QCOMPARE(reset.size(), 1);
        model.setQuery(QString());

        // Another conversation, even one sharing a message id: one reset, no row-by-row changes.
        removed.clear();
        // The search above removed and brought back rows, so both spies are emptied before the
        // switch is measured.
        inserted.clear();
        // Message 4 exists in both lists, so matching by id alone would keep its row. The
        // different conversation id forces the full replacement.
        model.show({msg(4, t), msg(9, t.addDays(1))}, 8);
        QCOMPARE(model.conversationId(), qint64(8));
        QCOMPARE(column(model, MessageListModel::MsgIdRole), (QList<qint64>{9, 4}));
        QCOMPARE(chips(model), (QList<bool>{true, true}));
        QCOMPARE(reset.size(), 2);
        QVERIFY(removed.isEmpty() && inserted.isEmpty());
        // The second announcement also comes after the rows: two were there when it was sent.
        QCOMPARE(countAtAnnouncement, (QList<qint64>{3, 2}));
        QCOMPARE(model.property("count").toInt(), 2);
    }

    void contactSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("none") << "" << QList<qint64>{1, 2, 3};
        QTest::newRow("blanks") << "  " << QList<qint64>{1, 2, 3};
        // Joanna matches by her name and annie by her user name, as her shown name is Bea; either
        // field is enough.
        QTest::newRow("name or user name, any case") << "ANN" << QList<qint64>{1, 2};
        QTest::newRow("without a user name, by the name") << "zed" << QList<qint64>{3};
        QTest::newRow("nobody") << "qq" << QList<qint64>{};
    }

    void contactSearch()
    {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        Person joanna{.id = 1, .displayName = u"Joanna"_s, .username = u"jo"_s};
        Person annie{.id = 2, .displayName = u"Bea"_s, .username = u"annie"_s, .phone = u"+1555"_s};
        Person zed{.id = 3, .displayName = u"Zed"_s, .phone = u"+358"_s};
        PersonListModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        model.show({joanna, annie, zed});
        model.setQuery(query);
        QCOMPARE(column(model, PersonListModel::PersonIdRole), ids);
        model.setQuery(QString());
        // The second line of a contact is the user name with an at sign.
        QCOMPARE(model.data(model.index(0), PersonListModel::SubtitleRole).toString(), u"@jo"_s);
        // Zed has no user name, so the phone number takes its place.
        QCOMPARE(model.data(model.index(2), PersonListModel::SubtitleRole).toString(), u"+358"_s);
    }

    void callHistoryRows_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("direction");
        // Zero seconds give an empty text, without the separating dot.
        QTest::newRow("no duration") << 0 << "answered" << false << "" << "incoming";
        QTest::newRow("a minute and five") << 65 << "answered" << true << " · 1:05" << "outgoing";
        // Minutes are not carried over into hours: 3600 seconds are 60 full minutes, while 65
        // above become 1 minute and a zero-padded 05.
        QTest::newRow("an hour, in minutes") << 3600 << "answered" << false << " · 60:00" << "incoming";
        // An unanswered call is shown as missed even when the user placed it, so the status goes
        // before the outgoing flag.
        QTest::newRow("rejected outgoing counts as missed") << 0 << "rejected" << true << "" << "missed";
    }

    void callHistoryRows()
    {
        QFETCH(int, seconds);
        QFETCH(QString, status);
        QFETCH(bool, outgoing);
        QFETCH(QString, duration);
        QFETCH(QString, direction);
        CallEntry e{.peerId = 2, .peerName = u"Bob"_s, .outgoing = outgoing, .status = status, .isVideo = false,
                    .createdAt = QDateTime::currentDateTime(), .duration = seconds};
        CallHistoryModel model;
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        model.sync({e});
        const QModelIndex row = model.index(0);
        QCOMPARE(model.data(row, CallHistoryModel::DurationTextRole).toString(), duration);
        QCOMPARE(model.data(row, CallHistoryModel::DirectionRole).toString(), direction);
        QCOMPARE(model.data(row, CallHistoryModel::KindTextRole).toString(), u"Voice"_s);
        // The expected text comes from the shared function, so the history must use the same
        // wording as the conversation list.
        QCOMPARE(model.data(row, CallHistoryModel::WhenRole).toString(), ::chatWhen(e.createdAt));

        // A new call on top is one insert; the row below keeps its place in the view.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        CallEntry newer = e;
        // The two entries differ in nothing but this time, so it alone has to keep them apart as
        // separate rows.
        newer.createdAt = e.createdAt.addSecs(60);
        model.sync({newer, e});
        QCOMPARE(inserted.size(), 1);
        // The second argument of rowsInserted is the first new row; 0 shows that the insert was
        // made on top and not below the old entry.
        QCOMPARE(inserted[0][1].toInt(), 0);
    }

    // The section is passed as an int and cast back in statusGroupSections(). The ids are those of
    // the users in fourGroups.
    void statusGroupSections_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QList<qint64>>("userIds");
        const auto section = [](StatusGroupModel::Section p) { return int(p); };
        QTest::newRow("mine") << section(StatusGroupModel::Section::Mine) << QList<qint64>{1};
        // The user's own group is left out here, though it is not marked as viewed either.
        QTest::newRow("recent") << section(StatusGroupModel::Section::Recent) << QList<qint64>{2, 4};
        QTest::newRow("viewed") << section(StatusGroupModel::Section::Viewed) << QList<qint64>{3};
        // Stories takes the other users' groups that have statuses, viewed or not: 1 is the user's
        // own and 4 is empty.
        QTest::newRow("stories") << section(StatusGroupModel::Section::Stories) << QList<qint64>{2, 3};
    }

    void statusGroupSections()
    {
        QFETCH(int, section);
        QFETCH(QList<qint64>, userIds);
        const QList<StatusGroup> groups = groupsFrom(fourGroups);
        StatusGroupModel model{StatusGroupModel::Section(section)};
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        model.show(groups);
        QCOMPARE(column(model, StatusGroupModel::UserIdRole), userIds);
    }

    void statusGroupValues()
    {
        const QList<StatusGroup> groups = groupsFrom(twoGroups);
        StatusGroupModel model(StatusGroupModel::Section::Stories);
        Tester tester(&model, Tester::FailureReportingMode::QtTest);
        model.show(groups);
        // User 3 has no statuses, so only Ann's group is a story.
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex row = model.index(0);
        // Without a display name the user name is shown.
        QCOMPARE(model.data(row, StatusGroupModel::DisplayNameRole).toString(), u"ann"_s);
        // The reply holds a path only, and the model's value has the service host in front of it.
        // Checking the end leaves the scheme open.
        QVERIFY(model.data(row, StatusGroupModel::AvatarRole).toString().endsWith(u"service.test/uploads/ann.jpg"_s));
        // The group has no all_viewed field, and a missing one counts as not viewed.
        QVERIFY(model.data(row, StatusGroupModel::UnseenRole).toBool());
        QCOMPARE(model.data(row, StatusGroupModel::StatusCountRole).toInt(), 2);
        const QVariantList statuses = model.data(row, StatusGroupModel::StatusesRole).toList();
        // The reply gives this id as a string; it still reads as the number 10.
        QCOMPARE(statuses[0].toMap().value(u"id"_s).toLongLong(), 10);
        QVERIFY(statuses[0].toMap().value(u"mediaUrl"_s).toString().endsWith(u"service.test/uploads/s.jpg"_s));
        // The time in the reply has a blank between date and time instead of a T, and must still
        // be parsed.
        QVERIFY(statuses[0].toMap().value(u"createdAt"_s).toDateTime().isValid());
        // A status without a time gives a null value, not an invalid date that a view would have
        // to test for.
        QVERIFY(statuses[1].toMap().value(u"createdAt"_s).isNull());
        // The last status is the last entry of the list, here the text with id 11.
        QCOMPARE(model.data(row, StatusGroupModel::LastStatusRole).toMap().value(u"content"_s).toString(), u"hi"_s);

        StatusGroupModel viewed(StatusGroupModel::Section::Viewed);
        viewed.show(groups);
        // With neither a display name nor a user name, a general word is shown.
        QCOMPARE(viewed.data(viewed.index(0), StatusGroupModel::DisplayNameRole).toString(), u"User"_s);
        // This group has no statuses, so the last one is null; being in the Viewed section does
        // not require any.
        QVERIFY(viewed.data(viewed.index(0), StatusGroupModel::LastStatusRole).isNull());
        QVERIFY(!viewed.data(viewed.index(0), StatusGroupModel::UnseenRole).toBool());
    }
};

// Starts a core application without a GUI, which is enough because the models are read directly
// and no view is created.
QTEST_GUILESS_MAIN(ListModelsTest)
#include "tst_list_models.moc"
