// Statuses and AI requests of AppState: the status groups, text and media posts (the media uploaded first),
// marking a status viewed, translation and voice-note transcripts.
#include "app_state.h"

#include "config/environment_config.h"
#include "core/models/json_read.h"
#include "multipart_upload.h"
#include "upload_types.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the status and AI requests as coroutines that check after each wait whether AppState still
// exists. Both media entry points build a file and hand it to postStatusUpload(), which uploads
// it, posts the returned address and then, like postTextStatus(), reloads the groups through
// loadStatuses(). The meaning of the result differs: the posting methods return an error text, and
// nullopt for success or an abandoned request, while the AI methods return the wanted text, and
// nullopt for failure.
const QString tooLong = u"Upload took too long. Check your internet and try again."_s;

} // namespace

QString AppState::statusPostPath() const
{
    return isWa() ? u"whatsapp-relay.php?action=wa_post_status"_s : u"statuses.php?action=post"_s;
}

QVariantList AppState::statusGroupsList() const
{
    QVariantList out;
    out.reserve(m_statusGroups.size());
    for (const QJsonObject &group : m_statusGroups)
        out.append(group.toVariantMap());
    return out;
}

void AppState::clearSendError()
{
    // No general change notification here, but the property's own signal still fires.
    if (!m_sendError)
        return;
    m_sendError.reset();
    // publish() compares every family, so a difference still waiting in another one is signalled
    // along with this.
    publish();
}

QCoro::Task<void> AppState::loadStatuses()
{
    QPointer self(this);
    const quint64 session = m_session;
    m_statusLoading = true;
    notify();
    const QString path = u"statuses.php?action=list"_s;
    const ApiRequestOptions options = sendOptions(ApiMethod::Get, {});
    const ApiResult result = co_await m_api->request(path, options);
    // A reply that belongs to an earlier sign-in leaves both the groups and the loading flag
    // alone.
    if (!self || !isCurrent(session))
        co_return;
    if (result.ok()) {
        const QJsonValue groups = result.value().value("groups"_L1);
        // Anything but a list of objects is a failed load: the groups shown stay.
        bool readable = JsonRead::isMissing(groups) || groups.isArray();
        // Collected apart so that a half-read reply is never shown. A missing list counts as
        // readable and empties the groups, while a list whose second entry is the number 5 stops
        // there and changes nothing.
        QList<QJsonObject> next;
        for (const QJsonValue group : groups.toArray()) {
            if (!group.isObject()) {
                readable = false;
                break;
            }
            next.append(group.toObject());
        }
        if (readable)
            m_statusGroups = next;
    }
    m_statusLoading = false;
    notify();
}

