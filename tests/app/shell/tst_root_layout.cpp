// The root's two choices: the screen by sign-in stage, and whether the call overlays lie over the pages.
#include "app/root_layout.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

using Stage = AppState::AuthStage;

class RootLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenKey_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<QString>("key");
        QTest::newRow("starting") << Stage::Starting << u"splash"_s;
        QTest::newRow("logged in") << Stage::LoggedIn << u"home"_s;
        QTest::newRow("logged out") << Stage::LoggedOut << u"login"_s;
        // The same key as logged out: the sign-in screen is kept and updated in place.
        QTest::newRow("waiting for the browser") << Stage::WaitingBrowser << u"login"_s;
    }
    void screenKey()
    {
        QFETCH(Stage, stage);
        QTEST(screenKeyForStage(stage), "key");
    }

    void callOverlays_data()
    {
        QTest::addColumn<Stage>("stage");
        QTest::addColumn<bool>("inCallMode");
        QTest::addColumn<bool>("shown");
        QTest::newRow("signed in") << Stage::LoggedIn << false << true;
        QTest::newRow("signed in, compact call window") << Stage::LoggedIn << true << false;
        QTest::newRow("splash") << Stage::Starting << false << false;
        QTest::newRow("signed out") << Stage::LoggedOut << false << false;
        QTest::newRow("waiting for the browser") << Stage::WaitingBrowser << false << false;
        QTest::newRow("signed out in call mode") << Stage::LoggedOut << true << false;
    }
    void callOverlays()
    {
        QFETCH(Stage, stage);
        QFETCH(bool, inCallMode);
        QTEST(callOverlaysShown(stage, inCallMode), "shown");
    }
};

QTEST_APPLESS_MAIN(RootLayoutTest)
#include "tst_root_layout.moc"
