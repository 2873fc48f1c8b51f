// The navigation family: what is shown (channel, tab, filter, selection, information panel, pages) and the ways
// into a chat from elsewhere: a direct chat, the AI bot, a conversation by id, deep links and QR texts.
#include "navigation.h"

#include "app_state.h"
#include "family_value.h"
#include "page_host.h"
#include "ui_flags.h"

#include "config/environment_config.h"
#include "core/models/json_read.h"

#include <QCoroSignal>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noConnectionCheck = u"No connection. Check your internet."_s;

int createdId(const QJsonObject &reply)
{
    return JsonRead::intOr(reply.value("conversation_id"_L1), 0);
}

std::optional<QString> checkCreated(const QJsonObject &reply)
{
    // A reply can be ok and still lack a usable id, which createdId reads as 0. postThenReload
    // then ends with this text before it reloads the conversations.
    if (createdId(reply) <= 0)
        return u"Could not open this chat"_s;
    return std::nullopt;
}

} // namespace

Navigation::Navigation(AppState &root)
    : QObject(&root)
    , m_root(root)
{
}

// Sets the tab alone. Unlike setTab() it neither closes pages nor calls notify(), so the ways into
// a chat can combine it with their own steps.
void Navigation::showTab(Tab tab)
{
    setFamilyValue(this, m_tab, tab, &Navigation::tabChanged);
}

void Navigation::showChannel(Channel channel)
{
    // The accent first: whoever follows the channel finds it in place.
    UiFlags::instance()->setWhatsAppAccent(channel == Channel::WhatsApp);
    setFamilyValue(this, m_channel, channel, &Navigation::channelChanged);
}

void Navigation::setSelection(std::optional<int> id)
{
    setFamilyValue(this, m_selectedId, id, &Navigation::selectedIdChanged);
}

void Navigation::setInfoOpen(bool open)
{
    setFamilyValue(this, m_infoOpen, open, &Navigation::infoOpenChanged);
}

void Navigation::showSelection(int id)
{
    // Compared before setSelection() overwrites the old id: the panel closes when another
    // conversation is shown and stays open when the same one is chosen again.
    if (m_selectedId != id)
        setInfoOpen(false);
    closePages();
    setSelection(id);
}

void Navigation::setTab(Tab tab)
{
    // Done before the comparison, so choosing the current tab again still returns to the first
    // page.
    closePages();
    if (tab == m_tab)
        return;
    showTab(tab);
    m_root.notify();
}

void Navigation::setFilter(Filter filter)
{
    setFamilyValue(this, m_filter, filter, &Navigation::filterChanged);
    showTab(Tab::Chats);
    m_root.notify();
}

void Navigation::setChannel(Channel channel)
{
    if (channel == m_channel)
        return;
    showChannel(channel);
    // The open conversation was chosen under the channel being left, so it is dropped before the
    // screens are notified.
    setSelection(std::nullopt);
    m_root.notify();
    if (isWa()) {
        // Neither call is awaited: the channel is already switched and announced, and the results
        // arrive later.
        m_root.store()->loadWaConversations(false);
        m_root.account()->waStatus();
    }
}

void Navigation::toggleInfo()
{
    setInfoOpen(!m_infoOpen);
    m_root.notify();
}

void Navigation::closeInfo()
{
    if (!m_infoOpen)
        return;
    setInfoOpen(false);
    m_root.notify();
}

// Takes away one layer per call: the top page, else the information panel, else the selection.
// With a page, the panel and a conversation open, it takes three calls to reach no selection.
void Navigation::clearSelection()
{
    if (m_pageHost && m_pageHost->canPop()) {
        m_pageHost->pop();
        return;
    }
    if (m_infoOpen)
        setInfoOpen(false);
    else
        setSelection(std::nullopt);
    m_root.notify();
}

void Navigation::setPageHost(PageHost *host)
{
    m_pageHost = host;
}

PageHost *Navigation::pageHost() const
{
    return m_pageHost;
}

void Navigation::closePages()
{
    if (m_pageHost)
        m_pageHost->popToFirst();
}

