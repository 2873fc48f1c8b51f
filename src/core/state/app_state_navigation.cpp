// Navigation of AppState: tab, channel, filter, information panel, the pane's page stack, opening chats from
// elsewhere, deep links and QR texts, the Escape key, and the WhatsApp caller lookup.
#include "app_state.h"

#include "app_window.h"
#include "call_window_hooks.h"
#include "config/environment_config.h"
#include "core/calls/wa_call_controller.h"
#include "core/models/json_read.h"
#include "page_host.h"
#include "core/system/url_router.h"
#include "ui_flags.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Moves the user between channels, tabs, pages and conversations, whether the request comes from a
// screen, a link, a QR text or the Escape key, and ties the window and the call controllers to the
// root. The plain setters change the shared tab, channel, selection and panel state and then
// notify. The opening coroutines end in select; those that use the server first take the session,
// and after a wait they check that the root still exists and the sign-in is current before
// changing that state. QR profile links are turned into deep links, so both take the path through
// handleUrl and openDirect.
const QString noConnectionCheck = u"No connection. Check your internet."_s;

// The application-wide Escape key handler. Each key press reaches the application's filters once for its
// window and again for every item it is passed on to; only the window's delivery counts. As with any
// application shortcut, the focused element comes first: the window passes a ShortcutOverride to it and to the
// elements it sits in, and one that accepts it (an open menu, dialog or card) gets the key instead.
class EscapeKeyFilter : public QObject
{
public:
    EscapeKeyFilter(std::function<bool()> handle, QObject *parent)
        : QObject(parent)
        , m_handle(std::move(handle))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Without the repeat test, holding the key down would close one layer after another.
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat())
            return false;
        QKeyEvent override(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text());
        // A new event starts out accepted; cleared here, the flag read after the synchronous send
        // tells whether an element claimed the key.
        override.ignore();
        QCoreApplication::sendEvent(watched, &override);
        if (override.isAccepted())
            return false;
        // True swallows the key press; false lets it travel on to the window's items.
        return m_handle();
    }

private:
    std::function<bool()> m_handle;
};

QString asciiDigits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // QChar::isDigit would also take digits of other scripts, which the comparisons of phone
        // numbers do not expect.
        if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

} // namespace

// Sets the channel and its accent colour together, but neither notifies nor touches the selection;
// that is left to the caller.
void AppState::applyChannel(const QString &channel)
{
    m_channel = channel;
    UiFlags::instance()->setWhatsAppAccent(channel == u"whatsapp");
}

void AppState::setTab(const QString &tab)
{
    // Pages close even when the tab stays the same, so choosing the current tab again leads back
    // to its first page.
    closePages();
    if (tab == m_tab)
        return;
    m_tab = tab;
    notify();
}

void AppState::setFilter(const QString &filter)
{
    m_filter = filter;
    // A filter applies to the chat list, so choosing one also brings that tab forward.
    m_tab = u"chats"_s;
    notify();
}

void AppState::setChannel(const QString &channel)
{
    if (channel == m_channel)
        return;
    applyChannel(channel);
    // The open conversation is looked up by id among the rows of the channel shown, so the id is
    // not carried over to the other channel.
    m_selectedId.reset();
    notify();
    if (channel == u"whatsapp") {
        loadWaConversations(false);
        m_account->waStatus();
    }
}

void AppState::toggleInfo()
{
    m_infoOpen = !m_infoOpen;
    notify();
}

void AppState::closeInfo()
{
    if (!m_infoOpen)
        return;
    m_infoOpen = false;
    notify();
}

// Takes away one layer per call: the top page, else the information panel, else the selected
// conversation. With a page, the panel and a chat open, three calls are needed to get back to the
// bare list.
void AppState::clearSelection()
{
    if (m_pageHost && m_pageHost->canPop()) {
        m_pageHost->pop();
        return;
    }
    if (m_infoOpen)
        m_infoOpen = false;
    else
        m_selectedId.reset();
    notify();
}

void AppState::setPageHost(PageHost *host)
{
    m_pageHost = host;
}

PageHost *AppState::pageHost() const
{
    return m_pageHost;
}

void AppState::closePages()
{
    if (m_pageHost)
        m_pageHost->popToFirst();
}

