// Statuses and AI requests against the development service.
#include "support/app_state_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// Compared as a whole with the answer for status 413, whether that status is scripted or comes
// from the service's own limit.
const QString tooLarge = u"This file is too large. Try a smaller photo or a shorter video."_s;
// Used for a time-out of the upload and of the post that follows it. A text status that times out
// has a different sentence, see postTextStatusErrors_data.
const QString tooLong = u"Upload took too long. Check your internet and try again."_s;

QString posterOf(const StatusGroup &group)
{
    return group.username;
}

} // namespace

// One development service runs for the whole class, while each test gets its own signed-in client.
// Tests steer the service through control(), make chosen requests fail through the fixture's
// fail(), and read back what arrived with received() or bodies(). A task is awaited with
// QCoro::waitFor, which runs the event loop until it ends.
class StatusesTest : public QObject
{
    Q_OBJECT

    DevService m_service;
    std::unique_ptr<SignedInFixture> m_fx;
    // Taken from the fixture again in each init(); not to be used once cleanup() has dropped the
    // fixture.
    AppState *m_state = nullptr;

    // Without trailing slashes, so that appending a path such as /uploads/a.jpg gives exactly one
    // slash between them.
    QString serviceOrigin() const
    {
        QString url = m_service.baseUrl().toString();
        while (url.endsWith(u'/'))
            url.chop(1);
        return url;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }

    void init()
    {
        // The reset comes before sign-in, so that the client meets a fresh service and the
        // requests made on entering the app belong to this test.
        m_service.control(u"reset"_s);
        m_fx = std::make_unique<SignedInFixture>(m_service, sendTimings());
        QVERIFY(m_fx->signIn());
        m_state = m_fx->state;
    }

    void cleanup() { m_fx.reset(); }

