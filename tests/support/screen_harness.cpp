/*
 * Drives a real window for tests: start() readies a development service, the configuration, the
 * fake plugins, a session and the window, then builds the root view or a bare state. Lookups walk
 * the window's item tree by objectName anew on each call, and input goes to the window as QTest
 * mouse and key events. QML complaints come by two routes, the engine's warnings signal and the
 * process-wide message handler, and both end in recordWarning(), which fails the running test
 * unless the warning was expected. The list of live harnesses, the fakes and the plugin registry
 * belong to the whole process. Input and the showing of elements need a start() that succeeded.
 */
#include "screen_harness.h"

#include "app/create_root.h"
#include "core/storage/session_store.h"
#include "core/system/window_service.h"
#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <iterator>

using namespace Qt::Literals::StringLiterals;

namespace {

// Kept in order of construction, so last() is the newest harness, the one that messageHandler()
// charges with a warning.
QList<ScreenHarness *> &harnesses()
{
    static QList<ScreenHarness *> list;
    return list;
}

// What was installed before the first harness came: messageHandler() passes each message on to it,
// and the last harness to go puts it back.
QtMessageHandler previousHandler = nullptr;

// Binding to port 0 lets the system choose a free one. The socket closes on return, so that the
// number can then be bound by whoever is given it. UDP and TCP ports are counted apart, hence the
// flag.
quint16 freePort(bool udp)
{
    if (udp) {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        return socket.localPort();
    }
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Messages of the QML engine and of Qt Quick that engine warnings do not already carry.
bool isQmlMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // This also drops the qInfo() echo of engine errors made in start(): its text holds ".qml:"
    // and would otherwise be recorded a second time.
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QLatin1StringView category(context.category ? context.category : "");
    // Some of Qt Quick's own warnings carry no category, only their class's name.
    static const QLatin1StringView uncategorised[] = {"DelegateModel"_L1, "QQml"_L1, "QQuick"_L1};
    // These are prefixes, so "QQuick" also covers a message starting with "QQuickItem".
    const bool fromQtQuick = std::any_of(std::begin(uncategorised), std::end(uncategorised),
                                         [&](QLatin1StringView head) { return message.startsWith(head); });
    // Text holding ".qml:" counts whatever its category, so an error that names a file and a line
    // is caught even when C++ code logs it.
    return category == "qml"_L1 || category == "js"_L1 || category.startsWith("qt.qml"_L1)
        || category.startsWith("qt.quick"_L1) || message.contains(u".qml:"_s) || message.startsWith(u"QML "_s)
        || fromQtQuick;
}

// Depth first along the visual tree, a parent before its children; find() relies on this order
// when it takes the first match. Items below a match are searched as well.
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    if (item->objectName() == name)
        out.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, name, out);
}

} // namespace

// Timings not set here keep the defaults of AppState::Timings.
AppState::Timings ScreenHarness::defaultTimings()
{
    AppState::Timings t;
    t.startUpdates = false;
    t.deepLinkDelay = std::chrono::milliseconds(20);
    t.loginPollInterval = std::chrono::milliseconds(200);
    return t;
}

ScreenHarness::ScreenHarness()
{
    // Installed for the first harness only: a second installation would return messageHandler
    // itself as the previous handler, and each message would then call it without end.
    if (harnesses().isEmpty())
        previousHandler = qInstallMessageHandler(&ScreenHarness::messageHandler);
    harnesses().append(this);
}

// The order is spelled out because the root is held by a QPointer, which deletes nothing by
// itself. If the root is already gone the pointer is null and the delete does nothing.
ScreenHarness::~ScreenHarness()
{
    // The root (and with it the state, disposed) goes before its engine and window.
    delete m_root.data();
    m_ownState.reset();
    m_window.reset();
    m_engine.reset();
    // Taken off the list only after the engine and window are gone, so that a warning raised while
    // they are torn down still finds a harness to record it.
    harnesses().removeOne(this);
    // The handler and the registry serve all live harnesses, so they are undone only with the last
    // one.
    if (harnesses().isEmpty()) {
        qInstallMessageHandler(previousHandler);
        PluginRegistry::instance().clear();
    }
}

// Like the other fakes below, made on first use and kept until the process ends, so it outlives
// each harness that registers it. start() empties this store's entries but resets nothing in the
// other fakes.
FakeSecureStorage &ScreenHarness::store()
{
    static FakeSecureStorage instance;
    return instance;
}