// Pushes the page and waits until its result is closed, then hands over the value. Without a page
// host it returns none at once.
QCoro::Task<std::optional<QVariant>> Navigation::openPage(QVariant page, QColor bg)
{
    QPointer<PageHost> host = m_pageHost;
    if (!host)
        co_return std::nullopt;
    // Deleted later: the page's result may be handed over from inside its own `closed` emission.
    std::unique_ptr<PageResult, void (*)(PageResult *)> result(new PageResult, [](PageResult *r) { r->deleteLater(); });
    // A stack that goes away closes its pages without a value.
    QObject::connect(host, &QObject::destroyed, result.get(), [r = result.get()] { r->close(); });
    PageRoute route;
    route.page = page;
    route.background = bg;
    route.forward = m_root.timings().pageForward;
    route.reverse = m_root.timings().pageReverse;
    route.result = result.get();
    host->push(route);
    // The result may already be closed when push() returns; waiting for a signal that has passed
    // would never end.
    if (!result->isClosed())
        co_await qCoro(result.get(), &PageResult::closed);
    co_return result->value();
}

// The view switches before openDirect runs, so the Chats tab shows even when opening the chat
// fails. openDirect alone changes the tab only once it has a conversation to select.
QCoro::Task<std::optional<QString>> Navigation::openDirectInChats(int userId)
{
    closePages();
    showChannel(Channel::Kestrivel);
    showTab(Tab::Chats);
    const std::optional<QString> opened = co_await openDirect(userId);
    co_return opened;
}

// The shared start of creating a chat: post, check the reply, reload the conversations. When
// `goOn` is false the caller returns `error` as it is; an empty one means a silent stop, because
// this object is gone or the session has changed.
QCoro::Task<Navigation::PostReply> Navigation::postThenReload(QString path, QJsonObject body, ReplyCheck check)
{
    QPointer self(this);
    // Taken before the request and compared after each wait, so a reply that arrives after a
    // change of session does not touch the new one.
    const quint64 session = m_root.session();
    ApiRequestOptions options;
    options.method = ApiMethod::Post;
    options.body = std::move(body);
    options.timeout = m_root.timings().navigationRequestTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self)
        co_return PostReply{};
    if (!result.ok())
        co_return PostReply{.error = result.messageOr(noConnectionCheck)};
    if (check) {
        if (std::optional<QString> failed = check(result.value()))
            co_return PostReply{.error = std::move(failed)};
    }
    if (!m_root.isCurrent(session))
        co_return PostReply{};
    // Reloaded before the caller goes on, so that the conversation just created can be found in
    // the store when it is looked up or selected.
    co_await m_root.store()->loadConversations(true);
    if (!self || !m_root.isCurrent(session))
        co_return PostReply{};
    co_return PostReply{.goOn = true, .reply = result.value()};
}

QCoro::Task<std::optional<QString>> Navigation::openDirect(int userId)
{
    showChannel(Channel::Kestrivel);
    const auto existing = std::find_if(m_root.store()->chats().cbegin(), m_root.store()->chats().cend(),
                                       [userId](const Conv &c) { return !c.isGroup() && c.otherUserId == userId; });
    // A direct chat already in the list is opened without asking the service to create one. Groups
    // are passed over whatever their otherUserId.
    if (existing != m_root.store()->chats().cend()) {
        const int id = existing->id;
        showTab(Tab::Chats);
        co_await m_root.store()->select(id);
        co_return std::nullopt;
    }

    const QJsonObject body{{u"user_id"_s, userId}};
    const PostReply posted = co_await postThenReload(u"conversations.php?action=create_direct"_s, body, &checkCreated);
    if (!posted.goOn)
        co_return posted.error;
    // Above zero here, since checkCreated has turned down the rest.
    const int id = createdId(posted.reply);
    showTab(Tab::Chats);
    co_await m_root.store()->select(id);
    co_return std::nullopt;
}

