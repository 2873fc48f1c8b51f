#include "chat_pane_warmup.h"

#include "core/state/message_list_model.h"
#include "core/system/memory_release.h"
#include "log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQmlIncubator>
#include <QQuickWindow>

using namespace Qt::Literals::StringLiterals;

namespace {
// Far above any id the service hands out, so that no row name of the sample meets a real one.
constexpr qint64 sampleIdBase = qint64(1) << 50;

// What every warm-up starts with.
ChatPaneWarmup::Timings &defaults()
{
    static ChatPaneWarmup::Timings timings;
    return timings;
}
} // namespace

// Parents the pane to the holder before its bindings run, so that its size holds from the start, and keeps hold
// of the root while it is built: a cancelled incubation leaves it to be deleted here, at once.
class ChatPaneWarmup::Incubator : public QQmlIncubator
{
public:
    explicit Incubator(ChatPaneWarmup *owner) : QQmlIncubator(Asynchronous), m_owner(owner) {}

    QPointer<QQuickItem> root;

protected:
    void setInitialState(QObject *object) override
    {
        root = qobject_cast<QQuickItem *>(object);
        if (root && m_owner->m_holder) {
            root->setParentItem(m_owner->m_holder.get());
            root->setSize(m_owner->m_holder->size());
        }
    }
    void statusChanged(Status status) override
    {
        // Queued: the incubator may be deep in its own work, and the owner may cancel it from here.
        if (status == Ready || status == Error)
            QMetaObject::invokeMethod(m_owner, &ChatPaneWarmup::incubated, Qt::QueuedConnection);
    }

private:
    ChatPaneWarmup *m_owner;
};

void ChatPaneWarmup::setDefaultTimings(const Timings &timings)
{
    defaults() = timings;
}

ChatPaneWarmup::Timings ChatPaneWarmup::defaultTimings()
{
    return defaults();
}

ChatPaneWarmup::ChatPaneWarmup(QObject *parent)
    : QObject(parent)
    , m_timings(defaults())
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, &ChatPaneWarmup::begin);
    m_poll.setInterval(16);
    connect(&m_poll, &QTimer::timeout, this, &ChatPaneWarmup::rowsBuilt);
}

ChatPaneWarmup::~ChatPaneWarmup()
{
    teardown();
}

void ChatPaneWarmup::setState(AppState *state)
{
    if (m_state == state)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_state = state;
    if (state) {
        // The selection's own signal as well as `changed`: a chat being opened ends the sample at once.
        const auto check = [this] {
            if (!live())
                finish(Phase::Stopped);
        };
        m_connections << connect(state, &AppState::changed, this, check)
                      << connect(state->store(), &ConversationStore::selectedChanged, this, check)
                      << connect(state->navigation(), &Navigation::selectedIdChanged, this, check)
                      << connect(state->sessionState(), &SessionState::stageChanged, this, check);
    }
    Q_EMIT stateChanged();
    arm();
}

void ChatPaneWarmup::setSlot(QQuickItem *slot)
{
    if (m_slot == slot)
        return;
    if (m_slot)
        disconnect(m_slot, nullptr, this, nullptr);
    m_slot = slot;
    if (slot)
        connect(slot, &QQuickItem::windowChanged, this, &ChatPaneWarmup::arm);
    Q_EMIT slotChanged();
    arm();
}

QQuickItem *ChatPaneWarmup::pane() const
{
    if (m_pane)
        return m_pane;
    return m_incubator ? m_incubator->root.data() : nullptr;
}

void ChatPaneWarmup::componentComplete()
{
    m_complete = true;
    arm();
}

void ChatPaneWarmup::setTimings(const Timings &timings)
{
    m_timings = timings;
    if (m_delay.isActive())
        m_delay.start(m_timings.afterFirstFrame);
}

bool ChatPaneWarmup::live() const
{
    if (!m_state || m_state->navigation()->selectedIdOrZero() != 0)
        return false;
    const AppState::AuthStage stage = m_state->sessionState()->stage();
    return stage != AppState::AuthStage::LoggedOut && stage != AppState::AuthStage::WaitingBrowser;
}

