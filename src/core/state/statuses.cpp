// The statuses family: the status groups, text and media posts (the media uploaded first) and marking a status
// viewed.
#include "statuses.h"

#include "app_state.h"
#include "family_value.h"
#include "upload_types.h"

#include "config/environment_config.h"
#include "core/models/json_read.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown for a timeout in either half of a media post, the upload or the post that follows.
const QString tooLong = u"Upload took too long. Check your internet and try again."_s;

// The user's own group never counts, even when it is not all viewed.
bool unseenIn(const QList<StatusGroup> &groups)
{
    return std::any_of(groups.cbegin(), groups.cend(), [](const StatusGroup &g) { return !g.isMe && !g.allViewed; });
}

// The text of a failed status post (`prefix` before the transfer's detail); none when it was posted.
std::optional<QString> failedPostText(const ApiResult &result, const QString &timedOut, const QString &prefix)
{
    // The service's own message wins, then the caller's timeout text; only what is left gets the
    // prefix and the transfer's detail.
    if (result.isApiError())
        return result.exception().message;
    if (result.isTimeout())
        return timedOut;
    if (!result.ok())
        return prefix + result.detail();
    return std::nullopt;
}

} // namespace

// The root becomes the QObject parent, and this object the parent of the four models, so ownership
// runs from the root down to the models.
Statuses::Statuses(AppState &root)
    : QObject(&root)
    , m_root(root)
    , m_myStatusModel(new StatusGroupModel(StatusGroupModel::Section::Mine, this))
    , m_recentStatusModel(new StatusGroupModel(StatusGroupModel::Section::Recent, this))
    , m_viewedStatusModel(new StatusGroupModel(StatusGroupModel::Section::Viewed, this))
    , m_storyGroupModel(new StatusGroupModel(StatusGroupModel::Section::Stories, this))
{
}

void Statuses::setStatusLoading(bool loading)
{
    setFamilyValue(this, m_statusLoading, loading, &Statuses::statusLoadingChanged);
}

void Statuses::setStatusGroups(QList<StatusGroup> groups)
{
    // The models and the unseen flag are derived from m_statusGroups, so they are refreshed only
    // after it is stored, and not at all when setFamilyValue() returns false.
    if (!setFamilyValue(this, m_statusGroups, std::move(groups), &Statuses::statusGroupsChanged))
        return;
    // Each model gets the full list and filters it by its own section.
    for (StatusGroupModel *model : {m_myStatusModel, m_recentStatusModel, m_viewedStatusModel, m_storyGroupModel})
        model->show(m_statusGroups);
    setFamilyValue(this, m_hasUnseenStatuses, unseenIn(m_statusGroups), &Statuses::hasUnseenStatusesChanged);
}

QString Statuses::statusPostPath() const
{
    return m_root.navigation()->isWa() ? u"whatsapp-relay.php?action=wa_post_status"_s : u"statuses.php?action=post"_s;
}

QCoro::Task<void> Statuses::loadStatuses()
{
    // This object may be destroyed, or the sign-in replaced, while the request is awaited. The
    // guarded pointer and the session number taken now let the resumed code notice both.
    QPointer self(this);
    const quint64 session = m_root.session();
    setStatusLoading(true);
    m_root.notify();
    const QString path = u"statuses.php?action=list"_s;
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Get, {});
    const ApiResult result = co_await m_root.api()->request(path, options);
    // self is tested first because m_root is reached through this object. A reply to an earlier
    // session must not fill the groups of the current one.
    if (!self || !m_root.isCurrent(session))
        co_return;
    if (result.ok()) {
        // Anything but a list of objects is a failed load: the groups shown stay.
        if (std::optional<QList<StatusGroup>> groups = StatusGroup::listFromReply(result.value()))
            setStatusGroups(std::move(*groups));
    }
    // Reached after a good list, a malformed one and a failed request alike, so none of them
    // leaves the loading flag set.
    setStatusLoading(false);
    m_root.notify();
}

// Posts the text, then reloads the groups before returning, so on success the caller resumes after
// the reload has ended. None is also returned when this object is gone.
QCoro::Task<std::optional<QString>> Statuses::postTextStatus(QString text, QString bgColor)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    const QString path = statusPostPath();
    const QJsonObject body{{u"content"_s, text}, {u"type"_s, u"text"_s}, {u"bg_color"_s, bgColor}};
    ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    options.once = true;
    const ApiResult result = ApiResult::confirmed(co_await m_root.api()->request(path, options));
    if (!self)
        co_return std::nullopt;
    // Tested before the session, so a failure text reaches the caller even after the sign-in has
    // changed; a changed session only skips the reload.
    if (auto failed = failedPostText(result, u"The server took too long. Try again."_s, u"Could not post: "_s))
        co_return failed;
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    co_await loadStatuses();
    co_return std::nullopt;
}

