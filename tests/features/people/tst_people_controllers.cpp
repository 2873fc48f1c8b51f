/*
 * Checks what the new chat search and the add contact dialog send out and what state they show
 * afterwards, with coroutine lambdas standing in for the service. A test installs its lambda
 * through setSearch or setAdd before the first input, feeds in text, then lets the event loop run
 * so that the debounce timer, the sleeping coroutine and the reply can take their turns. The
 * lambdas note a call before they sleep, so a request counts as sent even if its reply is dropped.
 * Fixed waits are used where nothing should happen, polling where a state must be reached.
 */
#include "add_contact_controller.h"
#include "country_codes.h"
#include "new_chat_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>
#include <QCoroTimer>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The waits below are built on this: search() waits 180 ms, more than 80 ms of debounce plus the
// 30 ms reply, and closedDialog() 330 ms, more than 80 plus 150.
constexpr int debounceMs = 80;

// A search for the controller: records each query and answers after `delay` with one person per query letter.
struct FakeSearch
{
    QStringList queries;
    std::chrono::milliseconds delay = 30ms;

    // The returned lambda holds a pointer to this object, so the FakeSearch is declared before the
    // controller that keeps the lambda.
    NewChatController::Search fn()
    {
        return [this](QString query) -> QCoro::Task<std::optional<QList<Person>>> {
            queries << query;
            // Copied before the suspension: after it, only values in the coroutine's own frame are
            // used, since closedDialog() destroys the controller while a search sleeps.
            const auto wait = delay;
            co_await QCoro::sleepFor(wait);
            QList<Person> people;
            // The row count tells which query was answered: "ann" gives three people with ids 1 to
            // 3, "an" gives two.
            for (int i = 0; i < query.size(); ++i)
                people.append(Person{.id = i + 1, .displayName = query});
            co_return people;
        };
    }
};

// Finds the row by exact name and returns its position in countryCodes(), the index chooseCountry
// takes; -1 when no row has that name.
int countryIndex(const QString &name)
{
    const QList<CountryRow> &rows = countryCodes();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].name == name)
            return i;
    }
    return -1;
}

} // namespace

class PeopleControllersTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void debounceDefault()
    {
        NewChatController chat;
        QCOMPARE(chat.debounce(), 350);
    }

    // Keys typed quickly share one search; "|" is a pause longer than the debounce and the reply.
    void search_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        // True where the trimmed text ends up shorter than two letters, the same rows in which the
        // last text sends no search.
        QTest::addColumn<bool>("tools");
        QTest::addColumn<int>("results");
        QTest::newRow("one letter sends nothing") << QStringList{u"a"_s} << QStringList{} << true << 0;
        QTest::newRow("two letters, one search") << QStringList{u"a"_s, u"an"_s} << QStringList{u"an"_s} << false << 2;
        QTest::newRow("three quickly, one search")
            << QStringList{u"a"_s, u"an"_s, u"ann"_s} << QStringList{u"ann"_s} << false << 3;
        QTest::newRow("sent trimmed") << QStringList{u" a"_s, u" an  "_s} << QStringList{u"an"_s} << false << 2;
        QTest::newRow("blanks only") << QStringList{u"   "_s} << QStringList{} << true << 0;
        // The steps run without returning to the event loop, so the timer cannot fire between "an"
        // and the final "a".
        QTest::newRow("back to one before the timer")
            << QStringList{u"a"_s, u"an"_s, u"a"_s} << QStringList{} << true << 0;
        // "ann" is answered with three rows first; the single letter then has to empty the list
        // without a second query.
        QTest::newRow("back to one clears the results")
            << QStringList{u"ann"_s, u"|"_s, u"a"_s} << QStringList{u"ann"_s} << true << 0;
        QTest::newRow("each pause its own search")
            << QStringList{u"an"_s, u"|"_s, u"ann"_s, u"|"_s} << QStringList{u"an"_s, u"ann"_s} << false << 3;
    }
    void search()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sent);
        QFETCH(bool, tools);
        QFETCH(int, results);
        FakeSearch fake;
        NewChatController chat;
        chat.setSearch(fake.fn());
        chat.setDebounce(debounceMs);
        for (const QString &step : std::as_const(steps)) {
            // Both flags are needed: searching is still false while the debounce timer runs, so
            // waiting on it alone would end before the search starts.
            if (step == u"|")
                QTRY_VERIFY_WITH_TIMEOUT(!chat.pending() && !chat.searching(), 2000);
            else
                chat.onChanged(step);
        }
        // Whatever is still pending has time to fire and be answered.
        QTest::qWait(debounceMs + 100);
        // This alone would pass at once in the rows that send nothing, which is why the fixed wait
        // comes first.
        QTRY_VERIFY(!chat.searching());
        QCOMPARE(fake.queries, sent);
        QCOMPARE(chat.showTools(), tools);
        QCOMPARE(chat.results()->rowCount(), results);
    }

    // Searching is set while a search is out and cleared by its reply; the empty text follows.
    void searchingFlag()
    {
        FakeSearch fake;
        // Long enough for the polling below to catch the searching state before the reply ends it.
        fake.delay = 150ms;
        NewChatController chat;
        chat.setSearch(fake.fn());
        chat.setDebounce(debounceMs);
        QCOMPARE(chat.emptyText(), u"Type to find people"_s);
        chat.onChanged(u"zz"_s);
        QVERIFY(!chat.searching());
        QTRY_VERIFY(chat.searching());
        QCOMPARE(chat.emptyText(), QString());
        QTRY_VERIFY(!chat.searching());
        QCOMPARE(chat.results()->rowCount(), 2);
        // The text is the same with two rows in the list: it follows the searching state, not the
        // row count.
        QCOMPARE(chat.emptyText(), u"No one found"_s);
    }

    // A search the state replaced with someone else's gives nothing: searching ends, the results stay.
    void replacedSearch()
    {
        int calls = 0;
        NewChatController chat;
        chat.setDebounce(debounceMs);
        chat.setSearch([&](QString) -> QCoro::Task<std::optional<QList<Person>>> {
            ++calls;
            co_await QCoro::sleepFor(20ms);
            // Read after the sleep, so it holds the number of searches started by then. The first
            // reply sees 1 only because the second search is not typed until the first has been
            // answered.
            if (calls == 1)
                co_return QList<Person>{Person{.id = 7, .displayName = u"Ann"_s}};
            co_return std::nullopt;
        });
        chat.onChanged(u"an"_s);
        QTRY_COMPARE(chat.results()->rowCount(), 1);
        chat.onChanged(u"ann"_s);
        // Waits for the second search to start; searching is false until then, and the next check
        // would pass too early.
        QTRY_COMPARE(calls, 2);
        QTRY_VERIFY(!chat.searching());
        QCOMPARE(chat.results()->rowCount(), 1);
    }

    // A dialog that goes before its timer fires sends nothing; one that goes while its search is out drops the
    // reply.
    void closedDialog_data()
    {
        QTest::addColumn<bool>("waitForSearch");
        QTest::addColumn<int>("searches");
        QTest::newRow("before the timer") << false << 0;
        QTest::newRow("while searching") << true << 1;
    }
    void closedDialog()
    {
        QFETCH(bool, waitForSearch);
        QFETCH(int, searches);
        FakeSearch fake;
        fake.delay = 150ms;
        auto chat = std::make_unique<NewChatController>();
        chat->setSearch(fake.fn());
        chat->setDebounce(debounceMs);
        chat->onChanged(u"ann"_s);
        // Makes sure the search has gone out, so that the reset falls within its 150 ms reply
        // time.
        if (waitForSearch)
            QTRY_VERIFY(chat->searching());
        chat.reset();
        QTest::qWait(debounceMs + 250);
        QCOMPARE(fake.queries.size(), searches);
    }

    void addContact_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("reply"); // the add's failure text; empty: success
        QTest::addColumn<QString>("sent");  // empty: nothing sent
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("error");
        // The digits are 012345; the leading zero is dropped and the dial code put in front,
        // giving +92 and 12345.
        QTest::newRow("Pakistan, leading zero")
            << u"Pakistan"_s << u"0 123 45"_s << QString() << u"+9212345"_s << true << QString();
        // Four digits remain without the dash, one fewer than the number accepted in the row
        // above.
        QTest::newRow("too short") << u"Pakistan"_s << u"12-34"_s << QString() << QString() << false
                                   << u"Enter a valid phone number"_s;
        // Six digits are typed, but nothing is left once the leading zeros go. The empty country
        // keeps the default choice.
        QTest::newRow("zeros only") << QString() << u"000000"_s << QString() << QString() << false
                                    << u"Enter a valid phone number"_s;
        QTest::newRow("service refuses") << u"United States"_s << u"555 0199"_s << u"This number is not on Kestrivel"_s
                                         << u"+15550199"_s << false << u"This number is not on Kestrivel"_s;
    }
    void addContact()
    {
        QFETCH(QString, country);
        QFETCH(QString, entry);
        QFETCH(QString, reply);
        QFETCH(QString, sent);
        QFETCH(bool, added);
        QFETCH(QString, error);
        QStringList numbers;
        AddContactController contact;
        contact.setAdd([&](QString number) -> QCoro::Task<std::optional<QString>> {
            numbers << number;
            co_await QCoro::sleepFor(20ms);
            // No value means the contact was added; a string is the failure text, expected
            // unchanged in error().
            co_return reply.isEmpty() ? std::nullopt : std::optional<QString>(reply);
        });
        QCOMPARE(contact.country().value(u"dial"_s).toString(), countryCodes().first().dial);
        if (!country.isEmpty()) {
            contact.chooseCountry(countryIndex(country));
            QCOMPARE(contact.country().value(u"name"_s).toString(), country);
        }
        QSignalSpy done(&contact, &AddContactController::added);
        contact.add(entry);
        // Busy is set before add() returns, and an entry refused as invalid never sets it.
        QCOMPARE(contact.busy(), !sent.isEmpty());
        // A second press while busy sends nothing more.
        contact.add(entry);
        QTest::qWait(100);
        QCOMPARE(numbers, sent.isEmpty() ? QStringList{} : QStringList{sent});
        QCOMPARE(done.size(), added ? 1 : 0);
        // Busy ends with a failure; a success leaves it to the dialog closing.
        QCOMPARE(contact.busy(), added);
        QCOMPARE(contact.error(), error);
    }

    // A dialog closed while its add is out is left alone by the reply.
    void addContactClosed()
    {
        auto contact = std::make_unique<AddContactController>();
        bool answered = false;
        contact->setAdd([&](QString) -> QCoro::Task<std::optional<QString>> {
            co_await QCoro::sleepFor(60ms);
            answered = true;
            // A failure is the reply that, with the dialog open, would set the error and end busy.
            co_return u"No connection. Check your internet."_s;
        });
        contact->add(u"5550123"_s);
        contact.reset();
        QTRY_VERIFY(answered);
        // The flag is set just before the coroutine returns, so this leaves time for what follows
        // the reply to run.
        QTest::qWait(20);
    }
};

// The debounce timers and QCoro sleeps need an application event loop, but no window.
QTEST_GUILESS_MAIN(PeopleControllersTest)
#include "tst_people_controllers.moc"