void ChatPaneWarmup::arm()
{
    if (m_armed || !m_complete || !m_state || !m_slot || m_phase != Phase::Waiting)
        return;
    QQuickWindow *window = m_slot->window();
    if (!window)
        return;
    m_armed = true;
    m_window = window;
    // The first frame swapped from here on shows the home screen; the delay starts with it.
    m_frameConnection = connect(window, &QQuickWindow::frameSwapped, this, [this] {
        disconnect(m_frameConnection);
        if (m_phase == Phase::Waiting)
            m_delay.start(m_timings.afterFirstFrame);
    }, Qt::QueuedConnection);
    window->update();
}

void ChatPaneWarmup::begin()
{
    if (m_phase != Phase::Waiting)
        return;
    QQmlEngine *engine = qmlEngine(this);
    if (!engine || !m_window || !m_slot || !live()) {
        finish(Phase::Stopped);
        return;
    }
    // Without a controller the engine would build the whole pane in one go; the window's slices it between
    // frames (and from now on serves every asynchronous creation of this engine, as it would in a view).
    if (!engine->incubationController())
        engine->setIncubationController(m_window->incubationController());

    const int myId = m_state->sessionState()->myId();
    m_messages = std::make_unique<MessageListModel>();
    m_messages->show(sampleMessages(myId, QDateTime::currentDateTime()));

    // Out of the window while it is built: the composer asks for the keyboard as soon as it is made, and in the
    // window that would take it from whatever has it.
    m_holder = std::make_unique<QQuickItem>();
    m_holder->setEnabled(false);
    m_holder->setClip(m_slot->clip());
    m_holder->setSize(m_slot->size());

    setPhase(Phase::Building);
    if (m_phase != Phase::Building)
        return;
    m_component = std::make_unique<QQmlComponent>(engine, QUrl(u"qrc:/qt/qml/Kestrivel/Chat/ChatPane.qml"_s),
                                                  QQmlComponent::Asynchronous);
    if (m_component->isLoading())
        connect(m_component.get(), &QQmlComponent::statusChanged, this, &ChatPaneWarmup::create);
    else
        create();
}

void ChatPaneWarmup::create()
{
    if (m_phase != Phase::Building || !m_component || m_component->isLoading() || m_incubator)
        return;
    if (!m_component->isReady()) {
        qCWarning(lcUi).noquote() << "chat pane warm-up:" << m_component->errorString();
        finish(Phase::Stopped);
        return;
    }
    m_incubator = std::make_unique<Incubator>(this);
    m_incubator->setInitialProperties({{u"appState"_s, QVariant::fromValue(m_state.data())},
                                       {u"messages"_s, QVariant::fromValue(m_messages.get())},
                                       {u"warmup"_s, true}});
    m_component->create(*m_incubator);
}

void ChatPaneWarmup::incubated()
{
    if (m_phase != Phase::Building || !m_incubator || m_incubator->isLoading() || m_pane)
        return;
    m_pane = qobject_cast<QQuickItem *>(m_incubator->object());
    if (!m_pane) {
        for (const QQmlError &error : m_incubator->errors())
            qCWarning(lcUi).noquote() << "chat pane warm-up:" << error.toString();
        finish(Phase::Stopped);
        return;
    }
    m_waits = 0;
    m_poll.start();
}

void ChatPaneWarmup::rowsBuilt()
{
    if (m_phase != Phase::Building)
        return;
    // The list makes its rows in incubations of their own, some after the pane is complete.
    const QQmlEngine *engine = qmlEngine(this);
    const QQmlIncubationController *controller = engine ? engine->incubationController() : nullptr;
    if (controller && controller->incubatingObjectCount() > 0 && ++m_waits < m_timings.maxRowWaits)
        return;
    m_poll.stop();
    m_frames = 0;
    clearFocus(m_holder.get());
    m_holder->setPosition(QPointF(m_window->width(), m_slot->mapToScene(QPointF()).y()));
    m_holder->setParentItem(m_window->contentItem());
    m_frameConnection = connect(m_window, &QQuickWindow::frameSwapped, this, &ChatPaneWarmup::afterFrame,
                                Qt::QueuedConnection);
    m_window->update();
    setPhase(Phase::Drawing);
}

