// What each received signal does to the call in each phase, and the guards on incoming offers.
#include "call_fixture.h"

#include <QSignalSpy>


class TestCallSignals : public QObject
{
    Q_OBJECT

    // Brings the controller into a named state through the public operations.
    static void arrange(CallFixture &f, const QString &state)
    {
        if (state.startsWith(u"outgoing")) {
            QVERIFY(f.startCall());
            if (state == u"outgoing ringing")
                f.calls->handleSignal(CallFixture::signal(QStringLiteral("call_ringing"), CallFixture::peer));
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
        QTest::addColumn<QString>("from"); // peer, stranger, none, none-lan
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
        row("ringing from peer", "outgoing calling", "call_ringing", "peer", "same", P::Ringing, "", "");
        row("ringing from stranger", "outgoing calling", "call_ringing", "stranger", "absent", P::Calling, "", "");
        row("ringing of another call", "outgoing calling", "call_ringing", "peer", "other", P::Calling, "", "");
        row("ringing while incoming", "incoming ringing", "call_ringing", "peer", "absent", P::Ringing, "", "");
        row("answer from peer", "outgoing calling", "call_answer", "peer", "same", P::Connecting, "", "");
        row("answer while peer rings", "outgoing ringing", "call_answer", "peer", "absent", P::Connecting, "", "");
        row("answer without sender", "outgoing calling", "call_answer", "none", "absent", P::Connecting, "", "");
        row("answer without sender over lan", "outgoing calling", "call_answer", "none-lan", "absent", P::Calling, "", "");
        row("answer from stranger", "outgoing calling", "call_answer", "stranger", "absent", P::Calling, "", "");
        row("answer to an incoming call", "incoming ringing", "call_answer", "peer", "absent", P::Ringing, "", "");
        row("end while calling", "outgoing calling", "call_end", "peer", "same", P::Idle, "Call ended", "missed");
        row("end while it rings here", "incoming ringing", "call_end", "peer", "same", P::Idle, "Missed call", "");
        row("cancel while it rings here", "incoming ringing", "call_cancel", "peer", "absent", P::Idle, "Missed call", "");
        row("ended when connected", "outgoing connected", "call_ended", "peer", "absent", P::Idle, "Call ended", "missed");
        row("end without sender", "incoming connected", "call_end", "none", "absent", P::Idle, "Call ended", "");
        row("end without sender over lan", "incoming connected", "call_end", "none-lan", "absent", P::Connected, "", "");
        row("end from stranger", "outgoing connected", "call_end", "stranger", "absent", P::Connected, "", "");
        row("end of another call", "outgoing connected", "call_end", "peer", "other", P::Connected, "", "");
        row("reject", "outgoing calling", "call_reject", "peer", "same", P::Idle, "Declined", "rejected");
        row("rejected when ringing", "outgoing ringing", "call_rejected", "peer", "absent", P::Idle, "Declined", "rejected");
        row("reject of another call", "outgoing calling", "call_reject", "peer", "other", P::Calling, "", "");
        row("reject of an incoming call", "incoming ringing", "call_reject", "peer", "absent", P::Ringing, "", "");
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
        if (QTest::currentTestFailed())
            return;
        const int sender = from == u"peer" ? CallFixture::peer : from == u"stranger" ? CallFixture::stranger : -1;
        QJsonObject s = CallFixture::signal(type, sender);
        if (from == u"none-lan")
            s.insert(QStringLiteral("lan"), true);
        if (callId == u"same")
            s.insert(QStringLiteral("call_id"), f.calls->callId());
        else if (callId == u"other")
            s.insert(QStringLiteral("call_id"), QStringLiteral("1_9_9"));
        if (type == u"call_answer")
            s.insert(QStringLiteral("sdp"), QStringLiteral("v=0 remote-answer"));
        f.calls->handleSignal(s);

        QCOMPARE(f.calls->phase(), phase);
        QCOMPARE(f.calls->endNotice(), notice);
        if (logged.isEmpty()) {
            f.settle();
            QVERIFY(f.logs().isEmpty());
        } else {
            QTRY_COMPARE(f.logs().size(), 1);
            QCOMPARE(f.logs()[0].value(u"status").toString(), logged);
        }
        // A remote end is never answered with an end of our own.
        if (type.startsWith(u"call_end") || type == u"call_cancel" || type.startsWith(u"call_reject"))
            QVERIFY(f.sentOfType(QStringLiteral("call_end")).isEmpty());
        if (phase == CallPhase::Idle && state != u"idle") {
            QCOMPARE(f.media.openConnections(), 0);
            QCOMPARE(f.media.openMicrophones(), 0);
            QVERIFY(!f.calls->hasCallTimers());
        }
    }

    void incomingOfferGuards_data()
    {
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
        const qint64 t0 = 1'700'000'000'000;
        QTest::newRow("armed") << qint64(3000) << QJsonObject() << true << "";
        QTest::newRow("2 s after configure") << qint64(2000) << QJsonObject() << false << "";
        QTest::newRow("fresh offer_ts") << qint64(3000) << with({{"offer_ts", double(t0 + 3000 - 10000)}}) << true << "";
        QTest::newRow("offer_ts as text") << qint64(3000) << with({{"offer_ts", QString::number(t0 + 3000 - 1000)}}) << true << "";
        QTest::newRow("offer_ts 50 s old") << qint64(3000) << with({{"offer_ts", double(t0 + 3000 - 50000)}}) << false << "";
        QTest::newRow("no sender") << qint64(3000) << with({{"from_user_id", QJsonValue()}}) << false << "";
        QTest::newRow("from myself") << qint64(3000) << with({{"from_user_id", CallFixture::me}}) << false << "";
        QTest::newRow("sender as text") << qint64(3000) << with({{"from_user_id", QStringLiteral("2")}}) << true << "";
        QTest::newRow("caller_id only") << qint64(3000) << with({{"from_user_id", QJsonValue()}, {"caller_id", 2}}) << true << "";
        QTest::newRow("video") << qint64(3000) << with({{"call_type", QStringLiteral("video")}}) << false << "unsupported";
        QTest::newRow("incoming_call type") << qint64(3000) << with({{"type", QStringLiteral("incoming_call")}}) << true << "";
    }

    void incomingOfferGuards()
    {
        QFETCH(qint64, sinceConfigure);
        QFETCH(QJsonObject, changes);
        QFETCH(bool, rings);
        QFETCH(QString, reply);

        CallFixture f;
        f.now += sinceConfigure - 3000;
        QJsonObject o = CallFixture::offer(CallFixture::peer, QStringLiteral("c-1"));
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isNull())
                o.remove(it.key());
            else
                o.insert(it.key(), it.value());
        }
        f.calls->handleSignal(o);
        QCOMPARE(f.calls->phase(), rings ? CallPhase::Ringing : CallPhase::Idle);
        QCOMPARE(f.sentOfType(QStringLiteral("call_ringing")).size(), rings ? 1 : 0);
        QCOMPARE(f.sounds.alerts, rings ? 1 : 0);
        const auto rejects = f.sentOfType(QStringLiteral("call_reject"));
        if (reply.isEmpty()) {
            QVERIFY(rejects.isEmpty());
        } else {
            QCOMPARE(rejects.size(), 1);
            QCOMPARE(rejects[0].value(u"reason").toString(), reply);
            QVERIFY(!rejects[0].contains(u"call_id"));
        }
        if (rings) {
            QCOMPARE(f.calls->callId(), QStringLiteral("c-1"));
            QCOMPARE(f.calls->targetUserId(), CallFixture::peer);
            QVERIFY(!f.calls->isOutgoing());
            QCOMPARE(f.sentOfType(QStringLiteral("call_ringing"))[0].value(u"call_id").toString(), QStringLiteral("c-1"));
        }
    }

    // An offer ignored before arming is not remembered: the same offer resent later rings.
    void offerBeforeArmingIsNotRemembered()
    {
        CallFixture f;
        f.now -= 1000; // 2 s after configure
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, QStringLiteral("c-1")));
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        QVERIFY(f.calls->seenCallIds().isEmpty());
        f.now += 5000;
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, QStringLiteral("c-1")));
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
    }

    // The same offer over two ways rings once; the 51st distinct id pushes the oldest one out.
    void seenOfferIds()
    {
        CallFixture f;
        f.ringIn(QStringLiteral("id-1"));
        f.ringIn(QStringLiteral("id-1"));
        QCOMPARE(f.sentOfType(QStringLiteral("call_ringing")).size(), 1);
        QCOMPARE(f.sounds.alerts, 1);

        for (int i = 2; i <= 51; ++i)
            f.calls->handleSignal(CallFixture::offer(10 + i, QStringLiteral("id-%1").arg(i)));
        QCOMPARE(f.sentOfType(QStringLiteral("call_reject")).size(), 50); // busy, each once
        QCOMPARE(f.calls->seenCallIds().size(), 50);
        QCOMPARE(f.calls->seenCallIds().first(), QStringLiteral("id-2"));

        QCoro::waitFor(f.calls->decline());
        QCOMPARE(f.calls->phase(), CallPhase::Idle);
        f.calls->handleSignal(CallFixture::offer(61, QStringLiteral("id-51")));
        QCOMPARE(f.calls->phase(), CallPhase::Idle); // still remembered
        f.ringIn(QStringLiteral("id-1"));
        QCOMPARE(f.calls->phase(), CallPhase::Ringing); // forgotten, so it rings again

        // Without "call_id" the id is the sender and a hash of the SDP: the same SDP twice rings once.
        CallFixture g;
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), QStringLiteral("v=0 a")));
        QCOMPARE(g.calls->phase(), CallPhase::Ringing);
        QCOMPARE(g.calls->callId().section(u'-', 0, 0), QStringLiteral("2"));
        QCoro::waitFor(g.calls->decline());
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), QStringLiteral("v=0 a")));
        QCOMPARE(g.calls->phase(), CallPhase::Idle);
        g.calls->handleSignal(CallFixture::offer(CallFixture::peer, QString(), QStringLiteral("v=0 b")));
        QCOMPARE(g.calls->phase(), CallPhase::Ringing);
    }

    // Two users calling each other at once both end with "Declined".
    void glare()
    {
        CallFixture f;
        QVERIFY(f.startCall());
        f.calls->handleSignal(CallFixture::offer(CallFixture::peer, QStringLiteral("their-call")));
        const auto busy = f.sentOfType(QStringLiteral("call_reject"));
        QCOMPARE(busy.size(), 1);
        QCOMPARE(busy[0].value(u"reason").toString(), QStringLiteral("busy"));
        QCOMPARE(busy[0].value(u"target_user_id").toInt(), CallFixture::peer);
        QCOMPARE(f.calls->phase(), CallPhase::Calling);
        // ...and the peer's own busy reply ends ours.
        QJsonObject theirs = CallFixture::signal(QStringLiteral("call_reject"), CallFixture::peer);
        theirs.insert(QStringLiteral("reason"), QStringLiteral("busy"));
        f.calls->handleSignal(theirs);
        QCOMPARE(f.calls->endNotice(), QStringLiteral("Declined"));
    }

    void incomingCaller_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<int>("conversation");

        const auto obj = [](const char *json) { return QJsonDocument::fromJson(json).object(); };
        QTest::newRow("relative avatar") << obj(R"({"caller_name":"Ann","caller_avatar":"uploads/a.png","conversation_id":"12"})")
                                         << "Ann" << "http://127.0.0.1:PORT/uploads/a.png" << 12;
        QTest::newRow("rooted avatar") << obj(R"({"caller_name":"Ann","caller_avatar":"/uploads/a.png"})") << "Ann"
                                       << "http://127.0.0.1:PORT/uploads/a.png" << 0;
        QTest::newRow("absolute avatar") << obj("{\"from_display_name\":\"Dee\",\"from_avatar\":\"https://cdn.test/d.png\"}")
                                         << "Dee" << "https://cdn.test/d.png" << 0;
        QTest::newRow("empty avatar") << obj(R"({"caller_username":"carl","caller_avatar":""})") << "carl" << "" << 0;
        QTest::newRow("no name") << obj(R"({"conversation_id":4.5})") << "Kestrivel user" << "" << 0;
    }

    void incomingCaller()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, name);
        QFETCH(QString, avatar);
        QFETCH(int, conversation);

        CallFixture f;
        QJsonObject o = CallFixture::offer(CallFixture::peer, QStringLiteral("c-9"));
        o.remove(QStringLiteral("caller_name"));
        for (auto it = fields.begin(); it != fields.end(); ++it)
            o.insert(it.key(), it.value());
        f.calls->handleSignal(o);
        QCOMPARE(f.calls->phase(), CallPhase::Ringing);
        QCOMPARE(f.calls->peerName(), name);
        avatar.replace(QStringLiteral("PORT"), QString::number(f.server.port()));
        QCOMPARE(f.calls->peerAvatar(), avatar.isEmpty() ? QUrl() : QUrl(avatar));
        QCOMPARE(f.calls->conversationId(), conversation);
    }

    // Candidates that come while the call rings here reach the connection, in order, right after the offer.
    void candidatesWaitForTheRemoteDescription()
    {
        CallFixture f;
        f.ringIn();
        for (int i = 0; i < 3; ++i) {
            QJsonObject c = CallFixture::signal(QStringLiteral("call_ice_candidate"), CallFixture::peer);
            c.insert(QStringLiteral("candidate"), QStringLiteral("candidate:%1 1 udp 1 127.0.0.1 %2 typ host").arg(i).arg(5000 + i));
            c.insert(QStringLiteral("sdpMid"), QStringLiteral("0"));
            c.insert(QStringLiteral("sdpMLineIndex"), QStringLiteral("0"));
            f.calls->handleSignal(c);
        }
        QJsonObject empty = CallFixture::signal(QStringLiteral("call_ice_candidate"), CallFixture::peer);
        empty.insert(QStringLiteral("candidate"), QString());
        f.calls->handleSignal(empty);
        QCOMPARE(f.calls->queuedIceCount(), 3);

        QCoro::waitFor(f.calls->accept());
        FakePeerConnection *pc = f.media.last();
        QVERIFY(pc);
        QCOMPARE(pc->remote->sdp, QStringLiteral("v=0 remote-offer"));
        QCOMPARE(pc->remote->type, QStringLiteral("offer"));
        QCOMPARE(pc->appliedCandidates.size(), 3);
        QCOMPARE(pc->candidatesBeforeRemote, 0);
        for (int i = 0; i < 3; ++i)
            QVERIFY(pc->appliedCandidates[i].candidate.startsWith(QStringLiteral("candidate:%1 ").arg(i)));
        QCOMPARE(pc->appliedCandidates[0].sdpMid, std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(f.calls->queuedIceCount(), 0);

        const auto answers = f.sentOfType(QStringLiteral("call_answer"));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0].value(u"answerer_id").toInt(), CallFixture::me);
        QCOMPARE(answers[0].value(u"call_id").toString(), QStringLiteral("call-in-1"));
        QCOMPARE(answers[0].value(u"sdp_type").toString(), QStringLiteral("answer"));
        QCOMPARE(f.calls->phase(), CallPhase::Connecting);

        // Later candidates go straight in; our own candidates go out with their line.
        QJsonObject late = CallFixture::signal(QStringLiteral("call_ice_candidate"), CallFixture::peer);
        late.insert(QStringLiteral("candidate"), QStringLiteral("candidate:9 1 udp 1 127.0.0.1 5009 typ host"));
        f.calls->handleSignal(late);
        QCOMPARE(pc->appliedCandidates.size(), 4);
        QCOMPARE(pc->appliedCandidates[3].sdpMLineIndex, std::optional<int>(0));
        pc->emitCandidate(QStringLiteral("candidate:7 1 udp 1 127.0.0.1 6000 typ host"));
        const auto mine = f.sentOfType(QStringLiteral("call_ice_candidate"));
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine[0].value(u"target_user_id").toInt(), CallFixture::peer);
        QCOMPARE(mine[0].value(u"sdpMid").toString(), QStringLiteral("0"));
        QCOMPARE(mine[0].value(u"sdpMLineIndex").toInt(), 0);
    }

    void keysKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("keys");
        const auto keys = [](const char *list) { return QString::fromLatin1(list).split(u','); };
        QTest::newRow("call_offer") << "place"
                                    << keys("type,target_user_id,call_type,conversation_id,caller_name,caller_username,"
                                            "caller_avatar,sdp,sdp_type,call_id");
        QTest::newRow("call_ringing") << "ring in" << keys("type,target_user_id,call_id");
        QTest::newRow("call_answer") << "accept" << keys("type,target_user_id,sdp,sdp_type,answerer_id,call_id");
        QTest::newRow("call_ice_candidate") << "candidate" << keys("type,target_user_id,candidate,sdpMid,sdpMLineIndex");
        QTest::newRow("call_end") << "hang up" << keys("type,target_user_id,call_id");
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
        if (scene == u"place" || scene == u"hang up" || scene == u"busy")
            QVERIFY(f.startCall());
        else if (scene == u"video")
            f.calls->handleSignal([] {
                QJsonObject o = CallFixture::offer(CallFixture::peer, QStringLiteral("v-1"));
                o.insert(QStringLiteral("call_type"), QStringLiteral("video"));
                return o;
            }());
        else
            f.ringIn();
        if (scene == u"accept" || scene == u"candidate")
            QCoro::waitFor(f.calls->accept());
        if (scene == u"candidate")
            f.media.last()->emitCandidate(QStringLiteral("candidate:7 1 udp 1 127.0.0.1 6000 typ host"));
        else if (scene == u"hang up")
            QCoro::waitFor(f.calls->hangup());
        else if (scene == u"decline")
            QCoro::waitFor(f.calls->decline());
        else if (scene == u"busy")
            f.calls->handleSignal(CallFixture::offer(CallFixture::stranger, QStringLiteral("s-1")));

        const QString type = QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0);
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
        QTRY_COMPARE(lastOfType(f.sentJson), keys);
        QTRY_COMPARE(lastOfType(f.relayed()), keys);
    }

    // A signal goes over the local network alone when that works, else over the WebSocket and the HTTP relay.
    void sendingRoutes_data()
    {
        QTest::addColumn<bool>("lanSet");
        QTest::addColumn<bool>("lanResult");
        QTest::addColumn<bool>("viaRelays");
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
            f.calls->setLanSend([&overLan, lanResult](int uid, QJsonObject s) -> QCoro::Task<bool> {
                overLan.append({uid, s});
                co_return lanResult;
            });
        }
        QVERIFY(f.startCall());
        if (lanSet) {
            QCOMPARE(overLan.size(), 1);
            QCOMPARE(overLan[0].first, CallFixture::peer);
            QCOMPARE(overLan[0].second.value(u"type").toString(), QStringLiteral("call_offer"));
        }
        QCOMPARE(f.sentOfType(QStringLiteral("call_offer")).size(), viaRelays ? 1 : 0);
        const auto posted = f.bodiesTo("/api/ws-relay.php");
        QCOMPARE(posted.size(), viaRelays ? 1 : 0);
        if (viaRelays) {
            const QJsonObject o = posted[0];
            QCOMPARE(o.value(u"type").toString(), QStringLiteral("call_offer"));
            QCOMPARE(o.value(u"target_user_id").toInt(), CallFixture::peer);
            QCOMPARE(o.value(u"call_type").toString(), QStringLiteral("audio"));
            QCOMPARE(o.value(u"conversation_id").toInt(), 7);
            QCOMPARE(o.value(u"caller_name").toString(), QStringLiteral("Me"));
            QCOMPARE(o.value(u"caller_username").toString(), QStringLiteral("me"));
            QCOMPARE(o.value(u"caller_avatar").toString(), QStringLiteral("http://x.test/me.png"));
            QCOMPARE(o.value(u"sdp_type").toString(), QStringLiteral("offer"));
            QVERIFY(o.value(u"sdp").toString().startsWith(u"v=0"));
            QCOMPARE(o.value(u"call_id").toString(), QStringLiteral("%1_1_2").arg(f.now / 1000));
            QCOMPARE(f.server.requests().last().header("Authorization"), QByteArray("Bearer tok"));
        }
    }
};

QTEST_GUILESS_MAIN(TestCallSignals)
#include "tst_call_signals.moc"
