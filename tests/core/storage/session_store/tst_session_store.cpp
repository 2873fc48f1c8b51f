/*
 * Checks how a saved sign-in, a token and a user text, is written to, read from and removed from
 * secure storage, with a fake store in place of the real one. Each test gets a fresh fake, placed
 * in the plugin registry, where the session finds it by the plugin's name. The session's calls are
 * coroutines, which waitFor runs to their end before the test looks at the fake's log and entries.
 * An empty optional means that no error occurred.
 */
#include "core/storage/session_store.h"
#include "plugin_registry.h"
#include "support/fake_secure_storage.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class SessionStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeSecureStorage> m_store;
    // One session serves all the tests while the fake behind it is replaced for each, which works
    // only because the store is looked up at the time of a call and not kept.
    SessionStore m_session;

    static QString token() { return QString(SessionStore::tokenKey); }
    static QString user() { return QString(SessionStore::userKey); }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<FakeSecureStorage>();
        PluginRegistry::instance().set(QString::fromLatin1(SecureStorage::pluginName), m_store.get());
    }

    void cleanup()
    {
        // The registry holds a plain pointer to the fake, so it has to let go before the fake is
        // destroyed.
        PluginRegistry::instance().clear();
        m_store.reset();
    }

    void saveWritesTokenThenUser()
    {
        QCOMPARE(QCoro::waitFor(m_session.save(u"tok"_s, uR"({"id":1})"_s)), std::nullopt);
        QCOMPARE(m_store->log, (QStringList{u"write:"_s + token(), u"write:"_s + user()}));
        QCOMPARE(m_store->maxInFlight, 1); // the second write starts only after the first is done
        QCOMPARE(m_store->entries.value(token()), u"tok"_s);
        QCOMPARE(m_store->entries.value(user()), uR"({"id":1})"_s);
        QCOMPARE(QCoro::waitFor(m_session.readToken()).value, u"tok"_s);
        QCOMPARE(QCoro::waitFor(m_session.readUser()).value, uR"({"id":1})"_s);
    }

    // The token goes first and a failure ends the save: if its write fails, the user is never
    // attempted. If the user write fails, the log holds both, since failed attempts are logged
    // too, and the token has already been written.
    void storeErrorsReachTheCaller_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("log"); // what save did
        QTest::newRow("token write fails") << u"write"_s << token() << QStringList{u"write:"_s + token()};
        QTest::newRow("user write fails") << u"write"_s << user() << QStringList{u"write:"_s + token(), u"write:"_s + user()};
    }

    void storeErrorsReachTheCaller()
    {
        QFETCH(QString, operation);
        QFETCH(QString, key);
        m_store->failOn(operation, key, u"locked"_s);
        QCOMPARE(QCoro::waitFor(m_session.save(u"tok"_s, u"{}"_s)), u"locked"_s);
        QTEST(m_store->log, "log");
    }

    void readResults()
    {
        // A key that isn't there is no error: value and error are both empty. Only a failing store
        // sets the error, so callers can tell "not signed in" from "can't be read".
        const auto missing = QCoro::waitFor(m_session.readToken());
        QCOMPARE(missing.value, std::nullopt);
        QCOMPARE(missing.error, std::nullopt);
        m_store->failOn(u"read"_s, user(), u"no keyring"_s);
        const auto failed = QCoro::waitFor(m_session.readUser());
        QCOMPARE(failed.value, std::nullopt);
        QCOMPARE(failed.error, u"no keyring"_s);
    }

    void clearDeletesEveryKey()
    {
        QCOMPARE(QCoro::waitFor(m_session.save(u"tok"_s, u"{}"_s)), std::nullopt);
        // Drops the entries from saving, so that the log can be compared with the removals alone,
        // in the order of allKeys.
        m_store->log.clear();
        QCOMPARE(QCoro::waitFor(m_session.clear()), std::nullopt);
        QStringList removed;
        for (const QLatin1StringView key : SessionStore::allKeys)
            removed.append(u"remove:"_s + key);
        QCOMPARE(m_store->log, removed);
        QVERIFY(m_store->log.contains(u"remove:"_s + token()));
        QVERIFY(m_store->log.contains(u"remove:"_s + user()));
        QVERIFY(m_store->entries.isEmpty());
        QCOMPARE(QCoro::waitFor(m_session.readToken()).value, std::nullopt);
        QCOMPARE(QCoro::waitFor(m_session.readUser()).value, std::nullopt);
    }

    // A key that cannot be deleted does not keep the others in the store.
    void clearGoesOnAfterAnError()
    {
        QCOMPARE(QCoro::waitFor(m_session.save(u"tok"_s, u"{}"_s)), std::nullopt);
        m_store->failOn(u"remove"_s, token(), u"denied"_s);
        QCOMPARE(QCoro::waitFor(m_session.clear()), u"denied"_s);
        QVERIFY(!m_store->entries.contains(user()));
        QVERIFY(m_store->entries.contains(token()));
    }

    void withoutThePlugin()
    {
        // Takes away only the registration. The fake still exists, so its empty log shows that no
        // call reached it, and each operation reports an error instead of crashing or passing as
        // an empty store.
        PluginRegistry::instance().clear();
        QVERIFY(QCoro::waitFor(m_session.save(u"tok"_s, u"{}"_s)).has_value());
        QVERIFY(QCoro::waitFor(m_session.readToken()).error.has_value());
        QVERIFY(QCoro::waitFor(m_session.clear()).has_value());
        QVERIFY(m_store->log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SessionStoreTest)
#include "tst_session_store.moc"
