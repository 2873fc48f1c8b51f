/*
 * Lets a test play the service and the other side of a call around one CallController. Tests feed
 * signals in through ringIn() and answer(), or start a call with startCall(), then look at what
 * came out in sent, sentJson and the requests the server recorded. The constructor's order
 * matters: the server listens first, its origin goes into the API client, and the controller gets
 * its timings, clock and send hook before configure(). Call settle() before reading requests that
 * the controller does not wait for.
 */
#pragma once

#include "call_settings.h"
#include "core/api/api_client.h"
#include "core/calls/call_controller.h"
#include "fake_media.h"
#include "scripted_http_server.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// A peer-call controller over fake media, with its service requests answered by a scripted server and its
// WebSocket hook recording what it sends. The clock is the fixture's own: tests move it by hand.
struct CallFixture
{
    static constexpr int me = 1;
    static constexpr int peer = 2;
    static constexpr int stranger = 3;

    ScriptedHttpServer server;
    std::unique_ptr<ApiClient> api;
    FakeRealtimeMedia media;
    FakeAudioPlayback sounds;
    // Declared after api, media and sounds, to which it is given pointers, so that it is destroyed
    // before them.
    std::unique_ptr<CallController> calls;
    // In milliseconds. It stands still while real timers run, so a test has to add to it to make a
    // delay or an age pass.
    qint64 now = 1'700'000'000'000;
    QList<QJsonObject> sent;
    QList<QByteArray> sentJson; // the same, as written

    static CallController::Timings shortTimings()
    {
        using namespace std::chrono_literals;
        CallController::Timings t;
        // Seven offers 40 ms apart take about 280 ms, well within the 2000 ms of noAnswer.
        t.offerResendInterval = 40ms;
        t.offerResendLimit = 7;
        t.noAnswer = 2000ms;
        t.ringInterval = 50ms;
        t.durationTick = 20ms;
        t.endNoticeHold = 150ms;
        t.armDelay = 3000ms; // measured on the fixture's clock
        t.offerMaxAge = 45000ms;
        t.iceConfigTimeout = 1000ms;
        t.relayPostTimeout = 1000ms;
        t.reconnectLimit = 150ms;
        return t;
    }

    explicit CallFixture(CallController::Timings timings = shortTimings())
    {
        // Answers whatever a test has not scripted, so that a background request does not fail for
        // want of a reply.
        server.setFallback(ScriptedHttpServer::Reply::json(200, R"({"success":true})"));
        if (!server.listen())
            qFatal("scripted server did not listen");
        useServiceAt(server.origin(), u"kestrivel.test"_s);
        api = std::make_unique<ApiClient>(server.origin() + u"/api"_s, nullptr);
        api->setToken(u"tok"_s);
        calls = std::make_unique<CallController>(api.get(), &media, &sounds);
        calls->setTimings(timings);
        // This hook and the next capture this, so the fixture must stay at one address for as long
        // as the controller lives.
        calls->setClock([this] { return now; });
        calls->setWsSend([this](const CallSignal &signal) {
            sent.append(signal.toObject());
            sentJson.append(signal.toJson());
            return true;
        });
        calls->configure(me, u"Me"_s, u"me"_s, QUrl(u"http://x.test/me.png"_s));
        // Matches the 3000 ms armDelay of shortTimings(). A test that passes a longer delay has to
        // move the clock further itself.
        now += 3000; // past the arming delay
    }

    QList<QJsonObject> sentOfType(const QString &type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &s : sent)
            if (s.value(u"type").toString() == type)
                out.append(s);
        return out;
    }

    // An empty action matches every request to the path. A body that is not a JSON object adds an
    // empty object, so the list still has one entry for each matching request.
    QList<QJsonObject> bodiesTo(const QByteArray &path, const QString &action = {}) const
    {
        QList<QJsonObject> out;
        for (const auto &r : server.requests()) {
            if (r.path() != path)
                continue;
            if (!action.isEmpty() && QUrlQuery(QString::fromUtf8(r.query())).queryItemValue(u"action"_s) != action)
                continue;
            out.append(QJsonDocument::fromJson(r.body).object());
        }
        return out;
    }
    QList<QJsonObject> logs() const { return bodiesTo("/api/calls.php", u"log"_s); }

    // The bodies posted to the HTTP relay as sent, byte for byte.
    QList<QByteArray> relayed() const
    {
        QList<QByteArray> out;
        for (const auto &r : server.requests()) {
            if (r.path() == "/api/ws-relay.php")
                out.append(r.body);
        }
        return out;
    }

    // The keys of a JSON object's text in the order they are written.
    static QStringList keysInOrder(const QByteArray &json)
    {
        // The order has to come from the text, since QJsonObject sorts its keys. Only the outer
        // object's keys count: {"b":1,"a":{"c":2}} gives b and a. The text must be a well-formed
        // object.
        QStringList keys;
        int depth = 0;
        bool expectKey = false;
        for (qsizetype i = 0; i < json.size(); ++i) {
            const char c = json.at(i);
            if (c == '"') {
                qsizetype end = i + 1;
                // A backslash skips two characters, so an escaped quote does not end the string.
                while (end < json.size() && json.at(end) != '"')
                    end += json.at(end) == '\\' ? 2 : 1;
                // Wrapped in an array so that the parser can decode any escapes in the key.
                if (depth == 1 && expectKey)
                    keys << QJsonDocument::fromJson("[" + json.mid(i, end - i + 1) + "]").array().at(0).toString();
                expectKey = false;
                // Jumps to the closing quote, so braces and commas inside strings do not count.
                i = end;
            } else if (c == '{' || c == '[') {
                ++depth;
                expectKey = depth == 1 && c == '{';
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (c == ',') {
                // A comma announces a key only at the outer level; inside a nested value it does
                // not.
                expectKey = depth == 1;
            }
        }
        return keys;
    }

    static QJsonObject offer(int sender, const QString &callId, const QString &sdp = u"v=0 remote-offer"_s)
    {
        QJsonObject o{{u"type"_s, u"call_offer"_s},
                      {u"from_user_id"_s, sender},
                      {u"caller_name"_s, u"Bob"_s},
                      {u"sdp"_s, sdp},
                      {u"sdp_type"_s, u"offer"_s},
                      {u"call_type"_s, u"audio"_s}};
        // An empty id leaves the key out altogether, which gives an offer without a call id.
        if (!callId.isEmpty())
            o.insert(u"call_id"_s, callId);
        return o;
    }

    static QJsonObject signal(const QString &type, int sender)
    {
        QJsonObject o{{u"type"_s, type}};
        // A negative sender gives a signal that does not say whom it is from.
        if (sender >= 0)
            o.insert(u"from_user_id"_s, sender);
        return o;
    }

    bool startCall(int target = peer, int conversation = 7)
    {
        // An empty result counts as started; a value means the call did not start.
        const auto result =
            QCoro::waitFor(calls->start(QUrl(u"http://x.test/bob.png"_s), u"Bob"_s, target, conversation));
        return !result.has_value();
    }

    void answer()
    {
        QJsonObject a = signal(u"call_answer"_s, peer);
        a.insert(u"sdp"_s, u"v=0 remote-answer"_s);
        // Takes the id of the controller's current call, so a call has to be under way first.
        a.insert(u"call_id"_s, calls->callId());
        calls->handleSignal(a);
    }

    void ringIn(const QString &callId = u"call-in-1"_s) { calls->handleSignal(offer(peer, callId)); }

    // Lets the fire-and-forget requests reach the server.
    void settle(int ms = 100) { QTest::qWait(ms); }
};
