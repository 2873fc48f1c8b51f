// The settings rows' values and the update row's subtitle, by the state they are read from.
#include "settings_controller.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Qt Test pairs a slot with the _data slot of the same name: the table adds the rows, and the test
// slot then runs once per row and fetches the columns by name. The functions under test are called
// on the class with plain values, so no controller object is built and no case depends on another.
// A column's type must match its QFETCH, and a row's values must follow the column order.
class SettingsControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void updateSubtitle_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("idle") << u""_s << 0.0 << u""_s << u"Updates install automatically"_s;
        // A word that is not recognised reads like the idle state, and the progress of 0.5 that
        // comes with it is ignored.
        QTest::newRow("unknown word") << u"sleeping"_s << 0.5 << u""_s << u"Updates install automatically"_s;
        QTest::newRow("checking") << u"checking"_s << 0.0 << u""_s << u"Checking…"_s;
        QTest::newRow("download starts") << u"downloading"_s << 0.0 << u""_s << u"Downloading update 0%"_s;
        // The percentage is a rounded whole number: 0.425 is 42.5 and goes up to 43, while 0.4249
        // in the next row is 42.49 and goes down to 42. Cutting off the decimals would give 42 for
        // both.
        QTest::newRow("half rounds up") << u"downloading"_s << 0.425 << u""_s << u"Downloading update 43%"_s;
        QTest::newRow("below half rounds down") << u"downloading"_s << 0.4249 << u""_s << u"Downloading update 42%"_s;
        QTest::newRow("small half") << u"downloading"_s << 0.005 << u""_s << u"Downloading update 1%"_s;
        // 99.5 rounds up as well, so the row can read 100% before the progress reaches 1.0.
        QTest::newRow("near the end") << u"downloading"_s << 0.995 << u""_s << u"Downloading update 100%"_s;
        QTest::newRow("done") << u"downloading"_s << 1.0 << u""_s << u"Downloading update 100%"_s;
        QTest::newRow("ready") << u"ready"_s << 1.0 << u""_s << u"Update ready, installs when no call is running"_s;
        QTest::newRow("installing") << u"installing"_s << 1.0 << u""_s << u"Installing…"_s;
        QTest::newRow("latest") << u"latest"_s << 0.0 << u""_s << u"You're up to date"_s;
        QTest::newRow("error with text") << u"error"_s << 0.0 << u"Download failed"_s << u"Download failed"_s;
        // The error state has its own fallback, so an empty error text never leaves the subtitle
        // blank.
        QTest::newRow("error without text") << u"error"_s << 0.0 << u""_s << u"Could not check"_s;
        // An error left from before does not show outside the error state.
        QTest::newRow("stale error") << u"latest"_s << 0.0 << u"Download failed"_s << u"You're up to date"_s;
    }
    void updateSubtitle()
    {
        QFETCH(QString, state);
        QFETCH(double, progress);
        QFETCH(QString, error);
        QFETCH(QString, subtitle);
        QCOMPARE(SettingsController::updateSubtitle(state, progress, error), subtitle);
    }

    void whatsAppValue_data()
    {
        QTest::addColumn<QVariant>("online");
        QTest::addColumn<QString>("value");
        QTest::newRow("connected") << QVariant(true) << u"Connected"_s;
        QTest::newRow("off") << QVariant(false) << u"Off"_s;
        QTest::newRow("not known yet") << QVariant() << u""_s;
        // Unlike the default QVariant above, this one is valid and holds a null pointer. Both must
        // give an empty text and not "Off", which is kept for a known false.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << u""_s;
    }
    void whatsAppValue()
    {
        QFETCH(QVariant, online);
        QFETCH(QString, value);
        QCOMPARE(SettingsController::whatsAppValue(online), value);
    }

    void lanValue_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("peers");
        QTest::addColumn<QString>("value");
        // Running with no peers shows a count of zero, which keeps it apart from a stopped
        // service.
        QTest::newRow("running alone") << true << 0 << u"0 nearby"_s;
        QTest::newRow("running with peers") << true << 3 << u"3 nearby"_s;
        QTest::newRow("stopped") << false << 0 << u"Off"_s;
        // Peers left over from before the service stopped do not count.
        QTest::newRow("stopped with stale peers") << false << 2 << u"Off"_s;
    }
    void lanValue()
    {
        QFETCH(bool, running);
        QFETCH(int, peers);
        QFETCH(QString, value);
        QCOMPARE(SettingsController::lanValue(running, peers), value);
    }

    void profileCard_data()
    {
        QTest::addColumn<QVariantMap>("me");
        QTest::addColumn<QString>("avatarName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");

        // Without a user the name stays empty, but the avatar still gets "Me" to draw from.
        QTest::newRow("no user") << QVariantMap() << u"Me"_s << u""_s << u""_s;
        QTest::newRow("with user name")
            << QVariantMap{{u"displayName"_s, u"Alice Archer"_s}, {u"username"_s, u"alice"_s}}
            << u"Alice Archer"_s << u"Alice Archer"_s << u"@alice"_s;
        // An empty user name must give an empty handle and not a lone "@". The next row expects
        // the same when the key is there but holds no value.
        QTest::newRow("empty user name")
            << QVariantMap{{u"displayName"_s, u"Bob"_s}, {u"username"_s, u""_s}} << u"Bob"_s << u"Bob"_s << u""_s;
        QTest::newRow("no user name")
            << QVariantMap{{u"displayName"_s, u"Bob"_s}, {u"username"_s, QVariant()}} << u"Bob"_s << u"Bob"_s << u""_s;
    }
    void profileCard()
    {
        QFETCH(QVariantMap, me);
        QFETCH(QString, avatarName);
        QFETCH(QString, name);
        QFETCH(QString, handle);
        QCOMPARE(SettingsController::cardAvatarName(me), avatarName);
        QCOMPARE(SettingsController::cardName(me), name);
        QCOMPARE(SettingsController::cardHandle(me), handle);
    }

    void signOutAnswer_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("yes") << QVariant(true) << true;
        QTest::newRow("no") << QVariant(false) << false;
        QTest::newRow("dismissed") << QVariant() << false;
        // QVariant converts both 1 and the text "true" to true, so a plain toBool() would sign out
        // here. These two rows pin that the answer must be a real bool.
        QTest::newRow("truthy number") << QVariant(1) << false;
        QTest::newRow("truthy text") << QVariant(u"true"_s) << false;
    }
    void signOutAnswer()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, signsOut);
        QCOMPARE(SettingsController::confirmsSignOut(answer), signsOut);
    }
};

QTEST_GUILESS_MAIN(SettingsControllerTest)
#include "tst_settings_controller.moc"