// Takes the media as bytes in memory. The content type is left to postStatusUpload(), which works
// it out from the file name.
QCoro::Task<std::optional<QString>> Statuses::postMediaStatus(QByteArray bytes, QString fileName, QString caption)
{
    MultipartUpload::File file;
    file.name = fileName;
    file.bytes = std::move(bytes);
    const std::optional<QString> result = co_await postStatusUpload(file, caption);
    co_return result;
}

// Like postMediaStatus(), but passes the file's path and leaves its bytes empty.
QCoro::Task<std::optional<QString>> Statuses::postMediaStatusAt(QString path, QString fileName, QString caption)
{
    MultipartUpload::File file;
    file.name = fileName;
    file.path = path;
    const std::optional<QString> result = co_await postStatusUpload(file, caption);
    co_return result;
}

// Uploads the file, takes the media address from the reply, posts a status that refers to it and
// reloads the groups. A failure at either request ends the task with its text.
QCoro::Task<std::optional<QString>> Statuses::postStatusUpload(MultipartUpload::File file, QString caption)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    ApiClient *api = m_root.api();
    // Kept in a local because file is moved into the request below, while the status type is still
    // derived from it after the upload.
    const QByteArray contentType = UploadTypes::contentTypeFor(file.name);
    file.contentType = contentType;
    MultipartUpload::Request request;
    // Uploads go to the service's own script in both channels; only the post differs.
    request.url = QUrl(api->apiBase() + u"/statuses.php?action=upload"_s);
    request.token = api->token();
    request.file = std::move(file);
    request.headTimeout = m_root.timings().statusUploadHeadTimeout;
    request.bodyTimeout = m_root.timings().statusUploadBodyTimeout;
    const MultipartUpload::Reply reply = co_await MultipartUpload::post(api->network(), request);
    if (!self)
        co_return std::nullopt;
    if (reply.timedOut())
        co_return tooLong;
    if (!reply.answered())
        co_return u"Upload failed: "_s + reply.errorText;
    // Tested before the body is read, so a file that is too large gets its own text whatever the
    // server sent with the status.
    if (reply.status == 413)
        co_return MultipartUpload::tooLarge;
    const std::optional<QJsonObject> answer = reply.object();
    const QString status = QString::number(reply.status);
    // A body that is not an object leaves only the status to report: 502 gives "Upload failed
    // (server answered 502)".
    if (!answer)
        co_return u"Upload failed (server answered "_s + status + u')';
    const QString url = JsonRead::text(answer->value("url"_L1));
    // An error status never counts as uploaded, whatever its body says.
    if (!reply.statusOk() || !JsonRead::flag(answer->value("success"_L1)) || url.isEmpty()) {
        // The reply's error text comes first, then its message, then the bare status, as in
        // "Upload failed (500)".
        if (auto error = JsonRead::textOrNone(answer->value("error"_L1)))
            co_return *error;
        co_return JsonRead::textOrNone(answer->value("message"_L1)).value_or(u"Upload failed ("_s + status + u')');
    }
    // The file is already uploaded here, but no status is made from it once the session has
    // changed; the caller gets none, as on success.
    if (!m_root.isCurrent(session))
        co_return std::nullopt;

    // A path such as "/media/a.jpg" gets the site origin put before it; an address without a
    // leading slash is sent unchanged.
    const QString mediaUrl = url.startsWith(u'/') ? EnvironmentConfig::siteOrigin() + url : url;
    const QString path = statusPostPath();
    // The caption travels as the content. The type follows from the file name: "clip.mp4" is
    // video/mp4 and so posted as "video".
    const QJsonObject body{{u"content"_s, caption},
                           {u"type"_s, UploadTypes::statusTypeFor(contentType)},
                           {u"media_url"_s, mediaUrl},
                           {u"bg_color"_s, u"#000000"_s}};
    ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, body);
    options.once = true;
    const ApiResult posted = ApiResult::confirmed(co_await api->request(path, options));
    if (!self)
        co_return std::nullopt;
    if (auto failed = failedPostText(posted, tooLong, u"Upload failed: "_s))
        co_return failed;
    if (!m_root.isCurrent(session))
        co_return std::nullopt;
    co_await loadStatuses();
    co_return std::nullopt;
}

// The outcome is ignored and the stored groups are not touched, so the viewed marks and
// hasUnseenStatuses change only with a later loadStatuses(). Ids of zero or less send nothing.
QCoro::Task<void> Statuses::markStatusViewed(int statusId)
{
    if (statusId <= 0)
        co_return;
    const ApiRequestOptions options = m_root.requestOptions(ApiMethod::Post, QJsonObject{{u"status_id"_s, statusId}});
    const ApiResult result = co_await m_root.api()->request(u"statuses.php?action=view"_s, options);
    Q_UNUSED(result);
}
