// The chat pane's controller against the development service, without a window: what each choice of a row's
// menu does, and the forwarding the pane finishes.
#include "chat_pane_controller.h"

#include "core/state/message_list_model.h"
#include "support/app_state_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// The service object lives for the whole run, while the signed-in fixture is made anew before each
// test and each data row, so one row's stars, deletions and requests don't reach the next. Members
// are destroyed in reverse order, so the fixture goes before the service it was made from.
class ChatPaneControllerTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    // Null outside the span from init() to cleanup(); state(), message() and pane() may be called
    // only within it.
    std::unique_ptr<SignedInFixture> m_signed;
    int m_conv = 0;

    DevService &service() { return m_service; }
    AppState *state() { return m_signed->state; }

    // The shown message whose content is `content`.
    std::optional<Msg> message(const QString &content)
    {
        // The first row in list order wins, so a test needs texts that occur once in the
        // conversation.
        for (const Msg &m : state()->store()->messageModel()->rows()) {
            if (m.content == content)
                return m;
        }
        // A row without content never equals a string, so it is passed over like any other
        // mismatch. The result is a copy: to see a later change, call this again.
        return std::nullopt;
    }

    // The state is set before the controller is handed out, so a test can call choose() at once.
    // The controller is local to each test and is gone before cleanup() drops the fixture.
    std::unique_ptr<ChatPaneController> pane()
    {
        auto controller = std::make_unique<ChatPaneController>();
        controller->setState(state());
        return controller;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_service.start());
    }
    // Alice's conversation with Bob, selected, with its messages shown.
    void init()
    {
        m_signed = SignedInFixture::afterReset(m_service);
        QVERIFY(m_signed && m_signed->signIn(u"alice"_s));
        m_conv = m_signed->directWith(u"bob"_s);
        QVERIFY(m_conv != 0);
        QCoro::waitFor(state()->store()->loadConversations());
        // Its own load awaited: a load still on its way back would undo a change made meanwhile.
        QCoro::waitFor(state()->store()->select(m_conv));
        // One message from each side is needed: Bob's for what is allowed on a peer's row, Alice's
        // for editing and deleting for everyone.
        QTRY_VERIFY(message(u"See you soon 👋"_s) && message(u"Yes! Can't wait"_s));
        // Signing in and loading have made requests of their own; clearing the record lets the
        // tests compare exact counts, 0 or 1.
        service().control(u"received/clear"_s);
    }
    void cleanup()
    {
        // Assigning in init() would build the new fixture before deleting the old one; the reset
        // here ends the old one first.
        m_signed.reset();
    }

    // A choice that needs a view is handed to the pane with what it needs; the rest is done here or ignored.
    void choose_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("signal"); // the one signal emitted, "" for none
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("copy") << u"copy"_s << u"See you soon 👋"_s << u""_s << false << u"See you soon 👋"_s;
        QTest::newRow("edit own") << u"edit"_s << u"Yes! Can't wait"_s << u"editStarted"_s << true << u""_s;
        // Same choice as the row above, but on Bob's message: no signal, and no editing begun.
        QTest::newRow("edit a peer's") << u"edit"_s << u"See you soon 👋"_s << u""_s << false << u""_s;
        QTest::newRow("translate") << u"translate"_s << u"See you soon 👋"_s << u"translateAsked"_s << false << u""_s;
        // The message is a text, and the signal is still expected: choose() leaves the match of
        // type and choice to the menu.
        QTest::newRow("transcribe") << u"transcribe"_s << u"See you soon 👋"_s << u"transcribeAsked"_s << false
                                    << u""_s;
        QTest::newRow("forward") << u"forward"_s << u"See you soon 👋"_s << u"forwardAsked"_s << false << u""_s;
        QTest::newRow("unknown") << u"pin"_s << u"See you soon 👋"_s << u""_s << false << u""_s;
    }
    void choose()
    {
        QFETCH(QString, value);
        QFETCH(QString, content);
        QFETCH(QString, signal);
        QFETCH(bool, editing);
        QFETCH(QString, clipboard);
        // The clipboard outlives a row, so the text of the "copy" row would otherwise be found by
        // the rows that expect it empty.
        QGuiApplication::clipboard()->clear();
        const auto ctl = pane();
        const std::optional<Msg> m = message(content);
        QVERIFY(m);
        // A spy records only what is emitted after it is made, so all five come before the call.
        // Their counts are compared without waiting, so choose() has to emit before it returns.
        QSignalSpy edit(ctl.get(), &ChatPaneController::editStarted);
        QSignalSpy translate(ctl.get(), &ChatPaneController::translateAsked);
        QSignalSpy transcribe(ctl.get(), &ChatPaneController::transcribeAsked);
        QSignalSpy forward(ctl.get(), &ChatPaneController::forwardAsked);
        QSignalSpy notice(ctl.get(), &ChatPaneController::notice);

        ctl->choose(m->id, value);

        QCOMPARE(edit.size(), signal == u"editStarted" ? 1 : 0);
        QCOMPARE(translate.size(), signal == u"translateAsked" ? 1 : 0);
        QCOMPARE(transcribe.size(), signal == u"transcribeAsked" ? 1 : 0);
        QCOMPARE(forward.size(), signal == u"forwardAsked" ? 1 : 0);
        QCOMPARE(notice.size(), 0);
        if (!edit.isEmpty())
            QCOMPARE(edit[0][0].toString(), content);
        if (!translate.isEmpty())
            QCOMPARE(translate[0][0].toString(), content);
        if (!transcribe.isEmpty())
            QCOMPARE(transcribe[0][0].toLongLong(), m->id);
        if (!forward.isEmpty()) {
            QCOMPARE(forward[0][0].toString(), content);
            const QVariantList targets = forward[0][1].toList();
            // With an empty list the loop below would pass without checking anything.
            QVERIFY(!targets.isEmpty());
            for (const QVariant &t : targets)
                QVERIFY(t.toMap().value(u"value"_s).toInt() != m_conv);
        }
        // An id of 0 means that nothing is being edited.
        QCOMPARE(ctl->editingId(), editing ? m->id : 0);
        QCOMPARE(ctl->barEditing(), editing);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        for (const QString &action : {u"star"_s, u"delete"_s, u"send"_s})
            QCOMPARE(m_signed->received(u"messages.php?action="_s + action).size(), 0);
    }

    // Star and deletion reach the service and show in the list; a refused deletion for everyone says why.
    void starAndDelete()
    {
        const auto ctl = pane();
        QSignalSpy notice(ctl.get(), &ChatPaneController::notice);
        const qint64 bobs = message(u"See you soon 👋"_s)->id;
        ctl->choose(bobs, u"star"_s);
        // The lookup is repeated at each try, since the copy it returns never changes.
        QTRY_VERIFY(message(u"See you soon 👋"_s)->starred);
        QTRY_COMPARE(m_signed->received(u"messages.php?action=star"_s).size(), 1);

        ctl->choose(bobs, u"del_me"_s);
        QTRY_VERIFY(!message(u"See you soon 👋"_s));
        QTRY_COMPARE(m_signed->received(u"messages.php?action=delete"_s).size(), 1);
        QCOMPARE(bodyOf(m_signed->received(u"messages.php?action=delete"_s).at(0)).value(u"for_all"_s).toBool(), false);

        const qint64 mine = message(u"Yes! Can't wait"_s)->id;
        // Set only after the first deletion has been recorded, so that the failure meets the
        // second one.
        service().control(u"fail"_s, {{u"path"_s, u"messages.php?action=delete"_s}, {u"status"_s, 500}});
        ctl->choose(mine, u"del_all"_s);
        // A count of 1 also shows that the star and the first deletion raised no notice.
        QTRY_COMPARE(notice.size(), 1);
        QVERIFY(!notice[0][0].toString().isEmpty());
        QVERIFY(message(u"Yes! Can't wait"_s));
        // The refused request is recorded too, after the one for "del_me"; last() picks it.
        QCOMPARE(bodyOf(m_signed->received(u"messages.php?action=delete"_s).last()).value(u"for_all"_s).toBool(), true);
    }

    // The target the pane chose gets the text, and the snack bar names it.
    void forwardSends()
    {
        const auto ctl = pane();
        QSignalSpy asked(ctl.get(), &ChatPaneController::forwardAsked);
        QSignalSpy notice(ctl.get(), &ChatPaneController::notice);
        ctl->choose(message(u"See you soon 👋"_s)->id, u"forward"_s);
        QCOMPARE(asked.size(), 1);
        // The signal carries the text first, then the targets as maps: "value" is the conversation
        // id, "label" the name shown.
        const QVariantMap target = asked[0][1].toList().at(0).toMap();
        ctl->forward(target.value(u"value"_s).toInt(), asked[0][0].toString());
        QTRY_COMPARE(notice.size(), 1);
        QCOMPARE(notice[0][0].toString(), u"Forwarded to "_s + target.value(u"label"_s).toString());
        const QJsonArray sent = m_signed->received(u"messages.php?action=send"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(bodyOf(sent[0]).value(u"content"_s).toString(), u"See you soon 👋"_s);
        QCOMPARE(bodyOf(sent[0]).value(u"conversation_id"_s).toInt(), target.value(u"value"_s).toInt());
    }
};

// This main creates a GUI application object, which the clipboard needs.
QTEST_MAIN(ChatPaneControllerTest)
#include "tst_chat_pane_controller.moc"
