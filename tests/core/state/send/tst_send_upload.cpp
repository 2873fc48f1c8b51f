/*
 * Runs the multipart upload against a local HTTP server that answers with scripted replies. A test
 * queues the replies it wants, builds a request with requestTo, and hands it to runUpload, which
 * turns the event loop until the coroutine has a result. The test then checks both sides: the
 * outcome the caller gets and the request the server recorded. Replies must be queued before the
 * upload starts, and they are used up in order, one per request. Two further tests need no
 * network: they check the table of content types and the order of locally made message ids.
 */
#include "core/state/local_message_id.h"
#include "core/state/multipart_upload.h"
#include "core/state/upload_types.h"
#include "support/scripted_http_server.h"

#include <QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

using namespace std::chrono_literals;
using Outcome = MultipartUpload::Reply::Outcome;

namespace {

// Makes the coroutine look synchronous to the tests. The request is taken by value, so it lives in
// this frame for as long as the coroutine refers to it.
MultipartUpload::Reply runUpload(QNetworkAccessManager &network, MultipartUpload::Request request)
{
    // Empty means still running, so any finished reply ends the wait, a failed one included.
    std::optional<MultipartUpload::Reply> result;
    // The coroutine reads its captures from the closure after it resumes: the closure must outlive the wait.
    const auto upload = [&]() -> QCoro::Task<void> {
        MultipartUpload::Reply reply = co_await MultipartUpload::post(&network, request);
        result = reply;
    };
    // A QCoro task starts at once and runs to its first suspension. Dropping the returned task
    // does not cancel it; the rest runs from the event loop below.
    upload();
    // Waiting here processes events, which lets the network reply resume the coroutine. The 20 s
    // ceiling lies far above the delays scripted in timeLimits. Giving up has to abort the
    // program: there is no reply to return, and the suspended coroutine would still point into
    // this frame.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 20000))
        qFatal("upload never finished");
    return *result;
}

// A complete small upload that tests then alter field by field. The server must be listening
// already, since its origin goes into the address.
MultipartUpload::Request requestTo(const ScriptedHttpServer &server)
{
    MultipartUpload::Request request;
    request.url = QUrl(server.origin() + u"/api/statuses.php?action=upload"_s);
    request.token = u"tok"_s;
    request.file.name = u"a.jpg"_s;
    request.file.bytes = "abc";
    return request;
}

// The Content-Disposition line of the body's file part.
QByteArray fileDisposition(const QByteArray &body)
{
    // Splitting at the line feed leaves the carriage return on each line, which trimmed() removes.
    // Ordinary fields have a Content-Disposition too; only the file part carries a filename
    // parameter.
    for (const QByteArray &line : body.split('\n')) {
        if (line.startsWith("Content-Disposition") && line.contains("filename="))
            return line.trimmed();
    }
    return {};
}

} // namespace

class TestSendUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contentTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("statusType");
        // QTest stores a bare literal as a QString, so the values of the QByteArray column have to
        // be wrapped explicitly.
        QTest::newRow("upper-case mov") << "clip.MOV" << QByteArray("video/quicktime") << "video";
        QTest::newRow("jpeg") << "p.JPEG" << QByteArray("image/jpeg") << "image";
        QTest::newRow("m4v is mp4") << "v.m4v" << QByteArray("video/mp4") << "video";
        QTest::newRow("mkv") << "v.mkv" << QByteArray("video/x-matroska") << "video";
        QTest::newRow("3gp") << "v.3gp" << QByteArray("video/3gpp") << "video";
        QTest::newRow("heic") << "IMG_1.heic" << QByteArray("image/heic") << "image";
        // The extension is "txt", not "mp4", so the name falls through to the generic type, and
        // the generic type counts as an image.
        QTest::newRow("last dot counts") << "movie.mp4.txt" << QByteArray("application/octet-stream") << "image";
        QTest::newRow("no extension") << "photo" << QByteArray("application/octet-stream") << "image";
        QTest::newRow("trailing dot") << "photo." << QByteArray("application/octet-stream") << "image";
        QTest::newRow("avi is not in the table") << "old.avi" << QByteArray("application/octet-stream") << "image";
    }

    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, statusType);
        QCOMPARE(UploadTypes::contentTypeFor(name), contentType);
        // Fed with the expected type, not with the result of the call above, so each function is
        // checked on its own.
        QCOMPARE(UploadTypes::statusTypeFor(contentType), statusType);
    }

    void localIdsStrictlyDecrease()
    {
        // Ids are negated microseconds, so a later moment gives a smaller number. Starting from 0
        // below also forces the first id to be negative.
        const qint64 before = -QDateTime::currentMSecsSinceEpoch() * 1000;
        qint64 previous = 0;
        // A tight loop asks for several ids within one clock tick, so reading the clock alone
        // would repeat a value.
        for (int i = 0; i < 10000; ++i) {
            const qint64 id = nextLocalMessageId();
            QVERIFY2(id < previous, "an id repeated or grew");
            previous = id;
        }
        // Still the microsecond clock: within a few seconds of now.
        QVERIFY(previous <= before);
        // The margin is 10,000,000 microseconds, that is ten seconds, for the loop and for any
        // steps taken ahead of the clock.
        QVERIFY(previous > before - 10'000'000);
    }

    // The request as the service sees it: only the bearer header of ours, the fields in order, then the file
    // part with its name and type, the content streamed from the file.
    void streamsFromFile()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedHttpServer::Reply::json(200, R"({"success":true})"));
        QTemporaryFile file;
        QVERIFY(file.open());
        QByteArray content(3 * 1024 * 1024, '\0');
        // The pattern repeats every 251 bytes, which does not divide the usual buffer sizes.
        // Losing one 4096-byte block would shift it by 80 places (4096 = 16 * 251 + 80), and the
        // search for the content would fail.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 % 251);
        file.write(content);
        // Closing flushes the data to disk. The file itself stays until the QTemporaryFile is
        // destroyed, after the upload.
        file.close();

        QNetworkAccessManager network;
        MultipartUpload::Request request = requestTo(server);
        request.fields = {{u"conversation_id"_s, u"12"_s},
                          {u"type"_s, u"video"_s}};
        request.file.name = u"clip.MOV"_s;
        request.file.contentType = "video/quicktime";
        // With the bytes from requestTo gone, the content can only come from the path.
        request.file.bytes.clear();
        request.file.path = file.fileName();
        const MultipartUpload::Reply reply = runUpload(network, request);
        QCOMPARE(reply.outcome, Outcome::Answered);
        QCOMPARE(reply.status, 200);

        const auto sent = server.lastRequest();
        QVERIFY(sent);
        QCOMPARE(sent->method, QByteArray("POST"));
        QCOMPARE(sent->header("Authorization"), QByteArray("Bearer tok"));
        QVERIFY(sent->header("Content-Type").startsWith("multipart/form-data"));
        const QByteArray body = sent->body;
        const qsizetype conv = body.indexOf("name=\"conversation_id\"");
        const qsizetype type = body.indexOf("name=\"type\"");
        const qsizetype filePart = body.indexOf("name=\"file\"; filename=\"clip.MOV\"");
        // indexOf gives -1 for a missing part, which breaks this chain just as a wrong order does.
        QVERIFY(conv > 0 && type > conv && filePart > type);
        QVERIFY(body.indexOf("video/quicktime", filePart) > filePart);
        QVERIFY(body.contains(content));
    }

    void unreadableFileSendsNothing()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        QNetworkAccessManager network;
        MultipartUpload::Request request = requestTo(server);
        // The bytes "abc" are still set, so falling back to them would reach the server and show
        // below.
        request.file.path = u"/nonexistent/clip.mov"_s;
        const MultipartUpload::Reply reply = runUpload(network, request);
        QCOMPARE(reply.outcome, Outcome::Failed);
        QVERIFY(!reply.errorText.isEmpty());
        // Leaves time for a stray connection to arrive before the list is checked.
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // A name from outside cannot end the quoted parameter or start a header line of its own.
    void fileNameSanitised_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("plain") << "holiday photo.jpg" << QByteArray("holiday photo.jpg");
        QTest::newRow("quote") << "a\".jpg" << QByteArray("a.jpg");
        // The quote and both line breaks are dropped and the rest closes up: a.jpg followed by
        // X-Evil: 1, all inside one parameter.
        QTest::newRow("header injection") << "a.jpg\"\r\nX-Evil: 1\r\n" << QByteArray("a.jpgX-Evil: 1");
        QTest::newRow("backslash") << "C:\\tmp\\b.png" << QByteArray("C:tmpb.png");
        QTest::newRow("non-ascii kept") << QString::fromUtf8("café.png") << QString::fromUtf8("café.png").toUtf8();
    }

    void fileNameSanitised()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, sent);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedHttpServer::Reply::json(200, "{}"));
        QNetworkAccessManager network;
        MultipartUpload::Request request = requestTo(server);
        request.file.name = name;
        QCOMPARE(runUpload(network, request).outcome, Outcome::Answered);
        const QByteArray body = server.lastRequest()->body;
        QCOMPARE(fileDisposition(body), "Content-Disposition: form-data; name=\"file\"; filename=\"" + sent + '"');
        // The text may stay within the name; only a line break in front of it would make it a
        // header.
        QVERIFY(!body.contains("\nX-Evil"));
    }

    // The head and the body have their own limits; without a body limit a slow body is read to its end.
    void timeLimits_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("trickleMs");
        QTest::addColumn<int>("headLimitMs");
        QTest::addColumn<int>("bodyLimitMs"); // 0: none
        QTest::addColumn<int>("outcome");
        QTest::newRow("head in time") << 50 << 0 << 2000 << 0 << int(Outcome::Answered);
        QTest::newRow("head late") << 1500 << 0 << 300 << 0 << int(Outcome::TimedOut);
        // The next row shows that this pace takes more than 300 ms, so here the body outlasts the
        // head limit of 300 ms and is still read in full.
        QTest::newRow("slow body, no body limit") << 0 << 40 << 300 << 0 << int(Outcome::Answered);
        // The head limit is far away at 5000 ms, so the time-out can only come from the body
        // limit.
        QTest::newRow("slow body over its limit") << 0 << 40 << 5000 << 300 << int(Outcome::TimedOut);
        QTest::newRow("slow body within its limit") << 0 << 5 << 5000 << 3000 << int(Outcome::Answered);
    }

    void timeLimits()
    {
        QFETCH(int, delayMs);
        QFETCH(int, trickleMs);
        QFETCH(int, headLimitMs);
        QFETCH(int, bodyLimitMs);
        QFETCH(int, outcome);
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        auto reply = ScriptedHttpServer::Reply::json(200, R"({"success":true,"url":"/uploads/x.jpg"})");
        reply.delay = std::chrono::milliseconds(delayMs);
        reply.trickle = std::chrono::milliseconds(trickleMs);
        server.enqueue(reply);
        QNetworkAccessManager network;
        MultipartUpload::Request request = requestTo(server);
        request.headTimeout = std::chrono::milliseconds(headLimitMs);
        // Zero leaves the request's default in place, which the rows without a limit rely on.
        if (bodyLimitMs > 0)
            request.bodyTimeout = std::chrono::milliseconds(bodyLimitMs);
        const MultipartUpload::Reply result = runUpload(network, request);
        QCOMPARE(int(result.outcome), outcome);
        if (result.answered())
            QCOMPARE(result.object()->value("url").toString(), u"/uploads/x.jpg"_s);
    }

    // An error status is an answer with its body; a reply cut short or a refused connection is a failure.
    void answersAndFailures()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        server.enqueue(ScriptedHttpServer::Reply::json(413, R"({"success":false,"error":"File too large"})"));
        auto cut = ScriptedHttpServer::Reply::json(200, R"({"success":true,"url":"/uploads/x.jpg"})");
        // Only the first five bytes, {"suc, go out before the connection closes, so a status of
        // 200 alone must not count as an answer.
        cut.bodyBytesSent = 5;
        cut.then = ScriptedHttpServer::Reply::Then::Close;
        server.enqueue(cut);
        server.enqueue(ScriptedHttpServer::Reply::text(200, "text/html", "<html>"));
        QNetworkAccessManager network;

        const MultipartUpload::Reply tooLarge = runUpload(network, requestTo(server));
        QCOMPARE(tooLarge.outcome, Outcome::Answered);
        QCOMPARE(tooLarge.status, 413);
        // Answered says only that a whole reply came; whether the service accepted the upload is a
        // separate question.
        QVERIFY(!tooLarge.statusOk());
        QCOMPARE(tooLarge.object()->value("error").toString(), u"File too large"_s);

        const MultipartUpload::Reply cutShort = runUpload(network, requestTo(server));
        QCOMPARE(cutShort.outcome, Outcome::Failed);

        const MultipartUpload::Reply html = runUpload(network, requestTo(server));
        QCOMPARE(html.outcome, Outcome::Answered);
        QVERIFY(!html.object());

        MultipartUpload::Request refused = requestTo(server);
        quint16 closedPort = 0;
        {
            // Port 0 lets the system pick a free port. Leaving the block closes the probe, so that
            // port then refuses connections, while the scripted server keeps its own.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        refused.url.setPort(closedPort);
        const MultipartUpload::Reply none = runUpload(network, refused);
        QCOMPARE(none.outcome, Outcome::Failed);
        QVERIFY(!none.errorText.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSendUpload)
#include "tst_send_upload.moc"
