/*
 * Derives what the panel shows from AppState on each read, keeping no copy of the groups. Changes
 * of the groups, of their loading and of the signed-in user all come out as groupsChanged, which
 * makes QML read the derived properties again. Opening a group leads to the viewer or, for an own
 * group without statuses, through post() into the posting() coroutine, which waits for the
 * composer and then posts. That coroutine can outlive the panel, so after a wait it goes by its
 * own guarded pointers.
 */
#include "status_panel_controller.h"

#include "core/api/abs_url.h"
#include "status_pages.h"
#include "status_rules.h"

#include <QJSValue>

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<StatusGroup> firstOwn(const QList<StatusGroup> &groups)
{
    for (const StatusGroup &g : groups) {
        if (g.isMe)
            return g;
    }
    return std::nullopt;
}

} // namespace

StatusPanelController::StatusPanelController(QObject *parent)
    : QObject(parent)
{
}

void StatusPanelController::setState(AppState *state)
{
    if (m_state == state)
        return;
    if (m_state) {
        disconnect(m_state, nullptr, this, nullptr);
        disconnect(m_state->statuses(), nullptr, this, nullptr);
    }
    m_state = state;
    if (m_state) {
        const Statuses *statuses = m_state->statuses();
        connect(statuses, &Statuses::statusGroupsChanged, this, &StatusPanelController::groupsChanged);
        connect(statuses, &Statuses::statusLoadingChanged, this, &StatusPanelController::groupsChanged);
        // The placeholder in ownGroup takes its avatar from the signed-in user, so a change there
        // alters the own row even when no group has changed.
        connect(m_state->sessionState(), &SessionState::meChanged, this, &StatusPanelController::groupsChanged);
    }
    Q_EMIT stateChanged();
    Q_EMIT groupsChanged();
}

StatusGroup StatusPanelController::ownGroup() const
{
    if (!m_state)
        return {};
    if (std::optional<StatusGroup> own = firstOwn(m_state->statuses()->statusGroups()))
        return *own;
    // Built anew for each read and not added to the state's groups. Its empty status list makes
    // ownSubtitle ask for a first status and makes open() go to the composer.
    StatusGroup placeholder;
    placeholder.displayName = u"Me"_s;
    placeholder.isMe = true;
    if (const std::optional<Me> &me = m_state->sessionState()->me(); me && me->avatar)
        placeholder.avatar = absUrl(*me->avatar);
    return placeholder;
}

QString StatusPanelController::ownSubtitle() const
{
    return StatusRules::ownSubtitle(int(ownGroup().statuses.size()));
}

QString StatusPanelController::ownAvatar() const
{
    return ownGroup().avatarText();
}

bool StatusPanelController::ownUnseen() const
{
    return ownGroup().unseen();
}

bool StatusPanelController::spinnerOnly() const
{
    return m_state && m_state->statuses()->statusLoading() && m_state->statuses()->statusGroups().isEmpty();
}

bool StatusPanelController::othersEmpty() const
{
    if (!m_state)
        return true;
    const QList<StatusGroup> &groups = m_state->statuses()->statusGroups();
    // all_of is true for an empty list, so having no groups at all counts as empty too. During the
    // first load this and spinnerOnly are therefore both true.
    return std::all_of(groups.cbegin(), groups.cend(), [](const StatusGroup &g) { return g.isMe; });
}

void StatusPanelController::load()
{
    if (m_state)
        m_state->statuses()->loadStatuses();
}

void StatusPanelController::open(const StatusGroup &group)
{
    if (!m_state)
        return;
    if (!group.statuses.isEmpty()) {
        m_state->navigation()->openPage(StatusPages::viewerPage(m_state, group), Qt::black);
        return;
    }
    // Somebody else's group without statuses does nothing here.
    if (group.isMe)
        post();
}

void StatusPanelController::post()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without anyone holding it.
    posting();
}

QCoro::Task<void> StatusPanelController::posting()
{
    // Both are taken before the first wait, because `this` and m_state may be gone when the
    // coroutine resumes.
    QPointer self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const std::optional<QVariant> closed =
        co_await state->navigation()->openPage(StatusPages::composerPage(), QColor::fromRgba(StatusPages::composerBackground));
    // A panel that went meanwhile (the window crossed the wide layout's width) takes only its message with
    // it: what the user wrote is still posted.
    if (!state || !closed || !closed->isValid() || closed->isNull())
        co_return;
    // From QML the value may still be a script object.
    const QVariantMap result = closed->metaType() == QMetaType::fromType<QJSValue>()
                                   ? closed->value<QJSValue>().toVariant().toMap()
                                   : closed->toMap();
    const QString text = result.value(u"text"_s).toString();
    const QString file = result.value(u"file"_s).toString();
    std::optional<QString> error;
    if (file.isEmpty()) {
        error = co_await state->statuses()->postTextStatus(text, result.value(u"bgColor"_s).toString());
    } else {
        QString name = result.value(u"fileName"_s).toString();
        if (name.isEmpty())
            name = u"status.jpg"_s;
        error = co_await state->statuses()->postMediaStatusAt(file, name, text);
    }
    if (self && error)
        Q_EMIT self->message(*error);
}
