/*
 * Presents one conversation's details to the info panel. setState picks the conversation, resets
 * what belonged to the previous one and connects the store, navigation and session signals to
 * changed(). The getters hold no copy of the conversation: they look it up again on each call, so
 * a changed() is enough to bring them up to date. Only the group's members and description are
 * kept here, fetched by loadDetails and announced through membersChanged and changed.
 */
#include "info_panel_controller.h"

#include "info_rules.h"

#include "core/api/profile_link.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

InfoPanelController::InfoPanelController(QObject *parent)
    : QObject(parent)
{
}

void InfoPanelController::setState(AppState *state)
{
    if (m_state == state)
        return;
    // Without this the previous state's signals would go on refreshing a panel that has moved to
    // another state.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_state = state;
    // The selection is read once here; the connections below do not read it again, so the panel
    // stays on this conversation when another is selected. Zero means none.
    m_convId = state ? state->navigation()->selectedIdOrZero() : 0;
    m_members.clear();
    m_description.clear();
    m_query.clear();
    m_searchOpen = false;
    if (state) {
        const auto refresh = [this] { Q_EMIT changed(); };
        for (const auto signal : ConversationStore::shownSignals())
            m_connections << connect(state->store(), signal, this, refresh);
        // The channel matters because voiceEnabled depends on isWa(), and the user because myId()
        // comes from the session.
        m_connections << connect(state->navigation(), &Navigation::channelChanged, this, refresh)
                      << connect(state->sessionState(), &SessionState::meChanged, this, refresh);
    }
    // Signalled only after the fields are reset and the connections made, so that readers see the
    // new conversation and no old members.
    Q_EMIT changed();
    Q_EMIT membersChanged();
    const std::optional<Conv> conv = conversation();
    // Details are fetched for groups only, and not for those that exist on the local network
    // alone.
    if (conv && conv->isGroup() && !conv->lanOnly)
        loadDetails();
}

std::optional<Conv> InfoPanelController::conversation() const
{
    return m_state ? m_state->store()->conversation(m_convId) : std::nullopt;
}

int InfoPanelController::myId() const
{
    return m_state ? m_state->sessionState()->myId() : 0;
}

QCoro::Task<void> InfoPanelController::loadDetails()
{
    QPointer self(this);
    m_loading = true;
    Q_EMIT membersChanged();
    const std::optional<GroupDetails> details = co_await m_state->store()->groupDetails(m_convId);
    if (!self)
        co_return;
    // A failed load leaves members and description as they were, but loading still ends below.
    if (details) {
        m_members = details->members;
        m_description = details->description;
    }
    m_loading = false;
    Q_EMIT membersChanged();
    Q_EMIT changed();
}

bool InfoPanelController::isGroup() const
{
    const auto c = conversation();
    return c && c->isGroup();
}

QString InfoPanelController::title() const
{
    const auto c = conversation();
    return c ? c->title : QString();
}

QString InfoPanelController::avatar() const
{
    const auto c = conversation();
    return c ? c->avatar.value_or(QString()) : QString();
}

bool InfoPanelController::online() const
{
    const auto c = conversation();
    // conversation() is empty without a state, so testing c first also guards the use of m_state.
    // The other getters that reach through m_state rely on the same order.
    return c && m_state->store()->peerOnline(*c);
}

bool InfoPanelController::verified() const
{
    const auto c = conversation();
    return c && c->verified;
}

QString InfoPanelController::subtitle() const
{
    const auto c = conversation();
    if (!c)
        return {};
    return InfoRules::subtitle(c->isGroup(), memberCount(), c->username, m_state->store()->peerOnline(*c));
}

bool InfoPanelController::voiceEnabled() const
{
    const auto c = conversation();
    // Calls need a direct chat with a known user id, off the WhatsApp channel and not limited to
    // the local network.
    return c && !c->isGroup() && !c->lanOnly && !m_state->navigation()->isWa() && c->otherUserId.has_value();
}

bool InfoPanelController::shareShown() const
{
    const auto c = conversation();
    return c && !c->isGroup() && !c->username.isEmpty();
}

int InfoPanelController::otherUserId() const
{
    const auto c = conversation();
    return c ? c->otherUserId.value_or(0) : 0;
}

QString InfoPanelController::aboutText() const
{
    const auto c = conversation();
    return InfoRules::aboutText(c ? c->statusMessage : QString());
}

QString InfoPanelController::phone() const
{
    const auto c = conversation();
    // Trimming only decides whether there is a number at all; the phone is returned as stored.
    return c && !c->phone.trimmed().isEmpty() ? c->phone : QString();
}

QString InfoPanelController::profileLink() const
{
    const auto c = conversation();
    if (!c || c->username.isEmpty())
        return {};
    // The leading :: reaches the free function, which this method's own name would otherwise hide.
    return ::profileLink(AppState::webHost(), c->username);
}

QVariantList InfoPanelController::members() const
{
    QVariantList rows;
    const int me = myId();
    // Filtering happens on each read, so m_members stays complete and a new query needs only
    // membersChanged.
    for (const QVariantMap &m : InfoRules::filterMembers(m_members, m_query))
        rows.append(InfoRules::memberRow(m, me));
    return rows;
}

void InfoPanelController::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    Q_EMIT membersChanged();
}

void InfoPanelController::setQuery(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Compared after trimming, so typing a space after "ann" causes no refresh.
    if (m_query == trimmed)
        return;
    m_query = trimmed;
    Q_EMIT membersChanged();
}

bool InfoPanelController::copyProfileLink() const
{
    const QString link = profileLink();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Returns false when there is no link or no clipboard, so the caller can tell that nothing was
    // copied.
    if (link.isEmpty() || !clipboard)
        return false;
    clipboard->setText(link);
    return true;
}

int InfoPanelController::memberToOpen(int userId, bool hasId) const
{
    // Zero means that nothing opens. With own id 7, member 9 gives 9, while member 7 or a row
    // without an id gives 0.
    return hasId && userId != myId() ? userId : 0;
}
