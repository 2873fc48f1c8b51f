// The chat pane's warm-up on the home screen: done at idle without taking the keyboard, and gone before the first
// conversation opens; a conversation opened, a sign-out or the home screen going while it is under way stops it
// at once, with nothing half made left behind and no QML warning.

#include "chat_pane_warmup.h"
#include "support/screen_test.h"

#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Incubation that moves only when the test steps it, or, once running, between events as a window would.
class SteppedIncubation : public QObject, public QQmlIncubationController
{
public:
    SteppedIncubation()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { incubateFor(5); });
    }
    void step(int msecs) { incubateFor(msecs); }
    void run() { m_timer.start(); }

private:
    QTimer m_timer;
};

ChatPaneWarmup *warmupOf(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (auto *w = item->findChild<ChatPaneWarmup *>(QString(), Qt::FindDirectChildrenOnly))
        return w;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (auto *w = warmupOf(child))
            return w;
    }
    return nullptr;
}

} // namespace

class ChatWarmupTest : public ScreenTest
{
    Q_OBJECT

    // Signed in as alice with the conversations listed; the warm-up is found, still waiting.
    bool startHome(ScreenHarness &h, ChatPaneWarmup *&warmup)
    {
        if (!h.start({.user = u"alice"_s, .service = &m_service}))
            return false;
        warmup = warmupOf(h.root());
        if (!warmup || warmup->phase() != ChatPaneWarmup::Phase::Waiting) {
            qWarning() << "no waiting warm-up" << (warmup ? int(warmup->phase()) : -1);
            return false;
        }
        return true;
    }
    // The warm-up driven by `stepped` from now on, beginning at once.
    static void stepWith(ScreenHarness &h, ChatPaneWarmup *warmup, SteppedIncubation &stepped)
    {
        h.engine()->setIncubationController(&stepped);
        ChatPaneWarmup::Timings t = warmup->timings();
        t.afterFirstFrame = std::chrono::milliseconds(0);
        warmup->setTimings(t);
    }
    // The one chat pane of the window shows the conversation, and no row of the sample is left anywhere.
    static bool onlyRealPane(ScreenHarness &h)
    {
        if (!QTest::qWaitFor([&] {
                QQuickItem *list = h.find(u"chat.list"_s, true);
                return list && list->property("count").toInt() > 0;
            }, stateWaitMs))
            return false;
        const QList<Msg> samples = ChatPaneWarmup::sampleMessages(0, QDateTime::currentDateTime());
        for (const Msg &m : samples) {
            if (!h.findAll(u"chat.message.%1"_s.arg(m.id)).isEmpty())
                return false;
        }
        return h.findAll(u"chat"_s).size() == 1 && h.findAll(u"chat.warmup"_s).isEmpty()
            && h.findAll(u"chat.list"_s).size() == 1;
    }

private Q_SLOTS:
    void cleanup()
    {
        ChatPaneWarmup::setDefaultTimings({});
    }

    // Left alone, the warm-up ends by itself, the search field keeps the keyboard throughout, and a conversation
    // opened right after is the only pane.
    void readyAtIdle()
    {
        ScreenHarness h;
        ChatPaneWarmup *warmup = nullptr;
        QVERIFY(startHome(h, warmup));
        QTRY_VERIFY(h.find(u"sidebar.search"_s, true));
        QVERIFY(h.type(u"sidebar.search"_s, u"b"_s));
        QQuickItem *search = h.find(u"sidebar.search"_s);
        QTRY_COMPARE_WITH_TIMEOUT(warmup->phase(), ChatPaneWarmup::Phase::Done, 20000);
        QVERIFY(!warmup->pane());
        QVERIFY(h.findAll(u"chat.warmup"_s).isEmpty());
        QCOMPARE(h.window()->activeFocusItem(), search);
        h.typeText(u"ob"_s);
        QCOMPARE(search->property("text").toString(), u"bob"_s);

        QTRY_VERIFY(convId(h, u"Bob Brown"_s) != 0);
        h.state()->store()->select(convId(h, u"Bob Brown"_s));
        QVERIFY(onlyRealPane(h));
        QCOMPARE(warmup->phase(), ChatPaneWarmup::Phase::Done);
    }

