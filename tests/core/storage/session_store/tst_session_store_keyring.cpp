/*
 * Saves, reads and clears a sign-in through the real secure storage plugin, which is registered
 * once before the tests and destroyed after them. It needs a working keyring in the session, and
 * it overwrites and then deletes whatever is stored there under the session's keys.
 */
#include "core/storage/session_store.h"
#include "plugin_registry.h"

#include <QCoroTask>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Declared by hand with C linkage, so that the name matches the plugin's unmangled symbol when
// linking.
extern "C" void KvSecureStoragePluginRegister(KvPluginRegistrar *registrar);

// The stored sign-in through the real secure-storage plugin and the session's keyring.
class SessionStoreKeyringTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KvPluginRegistrar registrar{QString::fromLatin1(SecureStorage::pluginName)};
        KvSecureStoragePluginRegister(&registrar);
        QVERIFY(PluginRegistry::instance().get<SecureStorage>());
    }
    void cleanupTestCase() { PluginRegistry::instance().destroy(QString::fromLatin1(SecureStorage::pluginName)); }

    void saveReadClear()
    {
        const SessionStore session;
        // The non-ASCII letters here and in the token show that text survives the conversion to
        // the keyring's form and back.
        const QString user = uR"({"id":42,"display_name":"Ann \u00e9"})"_s;
        QCOMPARE(QCoro::waitFor(session.save(u"tok-\u00e9-1"_s, user)), std::nullopt);
        const auto token = QCoro::waitFor(session.readToken());
        QCOMPARE(token.error, std::nullopt);
        QCOMPARE(token.value, u"tok-\u00e9-1"_s);
        QCOMPARE(QCoro::waitFor(session.readUser()).value, user);

        QCOMPARE(QCoro::waitFor(session.clear()), std::nullopt);
        const auto clearedToken = QCoro::waitFor(session.readToken());
        QCOMPARE(clearedToken.error, std::nullopt);
        QCOMPARE(clearedToken.value, std::nullopt);
        QCOMPARE(QCoro::waitFor(session.readUser()).value, std::nullopt);
        QCOMPARE(QCoro::waitFor(session.clear()), std::nullopt); // clearing an empty store succeeds
    }
};

QTEST_GUILESS_MAIN(SessionStoreKeyringTest)
#include "tst_session_store_keyring.moc"