QCoro::Task<void> Navigation::openConversation(int id)
{
    closePages();
    const auto has = [id](const QList<Conv> &list) {
        return std::any_of(list.begin(), list.end(), [id](const Conv &c) { return c.id == id; });
    };
    // WhatsApp is chosen only for an id found in its list alone. An id in both lists, or in
    // neither, opens under Kestrivel.
    showChannel(has(m_root.store()->waChats()) && !has(m_root.store()->chats()) ? Channel::WhatsApp : Channel::Kestrivel);
    showTab(Tab::Chats);
    co_await m_root.store()->select(id);
}

QCoro::Task<std::optional<QString>> Navigation::openAiBot()
{
    // No check is passed, because a reply without an id can still succeed: the bot is also
    // recognised by its flag in the reloaded list.
    const PostReply posted = co_await postThenReload(u"ai.php?action=setup_bot"_s, QJsonObject{});
    if (!posted.goOn)
        co_return posted.error;

    const QJsonObject &reply = posted.reply;
    const QJsonValue idValue = JsonRead::isMissing(reply.value("conversation_id"_L1)) ? reply.value("id"_L1)
                                                                                     : reply.value("conversation_id"_L1);
    const int wanted = JsonRead::intOr(idValue, 0);
    const auto bot = std::find_if(m_root.store()->chats().cbegin(), m_root.store()->chats().cend(),
                                  [wanted](const Conv &c) { return c.isAiBot || c.id == wanted; });
    // Tested before the view is touched, so a failure leaves the pages, channel and tab as they
    // were.
    if (bot == m_root.store()->chats().cend())
        co_return u"Could not open Kestrivel AI"_s;
    // Copied out because the iterator points into the store's list, which can change during the
    // steps that follow.
    const int id = bot->id;
    closePages();
    showChannel(Channel::Kestrivel);
    showTab(Tab::Chats);
    co_await m_root.store()->select(id);
    co_return std::nullopt;
}

std::optional<QString> Navigation::deepLinkName(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid() || url.scheme().toLower() != u"kestrivel")
        return std::nullopt;
    QStringList parts;
    const QString host = url.host().toLower();
    if (!host.isEmpty())
        parts.append(host);
    // Split while still encoded and decoded piece by piece, so a %2F inside a segment becomes a
    // slash in the name and does not start a new part.
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        parts.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    if (parts.size() < 2 || (parts[0] != u"chat" && parts[0] != u"s"))
        return std::nullopt;
    return parts[1].toLower();
}

QCoro::Task<void> Navigation::handleUrl(QString link)
{
    QPointer self(this);
    const quint64 session = m_root.session();
    // A link that cannot be parsed at all is a failure, not a stop: the window still comes forward.
    if (!QUrl(link).isValid()) {
        m_root.window()->bringToFront(false);
        co_return;
    }
    const std::optional<QString> wanted = deepLinkName(link);
    // A valid URL that is not a chat link changes nothing, and the window stays where it is.
    if (!wanted)
        co_return;
    const QString name = *wanted;
    // Without the notification; the tab's own signal still tells the screens.
    showTab(Tab::Chats);
    closePages();

    const QString path = u"users.php?action=by_username"_s;
    ApiRequestOptions options;
    options.query = {{u"username"_s, name}};
    options.timeout = m_root.timings().navigationRequestTimeout;
    const ApiResult result = co_await m_root.api()->request(path, options);
    if (!self || !m_root.isCurrent(session))
        co_return;
    int id = 0;
    if (result.ok()) {
        const QJsonValue user = result.value().value("user"_L1);
        if (user.isObject())
            id = JsonRead::intOr(user.toObject().value("id"_L1), 0);
    }
    // The search is the second way to find the user, taken when the request failed as well as when
    // its reply had no usable id.
    if (id < 1) {
        const QList<Person> people = co_await m_root.account()->findPeople(name);
        if (!self || !m_root.isCurrent(session))
            co_return;
        for (const Person &p : people) {
            // The search may return near matches, so only an equal name counts. `name` is already
            // in lower case from deepLinkName, so one side is converted here.
            if (p.username && p.username->toLower() == name)
                id = p.id;
        }
    }
    const int myId = m_root.sessionState()->myId();
    // One's own link opens the chat with oneself if it is in the list. It does not go through
    // openDirect, which would ask the service to create a missing one.
    if (id > 0 && id == myId) {
        const auto own = std::find_if(m_root.store()->chats().cbegin(), m_root.store()->chats().cend(),
                                      [myId](const Conv &c) { return !c.isGroup() && c.otherUserId == myId; });
        if (own != m_root.store()->chats().cend()) {
            const int convId = own->id;
            co_await m_root.store()->select(convId);
        }
    } else if (id > 0) {
        co_await openDirect(id);
    }
    if (!self)
        co_return;
    // Also reached when no user was found: the window then comes forward on the Chats tab without
    // a new selection.
    m_root.window()->bringToFront(false);
}