    // The groups are kept as the service lists them; a failed load keeps the groups shown.
    void loadStatuses()
    {
        QSignalSpy changed(m_state, &AppState::changed);
        QSignalSpy loadingChanged(m_state->statuses(), &Statuses::statusLoadingChanged);
        // The task runs up to its first suspension right here, which is why the loading flag can
        // be checked before anything is awaited.
        auto loading = m_state->statuses()->loadStatuses();
        QVERIFY(m_state->statuses()->statusLoading());
        QCoro::waitFor(std::move(loading));
        QVERIFY(!m_state->statuses()->statusLoading());
        // One emission for the flag going on and one for going off; a repeated signal without a
        // change would raise the count.
        QCOMPARE(loadingChanged.size(), 2);
        // Tried repeatedly, since this signal may arrive after the task has ended.
        QTRY_VERIFY(changed.size() >= 1);
        // Kept as the reference for the failing loads below, which must leave an equal list.
        const QList<StatusGroup> groups = m_state->statuses()->statusGroups();
        QStringList posters;
        for (const StatusGroup &g : groups)
            posters.append(posterOf(g));
        QVERIFY(posters.contains(u"bob"_s));
        QVERIFY(posters.contains(u"carol"_s));
        // QML sees them through the section models, which together hold every group.
        const Statuses *statuses = m_state->statuses();
        // The three counts must add up to the full list: a group left out of every section, or one
        // shown in two, changes the sum.
        QCOMPARE(statuses->myStatusModel()->rowCount() + statuses->recentStatusModel()->rowCount()
                         + statuses->viewedStatusModel()->rowCount(),
                 groups.size());

        // Loads once under the given fault and expects the earlier groups back. The fault is set
        // without a count, so it has to be cleared before the next one.
        const auto failWith = [&](QJsonObject how) {
            m_fx->fail(u"statuses.php?action=list"_s, how);
            QCoro::waitFor(m_state->statuses()->loadStatuses());
            QVERIFY(!m_state->statuses()->statusLoading());
            QCOMPARE(m_state->statuses()->statusGroups(), groups);
            m_service.control(u"clear-faults"_s);
        };
        // The groups are not the same after a successful load with an empty list, so a kept list shows.
        QVERIFY(!groups.isEmpty());
        failWith({{u"status"_s, 500}});
        failWith({{u"drop"_s, true}});
        // A reply that claims success is still a failed load when its groups are a string, or, in
        // the next case, an array of numbers instead of objects.
        failWith({{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}, {u"groups"_s, u"none"_s}}}});
        failWith({{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}, {u"groups"_s, QJsonArray{1, 2}}}}});

        // Leaving the groups out altogether is different from sending malformed ones: it reads as
        // an empty list and replaces what was shown.
        m_fx->fail(u"statuses.php?action=list"_s, {{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}}}}, 1);
        QCoro::waitFor(m_state->statuses()->loadStatuses());
        QVERIFY(m_state->statuses()->statusGroups().isEmpty());
    }

    // A text status goes to the service's own script, or to the relay in the WhatsApp channel, then the
    // groups are reloaded with it.
    void postTextStatus_data()
    {
        QTest::addColumn<Navigation::Channel>("channel");
        QTest::addColumn<QString>("script");
        QTest::newRow("own channel") << Navigation::Channel::Kestrivel << "statuses.php?action=post";
        QTest::newRow("whatsapp channel") << Navigation::Channel::WhatsApp << "whatsapp-relay.php?action=wa_post_status";
    }

    void postTextStatus()
    {
        QFETCH(Navigation::Channel, channel);
        QFETCH(QString, script);
        // The channel has to be set before posting, as it decides which script receives the
        // request.
        m_state->navigation()->setChannel(channel);
        // No value means success; otherwise the answer holds the text to show the user.
        QCOMPARE(QCoro::waitFor(m_state->statuses()->postTextStatus(u"Out for lunch"_s, u"#16A34A"_s)), std::nullopt);
        const QList<QJsonObject> posted = m_fx->bodies(script);
        QCOMPARE(posted.size(), 1);
        // The whole object is compared, so an extra or missing field fails too, and both channels
        // must send the same body.
        QCOMPARE(posted.first(), (QJsonObject{{u"content"_s, u"Out for lunch"_s}, {u"type"_s, u"text"_s}, {u"bg_color"_s, u"#16A34A"_s}}));
        // Exactly one status of our own after the reset. It is read straight after the wait, so
        // the post must not finish before its reload has.
        bool mine = false;
        for (const StatusGroup &g : m_state->statuses()->statusGroups())
            mine = mine || (g.isMe && g.statuses.size() == 1);
        QVERIFY(mine);
    }

    void postTextStatusErrors_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("result");
        // The service's own error text is passed on unchanged.
        QTest::newRow("refused")
            << QJsonObject{{u"status"_s, 400}, {u"body"_s, QJsonObject{{u"success"_s, false}, {u"error"_s, u"Status is empty"_s}}}}
            << "Status is empty";
        // The reply is held back for 4 s, longer than the client waits under the test timings. Had
        // the 500 been read, the text would not be the one for a time-out.
        QTest::newRow("time-out") << QJsonObject{{u"delay_ms"_s, 4000}, {u"status"_s, 500}} << "The server took too long. Try again.";
        // An expected text ending in ": " is only a prefix; the test then also requires that
        // something follows it.
        QTest::newRow("no connection") << QJsonObject{{u"drop"_s, true}} << "Could not post: ";
    }

    void postTextStatusErrors()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, result);
        // Entering the app loads the statuses once; a failed post must not load them again.
        QTRY_VERIFY(!m_service.received(u"statuses.php?action=list"_s).isEmpty());
        // Counted after the load on entry has been seen, so a later difference can only come from
        // the post.
        const auto listsBefore = m_service.received(u"statuses.php?action=list"_s).size();
        m_fx->fail(u"statuses.php?action=post"_s, fault);
        const auto answer = QCoro::waitFor(m_state->statuses()->postTextStatus(u"hi"_s, u"#DC2626"_s));
        QVERIFY(answer);
        QVERIFY2(answer->startsWith(result), qPrintable(*answer));
        if (result.endsWith(u": "_s))
            QVERIFY(answer->size() > result.size()); // with the error's own text
        QCOMPARE(m_service.received(u"statuses.php?action=list"_s).size(), listsBefore);
    }

    // Media: the upload's content type follows the name's extension, the post's type follows the content
    // type, and the uploaded address is made absolute.
    void postMediaStatus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fromPath");
        QTest::newRow("clip.MOV") << "clip.MOV" << "video/quicktime" << "video" << false;
        QTest::newRow("photo without extension") << "photo" << "application/octet-stream" << "image" << false;
        QTest::newRow("webp from a path") << "sticker.webp" << "image/webp" << "image" << true;
    }

    void postMediaStatus()
    {
        QFETCH(QString, name);
        QFETCH(QString, contentType);
        QFETCH(QString, type);
        QFETCH(bool, fromPath);
        // The length, 4096, is compared with the size the service recorded, which shows that the
        // content arrived whole.
        const QByteArray bytes(4096, 'm');
        // Owns the folder and deletes it at the end of the test, so the file outlives the upload.
        QTemporaryDir dir;
        std::optional<QString> answer;
        if (fromPath) {
            // The file on disk ends in .bin while the name passed along is sticker.webp. Expecting
            // image/webp thus proves that the type follows the given name and not the path.
            const QString path = dir.filePath(u"upload.bin"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            answer = QCoro::waitFor(m_state->statuses()->postMediaStatusAt(path, name, u"caption"_s));
        } else {
            answer = QCoro::waitFor(m_state->statuses()->postMediaStatus(bytes, name, u"caption"_s));
        }
        QCOMPARE(answer, std::nullopt);

        const QJsonArray uploads = m_service.received(u"statuses.php?action=upload"_s);
        QCOMPARE(uploads.size(), 1);
        // Walks down to the first file of the recorded upload. A missing step yields an empty
        // object, so the comparisons below fail instead of crashing.
        const QJsonObject file = uploads.first().toObject().value(u"body"_s).toObject().value(u"files"_s).toArray().first().toObject();
        QCOMPARE(file.value(u"field"_s).toString(), u"file"_s);
        QCOMPARE(file.value(u"filename"_s).toString(), name);
        QCOMPARE(file.value(u"content_type"_s).toString(), contentType);
        QCOMPARE(file.value(u"size"_s).toInt(), bytes.size());

        const QList<QJsonObject> posts = m_fx->bodies(u"statuses.php?action=post"_s);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().value(u"type"_s).toString(), type);
        QCOMPARE(posts.first().value(u"content"_s).toString(), u"caption"_s);
        // Media posts take no colour from the caller, but the field is still sent, as black.
        QCOMPARE(posts.first().value(u"bg_color"_s).toString(), u"#000000"_s);
        const QString url = posts.first().value(u"media_url"_s).toString();
        // The service chooses the rest of the file's address, so only the beginning can be
        // compared.
        QVERIFY2(url.startsWith(serviceOrigin() + u"/uploads/statuses/"_s), qPrintable(url));
        QVERIFY(!m_service.received(u"statuses.php?action=list"_s).isEmpty());
    }

    // The upload's reply: what is posted, and the text shown when nothing is.
    void mediaUploadReplies_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("result");   // empty: posted
        QTest::addColumn<QString>("mediaUrl"); // what is posted

        // Builds a fault that answers with a status and a JSON body. The rows for a reply that is
        // not JSON, a delay or a dropped connection write their fault out.
        const auto reply = [](int status, QJsonObject body) { return QJsonObject{{u"status"_s, status}, {u"body"_s, body}}; };
        // ORIGIN is a marker that mediaUploadReplies replaces with the service's origin before
        // comparing.
        QTest::newRow("relative address") << reply(200, {{u"success"_s, true}, {u"url"_s, u"/uploads/a.jpg"_s}}) << ""
                                          << "ORIGIN/uploads/a.jpg";
        // The number 1 is accepted as success as well as true, and an address that is already
        // absolute is posted unchanged.
        QTest::newRow("absolute address") << reply(200, {{u"success"_s, 1}, {u"url"_s, u"https://cdn.test/b.jpg"_s}}) << ""
                                          << "https://cdn.test/b.jpg";
        // Here the service's "File too large" is replaced by the longer advice, unlike other
        // refusals, whose own text is shown.
        QTest::newRow("413") << reply(413, {{u"success"_s, false}, {u"error"_s, u"File too large"_s}}) << tooLarge << "";
        // Without a JSON body the text says "server answered 502"; a JSON reply that gives no
        // reason, as in the next row, puts just the status in brackets.
        QTest::newRow("not JSON") << QJsonObject{{u"status"_s, 502}, {u"raw"_s, u"<h1>Bad gateway</h1>"_s}}
                                  << "Upload failed (server answered 502)" << "";
        QTest::newRow("no success") << reply(200, {{u"url"_s, u"/uploads/a.jpg"_s}}) << "Upload failed (200)" << "";
        // Success without an address counts as a failure, since there would be nothing to post.
        QTest::newRow("empty address") << reply(200, {{u"success"_s, true}, {u"url"_s, u""_s}}) << "Upload failed (200)" << "";
        QTest::newRow("refused with error") << reply(200, {{u"success"_s, false}, {u"error"_s, u"Bad file"_s}}) << "Bad file" << "";
        // The reason may also stand under "message" when there is no "error".
        QTest::newRow("refused with message") << reply(422, {{u"message"_s, u"Unsupported"_s}}) << "Unsupported" << "";
        // The status outweighs the body: a 500 fails although it claims success and carries an
        // address.
        QTest::newRow("error status is never uploaded")
            << reply(500, {{u"success"_s, true}, {u"url"_s, u"/uploads/a.jpg"_s}}) << "Upload failed (500)" << "";
        QTest::newRow("time-out") << QJsonObject{{u"delay_ms"_s, 4000}, {u"status"_s, 500}} << tooLong << "";
        QTest::newRow("no connection") << QJsonObject{{u"drop"_s, true}} << "Upload failed: " << "";
    }

    void mediaUploadReplies()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, result);
        QFETCH(QString, mediaUrl);
        // Only the upload is scripted; a post that follows it reaches the service's normal
        // handling.
        m_fx->fail(u"statuses.php?action=upload"_s, fault);
        const auto answer = QCoro::waitFor(m_state->statuses()->postMediaStatus(QByteArray(100, 'x'), u"a.jpg"_s, u""_s));
        const QList<QJsonObject> posts = m_fx->bodies(u"statuses.php?action=post"_s);
        if (result.isEmpty()) {
            QCOMPARE(answer, std::nullopt);
            QCOMPARE(posts.size(), 1);
            // The row with an absolute address has no marker in it, so the replacement leaves it
            // alone.
            QCOMPARE(posts.first().value(u"media_url"_s).toString(), QString(mediaUrl).replace(u"ORIGIN"_s, serviceOrigin()));
            QCOMPARE(posts.first().value(u"type"_s).toString(), u"image"_s);
            return;
        }
        QVERIFY(answer);
        if (result.endsWith(u": "_s))
            QVERIFY2(answer->startsWith(result) && answer->size() > result.size(), qPrintable(*answer));
        else
            QCOMPARE(*answer, result);
        // A failed upload must stop the sequence, or a status without its media would appear.
        QVERIFY(posts.isEmpty());
    }

    // The real limit of the service: a file above it is answered 413.
    void tooLargeForTheService()
    {
        // The service refuses by itself here: 5000 bytes against a limit of 1000. This ties the
        // scripted 413 above to the service's real behaviour.
        m_service.control(u"config"_s, {{u"max_upload_bytes"_s, 1000}});
        const auto answer = QCoro::waitFor(m_state->statuses()->postMediaStatus(QByteArray(5000, 'x'), u"big.mp4"_s, u""_s));
        QCOMPARE(answer, std::optional<QString>(tooLarge));
        QVERIFY(m_fx->bodies(u"statuses.php?action=post"_s).isEmpty());
    }

    // The post after a good upload fails by its own rules.
    void mediaPostFails()
    {
        // The fault sits on the post alone, so the upload before it succeeds. The time-out then
        // gives the media sentence, not the one used for text statuses. The final 1 lets the fault
        // apply to a single request, leaving the way clear for the next.
        m_fx->fail(u"statuses.php?action=post"_s, {{u"delay_ms"_s, 4000}, {u"status"_s, 500}}, 1);
        QCOMPARE(QCoro::waitFor(m_state->statuses()->postMediaStatus(QByteArray(10, 'x'), u"a.png"_s, u""_s)), std::optional<QString>(tooLong));
        // This body has no "success" field; the error text is shown all the same.
        m_fx->fail(u"statuses.php?action=post"_s, {{u"status"_s, 409}, {u"body"_s, QJsonObject{{u"error"_s, u"Slow down"_s}}}}, 1);
        QCOMPARE(QCoro::waitFor(m_state->statuses()->postMediaStatus(QByteArray(10, 'x'), u"a.png"_s, u""_s)),
                 std::optional<QString>(u"Slow down"_s));
    }

    void markStatusViewed()
    {
        QCoro::waitFor(m_state->statuses()->loadStatuses());
        // Stays 0 if bob has no group, which the check after the loop turns into a failure.
        qint64 bobStatus = 0;
        for (const StatusGroup &g : m_state->statuses()->statusGroups()) {
            if (posterOf(g) == u"bob")
                bobStatus = g.statuses.first().id;
        }
        QVERIFY(bobStatus > 0);
        // Ids of zero or below are dropped on the client; the empty record below proves that no
        // request went out.
        QCoro::waitFor(m_state->statuses()->markStatusViewed(0));
        QCoro::waitFor(m_state->statuses()->markStatusViewed(-3));
        QVERIFY(m_service.received(u"statuses.php?action=view"_s).isEmpty());
        QCoro::waitFor(m_state->statuses()->markStatusViewed(int(bobStatus)));
        QCOMPARE(m_fx->bodies(u"statuses.php?action=view"_s), (QList<QJsonObject>{{{u"status_id"_s, bobStatus}}}));
        // Loaded again so that the viewed mark is checked against what the service returns after
        // the request.
        QCoro::waitFor(m_state->statuses()->loadStatuses());
        for (const StatusGroup &g : m_state->statuses()->statusGroups()) {
            if (posterOf(g) == u"bob")
                QVERIFY(g.allViewed);
        }
    }

    void translate()
    {
        // The development service answers with the language in brackets before the text, so the
        // result shows that both arguments arrived.
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranslate(u"hello"_s, u"fr"_s)), std::optional<QString>(u"[fr] hello"_s));
        QCOMPARE(m_fx->bodies(u"ai.php?action=translate"_s).first(), (QJsonObject{{u"text"_s, u"hello"_s}, {u"lang"_s, u"fr"_s}}));
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranslate(u""_s, u"fr"_s)), std::nullopt); // refused
        // A reply that claims success but holds no translation gives no value, the same as a
        // refused request.
        m_fx->fail(u"ai.php?action=translate"_s, {{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}}}}, 1);
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranslate(u"hello"_s, u"fr"_s)), std::nullopt);
    }

    // A transcript is asked for once; an empty one or a failure is not kept, so the next call asks again.
    void transcriptAskedOnce()
    {
        const Conv conv = m_fx->conversation(u"Bob Brown"_s);
        // Has the service create a voice message from bob, since a transcript is asked for by the
        // id of a message it knows.
        const QJsonObject voice = m_service.control(u"send"_s, {{u"from"_s, u"bob"_s}, {u"conversation_id"_s, conv.id}, {u"type"_s, u"audio"_s}});
        const qint64 id = voice.value(u"message"_s).toObject().value(u"id"_s).toInteger();
        QVERIFY(id > 0);
        const QString path = u"ai.php?action=transcribe_text"_s;

        m_fx->fail(path, {{u"status"_s, 200}, {u"body"_s, QJsonObject{{u"success"_s, true}, {u"text"_s, u""_s}}}}, 1);
        // An empty transcript is returned as an empty string, while the failure below gives no
        // value; neither may enter the store of transcripts.
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranscribe(id)), std::optional<QString>(u""_s));
        m_fx->fail(path, {{u"drop"_s, true}});
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranscribe(id)), std::nullopt);
        QCOMPARE(m_state->messaging()->transcripts().size(), 0);
        m_service.control(u"clear-faults"_s);
        // Forgets the two earlier requests, so that the count below covers only the calls that
        // follow.
        m_service.control(u"received/clear"_s);

        const auto first = QCoro::waitFor(m_state->messaging()->aiTranscribe(id));
        QVERIFY(first && !first->isEmpty());
        QCOMPARE(QCoro::waitFor(m_state->messaging()->aiTranscribe(id)), first);
        // Two calls but one request: the second answer came from the kept transcript.
        QCOMPARE(m_service.received(path).size(), 1);
        QCOMPARE(m_fx->bodies(path).last(), (QJsonObject{{u"message_id"_s, id}}));
    }
};

// Runs the tests with a core application and no GUI; its event loop is what QCoro::waitFor and the
// signal checks depend on.
QTEST_GUILESS_MAIN(StatusesTest)
#include "tst_statuses.moc"
