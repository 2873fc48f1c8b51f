// A peer call from start to end: timers, failures, the call log and what an end leaves behind.
#include "call_fixture.h"

#include "core/calls/ice_configuration.h"

#include <QCoroTimer>
#include <QSignalSpy>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Drives a `CallController` through whole peer calls over fake media and a scripted service,
// checking phases, sent signals, log entries, notices and released resources. A test builds a
// `CallFixture`, starts a call or lets one ring in, then plays the peer by feeding signals and
// setting connection states by hand. Talk time comes from the fixture's `now`, while resends,
// limits and notices run on real but shortened timers, so the event loop must turn for them to
// fire. Results that arrive later are polled with the QTRY macros; absences are checked after a
// wait. The last tests leave the call aside and check how the ICE server list is built from the
// settings.
class TestCallLifecycle : public QObject
{
    Q_OBJECT

    static void connect(CallFixture &f)
    {
        // The order matters: the answer moves the call to connecting, and the connection state set
        // next then moves it to connected. That makes two phase changes, which
        // `familySignalsFollowTheirValues` counts. This helper hides `QObject::connect` inside the
        // class, so signal connections here must name `QObject` in full.
        f.answer();
        f.media.last()->setConnectionState(PeerConnection::State::Connected);
    }

    // What an ended call must leave behind: an idle controller with no connection, microphone,
    // timer, offer or queued candidate. The media counts catch objects still open even when the
    // controller has dropped its own pointers to them. A failed check returns from this helper
    // alone; the calling test is marked failed but runs on.
    static void verifyReleased(CallFixture &f)
    {
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QCOMPARE(f.media.openConnections(), 0);
        QCOMPARE(f.media.openMicrophones(), 0);
        QVERIFY(!f.calls->hasPeerConnection());
        QVERIFY(!f.calls->hasLocalStream());
        QVERIFY(!f.calls->hasCallTimers());
        QVERIFY(!f.calls->pendingOffer());
        QCOMPARE(f.calls->queuedIceCount(), 0);
    }

private Q_SLOTS:
    // A start takes effect at once: phase, direction, peer and conversation are set, and the new
    // connection carries the one microphone stream, enabled.
    void startAndItsRefusals()
    {
        CallFixture f;
        QSignalSpy changed(f.calls.get(), &CallController::changed);
        QVERIFY(f.startCall());
        QCOMPARE(f.calls->phase(), CallPhase::Calling);
        QVERIFY(f.calls->isOutgoing());
        QCOMPARE(f.calls->peerName(), u"Bob"_s);
        QCOMPARE(f.calls->conversationId(), 7);
        QVERIFY(changed.count() >= 1);
        QCOMPARE(f.media.last()->streams.size(), 1);
        QVERIFY(f.media.lastMicrophone()->isEnabled());

        // A second start, even to another user, returns the refusal text and must not touch the
        // running call, so the target is still the first peer.
        const auto again = QCoro::waitFor(f.calls->start({}, u"Cy"_s, 9));
        QCOMPARE(again, std::optional<QString>(u"You are already in a call"_s));
        QCOMPARE(f.calls->targetUserId(), CallFixture::peer);
    }

