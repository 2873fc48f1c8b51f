#include "multipart_upload.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

std::optional<QJsonObject> MultipartUpload::Reply::object() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

QByteArray MultipartUpload::headerFileName(const QString &name)
{
    QByteArray out;
    for (const char c : name.toUtf8()) {
        if (c != '"' && c != '\r' && c != '\n' && c != '\\')
            out += c;
    }
    return out;
}

QCoro::Task<MultipartUpload::Reply> MultipartUpload::post(QNetworkAccessManager *network, Request request)
{
    Reply result;
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : request.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + name.toUtf8() + '"'));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QByteArray("form-data; name=\"" + request.file.field.toUtf8() + "\"; filename=\""
                                  + headerFileName(request.file.name) + '"'));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, request.file.contentType);
    if (request.file.path.isEmpty()) {
        filePart.setBody(request.file.bytes);
    } else {
        auto *file = new QFile(request.file.path, multipart.get());
        if (!file->open(QIODevice::ReadOnly)) {
            result.errorText = file->errorString();
            co_return result;
        }
        filePart.setBodyDevice(file);
    }
    multipart->append(filePart);

    QNetworkRequest req(request.url);
    if (request.token)
        req.setRawHeader("Authorization", "Bearer " + request.token->toUtf8());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network->post(req, multipart.get());
    multipart.release()->setParent(reply);
    QPointer<QNetworkReply> guard(reply);

    bool timedOut = false;
    QTimer headTimer;
    QTimer bodyTimer;
    headTimer.setSingleShot(true);
    bodyTimer.setSingleShot(true);
    const auto expire = [&timedOut, guard] {
        timedOut = true;
        if (guard)
            guard->abort();
    };
    QObject::connect(&headTimer, &QTimer::timeout, reply, expire);
    QObject::connect(&bodyTimer, &QTimer::timeout, reply, expire);
    const std::optional<std::chrono::milliseconds> bodyTimeout = request.bodyTimeout;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &headTimer, [&headTimer, &bodyTimer, bodyTimeout] {
        if (!headTimer.isActive())
            return;
        headTimer.stop();
        if (bodyTimeout)
            bodyTimer.start(*bodyTimeout);
    });
    headTimer.start(request.headTimeout);

    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    headTimer.stop();
    bodyTimer.stop();
    if (!guard)
        co_return result;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });

    if (timedOut) {
        result.outcome = Reply::Outcome::TimedOut;
        co_return result;
    }
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes from 200 up are HTTP statuses answered by the service; below are transport failures, also those
    // that cut a body short after its head.
    if (!statusAttr.isValid() || (reply->error() != QNetworkReply::NoError && reply->error() < 200)) {
        result.errorText = reply->errorString();
        co_return result;
    }
    result.outcome = Reply::Outcome::Answered;
    result.status = statusAttr.toInt();
    result.body = reply->readAll();
    co_return result;
}