// Pushes a page and waits until it closes, giving its value, or nullopt at once when there is no
// page stack. After the wait only the local result is read, so the root may be gone by then.
QCoro::Task<std::optional<QVariant>> AppState::openPage(QVariant page, QColor bg)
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
    route.forward = m_timings.pageForward;
    route.reverse = m_timings.pageReverse;
    route.result = result.get();
    host->push(route);
    // The page may already have closed during push; its signal would then be past, and waiting for
    // it would never end.
    if (!result->isClosed())
        co_await qCoro(result.get(), &PageResult::closed);
    co_return result->value();
}

// The text returned is openDirect's error message for the user; nullopt means there is nothing to
// report. The tab and channel change before the request, so they stay changed when it fails.
QCoro::Task<std::optional<QString>> AppState::openDirectInChats(int userId)
{
    closePages();
    applyChannel(u"kestrivel"_s);
    m_tab = u"chats"_s;
    const std::optional<QString> opened = co_await openDirect(userId);
    co_return opened;
}

void AppState::refreshWaCallsIfUnavailable()
{
    if (m_hookedWaCalls && !m_hookedWaCalls->available())
        m_hookedWaCalls->refresh();
}

// Opens the one-to-one chat with a user: an existing one from the loaded list without a create
// request, otherwise one created on the server. Returns an error text, or nullopt when the chat
// was opened or the attempt was dropped because the root or the sign-in went away.
QCoro::Task<std::optional<QString>> AppState::openDirect(int userId)
{
    QPointer self(this);
    const quint64 session = m_session;
    applyChannel(u"kestrivel"_s);
    const auto existing = std::find_if(m_chats.cbegin(), m_chats.cend(),
                                       [userId](const Conv &c) { return !c.isGroup() && c.otherUserId == userId; });
    if (existing != m_chats.cend()) {
        // Copied before the wait, since the list may change during it and leave the iterator
        // dangling.
        const int id = existing->id;
        m_tab = u"chats"_s;
        co_await select(id);
        co_return std::nullopt;
    }

    const QString path = u"conversations.php?action=create_direct"_s;
    ApiRequestOptions options;
    options.method = ApiMethod::Post;
    options.body = QJsonObject{{u"user_id"_s, userId}};
    options.timeout = m_timings.navigationRequestTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    if (!self)
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnectionCheck);
    // A missing or unusable id reads as 0 and is reported as a failure.
    const int id = JsonRead::intOr(result.value().value("conversation_id"_L1), 0);
    if (id <= 0)
        co_return u"Could not open this chat"_s;
    if (!isCurrent(session))
        co_return std::nullopt;
    // The list is loaded again before select, so that the conversation just created can be among
    // its rows.
    co_await loadConversations(true);
    if (!self || !isCurrent(session))
        co_return std::nullopt;
    m_tab = u"chats"_s;
    co_await select(id);
    co_return std::nullopt;
}

QCoro::Task<void> AppState::openConversation(int id)
{
    closePages();
    const auto has = [id](const QList<Conv> &list) {
        return std::any_of(list.begin(), list.end(), [id](const Conv &c) { return c.id == id; });
    };
    // WhatsApp is chosen only for an id found in its list alone; an id in both lists, or in
    // neither, goes to the other channel.
    applyChannel(has(m_waChats) && !has(m_chats) ? u"whatsapp"_s : u"kestrivel"_s);
    m_tab = u"chats"_s;
    co_await select(id);
}

