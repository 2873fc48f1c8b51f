// Account, people, devices and WhatsApp-link operations of AppState against scripted replies: reply shapes,
// error statuses and the order in which replies come back.
#include "core/calls/wa_call_controller.h"
#include "support/app_state_fixture.h"
#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;
using Request = ScriptedHttpServer::Request;

// Needed for data table columns of these types. The macro takes a full type name, and the optional
// is used where an empty result and an empty text have to be told apart.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ScriptedHttpServer::Reply)

namespace {

// JSON texts are written with single quotes to keep them readable.
QByteArray j(const char *text)
{
    // Replaces each single quote, so a scripted text cannot contain an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// A reply for requests to one script only, so that the requests of entering the app do not take it.
Reply to(const QByteArray &script, int status, const QByteArray &body, std::chrono::milliseconds delay = {})
{
    // The path is matched without the action, so a reply queued for users.php can be taken by any
    // action of that script. Tests check the action afterwards through requestsTo().
    Reply r = Reply::json(status, body);
    r.path = "/api/" + script;
    r.delay = delay;
    return r;
}

// Promises 100 bytes, sends no body and closes. The client sees a transfer that ended too early,
// which is a lost connection and not an HTTP error, even though a head did arrive.
Reply cutAt(const QByteArray &script)
{
    Reply r;
    r.path = "/api/" + script;
    r.headers = {{"Content-Type", "application/json"}, {"Content-Length", "100"}};
    r.then = Reply::Then::Close;
    return r;
}

// Several tests depend on these values: id 7 is the user that searches leave out and that counts
// as the own number, and the old avatar is what must remain after a failed upload.
const QString me = u"{\"id\":7,\"display_name\":\"Ann\",\"username\":\"ann\",\"avatar\":\"https://host.invalid/old.png\"}"_s;

} // namespace

// Each test queues replies, runs one operation of the account to its end and compares three
// things: the returned value, the state that others can observe and the request that reached the
// server. Failures are told apart by kind, since an HTTP error, a reply that is not JSON, a
// timeout and a cut connection can lead to different texts.
class AccountRepliesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<AppStateFixture> m_fx;
    // Comes from the fixture and is set afresh by init(). It must not be used once cleanup() has
    // reset the fixture.
    AppState *m_state = nullptr;

    QList<Request> requestsTo(const QByteArray &target) const { return m_server->requestsTo(target); }

    // Reads the user as it was written to the session store, past the state in memory. A missing
    // entry, broken JSON or an unknown key all give an empty string.
    QString storedUserField(const QString &key) const
    {
        const QString json = m_fx->store.entries.value(QString(SessionStore::userKey));
        return QJsonDocument::fromJson(json.toUtf8()).object().value(key).toString();
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        // Entering the app sends requests that the tests do not script. They get this error, as
        // does a second request from an operation that was given a single reply.
        m_server->setFallback(Reply::json(500, j("{'error':'unscripted'}")));
        m_fx = std::make_unique<AppStateFixture>(m_server->origin());
        AppState::Timings timings = fastTimings();
        // Shorter than the 2 s delay of the slow replies, so those rows end in a timeout after 300
        // ms and not in a late success.
        timings.waStatusTimeout = timings.waActionTimeout = 300ms;
        m_state = m_fx->create(timings);
        // The session has to be stored before init() of the state runs, because that is where it
        // is read; no login request is scripted. The token also appears later in the Authorization
        // header.
        m_fx->storeSession(u"tok-1"_s, me);
        QCoro::waitFor(m_state->init());
        QCOMPARE(m_state->sessionState()->stage(), AppState::AuthStage::LoggedIn);
    }

    void cleanup()
    {
        // The fixture's state still talks to the server, so it is taken down first.
        m_fx.reset();
        m_server.reset();
    }

    void waStatus_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QVariant>("online"); // null: still unknown
        QTest::addColumn<QString>("error");   // empty: none

