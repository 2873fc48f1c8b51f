// Account, people, devices and WhatsApp-link operations of AppState against the development service.
#include "support/app_state_fixture.h"
#include "core/state/ui_flags.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Runs account operations through a signed-in client and checks both the client's state and what
// the service stored or received. One service process is shared by the whole run, while a new
// session is built around each test, so data left by one test must not be relied on in another.
// QCoro::waitFor turns the asynchronous calls into blocking ones. Operations returning an optional
// string give std::nullopt on success and the error text on refusal; waAction is the reverse,
// giving a value on success and leaving its error in waServiceError().
Q_DECLARE_METATYPE(std::optional<QString>)

class AccountServiceTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    // Declared after m_service so that, if it is still set at destruction, the session goes before
    // the service it talks to.
    std::unique_ptr<SignedInFixture> m_session;

    // Borrowed from the session, so it may be used only between init() and cleanup(); outside that
    // span m_session is null.
    AppState *state() const { return m_session->state; }

    // Asks for the list again on every call, so a test can compare the devices before and after a
    // change.
    QStringList deviceNames()
    {
        QStringList names;
        for (const LinkedDevice &d : QCoro::waitFor(state()->account()->linkedDevices()))
            names.append(d.deviceName);
        return names;
    }

private Q_SLOTS:
    // The service is started once; if this fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // The reset gives each test, and each data row, the same starting data, which the exact
        // counts below depend on.
        m_session = SignedInFixture::afterReset(m_service);
        // The null check comes first because signIn() is called through the pointer. A failure
        // here skips the test function.
        QVERIFY(m_session && m_session->signIn());
    }

    // Drops the old session before the next init() resets the service, so the two never overlap.
    void cleanup() { m_session.reset(); }

    void searchPeople()
    {
        const auto people = QCoro::waitFor(state()->account()->searchPeople(u"a"_s));
        QVERIFY(people);
        QVERIFY(!people->isEmpty());
        for (const Person &p : *people) {
            QVERIFY(p.id > 0);
            // The signed-in user must be left out of their own search results.
            QVERIFY(p.id != m_session->myId());
        }
        QVERIFY(std::any_of(people->cbegin(), people->cend(), [](const Person &p) { return p.username == u"carol"; }));
    }

    void contactsAndCalls()
    {
        QCoro::waitFor(state()->account()->loadContacts());
        QVERIFY(!state()->account()->contacts().isEmpty());
        // Compares neighbours in lower case, so the order must ignore case and equal names may
        // stand in either order. Starting at 1 keeps i - 1 valid.
        for (qsizetype i = 1; i < state()->account()->contacts().size(); ++i)
            QVERIFY(state()->account()->contacts()[i - 1].displayName.toLower() <= state()->account()->contacts()[i].displayName.toLower());
        QCoro::waitFor(state()->account()->loadCalls());
        QVERIFY(!state()->account()->callHistory().isEmpty());
        for (const CallEntry &c : state()->account()->callHistory())
            QVERIFY(c.peerId > 0 && c.peerId != m_session->myId());
    }

    void profile()
    {
        const auto profile = QCoro::waitFor(state()->account()->loadMyProfile());
        QVERIFY(profile);
        QCOMPARE(profile->id, m_session->myId());

        // The arguments are status message, display name and username, in that order.
        QCOMPARE(QCoro::waitFor(state()->account()->updateProfile(u"On holiday"_s, u"Alice A."_s, u"alice_a"_s)), std::nullopt);
        QCOMPARE(state()->sessionState()->me()->displayName, u"Alice A."_s);
        QCOMPARE(state()->sessionState()->me()->username, std::optional<QString>(u"alice_a"_s));
        // Asks the service directly, so the check doesn't depend on the client's own copy of the
        // profile.
        QCOMPARE(m_session->ask(u"auth.php?action=me"_s).value("user"_L1).toObject().value("status_message"_L1).toString(),
                 u"On holiday"_s);
        // The updated user must also reach the session store, where it is kept as JSON text.
        const QString stored = m_session->fixture().store.entries.value(QString(SessionStore::userKey));
        QCOMPARE(Me::fromJson(QJsonDocument::fromJson(stored.toUtf8()).object()).displayName, u"Alice A."_s);

        // A username already in use is refused, and the local username must stay alice_a rather
        // than become bob.
        QCOMPARE(QCoro::waitFor(state()->account()->updateProfile(QString(), u"Alice"_s, u"bob"_s)),
                 std::optional<QString>(u"This username is taken"_s));
        QCOMPARE(state()->sessionState()->me()->username, std::optional<QString>(u"alice_a"_s));
    }

    void uploadAvatar()
    {
        const QByteArray png = QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        QCOMPARE(QCoro::waitFor(state()->account()->uploadAvatar(png, u"me.png"_s)), std::nullopt);
        const QString avatar = state()->sessionState()->me()->avatar.value_or(QString());
        // The client holds an absolute URL while the service reports only the path: base URL plus
        // "/uploads/x.png" on this side matches "/uploads/x.png" on the other.
        QVERIFY2(avatar.startsWith(m_service.baseUrl().toString() + u"/uploads/"_s), qPrintable(avatar));
        QCOMPARE(m_session->ask(u"auth.php?action=me"_s).value("user"_L1).toObject().value("avatar"_L1).toString(),
                 QUrl(avatar).path());
        // Inspects the recorded upload: one request with one file, under the field name "avatar"
        // and with the caller's file name kept.
        const QJsonArray sent = m_session->received(u"users.php?action=upload_avatar"_s);
        QCOMPARE(sent.size(), 1);
        const QJsonArray files = bodyOf(sent.first()).value("files"_L1).toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().toObject().value("field"_L1).toString(), u"avatar"_s);
        QCOMPARE(files.first().toObject().value("filename"_L1).toString(), u"me.png"_s);
    }

    void linkedDevices()
    {
        // Adds a second device for alice behind the client's back; with the one from signing in,
        // the list holds two.
        m_service.control(u"token"_s, {{u"user"_s, u"alice"_s}, {u"device_name"_s, u"Old laptop"_s}});
        QCOMPARE(deviceNames().size(), 2);
        QString oldId;
        for (const LinkedDevice &d : QCoro::waitFor(state()->account()->linkedDevices())) {
            if (d.deviceName == u"Old laptop")
                oldId = d.id;
        }
        // Without this check a missing device would send an empty id to the removal below.
        QVERIFY(!oldId.isEmpty());
        QCOMPARE(QCoro::waitFor(state()->account()->removeLinkedDevice(oldId)), std::nullopt);
        QVERIFY(!deviceNames().contains(u"Old laptop"_s));
        // Removing the same id twice is an error, not a silent success.
        QCOMPARE(QCoro::waitFor(state()->account()->removeLinkedDevice(oldId)), std::optional<QString>(u"Device not found"_s));
    }

    void linkCodeApprovedOnce()
    {
        const auto code = QCoro::waitFor(state()->account()->generateLinkCode());
        QVERIFY(code);
        QVERIFY(!code->first.isEmpty());
        // The code comes as a pair whose second part is a number that must be positive.
        QVERIFY(code->second > 0);
        const QJsonObject generated = bodyOf(m_session->received(u"device_link_codes.php?action=generate"_s).first());
        QCOMPARE(generated.value("device_name"_L1).toString(), SessionState::deviceName());
        QCOMPARE(generated.value("initiator_device_id"_L1).toString(), Account::initiatorDeviceId());

        // Another device redeems the code; it waits for this one to approve.
        ApiClient other(m_service.baseUrl().toString() + u"/api"_s, nullptr);
        ApiRequestOptions redeem;
        redeem.method = ApiMethod::Post;
        // The redeeming device has no session yet, so the request goes out without credentials.
        redeem.auth = false;
        redeem.body = QJsonObject{{u"code"_s, code->first}, {u"device_name"_s, u"Tablet"_s}, {u"platform"_s, u"android"_s}};
        QVERIFY(QCoro::waitFor(other.request(u"device_link_codes.php?action=redeem"_s, redeem)).ok());

        const QList<LinkRequest> pending = QCoro::waitFor(state()->account()->pendingLinkRequests());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().deviceName, u"Tablet"_s);
        const QString id = pending.first().id;
        // Passing true approves the request, which then has to leave the pending list.
        QCOMPARE(QCoro::waitFor(state()->account()->respondLinkRequest(id, true)), std::nullopt);
        QVERIFY(QCoro::waitFor(state()->account()->pendingLinkRequests()).isEmpty());
        // A second answer is refused, and the refusal reaches the page.
        const std::optional<QString> again = QCoro::waitFor(state()->account()->respondLinkRequest(id, false));
        QVERIFY(again);
        QVERIFY(!again->isEmpty());
    }

    void blocking()
    {
        const int dave = m_session->userId(u"dave"_s);
        QVERIFY(QCoro::waitFor(state()->account()->blockedUsers()).isEmpty());
        // The same call blocks and unblocks: the list goes from 0 to 1 and, after the second call,
        // back to 0.
        QCOMPARE(QCoro::waitFor(state()->account()->toggleBlock(dave)), std::nullopt);
        const QList<BlockedUser> blocked = QCoro::waitFor(state()->account()->blockedUsers());
        QCOMPARE(blocked.size(), 1);
        QCOMPARE(blocked.first().id, dave);
        QCOMPARE(QCoro::waitFor(state()->account()->toggleBlock(dave)), std::nullopt);
        QVERIFY(QCoro::waitFor(state()->account()->blockedUsers()).isEmpty());
        QCOMPARE(QCoro::waitFor(state()->account()->toggleBlock(99999)), std::optional<QString>(u"User not found"_s));
    }

    void addContactByPhoneOpensTheChat()
    {
        // Starts on another channel and tab, so the checks below prove that adding the contact
        // moved the navigation.
        state()->navigation()->setChannel(Navigation::Channel::WhatsApp);
        state()->navigation()->setTab(Navigation::Tab::Settings);
        const int dave = m_session->userId(u"dave"_s);
        QCOMPARE(QCoro::waitFor(state()->account()->addContactByPhone(u"+15550000004"_s)), std::nullopt);
        const QJsonArray added = m_session->received(u"users.php?action=add_contact"_s);
        QCOMPARE(added.size(), 1);
        QCOMPARE(bodyOf(added.first()).value("contact_id"_L1).toInt(), dave);
        QCOMPARE(state()->navigation()->channel(), Navigation::Channel::Kestrivel);
        // The accent flag has to follow the channel change, not just the channel value.
        QVERIFY(!UiFlags::instance()->whatsAppAccent());
        QCOMPARE(state()->navigation()->tab(), Navigation::Tab::Chats);
        QCOMPARE(state()->navigation()->selectedId(), std::optional<int>(m_session->directWith(u"dave"_s)));
        // The contacts are reloaded without waiting.
        QTRY_VERIFY(std::any_of(state()->account()->contacts().cbegin(), state()->account()->contacts().cend(),
                                [dave](const Person &p) { return p.id == dave; }));
    }

    // Each row pairs a phone number with the exact refusal text expected for it.
    void addContactByPhoneRefusals_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("result");
        QTest::newRow("own number") << u"+15550000001"_s << u"That's your own number"_s;
        QTest::newRow("unknown number") << u"+15559999999"_s << u"This number is not on Kestrivel"_s;
    }

    void addContactByPhoneRefusals()
    {
        QFETCH(QString, phone);
        QFETCH(QString, result);
        QCOMPARE(QCoro::waitFor(state()->account()->addContactByPhone(phone)), std::optional<QString>(result));
        // Both refusals come after one lookup by phone, even for the user's own number, and
        // neither may go on to send add_contact.
        QCOMPARE(m_session->received(u"users.php?action=search_by_phone"_s).size(), 1);
        QVERIFY(m_session->received(u"users.php?action=add_contact"_s).isEmpty());
    }

    void whatsAppLink()
    {
        const auto status = QCoro::waitFor(state()->account()->waStatus());
        QVERIFY(status);
        // waStatus() also updates the online flag in the account state, which is what is read
        // here.
        QCOMPARE(state()->account()->waOnline(), std::optional<bool>(true));

        const auto off = QCoro::waitFor(state()->account()->waAction(u"disconnect"_s));
        QVERIFY(off);
        QVERIFY(!off->connected);
        // Sets the flag by hand, so the rest of the test starts from a known offline state.
        state()->account()->setWaOnline(false);
        // Connecting after the disconnect yields raw QR data, whereas "pair" below yields an
        // eight-character code for a phone number.
        const auto qr = QCoro::waitFor(state()->account()->waAction(u"connect"_s));
        QVERIFY(qr);
        QVERIFY(!qr->qrRaw.isEmpty());
        const auto pair = QCoro::waitFor(state()->account()->waAction(u"pair"_s, {{u"phone"_s, u"923001234567"_s}}));
        QVERIFY(pair);
        QVERIFY(pair->code);
        QCOMPARE(pair->code->size(), 8);
        QCOMPARE(state()->account()->waServiceError(), std::nullopt);

        // Here std::nullopt means failure: "12" is too short to be accepted, and the error text
        // carries the HTTP status in brackets.
        QCOMPARE(QCoro::waitFor(state()->account()->waAction(u"pair"_s, {{u"phone"_s, u"12"_s}})), std::nullopt);
        QCOMPARE(state()->account()->waServiceError(), std::optional<QString>(u"Enter your WhatsApp number with country code (400)"_s));

        // Linked and online are separate: the account stays connected while the service reports it
        // offline, so waOnline() must be false.
        m_service.control(u"whatsapp"_s, {{u"user"_s, u"alice"_s}, {u"connected"_s, true}, {u"online"_s, false}});
        QVERIFY(QCoro::waitFor(state()->account()->waStatus()));
        QCOMPARE(state()->account()->waOnline(), std::optional<bool>(false));
        // A successful status call clears the error left by the refused pairing.
        QCOMPARE(state()->account()->waServiceError(), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AccountServiceTest)
#include "tst_account_service.moc"
