/*
 * Checks the timed messages shown while chats load: stepping starts with componentComplete(),
 * advances one index per interval and stops at the last text. Short intervals keep the waits
 * brief.
 */
#include "chat_list_loading_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;

class ChatListLoadingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepsThenStaysOnTheLastMessage()
    {
        ChatListLoadingController loading(40ms);
        QSignalSpy changed(&loading, &ChatListLoadingController::messageChanged);
        QCOMPARE(loading.message(), u"Loading your chats"_s);
        loading.componentComplete();
        QTRY_COMPARE(loading.index(), 3);
        QCOMPARE(loading.message(), u"Almost there, hang on"_s);
        // Five more intervals pass, enough to expose a wrap to the start or a step beyond index 3.
        // The three signals counted below are the steps 0 to 1, 1 to 2 and 2 to 3.
        QTest::qWait(200);
        QCOMPARE(loading.index(), 3);
        QCOMPARE(changed.size(), 3);
    }

    void channelChangesTheTextsNotTheIndex()
    {
        ChatListLoadingController loading(40ms);
        QSignalSpy stepped(&loading, &ChatListLoadingController::messageChanged);
        loading.componentComplete();
        // Returns at the first step; no event loop runs after it, so the index cannot advance
        // between the checks.
        QVERIFY(stepped.wait());
        QCOMPARE(loading.index(), 1);
        loading.setWhatsApp(true);
        QCOMPARE(loading.index(), 1);
        QCOMPARE(loading.message(), u"Your WhatsApp has a lot of chats, this can take a moment"_s);
        QCOMPARE(loading.messageList().size(), 4);
        QCOMPARE(loading.messageList().first(), u"Syncing your WhatsApp chats"_s);
        QCOMPARE(loading.messageList().at(2), u"Slow connection? It may take a little longer"_s);
    }

    void doesNotStepBeforeItIsShown()
    {
        ChatListLoadingController loading(20ms);
        // Five intervals without componentComplete() must leave the index alone.
        QTest::qWait(100);
        QCOMPARE(loading.index(), 0);
    }
};

QTEST_GUILESS_MAIN(ChatListLoadingTest)
#include "tst_chat_list_loading.moc"