        // A connected link counts as online unless the reply says otherwise; the next row shows
        // that an explicit false wins.
        QTest::newRow("connected, online not said") << to("whatsapp-connection.php", 200, j("{'success':true,'connected':true}"))
                                                    << true << QVariant(true) << QString();
        QTest::newRow("connected but offline")
            << to("whatsapp-connection.php", 200, j("{'success':true,'connected':true,'online':false}")) << true
            << QVariant(false) << QString();
        QTest::newRow("not connected") << to("whatsapp-connection.php", 200, j("{'success':true,'connected':false}"))
                                       << true << QVariant(false) << QString();
        // The value must be a JSON true. The text 'true' still makes a valid answer, because
        // success is fine, but the link counts as not online.
        QTest::newRow("connected as text") << to("whatsapp-connection.php", 200, j("{'success':true,'connected':'true'}"))
                                           << true << QVariant(false) << QString();
        // Without success the reply is no answer at all: the online state stays unknown, and no
        // error is set because the request itself went through. The number 1 in the next row is
        // treated the same way.
        QTest::newRow("no success") << to("whatsapp-connection.php", 200, j("{'connected':true}")) << false << QVariant()
                                    << QString();
        QTest::newRow("success as number") << to("whatsapp-connection.php", 200, j("{'success':1,'connected':true}"))
                                           << false << QVariant() << QString();
        QTest::newRow("502 without text") << to("whatsapp-connection.php", 502, "{}") << false << QVariant()
                                          << u"Request failed (502) (502)"_s;
        // The service's own text is used, with the status added in brackets: "Bridge down" and 500
        // give "Bridge down (500)". A reply without text gets a general one in its place.
        QTest::newRow("500 with text") << to("whatsapp-connection.php", 500, j("{'error':'Bridge down'}")) << false
                                       << QVariant() << u"Bridge down (500)"_s;
        QTest::newRow("too slow") << to("whatsapp-connection.php", 200, j("{'success':true}"), 2s) << false << QVariant()
                                  << u"The server took too long to answer"_s;
        QTest::newRow("connection lost") << cutAt("whatsapp-connection.php") << false << QVariant() << u"No connection"_s;
    }

    void waStatus()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, answered);
        QFETCH(QVariant, online);
        QFETCH(QString, error);
        m_server->enqueue(reply);
        const std::optional<WaLinkStatus> result = QCoro::waitFor(m_state->account()->waStatus());
        QCOMPARE(result.has_value(), answered);
        // A null variant in the table stands for unknown, so this separates "not online" from
        // "never told". The value is read only in the second case, where the optional holds one.
        QCOMPARE(m_state->account()->waOnline().has_value(), !online.isNull());
        if (!online.isNull())
            QCOMPARE(*m_state->account()->waOnline(), online.toBool());
        QCOMPARE(m_state->account()->waServiceError().value_or(QString()), error);
        const QList<Request> sent = requestsTo("whatsapp-connection.php?action=status");
        // Exactly one request also for the failing rows: a status query is not repeated by itself.
        QCOMPARE(sent.size(), 1);
        // The cache-defeating query: the time in milliseconds.
        const qint64 stamp = QUrlQuery(QString::fromUtf8(sent.first().query())).queryItemValue(u"_"_s).toLongLong();
        // A range of one minute proves that the stamp is the current time in milliseconds. A value
        // in seconds or a constant would be far outside it.
        QVERIFY(qAbs(QDateTime::currentMSecsSinceEpoch() - stamp) < 60000);
    }

    void waStatusWithoutSuccessChangesNothing()
    {
        // The replies are used in the order queued. The first sets the link online, the second
        // sets the error and the third has no success, so it may neither take the link offline nor
        // clear the error.
        m_server->enqueue(to("whatsapp-connection.php", 200, j("{'success':true,'connected':true}")));
        m_server->enqueue(to("whatsapp-connection.php", 500, j("{'error':'Bridge down'}")));
        m_server->enqueue(to("whatsapp-connection.php", 200, j("{'connected':false}")));
        QVERIFY(QCoro::waitFor(m_state->account()->waStatus()));
        QVERIFY(!QCoro::waitFor(m_state->account()->waStatus()));
        QVERIFY(!QCoro::waitFor(m_state->account()->waStatus()));
        // Still online after the 500 as well: a failed query says nothing about the link itself.
        QCOMPARE(m_state->account()->waOnline(), std::optional<bool>(true));
        QCOMPARE(m_state->account()->waServiceError(), std::optional<QString>(u"Bridge down (500)"_s));
    }

    void onlineStatusAsksTheCallBridgeWhileUnavailable()
    {
        m_server->enqueue(to("whatsapp-connection.php", 200, j("{'success':true,'connected':true}")));
        // The bridge may already have been asked while the app was entered, so the test looks for
        // growth and not for a first request. This count takes any action, the later one just
        // action=status, which makes the comparison the stricter one.
        const qsizetype before = std::count_if(m_server->requests().cbegin(), m_server->requests().cend(),
                                               [](const Request &r) { return r.path() == "/voip-bridge.php"; });
        bool notifiedOnline = false;
        // Remembers whether the link was online at the moment of any notification. Reading the
        // state after the call would not show that listeners had been told.
        connect(m_state->account(), &Account::waOnlineChanged, this,
                [&] { notifiedOnline = notifiedOnline || m_state->account()->waOnline() == true; });
        QVERIFY(QCoro::waitFor(m_state->account()->waStatus()));
        QVERIFY(notifiedOnline);
        // Polled, because the request to the bridge is not part of what waStatus() waits for.
        QTRY_VERIFY(std::count_if(m_server->requests().cbegin(), m_server->requests().cend(), [](const Request &r) {
                        return r.path() == "/voip-bridge.php"
                            && QUrlQuery(QString::fromUtf8(r.query())).queryItemValue(u"action"_s) == u"status";
                    }) > before);
    }

    void waActionSendsOnlyItsThreeActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("sent");
        QTest::newRow("connect") << u"connect"_s << true;
        QTest::newRow("disconnect") << u"disconnect"_s << true;
        QTest::newRow("pair") << u"pair"_s << true;
        // A real action of the same script, but not one that may be sent from here. The last two
        // rows show that the action is compared as a whole, so text that starts with an allowed
        // word cannot change the path or add parameters.
        QTest::newRow("status") << u"status"_s << false;
        QTest::newRow("path in the action") << u"pair/../../users.php?action=block"_s << false;
        QTest::newRow("query in the action") << u"connect&x=1"_s << false;
    }

    void waActionSendsOnlyItsThreeActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, sent);
        // Queued for the refused rows too. If such an action were sent after all, it would
        // succeed, and both the request count and the result would give it away.
        m_server->enqueue(to("whatsapp-connection.php", 200, j("{'success':true,'code':'ABCD1234'}")));
        // Must be announced before the call. Qt Test also fails when an expected message does not
        // appear, so this checks that the refusal is logged with the action's name.
        if (!sent)
            QTest::ignoreMessage(QtWarningMsg, qPrintable(u"[WA] unknown connection action refused: "_s + action));
        const std::optional<WaLinkStatus> reply
            = QCoro::waitFor(m_state->account()->waAction(action, QJsonObject{{u"phone"_s, u"923001234567"_s}}));
        const QList<Request> requests = requestsTo("whatsapp-connection.php");
        QCOMPARE(requests.size(), sent ? 1 : 0);
        QCOMPARE(reply.has_value(), sent);
        if (!sent)
            return;
        const Request &r = requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(QUrlQuery(QString::fromUtf8(r.query())).queryItemValue(u"action"_s), action);
        QCOMPARE(QJsonDocument::fromJson(r.body).object().value("phone"_L1).toString(), u"923001234567"_s);
        QCOMPARE(reply->code, std::optional<QString>(u"ABCD1234"_s));
    }

    void waActionErrors_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        // An empty body gives the same text as the empty object in waStatus_data(): a body that
        // cannot be read does not hide the status.
        QTest::newRow("502 without text") << to("whatsapp-connection.php", 502, "") << u"Request failed (502) (502)"_s;
        QTest::newRow("refused") << to("whatsapp-connection.php", 409, j("{'error':'WhatsApp is already linked'}"))
                                 << u"WhatsApp is already linked (409)"_s;
        QTest::newRow("too slow") << to("whatsapp-connection.php", 200, "{}", 2s) << u"The server took too long to answer"_s;
    }

    void waActionErrors()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        m_server->enqueue(reply);
        // Meant for the second action below. It is queued now but used second, since replies are
        // handed out in order.
        m_server->enqueue(to("whatsapp-connection.php", 200, j("{'success':true}")));
        QCOMPARE(QCoro::waitFor(m_state->account()->waAction(u"connect"_s)), std::nullopt);
        QCOMPARE(m_state->account()->waServiceError(), std::optional<QString>(error));
        // The next success clears it.
        QVERIFY(QCoro::waitFor(m_state->account()->waAction(u"disconnect"_s)));
        QCOMPARE(m_state->account()->waServiceError(), std::nullopt);
    }

    void uploadAvatar_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::addColumn<QString>("avatar"); // the user's photo afterwards; "<origin>" stands for the service
        // An empty result means success here; a failure returns its text. It is kept apart from an
        // empty text, which is why the column is an optional.
        const std::optional<QString> ok;
        const QString old = u"https://host.invalid/old.png"_s;
        // A path that starts with a slash is completed with the address of the service, while a
        // full address, as in the next row, is kept as it is. The photo may be named inside user
        // or at the top level, where avatar goes before url.
        QTest::newRow("relative path under user") << to("users.php", 200, j("{'success':true,'user':{'avatar':'/uploads/avatars/a.png'}}"))
                                                  << ok << u"<origin>/uploads/avatars/a.png"_s;
        QTest::newRow("avatar before url") << to("users.php", 200, j("{'avatar':'https://cdn.invalid/a.png','url':'/b.png'}"))
                                           << ok << u"https://cdn.invalid/a.png"_s;
        QTest::newRow("url") << to("users.php", 200, j("{'url':'/b.png'}")) << ok << u"<origin>/b.png"_s;
        // The upload counts as done even though no photo is named, and the old one stays, since
        // there is nothing to replace it with.
        QTest::newRow("no photo named") << to("users.php", 200, j("{'success':true}")) << ok << old;
        // The service's text is passed on without the status, unlike the texts of the WhatsApp
        // link. If the service gives none, "Upload failed" is used.
        QTest::newRow("500 with error") << to("users.php", 500, j("{'error':'Too large'}"))
                                        << std::optional<QString>(u"Too large"_s) << old;
        QTest::newRow("500 without error") << to("users.php", 500, "{}") << std::optional<QString>(u"Upload failed"_s)
                                           << old;
        // The status alone does not decide: a 200 with success false is a failure. Missing
        // success, as in the row with just a url, is none.
        QTest::newRow("success false") << to("users.php", 200, j("{'success':false,'error':'Not an image'}"))
                                       << std::optional<QString>(u"Not an image"_s) << old;
        QTest::newRow("not JSON") << to("users.php", 200, "<html>") << std::optional<QString>(u"Could not upload the photo"_s)
                                  << old;
        QTest::newRow("connection lost") << cutAt("users.php") << std::optional<QString>(u"Could not upload the photo"_s)
                                         << old;
    }

    void uploadAvatar()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<QString>, result);
        QFETCH(QString, avatar);
        // The server's port is known only once it listens, so the table holds a mark that is
        // filled in here.
        avatar.replace(u"<origin>"_s, m_server->origin());
        m_server->enqueue(reply);
        // Eight raw bytes are enough, as the test does not need a real picture. They must turn up
        // unchanged in the request body, so they may not be treated as text on the way.
        const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
        QCOMPARE(QCoro::waitFor(m_state->account()->uploadAvatar(png, u"me \"photo\".png"_s)), result);
        QCOMPARE(m_state->sessionState()->me()->avatar, std::optional<QString>(avatar));
        // Some replies hold a user object with nothing but an avatar. Taking that object over
        // whole would lose the id, so the photo has to be merged into the known user.
        QCOMPARE(m_state->sessionState()->me()->id, 7);
        if (!result) {
            // Stored as the service wrote it; made absolute when read back.
            const QString stored = m_fx->store.entries.value(QString(SessionStore::userKey));
            // The stored text may hold a relative path, so it is compared after the same reading
            // step that a later start of the app would use, not as raw text.
            QCOMPARE(Me::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object()).avatar, std::optional<QString>(avatar));
        }
        const QList<Request> sent = requestsTo("users.php?action=upload_avatar");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-1"));
        QVERIFY(sent.first().header("Content-Type").startsWith("multipart/form-data"));
        QVERIFY(sent.first().body.contains("name=\"avatar\""));
        QVERIFY(sent.first().body.contains(png));
        // A quote in the file name cannot end the header parameter.
        QVERIFY(!sent.first().body.contains("me \"photo"));
    }

    void updateProfileWithoutAUserKeepsTheRest()
    {
        m_server->enqueue(to("users.php", 200, j("{'success':true}")));
        // The status message comes first, then the display name and the user name; the body
        // checked below shows which field each one fills.
        QCOMPARE(QCoro::waitFor(m_state->account()->updateProfile(u"Busy"_s, u"Ann B"_s, u"annb"_s)), std::nullopt);
        const QJsonObject body = QJsonDocument::fromJson(requestsTo("users.php?action=update_profile").first().body).object();
        QCOMPARE(body, (QJsonObject{{u"display_name"_s, u"Ann B"_s}, {u"username"_s, u"annb"_s}, {u"status_message"_s, u"Busy"_s}}));
        QCOMPARE(m_state->sessionState()->me()->id, 7);
        // The reply names no user, so these values can only come from what was sent. Id and photo
        // were not part of the request and keep their stored values.
        QCOMPARE(m_state->sessionState()->me()->displayName, u"Ann B"_s);
        QCOMPARE(m_state->sessionState()->me()->username, std::optional<QString>(u"annb"_s));
        QCOMPARE(m_state->sessionState()->me()->avatar, std::optional<QString>(u"https://host.invalid/old.png"_s));
        // Checked in the store as well, since a change held in memory alone would be gone at the
        // next start.
        QCOMPARE(storedUserField(u"display_name"_s), u"Ann B"_s);
    }

    void updateProfileErrors_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");
        QTest::newRow("refused") << to("users.php", 409, j("{'error':'This username is taken'}")) << u"This username is taken"_s;
        QTest::newRow("connection lost") << cutAt("users.php") << u"No connection. Check your internet."_s;
    }

    void updateProfileErrors()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->account()->updateProfile(u"x"_s, u"Other"_s, u"other"_s)), std::optional<QString>(result));
        // The name sent was "Other". A failed update leaves no trace of it, whether the service
        // refused it or the connection broke.
        QCOMPARE(m_state->sessionState()->me()->displayName, u"Ann"_s);
    }

    void loadMyProfile_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("name"); // empty: none
        QTest::newRow("under user") << to("auth.php", 200, j("{'success':true,'user':{'id':7,'display_name':'Ann'}}"))
                                    << u"Ann"_s;
        // With no user key the reply itself is read as the profile. If the key is there but holds
        // no object, as in the next row, there is no profile and the whole reply is not tried
        // instead.
        QTest::newRow("the whole reply") << to("auth.php", 200, j("{'id':7,'display_name':'Whole'}")) << u"Whole"_s;
        QTest::newRow("user not an object") << to("auth.php", 200, j("{'user':'Ann'}")) << QString();
        QTest::newRow("error") << to("auth.php", 500, "{}") << QString();
    }

    void loadMyProfile()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, name);
        m_server->enqueue(reply);
        const std::optional<MyProfile> profile = QCoro::waitFor(m_state->account()->loadMyProfile());
        // An empty name in the table stands for no profile, so no row can expect a profile whose
        // name is empty.
        QCOMPARE(profile.has_value(), !name.isEmpty());
        if (profile)
            QCOMPARE(profile->displayName, name);
    }

    void searchLeavesOutMeAndInvalidIds()
    {
        // Id 7 is the signed-in user and id 0 is not valid, so two of the four remain. The id
        // given as the text '2' is read as the number 2.
        m_server->enqueue(to("users.php", 200,
                             j("{'users':[{'id':3,'display_name':'Cy'},{'id':7,'display_name':'Ann'},{'id':0,'display_name':'Nobody'},"
                               "{'id':'2','display_name':'Bo'}]}")));
        const auto people = QCoro::waitFor(m_state->account()->searchPeople(u"c y"_s));
        QVERIFY(people);
        QCOMPARE(people->size(), 2);
        // The order of the reply is kept: Cy stays before Bo, whereas contacts are sorted by name.
        QCOMPARE(people->at(0).displayName, u"Cy"_s);
        QCOMPARE(people->at(1).id, 2);
        QCOMPARE(QUrlQuery(QString::fromUtf8(requestsTo("users.php?action=search").first().query())).queryItemValue(u"q"_s),
                 u"c y"_s);
    }

    void searchFailureGivesNobody()
    {
        m_server->enqueue(to("users.php", 500, j("{'error':'down'}")));
        // A failed search returns an empty list, not an empty optional. The empty optional is kept
        // for a reply that a newer search has overtaken, as the next test shows, so a caller can
        // clear its results in one case and leave them in the other.
        QCOMPARE(QCoro::waitFor(m_state->account()->searchPeople(u"cy"_s)), std::optional<QList<Person>>(QList<Person>{}));
    }

    void staleSearchReplyIsDropped()
    {
        // The older search gets the slow reply, so the answers come back in reverse order: the new
        // one at once, the old one after about 400 ms.
        m_server->enqueue(to("users.php", 200, j("{'users':[{'id':3,'display_name':'Old'}]}"), 400ms));
        m_server->enqueue(to("users.php", 200, j("{'users':[{'id':4,'display_name':'New'}]}")));
        auto first = m_state->account()->searchPeople(u"o"_s);
        // The first request must have arrived before the second search starts. Otherwise the two
        // could reach the server in either order and swap their scripted replies.
        QTRY_COMPARE(requestsTo("users.php?action=search").size(), 1);
        auto second = m_state->account()->searchPeople(u"ne"_s);
        const auto newer = QCoro::waitFor(std::move(second));
        QVERIFY(newer);
        QCOMPARE(newer->first().displayName, u"New"_s);
        // The reply was valid and did arrive, yet it is dropped because a newer search had begun.
        // Showing it would replace newer results with older ones.
        QCOMPARE(QCoro::waitFor(std::move(first)), std::nullopt);
    }

    void contactsSortedByLowerCaseName()
    {
        // A plain comparison puts capitals first and would give Bob, alice, carol. The entry with
        // id 0 is left out, as it is in a search.
        m_server->enqueue(to("users.php", 200,
                             j("{'contacts':[{'id':1,'display_name':'carol'},{'id':2,'display_name':'Bob'},"
                               "{'id':0,'display_name':'Ghost'},{'id':3,'display_name':'alice'}]}")));
        bool loadingSeen = false;
        // The loading flag is already back to false when the call returns, so it is caught while
        // the signal fires and then remembered.
        connect(m_state->account(), &Account::contactsLoadingChanged, this,
                [&] { loadingSeen = loadingSeen || m_state->account()->contactsLoading(); });
        QCoro::waitFor(m_state->account()->loadContacts());
        QVERIFY(loadingSeen);
        QVERIFY(!m_state->account()->contactsLoading());
        QStringList names;
        for (const Person &p : m_state->account()->contacts())
            names.append(p.displayName);
        QCOMPARE(names, (QStringList{u"alice"_s, u"Bob"_s, u"carol"_s}));

        // A failed load keeps the list.
        m_server->enqueue(to("users.php", 500, "{}"));
        // The flag has to fall on the failing path too, or the list would seem to load for ever.
        QCoro::waitFor(m_state->account()->loadContacts());
        QCOMPARE(m_state->account()->contacts().size(), 3);
        QVERIFY(!m_state->account()->contactsLoading());
    }

    void callHistoryDropsRowsWithoutAPeer()
    {
        // The peer is the party that is not user 7. In the first row that is the callee, 3, so the
        // call is outgoing; in the third it is the caller, 4. The second row has callee 0, which
        // leaves no valid peer, and is dropped.
        m_server->enqueue(to("calls.php", 200,
                             j("{'calls':[{'id':1,'caller_id':7,'callee_id':3,'callee_name':'Cy','status':'missed'},"
                               "{'id':2,'caller_id':7,'callee_id':0,'status':'answered'},"
                               "{'id':3,'caller_id':4,'callee_id':7,'caller_name':'Di','status':'answered'}]}")));
        QCoro::waitFor(m_state->account()->loadCalls());
        QCOMPARE(m_state->account()->callHistory().size(), 2);
        QCOMPARE(m_state->account()->callHistory().at(0).peerId, 3);
        QVERIFY(m_state->account()->callHistory().at(0).outgoing);
        QCOMPARE(m_state->account()->callHistory().at(1).peerId, 4);
        QVERIFY(!m_state->account()->callsLoading());
    }

    void linkCode_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("code"); // empty: none
        QTest::addColumn<int>("seconds");
        // A lifetime is read from a whole number or from text that holds one. A missing value and
        // 12.5 both fall back to 300 seconds.
        QTest::newRow("no lifetime lasts 300 s") << to("device_link_codes.php", 200, j("{'code':'ABCD-1234'}"))
                                                 << u"ABCD-1234"_s << 300;
        QTest::newRow("lifetime as text") << to("device_link_codes.php", 200, j("{'code':'X1','expires_in':'120'}"))
                                          << u"X1"_s << 120;
        QTest::newRow("lifetime a real number") << to("device_link_codes.php", 200, j("{'code':'X1','expires_in':12.5}"))
                                                << u"X1"_s << 300;
        // A code sent as a number is turned into text, digit for digit.
        QTest::newRow("numeric code") << to("device_link_codes.php", 200, j("{'code':12345678,'expires_in':60}"))
                                      << u"12345678"_s << 60;
        // An empty code is no code, even in a reply with status 200; the seconds in this row and
        // the next are not compared.
        QTest::newRow("empty code") << to("device_link_codes.php", 200, j("{'code':''}")) << QString() << 0;
        QTest::newRow("error") << to("device_link_codes.php", 500, j("{'error':'x'}")) << QString() << 0;
    }

    void linkCode()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, code);
        QFETCH(int, seconds);
        m_server->enqueue(reply);
        const auto result = QCoro::waitFor(m_state->account()->generateLinkCode());
        QCOMPARE(result.has_value(), !code.isEmpty());
        if (result)
            QCOMPARE(*result, (std::pair{code, seconds}));
        // The body is checked for the failing rows as well, because the request goes out before
        // the result is known.
        const QJsonObject body = QJsonDocument::fromJson(requestsTo("device_link_codes.php?action=generate").first().body).object();
        QCOMPARE(body.value("device_name"_L1).toString(), SessionState::deviceName());
        QCOMPARE(body.value("platform"_L1).toString(), u"desktop"_s);
        QVERIFY(body.value("initiator_device_id"_L1).toString().startsWith(u"desktop-"));
    }

    void respondLinkRequestReportsFailure_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<std::optional<QString>>("result");
        QTest::newRow("approved") << to("device_link_codes.php", 200, j("{'success':true,'status':'approved'}"))
                                  << std::optional<QString>();
        // The service's text is handed back without the status. The next row has no reply to
        // quote, so the text is the client's own, and shorter than the one used for profile
        // changes.
        QTest::newRow("refused") << to("device_link_codes.php", 410, j("{'error':'This request has expired'}"))
                                 << std::optional<QString>(u"This request has expired"_s);
        QTest::newRow("connection lost") << cutAt("device_link_codes.php") << std::optional<QString>(u"No connection"_s);
    }

    void respondLinkRequestReportsFailure()
    {
        QFETCH(Reply, reply);
        QFETCH(std::optional<QString>, result);
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->account()->respondLinkRequest(u"r1"_s, true)), result);
        const QJsonObject body = QJsonDocument::fromJson(requestsTo("device_link_codes.php?action=respond").first().body).object();
        // The whole object is compared, so an additional field would fail the test too.
        QCOMPARE(body, (QJsonObject{{u"request_id"_s, u"r1"_s}, {u"approve"_s, true}}));
    }

    void blockedUsers_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QList<int>>("blocked");
        // The flag counts for true, the number 1 and the text '1'. The number 0, the text 'true'
        // and a missing flag do not, which leaves ids 1, 2 and 3 of the six.
        QTest::newRow("flags") << to("users.php", 200,
                                     j("{'contacts':[{'id':1,'is_blocked':true},{'id':2,'is_blocked':1},{'id':3,'is_blocked':'1'},"
                                       "{'id':4,'is_blocked':0},{'id':5,'is_blocked':'true'},{'id':6}]}"))
                               << QList<int>{1, 2, 3};
        // The list may stand under users instead of contacts. An error, in the next row, gives an
        // empty list, so a caller cannot tell it from having blocked nobody.
        QTest::newRow("under users") << to("users.php", 200, j("{'users':[{'id':8,'is_blocked':1}]}")) << QList<int>{8};
        QTest::newRow("error") << to("users.php", 500, "{}") << QList<int>{};
    }

    void blockedUsers()
    {
        QFETCH(Reply, reply);
        QFETCH(QList<int>, blocked);
        m_server->enqueue(reply);
        QList<int> ids;
        for (const BlockedUser &entry : QCoro::waitFor(m_state->account()->blockedUsers()))
            ids.append(entry.id);
        QCOMPARE(ids, blocked);
    }

    void addContactByPhone_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("result");
        // Id 7 is the signed-in user, so the search succeeds and the contact is still refused.
        QTest::newRow("own number") << to("users.php", 200, j("{'success':true,'user':{'id':7}}"))
                                    << u"That's your own number"_s;
        // A reply with status 200 can hold an error instead of a user, and then that text is
        // shown. With neither of them the client uses its own text, which also serves for a user
        // whose id is not a number.
        QTest::newRow("no user, with error") << to("users.php", 200, j("{'error':'Try again later'}"))
                                             << u"Try again later"_s;
        QTest::newRow("no user") << to("users.php", 200, j("{'success':true}")) << u"This number is not on Kestrivel"_s;
        QTest::newRow("user without id") << to("users.php", 200, j("{'user':{'id':'x'}}"))
                                         << u"This number is not on Kestrivel"_s;
        QTest::newRow("not found") << to("users.php", 404, j("{'error':'This number is not on Kestrivel'}"))
                                   << u"This number is not on Kestrivel"_s;
        QTest::newRow("connection lost") << cutAt("users.php") << u"No connection. Check your internet."_s;
    }

    void addContactByPhone()
    {
        QFETCH(Reply, reply);
        QFETCH(QString, result);
        m_server->enqueue(reply);
        QCOMPARE(QCoro::waitFor(m_state->account()->addContactByPhone(u"+15550000007"_s)), std::optional<QString>(result));
        const QList<Request> searched = requestsTo("users.php?action=search_by_phone");
        QCOMPARE(searched.size(), 1);
        // The number starts with a plus, which has to arrive as a plus. Full decoding is asked for
        // so that an escaped one compares equal.
        QCOMPARE(QUrlQuery(QString::fromUtf8(searched.first().query())).queryItemValue(u"phone"_s, QUrl::FullyDecoded),
                 u"+15550000007"_s);
        // Adding is a second request that depends on the id found by the search. No row gives a
        // usable id of somebody else, so it must not be sent in any of them.
        QVERIFY(requestsTo("users.php?action=add_contact").isEmpty());
    }
};

QTEST_GUILESS_MAIN(AccountRepliesTest)
#include "tst_account_replies.moc"