    void startFailures_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("microphone") << "microphone";
        QTest::newRow("peer connection") << "connection";
        QTest::newRow("offer") << "offer";
        QTest::newRow("local description") << "local";
    }

    void startFailures()
    {
        // Each row switches on one of four failure flags, one for each step of setting up an
        // outgoing call. The outcome must be the same whichever step breaks.
        QFETCH(QString, failing);
        CallFixture f;
        f.media.failMicrophone = failing == u"microphone";
        f.media.failPeerConnection = failing == u"connection";
        f.media.connectionFailures.createOffer = failing == u"offer";
        f.media.connectionFailures.setLocal = failing == u"local";
        // The caller gets the long text as the return value, while the shorter one is left as the
        // end notice.
        const auto result = QCoro::waitFor(f.calls->start({}, u"Bob"_s, CallFixture::peer));
        QCOMPARE(result, std::optional<QString>(u"Could not start the call. Is your microphone connected?"_s));
        QCOMPARE(f.calls->endNotice(), u"Could not start the call"_s);
        // The peer has not heard of this call, so there is no offer and also no end to send. The
        // attempt is still logged, as missed.
        QVERIFY(f.sentOfType(u"call_offer"_s).isEmpty());
        QVERIFY(f.sentOfType(u"call_end"_s).isEmpty());
        QTRY_COMPARE(f.logs().size(), 1);
        QCOMPARE(f.logs()[0].value(u"status").toString(), u"missed"_s);
        verifyReleased(f);
    }

    // Without working media the call is refused before anything starts, with the reason.
    void mediaUnavailable()
    {
        CallFixture f;
        f.media.unavailable = u"Calls unavailable: missing media elements: webrtcbin"_s;
        // The plugin's own reason is passed through unchanged as the refusal, unlike the general
        // text for a failure halfway through a start.
        const auto result = QCoro::waitFor(f.calls->start({}, u"Bob"_s, CallFixture::peer));
        QCOMPARE(result, f.media.unavailable);
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QVERIFY(!f.calls->available());
        // An incoming call must not ring when it could not be accepted: it is turned down at once,
        // and the reason tells the caller why.
        f.ringIn();
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QCOMPARE(f.sentOfType(u"call_reject"_s)[0].value(u"reason").toString(), u"unsupported"_s);
        f.settle();
        QVERIFY(f.logs().isEmpty());

        // A controller without any media plugin must refuse as well. `value_or` turns "no refusal"
        // into an empty string, so both a started call and a refusal without text fail this check.
        CallController none(f.api.get(), nullptr, nullptr);
        QVERIFY(!none.available());
        QVERIFY(!QCoro::waitFor(none.start({}, u"Bob"_s, 2)).value_or(QString()).isEmpty());
    }

    // The offer goes out once and then again every interval, at most 7 more times, only while calling.
    void offerResends()
    {
        CallFixture f;
        QVERIFY(f.startCall());
        // One offer at the start plus seven resends makes eight.
        QTRY_COMPARE(f.sentOfType(u"call_offer"_s).size(), 8);
        QTest::qWait(40 * 4); // room for a ninth
        QCOMPARE(f.sentOfType(u"call_offer"_s).size(), 8);
        const auto offers = f.sentOfType(u"call_offer"_s);
        // A resend is the same signal again, with the same call id and description, not a newly
        // made offer.
        QCOMPARE(offers.first(), offers.last());
        QVERIFY(f.calls->hasCallTimers()); // the no-answer timer still runs

        // The peer rings as the third offer goes out (a poll could miss that moment between two resends).
        CallFixture g;
        // This sender takes the place of the fixture's, so it has to record the signals itself for
        // `sentOfType` to see them. It delivers the ringing from inside the third send, so the
        // controller must cope with a signal arriving while it is still sending. Returning true
        // reports the signal as delivered.
        g.calls->setWsSend([&g](const CallSignal &signal) {
            g.sent.append(signal.toObject());
            if (g.sentOfType(u"call_offer"_s).size() == 3)
                g.calls->handleSignal(CallFixture::signal(u"call_ringing"_s, CallFixture::peer));
            return true;
        });
        QVERIFY(g.startCall());
        // Ringing is the phase on the calling side too, once the peer reports it; `isOutgoing`
        // tells the two sides apart.
        QTRY_COMPARE(g.calls->phase(), CallPhase::Ringing);
        QTest::qWait(40 * 4);
        // With the peer known to ring, the resending stops: still three after 160 ms, where the
        // first half of this test went on to eight.
        QCOMPARE(g.sentOfType(u"call_offer"_s).size(), 3);
    }

    void noAnswer_data()
    {
        // The peer's ringing stops the resends but not the no-answer limit, so both outgoing rows
        // end alike. An unanswered incoming call ends quietly: nothing is sent to the caller.
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("sendsEnd");
        QTest::newRow("outgoing") << "outgoing" << "No answer" << true;
        QTest::newRow("outgoing, peer rings") << "ringing" << "No answer" << true;
        QTest::newRow("incoming") << "incoming" << "Missed call" << false;
    }

    void noAnswer()
    {
        QFETCH(QString, side);
        QFETCH(QString, notice);
        QFETCH(bool, sendsEnd);
        auto timings = CallFixture::shortTimings();
        // Ringing here must last for a few rings (50 ms apart) even when the loop stalls: timers that fell due
        // together fire once.
        timings.noAnswer = side == u"incoming" ? 1000ms : 200ms;
        CallFixture f(timings);
        // The notice is held only briefly; a slow machine may clear it before the phase is polled.
        QStringList notices;
        // Recording starts before the call does, so no notice is missed. Empty values are skipped
        // because clearing a notice fires the same signal.
        QObject::connect(f.calls.get(), &CallController::endNoticeChanged, f.calls.get(), [&] {
            if (!f.calls->endNotice().isEmpty())
                notices.append(f.calls->endNotice());
        });
        if (side == u"incoming") {
            f.ringIn();
        } else {
            QVERIFY(f.startCall());
            if (side == u"ringing")
                f.calls->handleSignal(CallFixture::signal(u"call_ringing"_s, CallFixture::peer));
        }
        // The poll allows far more than the 200 ms or 1000 ms limit, so a slow machine does not
        // fail here.
        QTRY_COMPARE(f.calls->phase(), CallPhase::Idle);
        // Comparing the whole list also proves that the call ended with one notice, not with two
        // in a row.
        QCOMPARE(notices, QStringList{notice});
        QCOMPARE(f.sentOfType(u"call_end"_s).size(), sendsEnd ? 1 : 0);
        if (side == u"incoming")
            QVERIFY(f.sounds.alerts >= 3); // rang every interval until then
        // The side that was called writes no log entry, so after settling the list must still be
        // empty; the calling side must have written exactly one.
        if (side == u"incoming") {
            f.settle();
            QVERIFY(f.logs().isEmpty());
        } else {
            QTRY_COMPARE(f.logs().size(), 1);
        }
        verifyReleased(f);
        // The alert has to stop with the call. The wait of 150 ms has room for three more rings at
        // 50 ms apart, so a ring timer left running would raise the count.
        const int alerts = f.sounds.alerts;
        QTest::qWait(150);
        QCOMPARE(f.sounds.alerts, alerts);
    }

    // The call log: written by the caller only, "answered" from 1 s of talk, "rejected" when declined.
    void loggedStatus_data()
    {
        // An empty `status` means that no log entry may appear. `how` is matched by its text in
        // the test, so renaming a value changes which steps run.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("seconds");
        QTest::newRow("hung up while calling") << "hangup calling" << "missed" << 0;
        // Connected, but with no whole second counted yet: a duration of 0 is logged as missed,
        // although the peer did answer.
        QTest::newRow("hung up before the first tick") << "hangup at once" << "missed" << 0;
        QTest::newRow("hung up after 3 s") << "hangup after 3 s" << "answered" << 3;
        QTest::newRow("declined") << "declined" << "rejected" << 0;
        QTest::newRow("peer ended after 3 s") << "peer ends after 3 s" << "answered" << 3;
        QTest::newRow("incoming, hung up after 3 s") << "incoming" << "" << 0;
    }

    void loggedStatus()
    {
        QFETCH(QString, how);
        QFETCH(QString, status);
        QFETCH(int, seconds);
        CallFixture f;
        // An incoming call gets its answer from `accept()`, so the connection state is set
        // directly here instead of through the `connect` helper.
        if (how == u"incoming") {
            f.ringIn();
            QCoro::waitFor(f.calls->accept());
            f.media.last()->setConnectionState(PeerConnection::State::Connected);
        } else {
            QVERIFY(f.startCall());
            // These two rows must end while the call is still unanswered; the other outgoing ones
            // are connected first.
            if (how != u"hangup calling" && how != u"declined")
                connect(f);
        }
        // The clock jumps 3400 ms and the duration counts whole seconds, so 3 is expected, not 4.
        // The poll waits for the next tick, which is what reads the new time; ending earlier could
        // log the old duration.
        if (how.contains(u"3 s") || how == u"incoming") {
            f.now += 3400;
            QTRY_COMPARE(f.calls->duration(), 3);
        }
        // The three ways to end: the peer declines, the peer hangs up, or this side does. The
        // first two arrive as signals and take effect before `handleSignal` returns, as the idle
        // phase below requires.
        if (how == u"declined")
            f.calls->handleSignal(CallFixture::signal(u"call_reject"_s, CallFixture::peer));
        else if (how.startsWith(u"peer ends"))
            f.calls->handleSignal(CallFixture::signal(u"call_end"_s, CallFixture::peer));
        else
            QCoro::waitFor(f.calls->hangup());
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        if (status.isEmpty()) {
            f.settle();
            QVERIFY(f.logs().isEmpty());
            return;
        }
        QTRY_COMPARE(f.logs().size(), 1);
        const auto logs = f.logs();
        // The entry is compared as a whole object, so an additional or missing field fails as well
        // as a wrong value.
        const QJsonObject expected{{u"peer_id"_s, CallFixture::peer},
                                   {u"type"_s, u"audio"_s},
                                   {u"status"_s, status},
                                   {u"duration"_s, seconds},
                                   {u"conversation_id"_s, 7},
                                   {u"is_outgoing"_s, true}};
        QCOMPARE(logs[0], expected);
    }

    // A peer's end that arrives while our own end is still sending: the call ends once, is logged once.
    void peerEndDuringOwnEnd()
    {
        CallFixture f;
        bool holdLan = false;
        // Stands in for a slow local network. It returns false, so the signal still has to go out
        // the other way, where `sent` records it. The delay stays off until the call is up, so
        // that the offer is not held back.
        f.calls->setLanSend([&holdLan](int, QJsonObject) -> QCoro::Task<bool> {
            if (holdLan)
                co_await QCoro::sleepFor(150ms);
            co_return false;
        });
        QVERIFY(f.startCall());
        connect(f);
        f.now += 2000;
        QTRY_COMPARE(f.calls->duration(), 2);
        QSignalSpy changed(f.calls.get(), &CallController::changed);
        holdLan = true;
        // The task is kept rather than awaited: `hangup()` runs up to the held send and returns
        // here, which leaves the gap in which the next events arrive.
        auto ending = f.calls->hangup();
        QCOMPARE(f.calls->phase(), CallPhase::Connected); // still sending its end
        // Each of these would normally act on a connected call: the end would close it and the
        // failure would try a restart. While our own end is on its way they must change nothing.
        f.calls->handleSignal(CallFixture::signal(u"call_end"_s, CallFixture::peer));
        f.media.last()->setConnectionState(PeerConnection::State::Failed);
        f.media.last()->setConnectionState(PeerConnection::State::Connected);
        QCOMPARE(f.calls->phase(), CallPhase::Connected);
        QCoro::waitFor(ending);
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QCOMPARE(f.calls->endNotice(), u"Call ended"_s);
        QCOMPARE(f.sentOfType(u"call_end"_s).size(), 1);
        QTRY_COMPARE(f.logs().size(), 1);
        f.settle(); // and no second one
        QCOMPARE(f.logs().size(), 1);
        QCOMPARE(f.logs()[0].value(u"duration").toInt(), 2);
        verifyReleased(f);
        const int notifications = int(changed.count());
        // A ticker left running would show 7 within these 60 ms, from 2000 + 5000 ms on the clock.
        f.now += 5000;
        QTest::qWait(60);
        QCOMPARE(f.calls->duration(), 2); // no ticker left
        QVERIFY(changed.count() <= notifications + 1); // at most the notice clearing
    }

    // Late events of an ended call reach nothing: its connection's states, its timers, its signals.
    void lateEventsOfAnEndedCall()
    {
        CallFixture f;
        QVERIFY(f.startCall());
        connect(f);
        // The connection may be deleted once its call has ended. The `QPointer` then turns null,
        // and the late state below is skipped instead of reaching freed memory.
        QPointer<FakePeerConnection> old = f.media.last();
        const QString oldId = f.calls->callId();
        QCoro::waitFor(f.calls->hangup());
        f.ringIn(u"next-call"_s);
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
        if (old)
            old->setConnectionState(PeerConnection::State::Connected);
        // The late end comes from the same peer as the new call, so the call id is the one thing
        // that tells them apart. It must not end the call that now rings.
        QJsonObject lateEnd = CallFixture::signal(u"call_end"_s, CallFixture::peer);
        lateEnd.insert(u"call_id"_s, oldId);
        f.calls->handleSignal(lateEnd);
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
        QCOMPARE(f.calls->callId(), u"next-call"_s);
    }

    void declineAndHangup()
    {
        CallFixture f;
        f.ringIn();
        QCoro::waitFor(f.calls->decline());
        // Declining sends a reject with the id of the ringing call, addressed to the caller, and
        // shows no notice: the user has just made that choice.
        const auto rejects = f.sentOfType(u"call_reject"_s);
        QCOMPARE(rejects.size(), 1);
        QCOMPARE(rejects[0].value(u"call_id").toString(), u"call-in-1"_s);
        QCOMPARE(rejects[0].value(u"target_user_id").toInt(), CallFixture::peer);
        QCOMPARE(f.calls->endNotice(), QString());
        verifyReleased(f);

        // Hang-up of an incoming call in progress: our end goes out, nothing is logged here.
        f.ringIn(u"call-in-2"_s);
        QCoro::waitFor(f.calls->accept());
        QCoro::waitFor(f.calls->hangup());
        const auto ends = f.sentOfType(u"call_end"_s);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(ends[0].value(u"call_id").toString(), u"call-in-2"_s);
        QCOMPARE(f.calls->endNotice(), u"Call ended"_s);
        f.settle();
        QVERIFY(f.logs().isEmpty());
        verifyReleased(f);

        // Neither applies when nothing rings.
        QCoro::waitFor(f.calls->decline());
        // With the controller idle, all three calls must do nothing. The count of ends is still 1,
        // the one from the call above.
        QCoro::waitFor(f.calls->accept());
        QCoro::waitFor(f.calls->hangup());
        QCOMPARE(f.sentOfType(u"call_end"_s).size(), 1);
    }

    void acceptFailure()
    {
        CallFixture f;
        f.ringIn();
        // Accepting applies the caller's offer as the remote description, and that step fails
        // here. The caller is already waiting, so unlike a failed start this one must send an end,
        // and no answer may go out.
        f.media.connectionFailures.setRemote = true;
        QCoro::waitFor(f.calls->accept());
        QCOMPARE(f.calls->endNotice(), u"Could not connect"_s);
        QCOMPARE(f.sentOfType(u"call_end"_s).size(), 1);
        QVERIFY(f.sentOfType(u"call_answer"_s).isEmpty());
        verifyReleased(f);
    }

    // Hanging up while the microphone still opens: the microphone it opens afterwards is released at once.
    void endDuringSetUp()
    {
        CallFixture f;
        f.media.microphoneDelay = 100ms;
        // `start()` is suspended while the microphone opens, so the hang-up overtakes it. When it
        // resumes it has to notice that its call is gone: no connection is made and no offer is
        // sent.
        auto starting = f.calls->start({}, u"Bob"_s, CallFixture::peer);
        QCoro::waitFor(f.calls->hangup());
        QCOMPARE(f.calls->endNotice(), u"Call ended"_s);
        // Hanging up is not a refusal, so the overtaken start returns no message. The notice is
        // compared again because the resumed start must not replace it with a failure text.
        QCOMPARE(QCoro::waitFor(starting), std::nullopt);
        QCOMPARE(f.calls->endNotice(), u"Call ended"_s);
        QVERIFY(f.sentOfType(u"call_offer"_s).isEmpty());
        verifyReleased(f);
        QVERIFY(f.media.connections.isEmpty());
    }

    void iceRestart_data()
    {
        // The first failure buys one restart and a time limit. With no recovery the limit ends the
        // call; connecting again lifts the limit; a second failure ends the call without waiting
        // for it.
        QTest::addColumn<QString>("after"); // what follows the first failure
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("connected again") << "connected" << false;
        QTest::newRow("failed again") << "failed" << true;
    }

    void iceRestart()
    {
        QFETCH(QString, after);
        QFETCH(bool, ends);
        CallFixture f;
        QVERIFY(f.startCall());
        connect(f);
        QPointer<FakePeerConnection> pc = f.media.last();
        pc->setConnectionState(PeerConnection::State::Failed);
        QCOMPARE(pc->restartCalls, 1);
        QVERIFY(f.calls->iceRestartTried());
        QCOMPARE(f.calls->phase(), CallPhase::Connected);
        if (after == u"connected")
            pc->setConnectionState(PeerConnection::State::Connected);
        if (after == u"failed") {
            pc->setConnectionState(PeerConnection::State::Failed);
            // Checked without polling: the second failure must end the call at once, not when the
            // limit runs out.
            QCOMPARE(f.calls->phase(), CallPhase::Idle);
        }
        if (ends) {
            QTRY_COMPARE(f.calls->phase(), CallPhase::Idle);
            QCOMPARE(f.calls->endNotice(), u"Connection lost"_s);
            // A lost connection ends the call on this side without telling the peer.
            QVERIFY(f.sentOfType(u"call_end"_s).isEmpty());
        } else {
            QTest::qWait(300); // twice the limit
            QCOMPARE(f.calls->phase(), CallPhase::Connected);
            QCOMPARE(pc->restartCalls, 1);
        }
    }

    // A failure before the answer is applied does nothing.
    void failureWhileCalling()
    {
        CallFixture f;
        QVERIFY(f.startCall());
        f.media.last()->setConnectionState(PeerConnection::State::Failed);
        QCOMPARE(f.media.last()->restartCalls, 0);
        QCOMPARE(f.calls->phase(), CallPhase::Calling);
    }

    void familySignalsFollowTheirValues()
    {
        // Each step of a call fires the signals of the values it changed and no others; every step is also a
        // change notification, the ticks of a running call included.
        CallFixture f;
        CallController *c = f.calls.get();
        QSignalSpy changed(c, &CallController::changed);
        QSignalSpy phase(c, &CallController::phaseChanged);
        QSignalSpy peer(c, &CallController::peerChanged);
        QSignalSpy muted(c, &CallController::mutedChanged);
        QSignalSpy duration(c, &CallController::durationChanged);
        QSignalSpy notice(c, &CallController::endNoticeChanged);
        QSignalSpy identity(c, &CallController::identityChanged);
        // Names the signals fired since the last check, in the fixed order of the list, and clears
        // the spies so that each step is judged alone. The first pair is spelled out because it
        // gives the list its type. How often a signal fired is lost here, so a count must be read
        // before calling this.
        const auto fired = [&] {
            QStringList out;
            for (auto [name, spy] : {std::pair{"phase", &phase}, {"peer", &peer}, {"muted", &muted},
                                     {"duration", &duration}, {"notice", &notice}, {"identity", &identity}}) {
                if (!spy->isEmpty())
                    out << QString::fromLatin1(name);
                spy->clear();
            }
            return out;
        };

        QVERIFY(f.startCall());
        // No `muted` here: a new call starts unmuted, but it was unmuted already, so the value did
        // not change.
        QCOMPARE(fired(), (QStringList{u"phase"_s, u"peer"_s}));
        connect(f); // connecting, then connected
        QCOMPARE(phase.size(), 2);
        QCOMPARE(fired(), QStringList{u"phase"_s});

        // Every tick notifies; the duration's own signal only when the whole seconds moved.
        changed.clear();
        // The fixture's clock stands still, so these ticks notify without moving the duration.
        QTRY_VERIFY(changed.size() >= 3);
        QCOMPARE(fired(), QStringList{});
        f.now += 3000;
        QTRY_COMPARE(c->duration(), 3);
        QCOMPARE(fired(), QStringList{u"duration"_s});

        c->toggleMute();
        QCOMPARE(fired(), QStringList{u"muted"_s});

        QCoro::waitFor(c->hangup());
        QCOMPARE(c->endNotice(), u"Call ended"_s);
        QCOMPARE(fired(), (QStringList{u"phase"_s, u"notice"_s})); // muted and the duration stay as they were
        // Clearing the notice after its hold time is a change too, and fires the same signal as
        // setting it.
        QTRY_COMPARE(c->endNotice(), QString());
        QCOMPARE(fired(), QStringList{u"notice"_s});

        c->configure(CallFixture::me, u"Me again"_s, u"me"_s, QUrl());
        QCOMPARE(fired(), QStringList{u"identity"_s});
    }

    void muteAndNotices()
    {
        CallFixture f;
        QSignalSpy changed(f.calls.get(), &CallController::changed);
        f.calls->toggleMute(); // works in any phase
        QVERIFY(f.calls->muted());
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.startCall()); // a new call starts unmuted
        QVERIFY(!f.calls->muted());
        f.calls->toggleMute();
        // Muting disables the open microphone stream and keeps it, so unmuting needs no second
        // opening.
        QVERIFY(!f.media.lastMicrophone()->isEnabled());
        f.calls->toggleMute();
        QVERIFY(f.media.lastMicrophone()->isEnabled());

        // Muted while the microphone opens: the opened stream starts disabled.
        CallFixture g;
        g.media.microphoneDelay = 60ms;
        auto starting = g.calls->start({}, u"Bob"_s, CallFixture::peer);
        // The toggle has to come after `start()`, which resets the mute. It finds no stream to
        // disable yet, so the setting must be applied once the microphone has opened.
        g.calls->toggleMute();
        QCOMPARE(QCoro::waitFor(starting), std::nullopt);
        QVERIFY(!g.media.lastMicrophone()->isEnabled());

        // The end notice goes after its hold time, unless a new call cleared it first.
        QCoro::waitFor(f.calls->hangup());
        QCOMPARE(f.calls->endNotice(), u"Call ended"_s);
        QTRY_COMPARE(f.calls->endNotice(), QString());
        QVERIFY(f.startCall());
        QCoro::waitFor(f.calls->hangup());
        // Lets 100 ms of the first notice's hold time pass. The incoming call then clears that
        // notice, and its end sets a second one. After 80 ms more the first timer would have run
        // out, at 180 ms, while the second notice is only 80 ms old.
        QTest::qWait(100);
        f.ringIn(u"x-1"_s);
        QCOMPARE(f.calls->endNotice(), QString());
        f.calls->handleSignal(CallFixture::signal(u"call_end"_s, CallFixture::peer));
        QCOMPARE(f.calls->endNotice(), u"Missed call"_s);
        QTest::qWait(80); // the first notice's timer must not clear this one early
        QCOMPARE(f.calls->endNotice(), u"Missed call"_s);
        QTRY_COMPARE(f.calls->endNotice(), QString());
    }

    void iceServersFromService_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("urls");
        const QByteArray turnOwn = R"({"success":true,"iceServers":[{"urls":"stun:127.0.0.1:3478"},{"urls":"turn:127.0.0.1:3479","username":"u","credential":"c"}]})";
        const QByteArray stunOnly = R"({"success":true,"iceServers":[{"urls":"stun:127.0.0.1:3478"}]})";
        // The service's list is used when it holds something usable; otherwise the servers from
        // the settings stand in. A list without a TURN entry keeps its STUN server and gets the
        // TURN server from the settings. Here only loopback addresses count, so a public server is
        // dropped and its row ends like the empty list.
        QTest::newRow("empty list") << QByteArray(R"({"success":true,"iceServers":[]})")
                                    << QStringList{u"stun:127.0.0.5:3478"_s, u"turn:127.0.0.5:3478"_s};
        QTest::newRow("own turn entry") << turnOwn << QStringList{u"stun:127.0.0.1:3478"_s, u"turn:127.0.0.1:3479"_s};
        QTest::newRow("stun only") << stunOnly
                                   << QStringList{u"stun:127.0.0.1:3478"_s, u"turn:127.0.0.5:3478"_s};
        QTest::newRow("not loopback") << QByteArray(R"({"success":true,"iceServers":[{"urls":"stun:stun.example.net:3478"}]})")
                                      << QStringList{u"stun:127.0.0.5:3478"_s, u"turn:127.0.0.5:3478"_s};
        QTest::newRow("service error") << QByteArray(R"({"success":false})")
                                       << QStringList{u"stun:127.0.0.5:3478"_s, u"turn:127.0.0.5:3478"_s};
    }

    void iceServersFromService()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, urls);
        CallFixture f;
        auto settings = EnvironmentConfig::settings();
        // The third entry is not on loopback and is missing from every expected list: the filter
        // applies to the settings' own servers too.
        settings.iceServersJson = uR"([{"urls":"stun:127.0.0.5:3478"},{"urls":"turn:127.0.0.5:3478","username":"dev","credential":"devpass"},)"
            R"({"urls":"stun:stun.example.net:19302"}])"_s;
        EnvironmentConfig::setForTests(settings);
        auto r = ScriptedHttpServer::Reply::json(reply.contains("false") ? 500 : 200, reply);
        r.path = "/api/turn-config.php";
        // Queued before the call starts, because the server list is fetched during the start and
        // the connection is created with it.
        f.server.enqueue(r);
        QVERIFY(f.startCall());
        QCOMPARE(f.media.configs.size(), 1);
        const PeerConnectionConfig config = f.media.configs[0];
        QStringList got;
        for (const IceServer &s : config.iceServers)
            got << s.urls;
        QCOMPARE(got, urls);
        QCOMPARE(config.bundlePolicy, PeerConnectionConfig::BundlePolicy::MaxBundle);
        QCOMPARE(config.iceTransportPolicy, PeerConnectionConfig::TransportPolicy::All);
        // Candidates are held to loopback as well; outside development mode this list is empty, as
        // `builtInServers` checks.
        QCOMPARE(config.hostAddresses, QStringList{u"127.0.0.1"_s});
        // Applies to the rows that fall back on the settings' TURN server: its credential must
        // come along with its address.
        for (const IceServer &s : config.iceServers)
            if (s.urls.first() == u"turn:127.0.0.5:3478")
                QCOMPARE(s.credential, u"devpass"_s);
    }

    // Outside development mode the built-in servers come from the build settings, in their order.
    void builtInServers()
    {
        // With no `serviceUrlOverride` set, these settings are not in development mode. They
        // replace the settings of the whole process, not just of this test.
        EnvironmentConfig::Settings settings;
        settings.serviceHost = u"kestrivel.test"_s;
        settings.relayHost = u"relay.kestrivel.test"_s;
        settings.stunHost = u"stun.kestrivel.test"_s;
        settings.turnUser = u"user-from-build"_s;
        settings.turnCredential = u"credential-from-build"_s;
        EnvironmentConfig::setForTests(settings);
        const QJsonObject map = IceConfiguration::builtIn();
        const QJsonArray servers = map.value(u"iceServers").toArray();
        QCOMPARE(servers.size(), 4);
        QCOMPARE(servers[0].toObject().value(u"urls").toString(), u"stun:relay.kestrivel.test:3478"_s);
        QCOMPARE(servers[1].toObject().value(u"urls").toString(), u"stun:stun.kestrivel.test:19302"_s);
        QCOMPARE(servers[2].toObject().value(u"urls").toString(), u"turn:relay.kestrivel.test:3478"_s);
        QCOMPARE(servers[3].toObject().value(u"urls").toString(),
                 u"turn:relay.kestrivel.test:3478?transport=tcp"_s);
        // The TURN entries, one plain and one over TCP, share the same user and credential.
        for (int i : {2, 3}) {
            QCOMPARE(servers[i].toObject().value(u"username").toString(), u"user-from-build"_s);
            QCOMPARE(servers[i].toObject().value(u"credential").toString(), u"credential-from-build"_s);
        }
        QCOMPARE(map.value(u"sdpSemantics").toString(), u"unified-plan"_s);
        QCOMPARE(map.value(u"rtcpMuxPolicy").toString(), u"require"_s);
        QVERIFY(IceConfiguration::toPeerConnectionConfig(map).hostAddresses.isEmpty());
        // A service list with STUN only gets exactly the two built-in TURN entries.
        const QJsonObject merged = IceConfiguration::withServiceServers(
            map, QJsonArray{QJsonObject{{u"urls"_s, u"stun:other.test:3478"_s}}});
        // One STUN server from the service plus the two TURN entries makes 3: the built-in STUN
        // servers give way to the service's.
        QCOMPARE(merged.value(u"iceServers").toArray().size(), 3);

        // In development mode nothing but the loopback servers named for it.
        settings.serviceUrlOverride = u"http://127.0.0.1:1"_s;
        EnvironmentConfig::setForTests(settings);
        // The override alone switches the mode. The relay and STUN hosts are still set but no
        // longer used, and no `iceServersJson` names others, so the list is empty.
        QVERIFY(IceConfiguration::builtIn().value(u"iceServers").toArray().isEmpty());
    }

    void loopbackUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("stun v4") << "stun:127.0.0.1:3478" << true;
        QTest::newRow("turn tcp") << "turn:127.0.0.9:3478?transport=tcp" << true;
        QTest::newRow("localhost") << "turn:localhost:3478" << true;
        QTest::newRow("v6") << "stun:[::1]:3478" << true;
        QTest::newRow("credentials in url") << "turn://u:p@127.0.0.1:3478" << true;
        QTest::newRow("public") << "stun:stun.example.net:19302" << false;
        // Begins like a loopback address but is a host name, so checking the start of the text is
        // not enough.
        QTest::newRow("lookalike") << "stun:127.0.0.1.example.net:3478" << false;
        // The host is what follows the `@`; the loopback address before it is only the user part.
        QTest::newRow("user@ trick") << "turn:127.0.0.1@evil.example:3478" << false;
        QTest::newRow("no scheme") << "127.0.0.1" << false;
    }

    void loopbackUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopback);
        QCOMPARE(IceConfiguration::isLoopbackUrl(url), loopback);
    }
};

// Runs without a GUI but with an application object, whose event loop the timers and awaited tasks
// need.
QTEST_GUILESS_MAIN(TestCallLifecycle)
#include "tst_call_lifecycle.moc"
