// What each received signal does to the call in each phase, and the guards on incoming offers.
#include "call_fixture.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;


// Drives a single controller by passing it hand-made signals, with a test fixture in place of the
// clock, media, sounds and server. The table-driven tests first bring the call into a starting
// state, then deliver one signal and compare the phase, the notice shown, the call log and the
// replies sent. Other tests cover repeated offers, two calls crossing, candidates that come early,
// the key order of outgoing JSON and the choice of route. Each test function builds its own
// fixture, so no call state passes from one row to the next.
class TestCallSignals : public QObject
{
    Q_OBJECT

    // Brings the controller into a named state through the public operations.
    static void arrange(CallFixture &f, const QString &state)
    {
        // The states build on one another: "outgoing connected" starts a call, takes the answer
        // and then reports the connection as up. "idle" matches neither prefix and leaves the
        // fixture untouched.
        if (state.startsWith(u"outgoing")) {
            QVERIFY(f.startCall());
            if (state == u"outgoing ringing")
                f.calls->handleSignal(CallFixture::signal(u"call_ringing"_s, CallFixture::peer));
            if (state == u"outgoing connecting" || state == u"outgoing connected")
                f.answer();
            if (state == u"outgoing connected")
                f.media.last()->setConnectionState(PeerConnection::State::Connected);
        } else if (state.startsWith(u"incoming")) {
            f.ringIn();
            if (state == u"incoming connected") {
                QCoro::waitFor(f.calls->accept());
                f.media.last()->setConnectionState(PeerConnection::State::Connected);
            }
        }
    }

private Q_SLOTS:
    void phaseBySignal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("type");
        // "none" and "none-lan" both lack a sender and differ in the "lan" flag. Without the flag
        // such a signal is taken as the peer's; with it the signal is ignored.
        QTest::addColumn<QString>("from"); // peer, stranger, none, none-lan
        // An absent id counts as a match, so a signal without one still acts on the current call.
        // A different id makes the controller ignore the signal.
        QTest::addColumn<QString>("callId"); // absent, same, other
        QTest::addColumn<CallPhase>("phase");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("logged"); // the call log status, "" for none

