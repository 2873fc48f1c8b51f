// Against the development service, signed in with the lists shown: an operation of one family notifies its own
// properties and leaves every other family's signals silent.
#include "support/app_state_fixture.h"
#include "support/family_spies.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class FamilySignalsTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_fx;
    AppState *m_state = nullptr;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        QVERIFY(m_service.controlOk(u"reset"_s));
        m_fx = std::make_unique<SignedInFixture>(m_service);
        m_state = m_fx->create();
        QVERIFY(m_fx->signIn(u"alice"_s));
        // The entry's last load, and the turn of its notification, before anything is watched.
        QTRY_VERIFY(!m_state->statuses()->statusLoading());
        QCoreApplication::processEvents();
    }

    void cleanup()
    {
        m_fx.reset();
        m_state = nullptr;
    }

    void oneFamilyLeavesTheOthersSilent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("fired");

        QTest::newRow("a contacts load") << "contacts" << QStringList{u"account"_s};
        QTest::newRow("a call-history load") << "calls" << QStringList{u"account"_s};
        QTest::newRow("a list load") << "list" << QStringList{u"store"_s};
        QTest::newRow("another tab") << "tab" << QStringList{u"navigation"_s};
    }

    void oneFamilyLeavesTheOthersSilent()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, fired);
        FamilySpies spies(m_state);
        if (operation == u"contacts") {
            QCoro::waitFor(m_state->account()->loadContacts());
            QVERIFY(m_state->account()->contactModel()->rowCount() > 0);
        } else if (operation == u"calls") {
            QCoro::waitFor(m_state->account()->loadCalls());
            QVERIFY(m_state->account()->callHistoryModel()->rowCount() > 0);
        } else if (operation == u"list") {
            QCoro::waitFor(m_state->store()->loadConversations());
        } else {
            m_state->navigation()->setTab(Navigation::Tab::Calls);
        }
        // The notification's turn, in which the models follow the store too.
        QTRY_VERIFY(!spies.changed.isEmpty());
        QCOMPARE(spies.fired(), fired);
    }
};

QTEST_GUILESS_MAIN(FamilySignalsTest)
#include "tst_family_signals.moc"