FakeWindowControl &ScreenHarness::windowControl()
{
    static FakeWindowControl instance;
    return instance;
}

FakeUrlLauncher &ScreenHarness::browser()
{
    static FakeUrlLauncher instance;
    return instance;
}

FakeDesktopNotifications &ScreenHarness::notifications()
{
    static FakeDesktopNotifications instance;
    return instance;
}

FakeRealtimeMedia &ScreenHarness::media()
{
    static FakeRealtimeMedia instance;
    return instance;
}

FakeAudioPlayback &ScreenHarness::playback()
{
    static FakeAudioPlayback instance;
    return instance;
}

FakeAudioRecording &ScreenHarness::recording()
{
    static FakeAudioRecording instance;
    return instance;
}

// A message does not tell which window it came from, so with two harnesses alive the newer one
// records it. Recorded or not, it is then passed on to the earlier handler.
void ScreenHarness::messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isQmlMessage(type, context, message) && !harnesses().isEmpty())
        harnesses().last()->recordWarning(message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// An expectation is used up by the first warning it matches: two equal warnings need two
// expectWarning() calls. The pattern may match anywhere in the text, and an expected warning does
// not appear in warnings().
void ScreenHarness::recordWarning(const QString &message)
{
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        if (m_expected[i].match(message).hasMatch()) {
            m_expected.removeAt(i);
            return;
        }
    }
    // qFail() marks the test as failed but, unlike the QFAIL macro, does not leave the test
    // function, so the code that raised the warning runs on.
    m_warnings.append(message);
    QTest::qFail(qPrintable(u"QML warning: "_s + message), __FILE__, __LINE__);
}

// Each step feeds the next: the service's address goes into the configuration, its token into the
// secure store, and the root or state is made last, with all of it in place. On false the harness
// is left as far as it got.
bool ScreenHarness::start(const Options &options)
{
    m_options = options;
    if (options.service) {
        // A shared service is only pointed to, so it has to outlive this harness.
        m_service = options.service;
    } else {
        m_ownService = std::make_unique<DevService>();
        if (!m_ownService->start())
            return false;
        m_service = m_ownService.get();
    }

    // The override is given without a slash at its end; the loop removes several if there are
    // several.
    QString url = m_service->baseUrl().toString();
    while (url.endsWith(u'/'))
        url.chop(1);
    EnvironmentConfig::Settings settings;
    // The top-level domain "invalid" is reserved and never resolves, so a request that went by the
    // host instead of the override would fail rather than reach a real machine.
    settings.serviceHost = u"service.invalid"_s;
    settings.serviceUrlOverride = url;
    settings.lanBind = u"127.0.0.1"_s;
    // Ports are picked anew at each start and the folder is this harness's own, so two harnesses
    // in one process get different ones.
    settings.lanUdpPort = freePort(true);
    settings.lanTcpPort = freePort(false);
    settings.instancePort = freePort(false);
    settings.supportDirOverride = m_dir.path();
    EnvironmentConfig::setForTests(settings);

    PluginRegistry &plugins = PluginRegistry::instance();
    plugins.set(QString::fromLatin1(SecureStorage::pluginName), &store());
    plugins.set(QString::fromLatin1(WindowControl::pluginName), &windowControl());
    plugins.set(QString::fromLatin1(UrlLauncher::pluginName), &browser());
    plugins.set(QString::fromLatin1(DesktopNotifications::pluginName), &notifications());
    // Without `media` the three are removed rather than merely not set: the registry is shared,
    // and an earlier harness may have left them there.
    for (auto [name, plugin] : {std::pair<const char *, QObject *>{RealtimeMedia::pluginName, &media()},
                                {AudioPlayback::pluginName, &playback()},
                                {AudioRecording::pluginName, &recording()}}) {
        if (options.media)
            plugins.set(QString::fromLatin1(name), plugin);
        else
            plugins.remove(QString::fromLatin1(name));
    }

    // Cleared for a signed-out start too, or the session of an earlier harness would still be
    // found.
    store().entries.clear();
    if (!options.user.isEmpty()) {
        // The service issues the token, so the session is one it knows. An answer without a token
        // ends the start, and the whole answer is logged to show why.
        const QJsonObject issued = m_service->control(u"token"_s, {{u"user"_s, options.user}});
        const QString token = issued.value(u"token"_s).toString();
        if (token.isEmpty()) {
            qWarning().noquote() << "no session for" << options.user << QJsonDocument(issued).toJson();
            return false;
        }
        // Both entries go under SessionStore's own keys, the user as compact JSON text.
        store().entries.insert(QString(SessionStore::tokenKey), token);
        store().entries.insert(QString(SessionStore::userKey),
                               QString::fromUtf8(QJsonDocument(issued.value(u"user"_s).toObject())
                                                     .toJson(QJsonDocument::Compact)));
    }
    // The service is one for the process, so only the first start initialises it; waitFor() runs
    // an event loop until the coroutine has finished.
    if (!WindowService::instance()->ready())
        QCoro::waitFor(WindowService::instance()->init());

    m_engine = std::make_unique<QQmlEngine>();
    // Printed by the engine, an error would also pass through the message handler and be recorded
    // twice. The slot below logs it at info level instead, which isQmlMessage() ignores.
    m_engine->setOutputWarningsToStandardError(false);
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors) {
            qInfo().noquote() << error.toString();
            recordWarning(error.toString());
        }
    });
    prepareEngine(m_engine.get());
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::white);
    m_window->resize(options.width, height);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qWarning() << "the window was not exposed";
        return false;
    }

    // createRoot() supplies the view together with its state; both are held by QPointer, so they
    // read as null once deleted.
    if (options.root) {
        RootOptions root;
        root.source = options.source;
        root.timings = options.timings;
        const RootView view = createRoot(m_engine.get(), m_window->contentItem(), root);
        if (!view.item) {
            qWarning().noquote() << "root view failed:" << view.error;
            return false;
        }
        m_root = view.item;
        m_state = view.state;
    } else {
        // With no root to bring a state, the harness owns one and has to call init() itself.
        m_ownState = std::make_unique<AppState>(options.timings);
        m_state = m_ownState.get();
        m_state->init();
    }
    // A state deleted during the wait ends it at once, through the null QPointer, and then counts
    // as a failed start.
    if (options.waitForStage) {
        (void)QTest::qWaitFor([this] { return !m_state || m_state->sessionState()->stage() != AppState::AuthStage::Starting; }, stateWaitMs);
        if (!m_state || m_state->sessionState()->stage() == AppState::AuthStage::Starting) {
            qWarning() << "the state did not leave its starting stage";
            return false;
        }
    }
    return true;
}

