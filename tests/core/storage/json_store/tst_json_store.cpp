// The JSON stores on disk: the local-network threads' format, and atomic per-user files.
#include "config/environment_config.h"
#include "core/storage/json_store.h"
#include "core/storage/lan_chats.h"
#include "core/storage/support_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// No time zone is given, so this is local time, the form the stored "at" text uses. It has no
// milliseconds of its own, so a test adds the ones it expects.
const QDateTime base = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));

// Builds a message like those of a local-network thread. The extra 123 milliseconds are there so
// that a round trip loses equality if the stored time is cut to whole seconds.
Msg lanMessage(qint64 id, int sender, int secondsAfterBase, const QString &text, const QString &status = u"sent"_s)
{
    Msg m;
    m.id = id;
    m.senderId = sender;
    m.createdAt = base.addSecs(secondsAfterBase).addMSecs(123);
    m.content = text;
    m.senderName = sender == 1 ? u"Me"_s : u"Peer"_s;
    m.status = status;
    m.viaLan = true;
    return m;
}

// What a stored file reads back as.
struct Read
{
    bool ok = false;
    LanChats chats;
};

// Here `now` is the time given to a message whose own time is missing or unreadable. The fixed
// default keeps such results the same from run to run.
Read decode(QByteArrayView json, const QDateTime &now = base)
{
    Read r;
    r.ok = LanChatsStore::decode(json, r.chats, now);
    return r;
}

} // namespace

class JsonStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Calling thread(id) creates the thread and appends the id to the order, so the expected order
    // is 9, 3, 12, as created and not as sorted. The sample mixes what could get lost on the way:
    // a non-ASCII letter, an empty text, a failed status and ids too large for 32 bits.
    void threadsRoundTrip()
    {
        LanChats chats;
        chats.thread(9) = {lanMessage(-1700000000000001, 9, 0, u"hej \u00e5"_s), lanMessage(-1700000000000002, 1, 5, u"ok"_s, u"failed"_s)};
        chats.thread(3) = {lanMessage(-5, 3, 7, QString())};
        chats.thread(12); // an empty thread is stored too
        chats.names = {{9, u"Nina"_s}, {3, u"Oskar"_s}};
        chats.unread = {{9, 2}};

        const Read back = decode(LanChatsStore::encode(chats));
        QVERIFY(back.ok);
        QCOMPARE(back.chats.order, (QList<int>{9, 3, 12}));
        QCOMPARE(back.chats.threads, chats.threads);
        // Reading fills in what was never set: peer 12 had no name and peers 3 and 12 had no
        // unread count, yet each thread read back has an entry in both tables, empty or zero.
        QCOMPARE(back.chats.names, (QHash<int, QString>{{9, u"Nina"_s}, {3, u"Oskar"_s}, {12, QString()}}));
        QCOMPARE(back.chats.unread, (QHash<int, int>{{9, 2}, {3, 0}, {12, 0}}));
    }

    // Looks at the JSON itself, since a round trip would still pass if encode and decode changed
    // their keys together and files already on disk could no longer be read.
    void storedForm()
    {
        LanChats chats;
        chats.thread(9) = {lanMessage(-7, 9, 0, u"x"_s)};
        const QJsonObject root = QJsonDocument::fromJson(LanChatsStore::encode(chats)).object();
        const QJsonObject entry = root.value("9"_L1).toObject();
        QCOMPARE(entry.value("name"_L1).toString(), QString());
        QCOMPARE(entry.value("unread"_L1).toInt(), 0);
        const QJsonObject m = entry.value("msgs"_L1).toArray().at(0).toObject();
        // QJsonObject gives its keys sorted, so this list is alphabetical and says nothing about
        // the order in the file. The viaLan flag has no key: reading sets it on each message.
        QCOMPARE(m.keys(), (QStringList{u"at"_s, u"id"_s, u"n"_s, u"s"_s, u"st"_s, u"t"_s}));
        QCOMPARE(m.value("at"_L1).toString(), u"2024-05-01T10:00:00.123"_s); // local time, no zone
        QCOMPARE(m.value("id"_L1).toInteger(), -7);
        QCOMPARE(m.value("st"_L1).toString(), u"sent"_s);
    }

    // With 350 messages stored, the first 50 are dropped and the last 300 stay, so the thread read
    // back runs from "51" to "350".
    void threadCutToItsLast300()
    {
        LanChats chats;
        for (int i = 1; i <= 350; ++i)
            chats.thread(4).append(lanMessage(-i, 4, i, QString::number(i)));
        const Read back = decode(LanChatsStore::encode(chats));
        const QList<Msg> stored = back.chats.threads.value(4);
        QCOMPARE(stored.size(), 300);
        QCOMPARE(stored.first().content, u"51"_s);
        QCOMPARE(stored.last().content, u"350"_s);
        QCOMPARE(chats.threads.value(4).size(), 350); // the thread in memory is not cut
    }

    // Each row gives a file's text and what must come out of it, with the messages flattened over
    // the peers in thread order. In every row decoding as a whole succeeds, even where parts are
    // dropped.
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QString>("statuses"); // of every message read, peer by peer
        QTest::addColumn<QList<qint64>>("ids");

        QTest::newRow("sending reads back failed, no status reads sent")
                << R"({"5":{"msgs":[{"id":-1,"st":"sending"},{"id":-2},{"id":-3,"st":"failed"}]}})"_ba << QList<int>{5}
                << u"failed sent failed"_s << QList<qint64>{-1, -2, -3};
        // The written order 10, 9, 100 must survive. A QJsonObject sorts its keys as text, which
        // would give 10, 100, 9, so the order can't be taken from walking one. Peer 100 has no
        // "msgs" and still gets a thread.
        QTest::newRow("keys kept in written order") << R"({"10":{"msgs":[]},"9":{"msgs":[]},"100":{}})"_ba
                                                    << QList<int>{10, 9, 100} << QString() << QList<qint64>{};
        // A key counts only as a positive number and its value only as an object. That drops "x",
        // "0", "-4" and the list under "7", and reading goes on to "8".
        QTest::newRow("bad keys and values skipped")
                << R"({"x":{"msgs":[{"id":-1}]},"0":{"msgs":[{"id":-1}]},"-4":{},"7":[1],"8":{"msgs":[{"id":-9}]}})"_ba
                << QList<int>{8} << u"sent"_s << QList<qint64>{-9};
        // Unlike a bad key, a "msgs" of the wrong type stops the reading: peer 1 is kept, peer 2
        // gets no thread and peer 3 is never reached, while the result still counts as read.
        QTest::newRow("msgs not a list ends the reading")
                << R"({"1":{"msgs":[{"id":-1}]},"2":{"msgs":"x"},"3":{"msgs":[{"id":-3}]}})"_ba << QList<int>{1}
                << u"sent"_s << QList<qint64>{-1};
        // The number and the string in the list are skipped, but an object is kept whatever its
        // fields hold. Both "z" and 2.5 give the id -1, so ids read from a file need not be
        // unique.
        QTest::newRow("message elements that are no objects skipped, id not an integer")
                << R"({"6":{"msgs":[1,"a",{"id":"z","s":"q"},{"id":2.5}]}})"_ba << QList<int>{6} << u"sent sent"_s
                << QList<qint64>{-1, -1};
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<int>, order);
        QFETCH(QString, statuses);
        QFETCH(QList<qint64>, ids);
        const Read read = decode(json);
        QVERIFY(read.ok);
        QCOMPARE(read.chats.order, order);
        QStringList readStatuses;
        QList<qint64> readIds;
        // Goes by the order list because the threads sit in a QHash, whose iteration order is not
        // fixed.
        for (const int peer : read.chats.order) {
            for (const Msg &m : read.chats.threads.value(peer)) {
                readStatuses.append(m.status);
                readIds.append(m.id);
                // None of the rows has a type or a local-network flag, so both values come from
                // the decoder.
                QCOMPARE(m.type, u"text"_s);
                QVERIFY(m.viaLan);
            }
        }
        QCOMPARE(readStatuses.join(u' '), statuses);
        QCOMPARE(readIds, ids);
    }

    // Bad fields fall back one by one and don't cost the message. The time "soon" becomes `now`, a
    // missing sender becomes 0, and a missing text is empty. An unread count written as the string
    // "3" is read as 3, and the microseconds .123456 are cut to 123 milliseconds.
    void messageFieldsWhenMissingOrUnreadable()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const Read read = decode(R"({"6":{"name":"Ada","unread":"3","msgs":[{"at":"soon"},{"at":"2024-05-01T10:00:00.123456","s":6,"t":"a","n":"Ada"}]}})", now);
        QVERIFY(read.ok);
        QCOMPARE(read.chats.names.value(6), u"Ada"_s);
        QCOMPARE(read.chats.unread.value(6), 3);
        const QList<Msg> thread = read.chats.threads.value(6);
        QCOMPARE(thread.size(), 2);
        QCOMPARE(thread[0].createdAt, now);
        QCOMPARE(thread[0].senderId, 0);
        QCOMPARE(thread[0].content, QString());
        QCOMPARE(thread[1].createdAt, base.addMSecs(123));
        QCOMPARE(thread[1].senderName, u"Ada"_s);
    }

    void notAnObjectReadsNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("list") << "[1,2]"_ba;
        QTest::newRow("cut short") << "{\"1\":{\"msgs\":["_ba;
        QTest::newRow("empty") << QByteArray();
    }

    // Valid JSON that is a list, JSON that breaks off and an empty file end alike: decode returns
    // false and no thread is added.
    void notAnObjectReadsNothing()
    {
        QFETCH(QByteArray, json);
        const Read read = decode(json);
        QVERIFY(!read.ok);
        QVERIFY(read.chats.order.isEmpty());
    }

    // The file is named from the store's name and the user id. The nested folder doesn't exist at
    // first, so a read gives no value, and the write has to create the folder.
    void filePerUserJoinedPortably()
    {
        QTemporaryDir dir;
        const JsonStore store(u"lan_chats"_s, dir.path() + u"/nested/folder"_s);
        QCOMPARE(store.path(42), QDir::toNativeSeparators(dir.path() + u"/nested/folder/lan_chats_42.json"_s));
        QVERIFY(!store.read(42));
        QVERIFY(store.write(42, "{}"));
        QCOMPARE(store.read(42), std::optional<QByteArray>("{}"));
        QVERIFY(!store.read(0)); // another user's file
        QCOMPARE(QDir(dir.path() + u"/nested/folder"_s).entryList(QDir::Files), QStringList{u"lan_chats_42.json"_s});
    }

    void writeReplacesTheFileWhole()
    {
        // The new text goes to a new file that then takes the old one's name: a reader of the old file (and a
        // crash part-way through the write) only ever sees one whole version.
        QTemporaryDir dir;
        const JsonStore store(u"chat_list"_s, dir.path());
        // Much longer than the second text, so a write into the same file would show in what the
        // open handle reads below.
        const QByteArray first(100000, 'a');
        QVERIFY(store.write(1, first));
        QFile old(store.path(1));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QVERIFY(store.write(1, "[]"));
        QCOMPARE(old.readAll(), first);
        QCOMPARE(store.read(1), std::optional<QByteArray>("[]"));
        // Hidden files are listed as well, so a temporary file left behind by the write would fail
        // this.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"chat_list_1.json"_s});
    }

    // The folder must not depend on the application name in use, and asking for it must leave that
    // name as it was. Test mode keeps the standard paths away from the user's own. All of this is
    // process-wide state, which reaches no other test because slots run in declaration order and
    // this is the last.
    void supportFolderFromTheVersionBlock()
    {
        QStandardPaths::setTestModeEnabled(true);
        EnvironmentConfig::setForTests({});
        QCoreApplication::setApplicationName(u"something else"_s);
        const QString folder = applicationSupportDirectory();
        QVERIFY2(folder.endsWith(u"/Kestrivel Labs/Kestrivel"_s), qPrintable(folder));
        QCOMPARE(QCoreApplication::applicationName(), u"something else"_s);

        EnvironmentConfig::Settings settings;
        // An override is returned as it stands with nothing appended, and a JsonStore made without
        // a folder puts its files there.
        settings.supportDirOverride = u"/tmp/kestrivel-support-test"_s;
        EnvironmentConfig::setForTests(settings);
        QCOMPARE(applicationSupportDirectory(), u"/tmp/kestrivel-support-test"_s);
        QCOMPARE(JsonStore(u"chat_list"_s).path(3), u"/tmp/kestrivel-support-test/chat_list_3.json"_s);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(JsonStoreTest)
#include "tst_json_store.moc"
