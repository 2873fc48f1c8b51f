/*
 * Carries requests from QML to the ShellHost of the calling item's window and turns the route that
 * opens into a task QML can wait on. Menus, alerts and custom routes take the same path: open()
 * creates the route, answerOf() waits for its end, and qmlAnswer() delivers the value while the
 * calling item lives. A request that cannot open anything still answers undefined, so a waiting
 * function is called either way. Snack bars go straight to the host's controller and answer
 * nothing.
 */
#include "shell.h"

#include "glass_menu_placement.h"
#include "log.h"
#include "qml_answer.h"
#include "shell_host.h"
#include "shell_route.h"

#include <QCoro/QCoroTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QDebug>
#include <QPointer>
#include <QQuickItem>

using namespace Qt::Literals::StringLiterals;

namespace {
const QUrl menuSource(u"qrc:/qt/qml/Kestrivel/Shell/GlassMenuPage.qml"_s);
const QUrl alertSource(u"qrc:/qt/qml/Kestrivel/Shell/IosAlert.qml"_s);

// A copy of the entries as plain objects, taken when the menu opens: the menu keeps showing what it opened with
// while it closes, even when the screen that gave the entries changes them or goes away meanwhile. `leading`
// stays a component (drawn by a loader); a picture's address becomes `picture`.
QJSValue copyEntries(QJSEngine *engine, const QJSValue &entries)
{
    // Anything without a length, such as undefined, gives 0 and so an empty menu.
    const int n = entries.property(u"length"_s).toInt();
    QJSValue copy = engine->newArray(uint(n));
    for (int i = 0; i < n; ++i) {
        const QJSValue entry = entries.property(quint32(i));
        // Missing and null properties become empty text; a plain toString() would show the words
        // "undefined" or "null".
        const auto text = [&entry](const QString &name) {
            const QJSValue v = entry.property(name);
            return v.isUndefined() || v.isNull() ? QString() : v.toString();
        };
        QJSValue row = engine->newObject();
        row.setProperty(u"value"_s, entry.property(u"value"_s));
        row.setProperty(u"label"_s, text(u"label"_s));
        row.setProperty(u"subtitle"_s, text(u"subtitle"_s));
        row.setProperty(u"icon"_s, text(u"icon"_s));
        const QJSValue leading = entry.property(u"leading"_s);
        // Exactly one of `leading` and `picture` can be filled: a component goes to the first, any
        // other value to the second as text.
        const bool component = leading.isQObject() && qobject_cast<QQmlComponent *>(leading.toQObject());
        row.setProperty(u"leading"_s, component ? leading : QJSValue(QJSValue::NullValue));
        row.setProperty(u"picture"_s, component ? QString() : text(u"leading"_s));
        row.setProperty(u"selected"_s, entry.property(u"selected"_s).toBool());
        row.setProperty(u"destructive"_s, entry.property(u"destructive"_s).toBool());
        copy.setProperty(quint32(i), row);
    }
    return copy;
}

// Waits for a route to go: its value, undefined when it was dismissed; none when it was torn down (with its
// window) before it finished.
class RouteEnd
{
public:
    // An awaitable that lives in the waiting coroutine's frame, which is why the connections below
    // may capture `this`: the frame stays put while the coroutine is suspended. Whichever signal
    // comes first, finished or destroyed, resumes it.
    explicit RouteEnd(ShellRoute *route)
        : m_route(route)
    {
    }

    // A route that has already gone is not waited for, as no signal would ever come; the result is
    // then no answer.
    bool await_ready() const noexcept { return !m_route; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_finished = QObject::connect(m_route, &ShellRoute::finished, m_route,
                                      [this, awaiting](const QVariant &value, bool chosen) {
                                          // A dismissal stores an invalid QVariant, which is still
                                          // an answer and reaches QML as undefined. Only an
                                          // m_answer never set means no answer.
                                          m_answer = chosen ? value : QVariant();
                                          resume(awaiting);
                                      });
        // Leaves m_answer empty on purpose, so that a route destroyed before it finished calls no
        // function.
        m_destroyed = QObject::connect(m_route, &QObject::destroyed, [this, awaiting] { resume(awaiting); });
    }

    std::optional<QVariant> await_resume() { return std::move(m_answer); }

private:
    void resume(std::coroutine_handle<> awaiting)
    {
        // Both connections go before the coroutine continues. A route is usually destroyed some
        // time after it finishes, and that second signal would otherwise resume a coroutine that
        // has moved on or ended.
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
        awaiting.resume(); // may end the coroutine, and this with it
    }