// Creation is split in two so that properties and parent are in place before the element's
// bindings and onCompleted handlers run.
QQuickItem *ScreenHarness::create(QQmlComponent &component, const QVariantMap &properties)
{
    if (component.isLoading())
        (void)QTest::qWaitFor([&component] { return !component.isLoading(); }, 5000);
    if (!component.isReady()) {
        qWarning().noquote() << "component failed:" << component.errorString();
        return nullptr;
    }
    // The element shown before goes only once the new component is ready: one that does not load
    // leaves the old element standing, while a later failure leaves the window empty.
    delete m_root.data();
    QObject *object = component.beginCreate(m_engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning().noquote() << "not an Item:" << component.errorString();
        // A creation that was begun has to be completed, even for an object about to be thrown
        // away.
        if (object)
            component.completeCreate();
        delete object;
        return nullptr;
    }
    // Required properties get their values here, and with the parent set, bindings such as
    // `parent.width` find it when first evaluated.
    component.setInitialProperties(item, properties);
    item->setParentItem(m_window->contentItem());
    component.completeCreate();
    // A required property left without a value shows up as an error only after completion.
    if (component.isError()) {
        qWarning().noquote() << "component failed:" << component.errorString();
        delete item;
        return nullptr;
    }
    // setParentItem() sets the visual parent, not the owner, so the harness deletes this item
    // itself, here on the next create() or in the destructor.
    m_root = item;
    return item;
}

// The component may go at the end of this call; the item made from it lives on.
QQuickItem *ScreenHarness::showComponent(const QUrl &file, const QVariantMap &properties)
{
    QQmlComponent component(m_engine.get(), file);
    return create(component, properties);
}

