#pragma once

// Screen tests drive the real window: the development service, the platform plugins as fakes (and nothing else),
// the root view built by createRoot() in a real window of 1240x780 or 820x780.
//
//     ScreenHarness h;
//     QVERIFY(h.start({.width = ScreenHarness::narrowWidth, .user = u"alice"_s}));   // signed in as alice
//     QTRY_VERIFY(h.find(u"home.list"_s));
//     QVERIFY(h.click(u"home.newChat"_s));
//     QVERIFY(h.type(u"newChat.search"_s, u"bob"_s));   // clicks the field, then types
//     h.key(Qt::Key_Return);
//     QVERIFY(h.screenshot(u"newChat"_s));   // KESTRIVEL_SCREENS_DIR/newChat-820.png when the folder is set
//
// - start(): starts the development service (or uses `Options::service`), seeds the fake secure store with a
//   session of `Options::user` from the service's /__test/token (none: signed out), registers the fakes (secure
//   store, window control, URL launching, notifications), shows the window and builds the root through
//   createRoot(). `Options::media` adds fake real-time media and audio, so that calls run. With `Options::root` false no root is built: showComponent() puts one element in the window,
//   with `state()` (an AppState made and initialised by the harness) at hand for its properties.
// - find(name): the first item of the window (popups included) whose objectName is `name`; names have the form
//   "<screen>.<part>". findAll(name) gives all of them. `visibleOnly` skips items that are not visible.
// - click / doubleClick / hover (an item's centre, or a point in it), type (clicks, then types each character),
//   key (one key with modifiers), keys (ASCII text as key clicks). Each returns false (with a warning saying why)
//   when the item is missing, invisible or disabled; wrap in QVERIFY.
// - grab() renders the window; screenshot(screen) writes <KESTRIVEL_SCREENS_DIR>/<screen>-<width>.png (when the
//   variable is set; true without writing otherwise).
// - Any QML warning (engine warnings, and qml/js/Qt Quick messages) fails the running test function; warnings()
//   lists those seen so far.
// - Several harnesses may live in one process (two parties); the plugin fakes and the secure store are shared by
//   all of them, so start the second one before the first has written the store, or sign it in through the screen.

#include "app/create_root.h"
#include "config/environment_config.h"
#include "core/state/app_state.h"
#include "support/dev_service.h"
#include "support/fake_desktop_notifications.h"
#include "support/fake_media.h"
#include "support/fake_secure_storage.h"
#include "support/fake_url_launcher.h"
#include "support/fake_window_control.h"
#include "support/state_wait.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <QQuickWindow>

#include <atomic>
#include <memory>

class QQmlEngine;
class QQuickWindow;

// The frames a window swaps from its construction on (the render thread counts them).
class FrameCounter
{
public:
    explicit FrameCounter(QQuickWindow *window);
    ~FrameCounter();
    // The frames swapped while waiting `ms`.
    int in(int ms);

private:
    std::atomic<int> m_frames = 0;
    QMetaObject::Connection m_connection;
};

class ScreenHarness : public QObject
{
    Q_OBJECT
public:
    static constexpr int wideWidth = 1240;
    static constexpr int narrowWidth = 820;
    static constexpr int height = 780;

    struct Options
    {
        int width = wideWidth;
        // The seeded user signed in at start ("alice", "bob", ...); empty: signed out.
        QString user;
        // A service shared with another harness; none: this harness starts its own.
        DevService *service = nullptr;
        // Build the application root; false: an empty window for showComponent().
        bool root = true;
        // Another root component (file or qrc URL) in place of the application's.
        QUrl source;
        AppState::Timings timings = defaultTimings();
        // Wait until the state has left its starting stage.
        bool waitForStage = true;
        // Real-time media, audio playback and recording as fakes (media()...): calls can run. Without, calls
        // are unavailable as on a machine without the media components.
        bool media = false;
    };

    // Short polls and time-outs for tests; no update checks.
    static AppState::Timings defaultTimings();

    ScreenHarness();
    ~ScreenHarness() override;

    bool start(const Options &options);
    bool start() { return start(Options{}); }

    // One element alone in the window (after start with `root` false): a .qml file or inline QML (imports as a
    // file in a temporary folder would have; `import Kestrivel.App` reaches the application's types), given its
    // initial (required) properties. Replaces the element shown before. Null with a warning on any error.
    QQuickItem *showComponent(const QUrl &file, const QVariantMap &properties = {});
    QQuickItem *showInline(const QByteArray &qml, const QVariantMap &properties = {});
    // Inline QML written to a file of this harness, e.g. for `Options::source`.
    QUrl inlineSource(const QByteArray &qml);

    // The window at another width (the height stays).
    void resize(int width);

    QQuickItem *find(const QString &name, bool visibleOnly = false) const;
    QList<QQuickItem *> findAll(const QString &name) const;

    bool click(const QString &name, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    // A point in the item's own coordinates.
    bool clickAt(const QString &name, QPointF point, Qt::MouseButton button = Qt::LeftButton);
    bool doubleClick(const QString &name);
    bool hover(const QString &name);
    // The pointer's shape once it moved onto `point` of the item as a mouse does, in more than one step (the window
    // sets the shape for a move before the move reaches the item); waits for `expected` while the hover is handled.
    Qt::CursorShape cursorAt(QQuickItem *item, QPointF point, Qt::CursorShape expected);
    bool type(const QString &name, const QString &text);
    // Types into whatever has the focus.
    void typeText(const QString &text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {});

    QImage grab() const;
    bool screenshot(const QString &screen) const;

    // Every status the signed-in `user` is shown is marked viewed at the service and the statuses loaded again;
    // true once none is unseen (the story rings stand still).
    bool viewAllStatuses(const QString &user);

    QQuickWindow *window() const { return m_window.get(); }
    QQmlEngine *engine() const { return m_engine.get(); }
    // The root view, or the element shown by showComponent().
    QQuickItem *root() const { return m_root; }
    AppState *state() const { return m_state; }
    DevService &service() const { return *m_service; }
    QStringList warnings() const { return m_warnings; }
    // The next warning matching `pattern` is one the test brings about on purpose (as QTest::ignoreMessage):
    // it does not fail the test.
    void expectWarning(const QRegularExpression &pattern) { m_expected.append(pattern); }

    // The plugin fakes, shared by every harness of the process.
    static FakeSecureStorage &store();
    static FakeWindowControl &windowControl();
    static FakeUrlLauncher &browser();
    static FakeDesktopNotifications &notifications();
    static FakeRealtimeMedia &media();
    static FakeAudioPlayback &playback();
    static FakeAudioRecording &recording();

private:
    void recordWarning(const QString &message);
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QQuickItem *reachable(const QString &name) const;
    // Waits until the item is in the same place on two reads a frame apart (at most 3 s); false once it is gone.
    static bool standsStill(QQuickItem *item);
    QQuickItem *create(class QQmlComponent &component, const QVariantMap &properties);

    Options m_options;
    std::unique_ptr<DevService> m_ownService;
    DevService *m_service = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_root;
    QPointer<AppState> m_state;
    std::unique_ptr<AppState> m_ownState; // without a root
    QStringList m_warnings;
    QList<QRegularExpression> m_expected;
    int m_inline = 0;
};