// Has the server set up the bot's conversation, reloads the list and opens the bot from it. Pages,
// channel and tab change only once the bot is found, so a failure leaves the user in place.
QCoro::Task<std::optional<QString>> AppState::openAiBot()
{
    QPointer self(this);
    const quint64 session = m_session;
    const QString path = u"ai.php?action=setup_bot"_s;
    ApiRequestOptions options;
    options.method = ApiMethod::Post;
    options.body = QJsonObject{};
    options.timeout = m_timings.navigationRequestTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    if (!self)
        co_return std::nullopt;
    if (!result.ok())
        co_return result.messageOr(noConnectionCheck);
    if (!isCurrent(session))
        co_return std::nullopt;
    co_await loadConversations(true);
    if (!self || !isCurrent(session))
        co_return std::nullopt;

    const QJsonObject &reply = result.value();
    // The reply's conversation_id takes precedence; id is read only when that is missing.
    const QJsonValue idValue = JsonRead::isMissing(reply.value("conversation_id"_L1)) ? reply.value("id"_L1)
                                                                                     : reply.value("conversation_id"_L1);
    const int wanted = JsonRead::intOr(idValue, 0);
    // The first row that carries the bot flag or the replied id wins, so the bot is still found by
    // its flag when the reply held no usable id.
    const auto bot = std::find_if(m_chats.cbegin(), m_chats.cend(),
                                  [wanted](const Conv &c) { return c.isAiBot || c.id == wanted; });
    if (bot == m_chats.cend())
        co_return u"Could not open Kestrivel AI"_s;
    const int id = bot->id;
    closePages();
    applyChannel(u"kestrivel"_s);
    m_tab = u"chats"_s;
    co_await select(id);
    co_return std::nullopt;
}

// Gives the lower-case user name of a chat link, or nullopt for other links. Host "chat" with path
// "/Anna" yields the parts "chat" and "Anna", hence "anna"; without a host, the path "/s/anna"
// gives the same name. Further segments are ignored.
std::optional<QString> AppState::deepLinkName(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid() || url.scheme().toLower() != u"kestrivel")
        return std::nullopt;
    QStringList parts;
    const QString host = url.host().toLower();
    if (!host.isEmpty())
        parts.append(host);
    // Split while still encoded and decoded afterwards, so an escaped slash (%2F) stays inside its
    // segment.
    for (const QString &segment : url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        parts.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    if (parts.size() < 2 || (parts[0] != u"chat" && parts[0] != u"s"))
        return std::nullopt;
    return parts[1].toLower();
}

// Resolves the name in a link to a user id, first by exact lookup and then by people search, and
// opens the chat. When nobody is found the window still comes forward, on the chats tab; a valid
// link of another kind does nothing.
QCoro::Task<void> AppState::handleUrl(QString link)
{
    QPointer self(this);
    const quint64 session = m_session;
    // A link that cannot be parsed at all is a failure, not a stop: the window still comes forward.
    if (!QUrl(link).isValid()) {
        m_window->bringToFront(false);
        co_return;
    }
    const std::optional<QString> wanted = deepLinkName(link);
    if (!wanted)
        co_return;
    const QString name = *wanted;
    // Without the notification; the tab's own signal still tells the screens.
    m_tab = u"chats"_s;
    publish();
    closePages();

    const QString path = u"users.php?action=by_username"_s;
    ApiRequestOptions options;
    options.query = {{u"username"_s, name}};
    options.timeout = m_timings.navigationRequestTimeout;
    const ApiResult result = co_await m_api->request(path, options);
    if (!self || !isCurrent(session))
        co_return;
    int id = 0;
    if (result.ok()) {
        const QJsonValue user = result.value().value("user"_L1);
        if (user.isObject())
            id = JsonRead::intOr(user.toObject().value("id"_L1), 0);
    }
    // Reached both when the lookup failed and when it knew no such user. The search may return
    // near matches, so only a user name equal to the wanted one, ignoring case, is taken.
    if (id < 1) {
        const QList<Person> people = co_await m_account->findPeople(name);
        if (!self || !isCurrent(session))
            co_return;
        for (const Person &p : people) {
            if (p.username && p.username->toLower() == name)
                id = p.id;
        }
    }
    const int myId = m_me ? m_me->id : 0;
    // A link to oneself opens an existing chat with oneself but never creates one.
    if (id > 0 && id == myId) {
        const auto own = std::find_if(m_chats.cbegin(), m_chats.cend(),
                                      [myId](const Conv &c) { return !c.isGroup() && c.otherUserId == myId; });
        if (own != m_chats.cend()) {
            const int convId = own->id;
            co_await select(convId);
        }
    } else if (id > 0) {
        // The error text is dropped here, as a link has no caller to show it to.
        co_await openDirect(id);
    }
    if (!self)
        co_return;
    m_window->bringToFront(false);
}