// Each call takes a new name, Inline1.qml, then Inline2.qml, because the engine caches components
// by URL and would show the old content under a reused name. The file is flushed as it closes on
// return. An empty URL means that writing failed.
QUrl ScreenHarness::inlineSource(const QByteArray &qml)
{
    const QString path = m_dir.filePath(u"Inline%1.qml"_s.arg(++m_inline));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(qml) != qml.size()) {
        qWarning() << "cannot write" << path;
        return {};
    }
    return QUrl::fromLocalFile(path);
}

QQuickItem *ScreenHarness::showInline(const QByteArray &qml, const QVariantMap &properties)
{
    const QUrl source = inlineSource(qml);
    return source.isEmpty() ? nullptr : showComponent(source, properties);
}

// Returns once the window reports the new width, or after 2 s without telling the caller.
void ScreenHarness::resize(int width)
{
    m_window->resize(width, height);
    m_options.width = width;
    (void)QTest::qWaitFor([this, width] { return m_window->width() == width; }, 2000);
}

// isVisible() takes the ancestors into account, so an item inside a hidden parent is skipped as
// well. Null when nothing matches.
QQuickItem *ScreenHarness::find(const QString &name, bool visibleOnly) const
{
    const QList<QQuickItem *> all = findAll(name);
    for (QQuickItem *item : all) {
        if (!visibleOnly || item->isVisible())
            return item;
    }
    return nullptr;
}

// Gives an empty list before start() has made the window.
QList<QQuickItem *> ScreenHarness::findAll(const QString &name) const
{
    QList<QQuickItem *> out;
    if (m_window)
        collect(m_window->contentItem(), name, out);
    return out;
}

// Only the first visible match is considered: if that one is disabled the answer is null, even if
// another of the same name is enabled. The second lookup, without the visibility condition, tells
// a hidden item from a missing one for the warning.
QQuickItem *ScreenHarness::reachable(const QString &name) const
{
    QQuickItem *item = find(name, true);
    if (!item) {
        qWarning().noquote() << (find(name) ? "not visible:" : "no item named") << name;
        return nullptr;
    }
    if (!item->isEnabled()) {
        qWarning().noquote() << "disabled:" << name;
        return nullptr;
    }
    return item;
}

// An item destroyed while it settles is looked up again by name, at most three times in all.
bool ScreenHarness::click(const QString &name, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // A row may be built anew while it settles (a list filtered again): tap the one that stands there then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QQuickItem *item = reachable(name);
        if (!item)
            return false;
        if (standsStill(item))
            return click(item, button, modifiers);
    }
    return false;
}

// A person taps what stands still: on a loaded machine an item may still be sliding or fading in, and a tap at
// where it was a frame ago lands on something else.
FrameCounter::FrameCounter(QQuickWindow *window)
{
    // With a threaded render loop the signal comes from the render thread. The direct connection
    // counts there, without waking the main thread, which is why the counter is atomic.
    m_connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { ++m_frames; },
                                    Qt::DirectConnection);
}

FrameCounter::~FrameCounter()
{
    // The window may outlive the counter, and a later frame would then write through the captured
    // `this`.
    QObject::disconnect(m_connection);
}

int FrameCounter::in(int ms)
{
    const int before = m_frames;
    // Waits in an event loop rather than QTest::qWait, which wakes every 10 ms: a still window's own cost is
    // what is counted here, not the waiting's.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Objects given to deleteLater() are deleted by hand here, since a test function does not
    // return to an event loop between its steps.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return m_frames - before;
}

// Marks the statuses loaded at this moment. The service has to be told before the reload, or the
// reload would bring the same unseen marks back. The single replies are not looked at; the result
// is what the state shows within 30 s.
bool ScreenHarness::viewAllStatuses(const QString &user)
{
    if (!m_state || !m_service)
        return false;
    Statuses *statuses = m_state->statuses();
    for (const StatusGroup &group : statuses->statusGroups()) {
        for (const StatusPost &status : group.statuses)
            m_service->control(u"status/view"_s, {{u"user"_s, user}, {u"status_id"_s, status.id}});
    }
    statuses->loadStatuses();
    return QTest::qWaitFor([statuses] { return !statuses->hasUnseenStatuses(); }, 30000);
}