QCoro::Task<std::optional<QString>> AppState::postTextStatus(QString text, QString bgColor)
{
    QPointer self(this);
    const quint64 session = m_session;
    const QString path = statusPostPath();
    const QJsonObject body{{u"content"_s, text}, {u"type"_s, u"text"_s}, {u"bg_color"_s, bgColor}};
    ApiRequestOptions options = sendOptions(ApiMethod::Post, body);
    options.once = true;
    const ApiResult result = ApiResult::confirmed(co_await m_api->request(path, options));
    if (!self)
        co_return std::nullopt;
    // Errors are reported before the session is compared, so the caller still learns of a failed
    // post after a sign-out. The session check further down only keeps the reload from running for
    // another sign-in.
    if (result.isApiError())
        co_return result.exception().message;
    if (result.isTimeout())
        co_return u"The server took too long. Try again."_s;
    if (!result.ok())
        co_return u"Could not post: "_s + result.detail();
    if (!isCurrent(session))
        co_return std::nullopt;
    // Awaited, so the caller resumes after the reload has ended. A failed reload does not turn the
    // successful post into an error.
    co_await loadStatuses();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AppState::postMediaStatus(QByteArray bytes, QString fileName, QString caption)
{
    MultipartUpload::File file;
    file.name = fileName;
    file.bytes = std::move(bytes);
    const std::optional<QString> result = co_await postStatusUpload(file, caption);
    co_return result;
}

QCoro::Task<std::optional<QString>> AppState::postMediaStatusAt(QString path, QString fileName, QString caption)
{
    MultipartUpload::File file;
    file.name = fileName;
    // Only the path is set and the bytes stay empty, the reverse of postMediaStatus().
    file.path = path;
    const std::optional<QString> result = co_await postStatusUpload(file, caption);
    co_return result;
}

QCoro::Task<std::optional<QString>> AppState::postStatusUpload(MultipartUpload::File file, QString caption)
{
    QPointer self(this);
    const quint64 session = m_session;
    // Derived from the file name, not the content. The local copy is needed because file is moved
    // into the request, while the type is used again to choose the status type for the post.
    const QByteArray contentType = UploadTypes::contentTypeFor(file.name);
    file.contentType = contentType;
    MultipartUpload::Request request;
    // Uploads go to the service's own script in both channels; only the post differs.
    request.url = QUrl(m_api->apiBase() + u"/statuses.php?action=upload"_s);
    request.token = m_api->token();
    request.file = std::move(file);
    request.headTimeout = m_timings.statusUploadHeadTimeout;
    request.bodyTimeout = m_timings.statusUploadBodyTimeout;
    const MultipartUpload::Reply reply = co_await MultipartUpload::post(m_api->network(), request);
    if (!self)
        co_return std::nullopt;
    // The outcomes are tested from the least answer to the most: no reply in time, no reply at
    // all, a refused size, then a body that can be read.
    if (reply.timedOut())
        co_return tooLong;
    if (!reply.answered())
        co_return u"Upload failed: "_s + reply.errorText;
    // Tested before the body is parsed, because a 413 may come from the web server itself with a
    // page that is not JSON; it would then get the general text below.
    if (reply.status == 413)
        co_return MultipartUpload::tooLarge;
    const std::optional<QJsonObject> answer = reply.object();
    const QString status = QString::number(reply.status);
    // A 502 with an HTML page, for example, ends as "Upload failed (server answered 502)".
    if (!answer)
        co_return u"Upload failed (server answered "_s + status + u')';
    const QString url = JsonRead::text(answer->value("url"_L1));
    // An error status never counts as uploaded, whatever its body says.
    if (!reply.statusOk() || !JsonRead::flag(answer->value("success"_L1)) || url.isEmpty()) {
        // The service's "error" text wins, then its "message", then a general text. A 200 reply
        // with success set but no url and neither text gives "Upload failed (200)".
        if (auto error = JsonRead::textOrNone(answer->value("error"_L1)))
            co_return *error;
        co_return JsonRead::textOrNone(answer->value("message"_L1)).value_or(u"Upload failed ("_s + status + u')');
    }
    // After a change of sign-in the file is already uploaded but is not posted under the new
    // session; the caller gets nullopt, as for success.
    if (!isCurrent(session))
        co_return std::nullopt;

    // A path such as "/uploads/a.jpg" gets the site origin put in front; an address without a
    // leading slash is passed on unchanged.
    const QString mediaUrl = url.startsWith(u'/') ? EnvironmentConfig::siteOrigin() + url : url;
    const QString path = statusPostPath();
    const QJsonObject body{{u"content"_s, caption},
                           {u"type"_s, UploadTypes::statusTypeFor(contentType)},
                           {u"media_url"_s, mediaUrl},
                           {u"bg_color"_s, u"#000000"_s}};
    ApiRequestOptions options = sendOptions(ApiMethod::Post, body);
    options.once = true;
    const ApiResult posted = ApiResult::confirmed(co_await m_api->request(path, options));
    if (!self)
        co_return std::nullopt;
    if (posted.isApiError())
        co_return posted.exception().message;
    // A post that times out gives the same text as a timed-out upload, since the user sees both
    // steps as one.
    if (posted.isTimeout())
        co_return tooLong;
    if (!posted.ok())
        co_return u"Upload failed: "_s + posted.detail();
    if (!isCurrent(session))
        co_return std::nullopt;
    co_await loadStatuses();
    co_return std::nullopt;
}

QCoro::Task<void> AppState::markStatusViewed(int statusId)
{
    // An id of 0 or below is dropped without a request. The caller is told nothing about the
    // outcome.
    if (statusId <= 0)
        co_return;
    const QString path = u"statuses.php?action=view"_s;
    const QJsonObject body{{u"status_id"_s, statusId}};
    co_await fireAndForget(path, body);
}

QCoro::Task<std::optional<QString>> AppState::aiTranslate(QString text, QString lang)
{
    QPointer self(this);
    const QString path = u"ai.php?action=translate"_s;
    const QJsonObject body{{u"text"_s, text}, {u"lang"_s, lang}};
    const ApiRequestOptions options = sendOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_api->request(path, options);
    // A timeout, a service error and a vanished AppState all look the same to the caller. The
    // session is not compared, as nothing is stored here.
    if (!self || !result.ok())
        co_return std::nullopt;
    co_return JsonRead::textOrNone(result.value().value("translation"_L1));
}

QCoro::Task<std::optional<QString>> AppState::aiTranscribe(qint64 messageId)
{
    // A transcript already known is returned without a request or any suspension.
    if (const auto known = m_transcripts.find(messageId))
        co_return known;
    QPointer self(this);
    const QString path = u"ai.php?action=transcribe_text"_s;
    const QJsonObject body{{u"message_id"_s, messageId}};
    const ApiRequestOptions options = sendOptions(ApiMethod::Post, body);
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !result.ok())
        co_return std::nullopt;
    const std::optional<QString> text = JsonRead::textOrNone(result.value().value("text"_L1));
    // Only a text that was received is stored, so a message whose request failed is asked for
    // again at the next call.
    if (text)
        m_transcripts.store(messageId, *text);
    co_return text;
}