// Sorts a scanned text into a device token or a user name; both stay empty when it is neither.
// "chat/anna" and "@anna" both give "anna", while "@ab" is too short for a name.
AppState::QrRequest AppState::readQrText(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression deviceLink(u"link\\?token=([A-Za-z0-9]+)"_s);
    // Tested before the profile pattern, which would read the "link" after the service host and
    // its slash as a user name.
    if (const QRegularExpressionMatch m = deviceLink.match(t); m.hasMatch())
        return {.deviceToken = m.captured(1)};

    // The web host is the service host; ECMAScript meaning: \z is the end of the text, digits are ASCII.
    const QRegularExpression profileLink(u"(?:/s/|"_s + QRegularExpression::escape(EnvironmentConfig::serviceHost())
                                         + u"/|chat/)([A-Za-z0-9_.]{3,32})"_s);
    static const QRegularExpression bareName(u"\\A@?([A-Za-z0-9_.]{3,32})\\z"_s);
    if (const QRegularExpressionMatch m = profileLink.match(t); m.hasMatch())
        return {.userName = m.captured(1)};
    if (const QRegularExpressionMatch b = bareName.match(t); b.hasMatch())
        return {.userName = b.captured(1)};
    return {};
}

// Returns the text to show, which for a device token includes the success message. For a profile
// it returns nullopt, since handleUrl reports no outcome.
QCoro::Task<std::optional<QString>> AppState::openFromQr(QString text)
{
    QPointer self(this);
    const QrRequest qr = readQrText(text);
    if (!qr.deviceToken.isEmpty()) {
        const QString path = u"qr.php?action=scan"_s;
        ApiRequestOptions options;
        options.method = ApiMethod::Post;
        options.body = QJsonObject{{u"token"_s, qr.deviceToken}};
        options.timeout = m_timings.navigationRequestTimeout;
        const ApiResult result = co_await m_api->request(path, options);
        if (!self)
            co_return std::nullopt;
        if (!result.ok())
            co_return result.messageOr(u"No connection"_s);
        // Only the JSON value true counts as success; 1 or "true" leads to the error text.
        if (result.value().value("success"_L1) == QJsonValue(true))
            co_return u"Device linked"_s;
        co_return JsonRead::textOrNone(result.value().value("error"_L1)).value_or(u"Could not link the device"_s);
    }
    if (qr.userName.isEmpty())
        co_return u"This is not a Kestrivel QR"_s;
    // The characters allowed in a scanned name need no percent-encoding, so it can be appended as
    // it is.
    const QString link = u"kestrivel://chat/"_s + qr.userName;
    co_await handleUrl(link);
    co_return std::nullopt;
}

// Null selects the service window. The call hooks follow the new window, but the callbacks set by
// hookEsc stay on the window it found, so another window has to be set before hookEsc runs.
void AppState::setWindow(AppWindow *window)
{
    m_window = window ? window : AppWindow::service();
    m_callHooks->setWindow(m_window);
}

void AppState::hookEsc()
{
    if (m_escHooked)
        return;
    m_escHooked = true;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QPointer self(this);
        // The filter is a child of the root and leaves the application with it.
        app->installEventFilter(new EscapeKeyFilter([self] { return self && self->handleEscape(); }, this));
    }
    QPointer self(this);
    m_window->setOnChanged([self] {
        if (self)
            self->notify();
    });
    m_window->setOnBlur([self] {
        if (self)
            self->m_callHooks->onWindowBlur();
    });
}

// Returns whether the key was used. During a call shown in the window, or with the image viewer
// open, it is left to them; otherwise one layer closes, and with nothing left to close the key
// passes on.
bool AppState::handleEscape()
{
    if (m_disposed || m_stage != AuthStage::LoggedIn)
        return false;
    if (m_window->inCallMode() || UiFlags::instance()->imageViewerOpen())
        return false;
    if (m_pageHost && m_pageHost->canPop()) {
        m_pageHost->pop();
        return true;
    }
    if (m_infoOpen || m_selectedId) {
        clearSelection();
        return true;
    }
    return false;
}

CallPhase AppState::lastCallPhase() const
{
    return m_callHooks->lastCallPhase();
}

bool AppState::lastCallOutgoing() const
{
    return m_callHooks->lastCallOutgoing();
}