    QPointer<ShellRoute> m_route;
    std::optional<QVariant> m_answer;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

QCoro::Task<std::optional<QVariant>> answerOf(QPointer<ShellRoute> route)
{
    if (!route) {
        // Yields to the event loop once, so that the caller has its task back and can attach a
        // function before the answer comes.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // This is an answer holding an invalid value, not std::nullopt, so the function is called
        // with undefined.
        co_return QVariant();
    }
    co_return co_await RouteEnd(route);
}

QList<bool> subtitleFlags(const QJSValue &entries)
{
    QList<bool> flags;
    const int n = entries.property(u"length"_s).toInt();
    for (int i = 0; i < n; ++i) {
        const QJSValue subtitle = entries.property(quint32(i)).property(u"subtitle"_s);
        // An empty subtitle counts as none, in line with copyEntries(), which turns a missing one
        // into empty text. The height estimate thus takes 50 for such an entry and not 72.
        flags.append(!subtitle.isUndefined() && !subtitle.isNull() && !subtitle.toString().isEmpty());
    }
    return flags;
}
}

ShellRoute *Shell::open(QQuickItem *context, const QUrl &source, const QVariantMap &properties)
{
    ShellHost *host = ShellHost::of(context);
    if (!host) {
        qCWarning(lcUi) << "Shell: no shell host in the window of" << context;
        return nullptr;
    }
    return host->openRoute(source, properties);
}

QCoro::QmlTask Shell::pending(QQuickItem *context, ShellRoute *route)
{
    // `route` may be null, as when open() failed; answerOf() then answers undefined. A null
    // `context` means that no caller is checked before delivery.
    return qmlAnswer(context, answerOf(route));
}

QCoro::QmlTask Shell::showGlassMenuAt(QQuickItem *context, qreal x, qreal y, const QJSValue &entries, qreal width)
{
    return openGlassMenu(context, glassMenuPointAnchor(x, y), entries, false, width, false, 260);
}

QCoro::QmlTask Shell::openGlassMenu(QQuickItem *context, const QRectF &anchor, const QJSValue &entries,
                                    bool alignRight, qreal width, bool dimmed, int duration)
{
    // The engine is needed to build the copied entries, so it is looked up before anything is
    // opened.
    QJSEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        qCWarning(lcUi) << "Shell: no engine for the menu of" << context;
        // The context is left out here: an item without an engine would fail the check in
        // qmlAnswer() and its function would never be called.
        return pending(nullptr, nullptr);
    }
    return pending(context, open(context, menuSource,
                       {{u"anchor"_s, anchor},
                        {u"entries"_s, QVariant::fromValue(copyEntries(engine, entries))},
                        {u"alignRight"_s, alignRight},
                        {u"menuWidth"_s, width},
                        {u"dimmed"_s, dimmed},
                        {u"duration"_s, duration}}));
}

QVariantMap Shell::placeGlassMenu(const QRectF &anchor, const QJSValue &entries, bool alignRight, qreal width,
                                  const QSizeF &window) const
{
    // The leading :: picks the free function; without it the name would resolve to this method.
    const GlassMenuPlacement p = ::placeGlassMenu(anchor, subtitleFlags(entries), alignRight, width, window);
    return {{u"left"_s, p.left}, {u"edge"_s, p.edge}, {u"upwards"_s, p.upwards}};
}

void Shell::showSnack(QQuickItem *context, const QString &text, const QJSValue &options)
{
    ShellHost *host = ShellHost::of(context);
    if (!host) {
        qCWarning(lcUi) << "Shell: no shell host in the window of" << context;
        return;
    }
    host->snack()->show(text, options);
}

QCoro::QmlTask Shell::showAlert(QQuickItem *context, const QString &title, const QString &message,
                                const QJSValue &actions)
{
    // The actions are handed over as the caller's own script value, not copied as menu entries
    // are, so later changes to that array are seen by the alert.
    return pending(context, open(context, alertSource,
                       {{u"title"_s, title}, {u"message"_s, message}, {u"actions"_s, QVariant::fromValue(actions)}}));
}

QCoro::QmlTask Shell::openRoute(QQuickItem *context, const QUrl &source, const QJSValue &properties)
{
    // Stays empty when QML passes no object, and the route then opens with its own defaults.
    QVariantMap map;
    if (properties.isObject())
        map = properties.toVariant().toMap();
    return pending(context, open(context, source, map));
}

QQuickItem *Shell::blurSource(QQuickItem *context) const
{
    ShellHost *host = ShellHost::of(context);
    return host ? host->blurSource() : nullptr;
}

ShellHost *Shell::hostOf(QQuickItem *context) const
{
    return ShellHost::of(context);
}
