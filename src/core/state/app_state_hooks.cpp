// The root's hooks into the process: the Escape key and the window, the deep links the router hands over, the
// call window's hooks and the WhatsApp caller lookup (wa_peer.h).
#include "app_state.h"

#include "app_window.h"
#include "call_window_hooks.h"
#include "core/calls/wa_call_controller.h"
#include "core/system/url_router.h"
#include "ui_flags.h"
#include "wa_peer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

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
        if (key->key() != Qt::Key_Escape || key->isAutoRepeat())
            return false;
        QKeyEvent override(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                           key->nativeVirtualKey(), key->nativeModifiers(), key->text());
        override.ignore();
        QCoreApplication::sendEvent(watched, &override);
        if (override.isAccepted())
            return false;
        return m_handle();
    }

private:
    std::function<bool()> m_handle;
};

} // namespace

void AppState::refreshWaCallsIfUnavailable()
{
    if (m_hookedWaCalls && !m_hookedWaCalls->available())
        m_hookedWaCalls->refresh();
}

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
        app->installEventFilter(new EscapeKeyFilter([self] { return self && self->m_navigation->handleEscape(); }, this));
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

CallWindowHooks *AppState::createCallHooks()
{
    auto *hooks = new CallWindowHooks(m_window, m_timings.ringRecheck, this);
    connect(hooks, &CallWindowHooks::changed, this, &AppState::notify);
    return hooks;
}

void AppState::subscribeDeepLinks()
{
    UrlRouter *router = UrlRouter::instance();
    if (!m_deepLinkSub) {
        m_deepLinkSub = connect(router, &UrlRouter::linkPushed, this, [this](const QString &link) {
            if (!m_disposed)
                m_navigation->handleUrl(link);
        });
    }
    if (const std::optional<QString> pending = router->take()) {
        QTimer::singleShot(m_timings.deepLinkDelay, this, [this, link = *pending] {
            if (!m_disposed)
                m_navigation->handleUrl(link);
        });
    }
}

void AppState::hookCalls(CallController *peer, WaCallController *wa)
{
    m_hookedWaCalls = wa;
    wa->setPeerResolver([this](const QString &digits) {
        const auto [name, avatar] = waPeerIn(m_store->waChats(), m_store->chats(), digits);
        return std::pair{name, avatar ? QUrl(*avatar) : QUrl()};
    });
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
        connect(peer, &CallController::phaseChanged, m_callHooks, &CallWindowHooks::onCallChanged);
        connect(wa, &WaCallController::phaseChanged, m_callHooks, &CallWindowHooks::onWaCallChanged);
    }
    wa->refresh();
}