    // A conversation opened before the warm-up has drawn stops it there: its pane goes at once.
    void stopsWhenChatOpens_data()
    {
        QTest::addColumn<ChatPaneWarmup::Phase>("at");
        QTest::newRow("waiting") << ChatPaneWarmup::Phase::Waiting;
        QTest::newRow("building") << ChatPaneWarmup::Phase::Building;
        QTest::newRow("drawing") << ChatPaneWarmup::Phase::Drawing;
    }
    void stopsWhenChatOpens()
    {
        QFETCH(ChatPaneWarmup::Phase, at);
        if (at == ChatPaneWarmup::Phase::Waiting) {
            // Held from the start: however long the list takes to come, the warm-up is still waiting.
            ChatPaneWarmup::Timings t;
            t.afterFirstFrame = std::chrono::hours(1);
            ChatPaneWarmup::setDefaultTimings(t);
        }
        ScreenHarness h;
        SteppedIncubation stepped;
        ChatPaneWarmup *warmup = nullptr;
        QVERIFY(startHome(h, warmup));
        QTRY_VERIFY(convId(h, u"Bob Brown"_s) != 0);
        const int bob = convId(h, u"Bob Brown"_s);

        QPointer<QQuickItem> pane;
        if (at == ChatPaneWarmup::Phase::Waiting) {
            QCOMPARE(warmup->phase(), ChatPaneWarmup::Phase::Waiting);
            h.state()->store()->select(bob);
        } else if (at == ChatPaneWarmup::Phase::Building) {
            stepWith(h, warmup, stepped);
            QTRY_VERIFY(warmup->pane() == nullptr && warmup->phase() == ChatPaneWarmup::Phase::Building);
            for (int i = 0; i < 200 && !warmup->pane(); ++i) {
                stepped.step(1);
                QTest::qWait(1);
            }
            pane = warmup->pane();
            QVERIFY(pane);
            QVERIFY(stepped.incubatingObjectCount() > 0); // half made
            h.state()->store()->select(bob);
        } else {
            stepWith(h, warmup, stepped);
            // Opened the moment the pane is shown, before its frame.
            connect(warmup, &ChatPaneWarmup::phaseChanged, this, [&] {
                if (warmup->phase() == ChatPaneWarmup::Phase::Drawing) {
                    pane = warmup->pane();
                    h.state()->store()->select(bob);
                }
            });
            stepped.run();
        }
        QTRY_COMPARE(warmup->phase(), ChatPaneWarmup::Phase::Stopped);
        QVERIFY(!pane);
        QVERIFY(!warmup->pane());
        stepped.run();
        QVERIFY(onlyRealPane(h));
        QTest::qWait(300);
        QCOMPARE(warmup->phase(), ChatPaneWarmup::Phase::Stopped);
    }

    // Signing out, or the home screen going, while the pane is half made: the pane is cancelled and deleted whole
    // at once, and nothing warns, then or while the sign-in screen comes.
    void goneWhileBuilding_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("signed out") << true;
        QTest::newRow("home gone") << false;
    }
    void goneWhileBuilding()
    {
        QFETCH(bool, signOut);
        ScreenHarness h;
        SteppedIncubation stepped;
        ChatPaneWarmup *warmup = nullptr;
        QVERIFY(startHome(h, warmup));
        stepWith(h, warmup, stepped);
        QTRY_COMPARE(warmup->phase(), ChatPaneWarmup::Phase::Building);
        for (int i = 0; i < 200 && !warmup->pane(); ++i) {
            stepped.step(1);
            QTest::qWait(1);
        }
        stepped.step(2);
        QPointer<QQuickItem> pane = warmup->pane();
        QVERIFY(pane);
        QVERIFY(stepped.incubatingObjectCount() > 0);

        if (signOut) {
            QPointer<ChatPaneWarmup> alive(warmup);
            QCoro::waitFor(h.state()->logout());
            QTRY_VERIFY(!pane);
            QVERIFY(!alive || alive->phase() == ChatPaneWarmup::Phase::Stopped);
            stepped.run();
            QTRY_VERIFY_WITH_TIMEOUT(h.find(u"login"_s, true), 20000);
        } else {
            delete warmup;
            QVERIFY(!pane);
            stepped.run();
        }
        QVERIFY(h.findAll(u"chat.warmup"_s).isEmpty());
        QTest::qWait(500);
        QVERIFY(h.warnings().isEmpty());
    }
};

QTEST_MAIN(ChatWarmupTest)
#include "tst_chat_warmup.moc"