// The item must be alive on entry. True means only that it still exists: after 3 s of steady
// movement the answer is true as well. Opacity is not watched, just the place and size in the
// scene.
bool ScreenHarness::standsStill(QQuickItem *item)
{
    const QPointer<QQuickItem> guard(item);
    const auto place = [&] { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    QRectF last = place();
    // qWait() handles events, which may delete the item, so the guard is asked before place()
    // touches it again.
    QTest::qWaitFor([&] {
        QTest::qWait(20);
        if (!guard)
            return true;
        const QRectF now = place();
        const bool still = now == last;
        last = now;
        return still;
    }, 3000);
    return !guard.isNull();
}

bool ScreenHarness::click(QQuickItem *item, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!item || !item->isVisible() || !item->isEnabled() || !standsStill(item))
        return false;
    // Asked a second time because the wait handled events, in which the item may have been hidden
    // or disabled.
    if (!item->isVisible() || !item->isEnabled())
        return false;
    // For an item of 100x40 at (10, 20) in the window this is (60, 40). The click is sent to the
    // window at that point, so true means that it was sent, not that this item handled it.
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window.get(), button, modifiers, at);
    return true;
}

// Unlike click(), this sends the event at once, without waiting for the item to stand still; so do
// doubleClick() and hover().
bool ScreenHarness::clickAt(const QString &name, QPointF point, Qt::MouseButton button)
{
    QQuickItem *item = reachable(name);
    if (!item)
        return false;
    QTest::mouseClick(m_window.get(), button, {}, item->mapToScene(point).toPoint());
    return true;
}

bool ScreenHarness::doubleClick(const QString &name)
{
    QQuickItem *item = reachable(name);
    if (!item)
        return false;
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, at);
    return true;
}

bool ScreenHarness::hover(const QString &name)
{
    QQuickItem *item = reachable(name);
    if (!item)
        return false;
    // The pointer stays there until the next move, so the hover lasts into the test's following
    // steps.
    QTest::mouseMove(m_window.get(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    return true;
}

Qt::CursorShape ScreenHarness::cursorAt(QQuickItem *item, QPointF point, Qt::CursorShape expected)
{
    // The item may still be moving (a list scrolling to a new message): move onto it again until it stands still.
    const QPointer<QQuickItem> guard(item);
    // Each round maps the point afresh, as the item may have moved, and gives the shape 500 ms to
    // appear. When the rounds end, the shape last seen is returned, expected or not, for the
    // caller to compare.
    QTest::qWaitFor([&] {
        if (!guard || !standsStill(item))
            return true;
        const QPoint at = item->mapToScene(point).toPoint();
        QTest::mouseMove(m_window.get(), at - QPoint(1, 0));
        QTest::qWait(20);
        QTest::mouseMove(m_window.get(), at);
        return QTest::qWaitFor([&] { return m_window->cursor().shape() == expected; }, 500);
    }, 5000);
    return m_window->cursor().shape();
}

bool ScreenHarness::type(const QString &name, const QString &text)
{
    if (!click(name))
        return false;
    typeText(text);
    return true;
}

// Qt's key codes for digits and capital letters equal their character codes, so "a" and "A" both
// send Key_A and differ only in the text sent along. Other characters, such as a space, go out as
// Key_unknown with their text, and no Shift is reported for capitals.
void ScreenHarness::typeText(const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key code = c.isDigit() || (c.unicode() >= 'A' && c.unicode() <= 'Z')
            ? Qt::Key(c.unicode())
            : (c.unicode() >= 'a' && c.unicode() <= 'z' ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Press, m_window.get(), code, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, m_window.get(), code, QString(c), Qt::NoModifier);
    }
}

void ScreenHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window.get(), key, modifiers);
}

QImage ScreenHarness::grab() const
{
    return m_window->grabWindow();
}

// Without the variable nothing is drawn or written and the answer is true, so tests may call this
// unconditionally.
bool ScreenHarness::screenshot(const QString &screen) const
{
    const QString dir = qEnvironmentVariable("KESTRIVEL_SCREENS_DIR");
    if (dir.isEmpty())
        return true;
    if (!QDir().mkpath(dir)) {
        qWarning().noquote() << "cannot make" << dir;
        return false;
    }
    const QImage image = grab();
    // The width is read from the window, so pictures taken before and after resize() do not
    // overwrite each other.
    const QString path = QDir(dir).filePath(u"%1-%2.png"_s.arg(screen).arg(m_window->width()));
    if (image.isNull() || !image.save(path)) {
        qWarning().noquote() << "cannot write" << path;
        return false;
    }
    return true;
}