// Tries a device link first, then a profile link, then a bare name, and fills at most one field;
// an empty result means the text is none of these.
Navigation::QrRequest Navigation::readQrText(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression deviceLink(u"link\\?token=([A-Za-z0-9]+)"_s);
    if (const QRegularExpressionMatch m = deviceLink.match(t); m.hasMatch())
        return {.deviceToken = m.captured(1)};

    // The web host is the service host; ECMAScript meaning: \z is the end of the text, digits are ASCII.
    const QRegularExpression profileLink(u"(?:/s/|"_s + QRegularExpression::escape(EnvironmentConfig::serviceHost())
                                         + u"/|chat/)([A-Za-z0-9_.]{3,32})"_s);
    // Must cover the whole text, unlike the link patterns: "@sam_1" gives "sam_1", while "ab" is
    // too short and "sam 1" has a space.
    static const QRegularExpression bareName(u"\\A@?([A-Za-z0-9_.]{3,32})\\z"_s);
    if (const QRegularExpressionMatch m = profileLink.match(t); m.hasMatch())
        return {.userName = m.captured(1)};
    if (const QRegularExpressionMatch b = bareName.match(t); b.hasMatch())
        return {.userName = b.captured(1)};
    return {};
}

// The returned text is shown for good and bad news alike: "Device linked" comes back the same way
// as an error. None means that a user name was passed on to handleUrl.
QCoro::Task<std::optional<QString>> Navigation::openFromQr(QString text)
{
    QPointer self(this);
    const QrRequest qr = readQrText(text);
    if (!qr.deviceToken.isEmpty()) {
        const QString path = u"qr.php?action=scan"_s;
        ApiRequestOptions options;
        options.method = ApiMethod::Post;
        options.body = QJsonObject{{u"token"_s, qr.deviceToken}};
        options.timeout = m_root.timings().navigationRequestTimeout;
        const ApiResult result = co_await m_root.api()->request(path, options);
        if (!self)
            co_return std::nullopt;
        if (!result.ok())
            co_return result.messageOr(u"No connection"_s);
        // Only a JSON true counts; 1 or the string "true" is a different type and falls through to
        // the error text.
        if (result.value().value("success"_L1) == QJsonValue(true))
            co_return u"Device linked"_s;
        co_return JsonRead::textOrNone(result.value().value("error"_L1)).value_or(u"Could not link the device"_s);
    }
    if (qr.userName.isEmpty())
        co_return u"This is not a Kestrivel QR"_s;
    // The patterns admit only ASCII letters, digits, underscore and dot, so the name needs no
    // encoding in the link.
    const QString link = u"kestrivel://chat/"_s + qr.userName;
    co_await handleUrl(link);
    co_return std::nullopt;
}

// True means the key was used up here, by closing one layer; false leaves it to the caller.
bool Navigation::handleEscape()
{
    if (m_root.disposed() || m_root.sessionState()->stage() != AppState::AuthStage::LoggedIn)
        return false;
    // A call or an open image viewer lies over the chats, so nothing beneath it is closed.
    if (m_root.window()->inCallMode() || UiFlags::instance()->imageViewerOpen())
        return false;
    if (m_pageHost && m_pageHost->canPop()) {
        m_pageHost->pop();
        return true;
    }
    // With nothing open, clearSelection() would still notify and the key would count as used,
    // hence the test first.
    if (m_infoOpen || m_selectedId) {
        clearSelection();
        return true;
    }
    return false;
}