void ChatPaneWarmup::clearFocus(QQuickItem *item)
{
    if (item->hasFocus())
        item->setFocus(false);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        clearFocus(child);
}

void ChatPaneWarmup::afterFrame()
{
    if (m_phase != Phase::Drawing)
        return;
    // One frame may have been synced before the pane was shown; the next one was synced with it.
    if (++m_frames < 2) {
        m_window->update();
        return;
    }
    finish(Phase::Done);
}

void ChatPaneWarmup::finish(Phase phase)
{
    if (m_phase == Phase::Done || m_phase == Phase::Stopped)
        return;
    teardown();
    // The sample pane is gone whole: what it held goes back to the system, not kept for a pane that may never come.
    releaseFreedMemory();
    setPhase(phase);
}

void ChatPaneWarmup::teardown()
{
    m_delay.stop();
    m_poll.stop();
    disconnect(m_frameConnection);
    if (m_incubator) {
        QPointer<QQuickItem> root = m_incubator->root;
        // A pane still being built is cancelled through its incubator, which drops what it made; the root goes
        // now rather than later, so that nothing half made is left to react to the state in between.
        if (m_incubator->isLoading())
            m_incubator->clear();
        m_incubator.reset();
        delete root.data();
    }
    delete m_pane.data();
    m_holder.reset();
    m_component.reset();
    m_messages.reset();
}

void ChatPaneWarmup::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

QList<Msg> ChatPaneWarmup::sampleMessages(int myId, const QDateTime &now)
{
    const int peerId = myId + 1;
    const QString peer = u"Sam Rivera"_s;
    QList<Msg> list;
    auto make = [&](int senderId, QDateTime at, QString type = u"text"_s) {
        Msg m;
        m.id = sampleIdBase + list.size() + 1;
        m.senderId = senderId;
        if (senderId != myId)
            m.senderName = peer;
        m.createdAt = at;
        m.type = type;
        m.status = u"read"_s;
        return m;
    };

    const QDateTime yesterday = now.addDays(-1);
    Msg question = make(peerId, yesterday.addSecs(-120));
    question.content = u"Are we still on for the lake trip tomorrow? \U0001F30A"_s;
    question.reactions = {{u"\U0001F44D"_s, {myId}}};
    list.append(question);

    Msg answer = make(myId, yesterday);
    answer.content = u"Yes! I'll bring the map and 2 flasks of coffee."_s;
    answer.edited = true;
    list.append(answer);

    Msg call = make(peerId, now.addSecs(-40 * 60), u"call"_s);
    call.content = u"voice|answered|75"_s;
    list.append(call);

    Msg file = make(peerId, now.addSecs(-35 * 60), u"file"_s);
    file.fileUrl = u"route-plan.pdf"_s;
    file.fileName = u"route-plan.pdf"_s;
    list.append(file);

    Msg reply = make(myId, now.addSecs(-30 * 60));
    reply.content = u"Quick question: which jetty, North or West?"_s;
    reply.replyToId = question.id;
    reply.replyContent = question.content;
    reply.replySenderName = peer;
    reply.replyType = u"text"_s;
    reply.reactions = {{u"\u2764\uFE0F"_s, {peerId}}, {u"\U0001F602"_s, {peerId}}};
    list.append(reply);

    Msg gone = make(peerId, now.addSecs(-20 * 60));
    gone.deleted = true;
    list.append(gone);

    Msg last = make(myId, now.addSecs(-60));
    last.content = u"The quick brown fox jumps over the lazy dog \u2014 10:45 at Pier 7, OK?"_s;
    last.status = u"delivered"_s;
    list.append(last);
    return list;
}
