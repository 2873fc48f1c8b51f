/*
 * Assembles a multipart/form-data body by hand, posts it and condenses what happened into one
 * Reply. The body is laid out in order as text fields, file part and closing boundary, then handed
 * to the network reply, which keeps it alive. Two timers bound the wait, one up to the response
 * head and an optional one after it. The outcome starts as Failed, so an early return reports a
 * failure unless it was set otherwise. An HTTP refusal still counts as Answered: callers check the
 * status and take the wording from refusal().
 */
#include "multipart_upload.h"

#include "core/api/once_body.h"
#include "core/models/json_read.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <memory>

using namespace Qt::Literals::StringLiterals;

std::optional<QJsonObject> MultipartUpload::Reply::object() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // An empty body is a parse error, and a JSON array parses without being an object; both give
    // none.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

const QString MultipartUpload::tooLarge = u"This file is too large. Try a smaller photo or a shorter video."_s;

QString MultipartUpload::Reply::refusal(const QString &fallback) const
{
    // Decided before the body is looked at, so this fixed text wins even over an "error" in the
    // reply.
    if (status == 413)
        return tooLarge;
    // A body that is not a JSON object becomes an empty one, so both lookups miss and the fallback
    // is used.
    const QJsonObject reply = object().value_or(QJsonObject{});
    if (auto error = JsonRead::textOrNone(reply.value(QLatin1StringView("error"))))
        return *error;
    return JsonRead::textOrNone(reply.value(QLatin1StringView("message"))).value_or(fallback);
}

QByteArray MultipartUpload::headerFileName(const QString &name)
{
    QByteArray out;
    // Filtering single bytes is enough: in UTF-8 the bytes of a non-ASCII character are all 0x80
    // or above, so none equals these four and such characters stay whole.
    for (const char c : name.toUtf8()) {
        if (c != '"' && c != '\r' && c != '\n' && c != '\\')
            out += c;
    }
    return out;
}

QCoro::Task<MultipartUpload::Reply> MultipartUpload::post(QNetworkAccessManager *network, Request request)
{
    Reply result;
    // Written here rather than by QHttpMultiPart, whose body the network stack would send again after a
    // dropped connection: an upload goes out once per send.
    auto body = std::make_unique<OnceBody>();
    // A fresh random id for each upload keeps the boundary from turning up inside the content.
    // Each part starts with "--" and the boundary; the closing line adds a second "--".
    const QByteArray boundary = "kestrivel-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray dash = "--" + boundary + "\r\n";
    for (const auto &[name, value] : request.fields) {
        body->append(dash + "Content-Disposition: form-data; name=\"" + headerFileName(name) + "\"\r\n\r\n"
                     + value.toUtf8() + "\r\n");
    }
    body->append(dash + "Content-Disposition: form-data; name=\"" + headerFileName(request.file.field)
                 + "\"; filename=\"" + headerFileName(request.file.name) + "\"\r\nContent-Type: "
                 + request.file.contentType + "\r\n\r\n");
    if (request.file.path.isEmpty()) {
        body->append(request.file.bytes);
    } else {
        auto *file = new QFile(request.file.path);
        // Opened before the request exists, so an unreadable file ends as Failed with its reason
        // and nothing is sent.
        if (!file->open(QIODevice::ReadOnly)) {
            result.errorText = file->errorString();
            delete file;
            co_return result;
        }
        body->append(file);
    }
    // The leading line break belongs to the delimiter, not to the file, so the content ends
    // exactly at its last byte.
    body->append("\r\n--" + boundary + "--\r\n");

    QNetworkRequest req(request.url);
    if (request.token)
        req.setRawHeader("Authorization", "Bearer " + request.token->toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    body->prepare(req);
    QNetworkReply *reply = network->post(req, body.get());
    // The network stack reads the body while sending, so it must live as long as the reply; as its
    // child it is deleted with it.
    body.release()->setParent(reply);
    QPointer<QNetworkReply> guard(reply);

    bool timedOut = false;
    QTimer headTimer;
    QTimer bodyTimer;
    headTimer.setSingleShot(true);
    bodyTimer.setSingleShot(true);
    const auto expire = [&timedOut, guard] {
        // Set before abort(), which emits finished and so may resume the wait below at once.
        timedOut = true;
        if (guard)
            guard->abort();
    };
    QObject::connect(&headTimer, &QTimer::timeout, reply, expire);
    QObject::connect(&bodyTimer, &QTimer::timeout, reply, expire);
    const std::optional<std::chrono::milliseconds> bodyTimeout = request.bodyTimeout;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &headTimer, [&headTimer, &bodyTimer, bodyTimeout] {
        // The signal can come more than once; after the first the head timer is stopped, so the
        // body's time is not restarted.
        if (!headTimer.isActive())
            return;
        headTimer.stop();
        if (bodyTimeout)
            bodyTimer.start(*bodyTimeout);
    });
    headTimer.start(request.headTimeout);

    // No limit here (-1): the two timers end the wait by aborting the reply.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    headTimer.stop();
    bodyTimer.stop();
    if (!guard)
        co_return result;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    // Tested before the status, since a reply aborted during its body already has a valid one, and
    // its partial body would pass as an answer.
    if (timedOut) {
        result.outcome = Reply::Outcome::TimedOut;
        co_return result;
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes from 200 up are HTTP statuses answered by the service; below are transport failures, also those
    // that cut a body short after its head. A refusal stays a refusal when the service closes the connection
    // on the rest of a large upload after it.
    const bool refused = statusAttr.isValid() && statusAttr.toInt() >= 400;
    // Status 200 with a connection closed midway (error 2) fails, as the body is incomplete;
    // status 413 with the same error is answered.
    if (!statusAttr.isValid() || (!refused && reply->error() != QNetworkReply::NoError && reply->error() < 200)) {
        result.errorText = reply->errorString();
        co_return result;
    }
    result.outcome = Reply::Outcome::Answered;
    result.status = statusAttr.toInt();
    result.body = reply->readAll();
    co_return result;
}
