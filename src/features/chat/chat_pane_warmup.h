#pragma once

#include "core/state/app_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

class MessageListModel;
class QQmlComponent;
class QQmlIncubator;

// The first conversation opened in a process used to pay for loading the pane's types and for building its
// shaders and glyphs, most of a second on software GL. Shortly after the home screen is first drawn, this makes
// the real chat pane over a few sample messages of its own, in slices, draws it once just outside the window at
// the pane slot's size and clip, and deletes it. It stops at once when a conversation opens or the user signs
// out, and its pane never outlives it: a pane still being built is cancelled through its incubator and deleted
// whole.
class ChatPaneWarmup : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppState *state READ state WRITE setState NOTIFY stateChanged REQUIRED)
    // Where a conversation's pane stands: the sample pane takes its size and clip.
    Q_PROPERTY(QQuickItem *slot READ slot WRITE setSlot NOTIFY slotChanged REQUIRED)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)

public:
    enum class Phase {
        Waiting,  // for the home screen's first frame and the delay after it
        Building, // the pane and its rows are incubated
        Drawing,  // the pane is in the scene, waiting for its frame to be swapped
        Done,
        Stopped, // a conversation opened, the user signed out, or nothing to warm up
    };
    Q_ENUM(Phase)

    struct Timings
    {
        // After the home screen's first frame, so that it is never slowed by the warm-up.
        std::chrono::milliseconds afterFirstFrame{500};
        // Polls (16 ms apart) for the rows' own incubations to end before whatever is built is drawn.
        int maxRowWaits = 120;
    };

    explicit ChatPaneWarmup(QObject *parent = nullptr);
    ~ChatPaneWarmup() override;

    AppState *state() const { return m_state; }
    void setState(AppState *state);
    QQuickItem *slot() const { return m_slot; }
    void setSlot(QQuickItem *slot);
    Phase phase() const { return m_phase; }
    const Timings &timings() const { return m_timings; }
    // A delay under way is started again with the new one.
    void setTimings(const Timings &timings);
    // What every warm-up made from now on starts with (a test holds the warm-up before the first frame).
    static void setDefaultTimings(const Timings &timings);
    static Timings defaultTimings();
    // The sample pane while it is built or drawn; none before and after.
    QQuickItem *pane() const;

    void classBegin() override {}
    void componentComplete() override;

    // The messages the sample pane shows, oldest first: both sides, two days, a reply, reactions, a call, a file,
    // a deleted and an edited message; `myId` is the signed-in user's id.
    static QList<Msg> sampleMessages(int myId, const QDateTime &now);

Q_SIGNALS:
    void stateChanged();
    void slotChanged();
    void phaseChanged();

private:
    class Incubator;

    // No conversation open, and not signed out.
    bool live() const;
    void arm();
    void begin();
    void create();
    void incubated();
    void rowsBuilt();
    void afterFrame();
    static void clearFocus(QQuickItem *item);
    void finish(Phase phase);
    // Cancels whatever is under way and deletes the pane whole.
    void teardown();
    void setPhase(Phase phase);

    Timings m_timings;
    QPointer<AppState> m_state;
    QPointer<QQuickItem> m_slot;
    QPointer<QQuickWindow> m_window;
    Phase m_phase = Phase::Waiting;
    bool m_complete = false;
    bool m_armed = false;
    QTimer m_delay;
    QTimer m_poll;
    int m_waits = 0;
    std::unique_ptr<MessageListModel> m_messages;
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<Incubator> m_incubator;
    // Holds the pane, out of the window until it is drawn just outside it; owned here.
    std::unique_ptr<QQuickItem> m_holder;
    QPointer<QQuickItem> m_pane;
    int m_frames = 0;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_frameConnection;
};
