// What the call overlays show, by phase, for both kinds of call.

#include "call_rules.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using Phase = CallController::CallPhase;
using WaPhase = WaCallController::WaCallPhase;

// Checks the CallRules functions as plain input and output, with no window, controller or service
// behind them. Each test slot is paired with a _data slot that fills a table; Qt Test runs the
// slot once per row, and QTEST compares a result with the column of the given name. Phase,
// direction, notice and elapsed seconds go in; the texts, layer and child names, ringing flag and
// colours come out. A failed comparison ends that row, so its later checks do not run.
Q_DECLARE_METATYPE(CallController::CallPhase)
Q_DECLARE_METATYPE(WaCallController::WaCallPhase)

class CallRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this table by its name, the test's own plus "_data", so the two are renamed
    // together.
    void duration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0 << u"00:00"_s;
        QTest::newRow("59 s") << 59 << u"00:59"_s;
        QTest::newRow("60 s") << 60 << u"01:00"_s;
        // Minutes are not folded into hours: 3725 = 62 × 60 + 5.
        QTest::newRow("no hour field") << 3725 << u"62:05"_s;
        // Two digits are the least the minutes take, not the most: 6000 / 60 = 100.
        QTest::newRow("100 minutes") << 6000 << u"100:00"_s;
    }
    void duration()
    {
        // Only the input is fetched; QTEST looks up the expected column itself. The variable must
        // have the column's name and type.
        QFETCH(int, seconds);
        QTEST(CallRules::durationText(seconds), "text");
    }

    // Every phase of a peer call in and out: the layer, the switcher's child, the card's texts, rings and buttons.
    void peerCall_data()
    {
        // The rows stream their values in the order and with the types of these columns, so a new
        // column needs a value at the same place in every row.
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rings");
        QTest::addColumn<QString>("buttons");
        const QString in = u"Incoming voice call"_s;
        const QString own = u"Kestrivel voice call"_s;
        QTest::newRow("idle") << Phase::Idle << false << QString() << u"corner"_s << u"none"_s << own << QString()
                              << false << u"talk"_s;
        QTest::newRow("idle with note") << Phase::Idle << true << u"Call ended"_s << u"corner"_s << u"note"_s << own
                                        << QString() << false << u"talk"_s;
        // Direction decides here: the same phase going out, two rows down, gives "act" and "talk"
        // instead.
        QTest::newRow("ringing in") << Phase::Ringing << false << QString() << u"full"_s << u"in"_s << in
                                    << u"wants to talk with you"_s << true << u"answer"_s;
        QTest::newRow("calling") << Phase::Calling << true << QString() << u"full"_s << u"act"_s << own
                                 << u"Calling…"_s << true << u"talk"_s;
        QTest::newRow("ringing out") << Phase::Ringing << true << QString() << u"full"_s << u"act"_s << own
                                     << u"Ringing…"_s << true << u"talk"_s;
        // Past ringing, an incoming call looks like an outgoing one: own header, "act" and "talk".
        QTest::newRow("connecting in") << Phase::Connecting << false << QString() << u"full"_s << u"act"_s << own
                                       << u"Connecting…"_s << false << u"talk"_s;
        QTest::newRow("connected") << Phase::Connected << true << QString() << u"full"_s << u"act"_s << own
                                   << u"01:05"_s << false << u"talk"_s;
        // The controller keeps a notice only while idle; one left over during a call shows no chip.
        QTest::newRow("notice during a call") << Phase::Connected << false << u"Call ended"_s << u"full"_s
                                              << u"act"_s << own << u"01:05"_s << false << u"talk"_s;
    }
    void peerCall()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, outgoing);
        QFETCH(QString, notice);
        QTEST(CallRules::peerLayer(phase, false), "layer");
        // A true second argument overrides the phase, idle included; the "layer" column holds the
        // results for false only.
        QCOMPARE(CallRules::peerLayer(phase, true), u"fill"_s);
        QTEST(CallRules::peerChild(phase, outgoing, notice), "child");
        QTEST(CallRules::peerHeader(phase, outgoing), "header");
        // The same 65 seconds go into every row, yet only the connected ones expect 01:05, so the
        // other phases must ignore the time.
        QTEST(CallRules::peerStatus(phase, outgoing, 65), "status");
        QTEST(CallRules::peerRings(phase, outgoing), "rings");
        QTEST(CallRules::peerButtons(phase, outgoing), "buttons");
        // White at alpha 179 of 255, about 70 %, in every phase but Connected.
        QCOMPARE(CallRules::peerStatusColor(phase),
                 phase == Phase::Connected ? QColor(0x4A, 0xDE, 0x80) : QColor(255, 255, 255, 179));
    }

    void waCall_data()
    {
        QTest::addColumn<WaPhase>("phase");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rings");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<bool>("compactShowsWa");
        const QString own = u"WhatsApp voice call"_s;
        // Unlike the peer table, idle expects rings to be true here; only Connected turns it off.
        QTest::newRow("idle") << WaPhase::Idle << QString() << u"corner"_s << u"wanone"_s << own << QString()
                              << true << u"talk"_s << false;
        QTest::newRow("idle with note") << WaPhase::Idle << u"Call ended"_s << u"corner"_s << u"wanote"_s << own
                                        << QString() << true << u"talk"_s << false;
        QTest::newRow("calling") << WaPhase::Calling << QString() << u"full"_s << u"calling"_s << own
                                 << u"Calling on WhatsApp…"_s << true << u"talk"_s << true;
        // The phase itself tells the direction, Incoming or Calling, so this table has no
        // "outgoing" column.
        QTest::newRow("incoming") << WaPhase::Incoming << QString() << u"full"_s << u"incoming"_s
                                  << u"Incoming WhatsApp call"_s << u"WhatsApp voice call"_s << true << u"answer"_s
                                  << true;
        // A notice counts only while idle: with "stale" set, the child is still "connected".
        QTest::newRow("connected") << WaPhase::Connected << u"stale"_s << u"full"_s << u"connected"_s << own
                                   << u"00:59"_s << false << u"talk"_s << true;
    }
    void waCall()
    {
        QFETCH(WaPhase, phase);
        QFETCH(QString, notice);
        QTEST(CallRules::waLayer(phase, false), "layer");
        QCOMPARE(CallRules::waLayer(phase, true), u"fill"_s);
        QTEST(CallRules::waChild(phase, notice), "child");
        QTEST(CallRules::waHeader(phase), "header");
        QTEST(CallRules::waStatus(phase, 59), "status");
        QTEST(CallRules::waRings(phase), "rings");
        QTEST(CallRules::waButtons(phase), "buttons");
        QTEST(CallRules::compactShowsWa(phase), "compactShowsWa");
        QCOMPARE(CallRules::waStatusColor(phase),
                 phase == WaPhase::Connected ? QColor(0xB9, 0xF6, 0xCA) : QColor(255, 255, 255, 179));
    }

    void waNumberLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("line");
        QTest::newRow("resolved name") << u"Zara Khan"_s << u"923001234567"_s << u"+923001234567"_s;
        // The name already is "+" and the number, so a second line would repeat it.
        QTest::newRow("shown by number") << u"+923001234567"_s << u"923001234567"_s << QString();
        // Without a number the line is empty, not a lone "+".
        QTest::newRow("no number") << u"Zara Khan"_s << QString() << QString();
        // Only "+" and the very number counts as the number.
        QTest::newRow("number without plus") << u"923001234567"_s << u"923001234567"_s << u"+923001234567"_s;
    }
    void waNumberLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QTEST(CallRules::waNumberLine(name, phone), "line");
    }
};

// Runs without a GUI application; QColor is a plain value and needs none. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CallRulesTest)
#include "tst_call_rules.moc"