        const auto row = [](const char *name, const char *state, const char *type, const char *from, const char *callId,
                            CallPhase phase, const char *notice, const char *logged) {
            QTest::newRow(name) << QString::fromLatin1(state) << QString::fromLatin1(type) << QString::fromLatin1(from)
                                << QString::fromLatin1(callId) << phase << QString::fromLatin1(notice)
                                << QString::fromLatin1(logged);
        };
        using P = CallPhase;
        // "call_ringing" moves an outgoing call from Calling to Ringing if it comes from the peer
        // and does not name another call.
        row("ringing from peer", "outgoing calling", "call_ringing", "peer", "same", P::Ringing, "", "");
        row("ringing from stranger", "outgoing calling", "call_ringing", "stranger", "absent", P::Calling, "", "");
        row("ringing of another call", "outgoing calling", "call_ringing", "peer", "other", P::Calling, "", "");
        // An incoming call is already in the Ringing phase, so this row shows that the signal
        // changes nothing and causes no notice or log.
        row("ringing while incoming", "incoming ringing", "call_ringing", "peer", "absent", P::Ringing, "", "");
        // An answer is taken in Calling as well as in Ringing, because the peer's "call_ringing"
        // may be late or lost.
        row("answer from peer", "outgoing calling", "call_answer", "peer", "same", P::Connecting, "", "");
        row("answer while peer rings", "outgoing ringing", "call_answer", "peer", "absent", P::Connecting, "", "");
        row("answer without sender", "outgoing calling", "call_answer", "none", "absent", P::Connecting, "", "");
        row("answer without sender over lan", "outgoing calling", "call_answer", "none-lan", "absent", P::Calling, "", "");
        row("answer from stranger", "outgoing calling", "call_answer", "stranger", "absent", P::Calling, "", "");
        row("answer to an incoming call", "incoming ringing", "call_answer", "peer", "absent", P::Ringing, "", "");
        // The side that placed the call writes the log: the same "call_end" logs "missed" for an
        // outgoing call, and for an incoming one shows "Missed call" and logs nothing.
        row("end while calling", "outgoing calling", "call_end", "peer", "same", P::Idle, "Call ended", "missed");
        row("end while it rings here", "incoming ringing", "call_end", "peer", "same", P::Idle, "Missed call", "");
        row("cancel while it rings here", "incoming ringing", "call_cancel", "peer", "absent", P::Idle, "Missed call", "");
        // Even a connected call is logged as "missed" here; the test does not move the fixture's
        // clock between connecting and ending.
        row("ended when connected", "outgoing connected", "call_ended", "peer", "absent", P::Idle, "Call ended", "missed");
        row("end without sender", "incoming connected", "call_end", "none", "absent", P::Idle, "Call ended", "");
        row("end without sender over lan", "incoming connected", "call_end", "none-lan", "absent", P::Connected, "", "");
        row("end from stranger", "outgoing connected", "call_end", "stranger", "absent", P::Connected, "", "");
        row("end of another call", "outgoing connected", "call_end", "peer", "other", P::Connected, "", "");
        // A reject applies to a call we placed, before or after the peer started ringing. For an
        // incoming call it is ignored, as the later row shows.
        row("reject", "outgoing calling", "call_reject", "peer", "same", P::Idle, "Declined", "rejected");
        row("rejected when ringing", "outgoing ringing", "call_rejected", "peer", "absent", P::Idle, "Declined", "rejected");
        row("reject of another call", "outgoing calling", "call_reject", "peer", "other", P::Calling, "", "");
        row("reject of an incoming call", "incoming ringing", "call_reject", "peer", "absent", P::Ringing, "", "");
        // The sender is not compared with the peer here: the signal comes from a stranger and
        // still stops the ringing. It has this effect on an incoming call, not on one being
        // placed.
        row("answered elsewhere", "incoming ringing", "call_answered_elsewhere", "stranger", "absent", P::Idle,
            "Answered on another device", "");
        row("answered elsewhere when calling", "outgoing calling", "call_answered_elsewhere", "peer", "absent",
            P::Calling, "", "");
        row("unknown call signal", "outgoing calling", "call_hold", "peer", "absent", P::Calling, "", "");
        row("not a call signal", "outgoing connected", "new_message", "peer", "absent", P::Connected, "", "");
        row("signal while idle", "idle", "call_end", "peer", "absent", P::Idle, "", "");
    }

    void phaseBySignal()
    {
        QFETCH(QString, state);
        QFETCH(QString, type);
        QFETCH(QString, from);
        QFETCH(QString, callId);
        QFETCH(CallPhase, phase);
        QFETCH(QString, notice);
        QFETCH(QString, logged);

        CallFixture f;
        arrange(f, state);
        // A failed QVERIFY in arrange() returns from arrange() alone, so the failure has to be
        // looked up here, or the row would go on from the wrong state.
        if (QTest::currentTestFailed())
            return;
        const int sender = from == u"peer" ? CallFixture::peer : from == u"stranger" ? CallFixture::stranger : -1;
        QJsonObject s = CallFixture::signal(type, sender);
        if (from == u"none-lan")
            s.insert(u"lan"_s, true);
        // "same" reads the id from the controller, so this must come after arrange(), which
        // creates the call.
        if (callId == u"same")
            s.insert(u"call_id"_s, f.calls->callId());
        else if (callId == u"other")
            s.insert(u"call_id"_s, u"1_9_9"_s);
        if (type == u"call_answer")
            s.insert(u"sdp"_s, u"v=0 remote-answer"_s);
        f.calls->handleSignal(s);

        QCOMPARE(f.calls->phase(), phase);
        QCOMPARE(f.calls->endNotice(), notice);
        if (logged.isEmpty()) {
            // Nothing can be waited for when no log is expected, so this gives a late request time
            // to show up before the list is taken as empty.
            f.settle();
            QVERIFY(f.logs().isEmpty());
        } else {
            QTRY_COMPARE(f.logs().size(), 1);
            QCOMPARE(f.logs()[0].value(u"status").toString(), logged);
        }
        // A remote end is never answered with an end of our own.
        if (type.startsWith(u"call_end") || type == u"call_cancel" || type.startsWith(u"call_reject"))
            QVERIFY(f.sentOfType(u"call_end"_s).isEmpty());
        // Any call that ended must have given back its peer connection, microphone and timers. The
        // idle row is left out since it had no call to end.
        if (phase == CallPhase::Idle && state != u"idle") {
            QCOMPARE(f.media.openConnections(), 0);
            QCOMPARE(f.media.openMicrophones(), 0);
            QVERIFY(!f.calls->hasCallTimers());
        }
    }

    void incomingOfferGuards_data()
    {
        // The fixture starts 3000 ms after configure(), when offers are already let through; at
        // 2000 ms they are still dropped without a reply.
        QTest::addColumn<qint64>("sinceConfigure"); // ms on the fixture clock
        QTest::addColumn<QJsonObject>("changes");  // merged into a plain offer from the peer
        QTest::addColumn<bool>("rings");
        QTest::addColumn<QString>("reply"); // the reject reason sent back, "" for none

        const auto with = [](std::initializer_list<std::pair<const char *, QJsonValue>> pairs) {
            QJsonObject o;
            for (const auto &[k, v] : pairs)
                o.insert(QLatin1String(k), v);
            return o;
        };
        // Has to equal the fixture's clock at configure(). With sinceConfigure at 3000 the current
        // time is t0 + 3000, so t0 + 3000 - 50000 is an offer sent 50 seconds ago.
        const qint64 t0 = 1'700'000'000'000;
        QTest::newRow("armed") << qint64(3000) << QJsonObject() << true << "";
        QTest::newRow("2 s after configure") << qint64(2000) << QJsonObject() << false << "";
        // JSON numbers are doubles, which hold a millisecond time of this size exactly.
        QTest::newRow("fresh offer_ts") << qint64(3000) << with({{"offer_ts", double(t0 + 3000 - 10000)}}) << true << "";
        QTest::newRow("offer_ts as text") << qint64(3000) << with({{"offer_ts", QString::number(t0 + 3000 - 1000)}}) << true << "";
        QTest::newRow("offer_ts 50 s old") << qint64(3000) << with({{"offer_ts", double(t0 + 3000 - 50000)}}) << false << "";
        // A null value stands for "take this key out of the offer"; the test's merge loop removes
        // the key instead of inserting null.
        QTest::newRow("no sender") << qint64(3000) << with({{"from_user_id", QJsonValue()}}) << false << "";
        QTest::newRow("from myself") << qint64(3000) << with({{"from_user_id", CallFixture::me}}) << false << "";
        QTest::newRow("sender as text") << qint64(3000) << with({{"from_user_id", u"2"_s}}) << true << "";
        // "caller_id" is the fallback when "from_user_id" is missing.
        QTest::newRow("caller_id only") << qint64(3000) << with({{"from_user_id", QJsonValue()}, {"caller_id", 2}}) << true << "";
        // The one refusal in this table that the caller hears about; the other dropped offers get
        // no reply.
        QTest::newRow("video") << qint64(3000) << with({{"call_type", u"video"_s}}) << false << "unsupported";
        QTest::newRow("incoming_call type") << qint64(3000) << with({{"type", u"incoming_call"_s}}) << true << "";
    }

    void incomingOfferGuards()
    {
        QFETCH(qint64, sinceConfigure);
        QFETCH(QJsonObject, changes);
        QFETCH(bool, rings);
        QFETCH(QString, reply);

        CallFixture f;
        // Shifts the clock by the difference from the fixture's own 3000 ms: a row with 2000 moves
        // it back one second, a row with 3000 leaves it alone.
        f.now += sinceConfigure - 3000;
        QJsonObject o = CallFixture::offer(CallFixture::peer, u"c-1"_s);
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                o.remove(it.key());
            else
                o.insert(it.key(), it.value());
        }
        f.calls->handleSignal(o);
        QCOMPARE(f.calls->phase(), rings ? CallPhase::Ringing : CallPhase::Idle);
        // Telling the caller that it rings and playing the alert go together: both happen once for
        // an accepted offer and neither for a dropped one.
        QCOMPARE(f.sentOfType(u"call_ringing"_s).size(), rings ? 1 : 0);
        QCOMPARE(f.sounds.alerts, rings ? 1 : 0);
        const auto rejects = f.sentOfType(u"call_reject"_s);
        if (reply.isEmpty()) {
            QVERIFY(rejects.isEmpty());
        } else {
            QCOMPARE(rejects.size(), 1);
            QCOMPARE(rejects[0].value(u"reason").toString(), reply);
            // This reject carries no call id, so the caller has to match it by its sender.
            QVERIFY(!rejects[0].contains(u"call_id"));
        }
        if (rings) {
            QCOMPARE(f.calls->callId(), u"c-1"_s);
            QCOMPARE(f.calls->targetUserId(), CallFixture::peer);
            QVERIFY(!f.calls->isOutgoing());
            QCOMPARE(f.sentOfType(u"call_ringing"_s)[0].value(u"call_id").toString(), u"c-1"_s);
        }
    }

    // An offer ignored before arming is not remembered: the same offer resent later rings.
    void offerBeforeArmingIsNotRemembered()
    {
        CallFixture f;
        f.now -= 1000; // 2 s after configure
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, u"c-1"_s));
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QVERIFY(f.calls->seenCallIds().isEmpty());
        // From 2 seconds after configure() to 7, well past the point where offers ring. Had the
        // first one been remembered, this one would be dropped as a repeat.
        f.now += 5000;
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, u"c-1"_s));
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
    }

    // The same offer over two ways rings once; the 51st distinct id pushes the oldest one out.
    void seenOfferIds()
    {
        CallFixture f;
        f.ringIn(u"id-1"_s);
        // The repeat is dropped silently: no second "call_ringing", no second alert, and no busy
        // reject either, although a call is already ringing.
        f.ringIn(u"id-1"_s);
        QCOMPARE(f.sentOfType(u"call_ringing"_s).size(), 1);
        QCOMPARE(f.sounds.alerts, 1);

        // Senders 12 to 61 bring ids 2 to 51 while id-1 is still ringing. Each is answered as busy
        // and yet remembered, which makes 51 ids in all; the list holds 50, so id-1 falls out and
        // id-2 becomes the oldest.
        for (int i = 2; i <= 51; ++i)
            f.calls->handleSignal(CallFixture::offer(10 + i, u"id-%1"_s.arg(i)));
        QCOMPARE(f.sentOfType(u"call_reject"_s).size(), 50); // busy, each once
        QCOMPARE(f.calls->seenCallIds().size(), 50);
        QCOMPARE(f.calls->seenCallIds().first(), u"id-2"_s);

        // The ringing call has to end first, or the next offers would be turned away as busy and
        // would show nothing about the remembered ids.
        QCoro::waitFor(f.calls->decline());
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        // Sender 61 is the one that used id-51 in the loop above, so this is an exact repeat.
        f.calls->handleSignal(CallFixture::offer(61, u"id-51"_s));
        QCOMPARE(f.calls->phase(), CallPhase::Idle); // still remembered
        f.ringIn(u"id-1"_s);
        QCOMPARE(f.calls->phase(), CallPhase::Ringing); // forgotten, so it rings again

        // Without "call_id" the id is the sender and a hash of the SDP: the same SDP twice rings once.
        CallFixture g;
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), u"v=0 a"_s));
        QCOMPARE(g.calls->phase(), CallPhase::Ringing);
        // The part before the first dash is the sender's id, so two callers with the same SDP
        // still get different ids.
        QCOMPARE(g.calls->callId().section(u'-', 0, 0), u"2"_s);
        QCoro::waitFor(g.calls->decline());
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), u"v=0 a"_s));
        QCOMPARE(g.calls->phase(), CallPhase::Idle);
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), u"v=0 b"_s));
        QCOMPARE(g.calls->phase(), CallPhase::Ringing);
    }

    // Two users calling each other at once both end with "Declined".
    void glare()
    {
        CallFixture f;
        QVERIFY(f.startCall());
        // The peer's offer is refused as busy and our own call stays in Calling; the two calls are
        // not merged into one.
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, u"their-call"_s));
        const auto busy = f.sentOfType(u"call_reject"_s);
        QCOMPARE(busy.size(), 1);
        QCOMPARE(busy[0].value(u"reason").toString(), u"busy"_s);
        QCOMPARE(busy[0].value(u"target_user_id").toInt(), CallFixture::peer);
        QCOMPARE(f.calls->phase(), CallPhase::Calling);
        // ...and the peer's own busy reply ends ours.
        QJsonObject theirs = CallFixture::signal(u"call_reject"_s, CallFixture::peer);
        // A busy reject is sent without "call_id", so this one has none either and reaches our
        // call through its sender.
        theirs.insert(u"reason"_s, u"busy"_s);
        f.calls->handleSignal(theirs);
        QCOMPARE(f.calls->endNotice(), u"Declined"_s);
    }

    void incomingCaller_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<int>("conversation");

        const auto obj = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
        // "PORT" is a placeholder, since the server's port is not known until the test has built
        // its fixture. Paths with and without a leading slash lead to the same address on the
        // service, and a conversation id sent as text is read as a number.
        QTest::newRow("relative avatar") << obj(R"({"caller_name":"Ann","caller_avatar":"uploads/a.png","conversation_id":"12"})")
                                         << "Ann" << "http://127.0.0.1:PORT/uploads/a.png" << 12;
        QTest::newRow("rooted avatar") << obj(R"({"caller_name":"Ann","caller_avatar":"/uploads/a.png"})") << "Ann"
                                       << "http://127.0.0.1:PORT/uploads/a.png" << 0;
        QTest::newRow("absolute avatar") << obj("{\"from_display_name\":\"Dee\",\"from_avatar\":\"https://cdn.test/d.png\"}")
                                         << "Dee" << "https://cdn.test/d.png" << 0;
        QTest::newRow("empty avatar") << obj(R"({"caller_username":"carl","caller_avatar":""})") << "carl" << "" << 0;
        // With no name field at all a general label is shown. A conversation id that is not a
        // whole number counts as 0, that is, no conversation.
        QTest::newRow("no name") << obj(R"({"conversation_id":4.5})") << "Kestrivel user" << "" << 0;
    }

    void incomingCaller()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(int, conversation);

        CallFixture f;
        QJsonObject o = CallFixture::offer(CallFixture::peer, u"c-9"_s);
        // The plain offer's own name has to go, or it could hide the name field under test or the
        // fallback label.
        o.remove(u"caller_name"_s);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            o.insert(it.key(), it.value());
        f.calls->handleSignal(o);
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
        QCOMPARE(f.calls->peerName(), name);
        avatar.replace(u"PORT"_s, QString::number(f.server.port()));
        QCOMPARE(f.calls->peerAvatar(), avatar.isEmpty() ? QUrl() : QUrl(avatar));
        QCOMPARE(f.calls->conversationId(), conversation);
    }

    // Candidates that come while the call rings here reach the connection, in order, right after the offer.
    void candidatesWaitForTheRemoteDescription()
    {
        CallFixture f;
        f.ringIn();
        for (int i = 0; i < 3; ++i) {
            QJsonObject c = CallFixture::signal(u"call_ice_candidate"_s, CallFixture::peer);
            c.insert(u"candidate"_s, u"candidate:%1 1 udp 1 127.0.0.1 %2 typ host"_s.arg(i).arg(5000 + i));
            c.insert(u"sdpMid"_s, u"0"_s);
            // The line index is sent as text here, and the candidate has to be queued all the
            // same.
            c.insert(u"sdpMLineIndex"_s, u"0"_s);
            f.calls->handleSignal(c);
        }
        // An empty candidate is dropped, not queued: the count below stays at 3.
        QJsonObject empty = CallFixture::signal(u"call_ice_candidate"_s, CallFixture::peer);
        empty.insert(u"candidate"_s, QString());
        f.calls->handleSignal(empty);
        QCOMPARE(f.calls->queuedIceCount(), 3);

        QCoro::waitFor(f.calls->accept());
        FakePeerConnection *pc = f.media.last();
        QVERIFY(pc);
        QCOMPARE(pc->remote->sdp, u"v=0 remote-offer"_s);
        QCOMPARE(pc->remote->type, u"offer"_s);
        QCOMPARE(pc->appliedCandidates.size(), 3);
        // The fake connection counts candidates that reach it before the remote description.
        // WebRTC refuses those, so the queue must be emptied after the offer is set, not before.
        QCOMPARE(pc->candidatesBeforeRemote, 0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pc->appliedCandidates[i].candidate.startsWith(u"candidate:%1 "_s.arg(i)));
        QCOMPARE(pc->appliedCandidates[0].sdpMid, std::optional<QString>(u"0"_s));
        QCOMPARE(f.calls->queuedIceCount(), 0);

        const auto answers = f.sentOfType(u"call_answer"_s);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].value(u"answerer_id").toInt(), CallFixture::me);
        QCOMPARE(answers[0].value(u"call_id").toString(), u"call-in-1"_s);
        QCOMPARE(answers[0].value(u"sdp_type").toString(), u"answer"_s);
        QCOMPARE(f.calls->phase(), CallPhase::Connecting);

        // Later candidates go straight in; our own candidates go out with their line.
        QJsonObject late = CallFixture::signal(u"call_ice_candidate"_s, CallFixture::peer);
        late.insert(u"candidate"_s, u"candidate:9 1 udp 1 127.0.0.1 5009 typ host"_s);
        f.calls->handleSignal(late);
        QCOMPARE(pc->appliedCandidates.size(), 4);
        // The late candidate was given no line index, and it is applied with index 0.
        QCOMPARE(pc->appliedCandidates[3].sdpMLineIndex, std::optional<int>(0));
        pc->emitCandidate(u"candidate:7 1 udp 1 127.0.0.1 6000 typ host"_s);
        const auto mine = f.sentOfType(u"call_ice_candidate"_s);
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine[0].value(u"target_user_id").toInt(), CallFixture::peer);
        QCOMPARE(mine[0].value(u"sdpMid").toString(), u"0"_s);
        QCOMPARE(mine[0].value(u"sdpMLineIndex").toInt(), 0);
    }

    void keysKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("keys");
        const auto keys = [](const char *list) { return QString::fromLatin1(list).split(u','); };
        // A row's name must start with the signal type, because the test takes the text up to the
        // first comma as the type to look for: "call_reject, busy" gives "call_reject".
        QTest::newRow("call_offer") << "place"
                                    << keys("type,target_user_id,call_type,conversation_id,caller_name,caller_username,"
                                            "caller_avatar,sdp,sdp_type,call_id");
        QTest::newRow("call_ringing") << "ring in" << keys("type,target_user_id,call_id");
        QTest::newRow("call_answer") << "accept" << keys("type,target_user_id,sdp,sdp_type,answerer_id,call_id");
        QTest::newRow("call_ice_candidate") << "candidate" << keys("type,target_user_id,candidate,sdpMid,sdpMLineIndex");
        QTest::newRow("call_end") << "hang up" << keys("type,target_user_id,call_id");
        // A declined call names its id; the busy and unsupported rejects below give a reason
        // instead and leave the id out.
        QTest::newRow("call_reject, declined") << "decline" << keys("type,target_user_id,call_id");
        QTest::newRow("call_reject, busy") << "busy" << keys("type,target_user_id,reason");
        QTest::newRow("call_reject, unsupported") << "video" << keys("type,target_user_id,reason");
    }

    // Every signal reaches each carrier (local network, WebSocket, HTTP relay) with its keys in their documented
    // order, "type" first.
    void keysKeepTheirOrder()
    {
        QFETCH(QString, scene);
        QFETCH(QStringList, keys);
        CallFixture f;
        // A local network that fails, so that every carrier gets the signal.
        QList<QByteArray> overLan;
        f.calls->setLanSend([&overLan](int, CallSignal s) -> QCoro::Task<bool> {
            overLan.append(s.toJson());
            co_return false;
        });
        // Three scenes begin with a call of our own and "video" with an offer that is refused at
        // once; the others begin with an incoming call that rings.
        if (scene == u"place" || scene == u"hang up" || scene == u"busy")
            QVERIFY(f.startCall());
        else if (scene == u"video")
            f.calls->handleSignal([] {
                QJsonObject o = CallFixture::offer(CallFixture::peer, u"v-1"_s);
                o.insert(u"call_type"_s, u"video"_s);
                return o;
            }());
        else
            f.ringIn();
        // The peer connection that emits the candidate does not exist until the call is accepted.
        if (scene == u"accept" || scene == u"candidate")
            QCoro::waitFor(f.calls->accept());
        if (scene == u"candidate")
            f.media.last()->emitCandidate(u"candidate:7 1 udp 1 127.0.0.1 6000 typ host"_s);
        else if (scene == u"hang up")
            QCoro::waitFor(f.calls->hangup());
        else if (scene == u"decline")
            QCoro::waitFor(f.calls->decline());
        else if (scene == u"busy")
            f.calls->handleSignal(CallFixture::offer(CallFixture::stranger, u"s-1"_s));

        const QString type = QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0);
        // Picks the last signal of the wanted type, since a scene may send others before it.
        // Parsing serves to read the type; the key order is taken from the raw bytes, because a
        // QJsonObject keeps its keys sorted.
        const auto lastOfType = [&](const QList<QByteArray> &carried) {
            QStringList last;
            for (const QByteArray &json : carried) {
                if (QJsonDocument::fromJson(json).object().value(u"type").toString() == type)
                    last = CallFixture::keysInOrder(json);
            }
            return last;
        };
        // The relay's post goes on after the operation returned.
        QTRY_COMPARE(lastOfType(overLan), keys);
        // Each carrier is compared by itself, so a key order that went wrong on one of them is not
        // covered by the others.
        QTRY_COMPARE(lastOfType(f.sentJson), keys);
        QTRY_COMPARE(lastOfType(f.relayed()), keys);
    }

    // A signal goes over the local network alone when that works, else over the WebSocket and the HTTP relay.
    void sendingRoutes_data()
    {
        QTest::addColumn<bool>("lanSet");
        QTest::addColumn<bool>("lanResult");
        QTest::addColumn<bool>("viaRelays");
        // Without a hook lanResult is not used; the call has to go through the relays.
        QTest::newRow("no local network hook") << false << false << true;
        QTest::newRow("peer on the local network") << true << true << false;
        QTest::newRow("local network send fails") << true << false << true;
    }

    void sendingRoutes()
    {
        QFETCH(bool, lanSet);
        QFETCH(bool, lanResult);
        QFETCH(bool, viaRelays);
        CallFixture f;
        QList<std::pair<int, QJsonObject>> overLan;
        if (lanSet) {
            // The hook's result decides the route: true keeps the signal off the relays, false
            // sends it on to both, although the hook has already seen it.
            f.calls->setLanSend([&overLan, lanResult](int uid, QJsonObject s) -> QCoro::Task<bool> {
                overLan.append({uid, s});
                co_return lanResult;
            });
        }
        QVERIFY(f.startCall());
        if (lanSet) {
            QCOMPARE(overLan.size(), 1);
            QCOMPARE(overLan[0].first, CallFixture::peer);
            QCOMPARE(overLan[0].second.value(u"type").toString(), u"call_offer"_s);
        }
        // The WebSocket and the HTTP relay are used together, not one as a fallback for the other,
        // so both counts follow the same flag.
        QCOMPARE(f.sentOfType(u"call_offer"_s).size(), viaRelays ? 1 : 0);
        const auto posted = f.bodiesTo("/api/ws-relay.php");
        QCOMPARE(posted.size(), viaRelays ? 1 : 0);
        if (viaRelays) {
            const QJsonObject o = posted[0];
            QCOMPARE(o.value(u"type").toString(), u"call_offer"_s);
            QCOMPARE(o.value(u"target_user_id").toInt(), CallFixture::peer);
            QCOMPARE(o.value(u"call_type").toString(), u"audio"_s);
            QCOMPARE(o.value(u"conversation_id").toInt(), 7);
            QCOMPARE(o.value(u"caller_name").toString(), u"Me"_s);
            QCOMPARE(o.value(u"caller_username").toString(), u"me"_s);
            QCOMPARE(o.value(u"caller_avatar").toString(), u"http://x.test/me.png"_s);
            QCOMPARE(o.value(u"sdp_type").toString(), u"offer"_s);
            QVERIFY(o.value(u"sdp").toString().startsWith(u"v=0"));
            // The id starts with the clock in whole seconds; the integer division cuts off the
            // milliseconds.
            QCOMPARE(o.value(u"call_id").toString(), u"%1_1_2"_s.arg(f.now / 1000));
            // The relay request must carry the user's token.
            QCOMPARE(f.server.requests().last().header("Authorization"), QByteArray("Bearer tok"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCallSignals)
#include "tst_call_signals.moc"