// Gives a conversation's number as bare digits: from its phone field when that has at least 8,
// else from a user name such as "wa_15550100123", else empty. "wa_1234567" has only 7 digits and
// gives nothing.
QString AppState::waPhoneOf(const Conv &conv)
{
    const QString digits = asciiDigits(conv.phone);
    if (digits.size() >= 8)
        return digits;
    static const QRegularExpression shadowName(u"\\Awa_?([0-9]{8,15})\\z"_s);
    const QRegularExpressionMatch m = shadowName.match(conv.username);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::pair<QString, std::optional<QString>> AppState::waPeer(const QString &number) const
{
    return waPeerIn(m_waChats, m_chats, number);
}

// Finds a caller's title and avatar by the last nine digits, so that numbers with and without a
// country code meet: "+1 555 010 0123" gives the tail "550100123", which a stored "5550100123"
// ends with. WhatsApp chats are searched first, so their title wins; groups are skipped.
std::pair<QString, std::optional<QString>> AppState::waPeerIn(const QList<Conv> &waChats, const QList<Conv> &chats,
                                                              const QString &number)
{
    const QString digits = asciiDigits(number);
    if (digits.size() < 8)
        return {QString(), std::nullopt};
    const QString tail = digits.right(9);
    for (const QList<Conv> *list : {&waChats, &chats}) {
        for (const Conv &c : *list) {
            if (c.isGroup())
                continue;
            const QString phone = waPhoneOf(c);
            // Of the row's number at least nine digits are required, even when the caller's number
            // has eight and the tail is therefore shorter.
            if (phone.size() >= 9 && phone.endsWith(tail))
                return {c.title, c.avatar};
        }
    }
    return {QString(), std::nullopt};
}

// Runs as a member initializer, so m_window as well as the timings must be declared before
// m_callHooks.
CallWindowHooks *AppState::createCallHooks()
{
    auto *hooks = new CallWindowHooks(m_window, m_timings.ringRecheck, this);
    connect(hooks, &CallWindowHooks::changed, this, &AppState::notify);
    return hooks;
}

void AppState::onCallChanged()
{
    m_callHooks->onCallChanged();
}

void AppState::onWaCallChanged()
{
    m_callHooks->onWaCallChanged();
}

void AppState::subscribeDeepLinks()
{
    UrlRouter *router = UrlRouter::instance();
    // Connected once, however often the app is entered; a link waiting in the router is asked for
    // every time.
    if (!m_deepLinkSub) {
        m_deepLinkSub = connect(router, &UrlRouter::linkPushed, this, [this](const QString &link) {
            if (!m_disposed)
                handleUrl(link);
        });
    }
    if (const std::optional<QString> pending = router->take()) {
        // With the root as context, the timer's call is dropped if the root is destroyed first;
        // the flag covers the time between dispose and destruction.
        QTimer::singleShot(m_timings.deepLinkDelay, this, [this, link = *pending] {
            if (!m_disposed)
                handleUrl(link);
        });
    }
}

void AppState::hookCalls(CallController *peer, WaCallController *wa)
{
    m_hookedWaCalls = wa;
    // The lists are read when a caller is looked up, so chats loaded later are found too.
    wa->setPeerResolver([this](const QString &digits) {
        const auto [name, avatar] = waPeer(digits);
        return std::pair{name, avatar ? QUrl(*avatar) : QUrl()};
    });
    // Runs again with each sign-in; a second connection would deliver every phase change twice.
    if (!m_callsHooked) {
        m_callsHooked = true;
        QPointer<CallController> peerCall = peer;
        QPointer<WaCallController> waCall = wa;
        m_callHooks->setPeerCallReader([peerCall] {
            if (!peerCall)
                return CallWindowHooks::PeerCall{};
            return CallWindowHooks::PeerCall{peerCall->phase(), peerCall->isOutgoing(), peerCall->peerName()};
        });
        m_callHooks->setWaCallReader([waCall] {
            if (!waCall)
                return CallWindowHooks::WaCall{};
            return CallWindowHooks::WaCall{waCall->phase(), waCall->peerName()};
        });
        // Only phase edges matter to the hooks; the duration ticks of a running call stay with the controllers.
        connect(peer, &CallController::phaseChanged, this, &AppState::onCallChanged);
        connect(wa, &WaCallController::phaseChanged, this, &AppState::onWaCallChanged);
    }
    // Outside the guard, so each entry into the app asks for the bridge's state anew.
    wa->refresh();
}
