#include "shell.h"

#include "glass_menu_placement.h"
#include "shell_host.h"
#include "shell_route.h"

#include <QQmlEngine>
#include <QDebug>
#include <QPointer>
#include <QQuickItem>

using namespace Qt::Literals::StringLiterals;

namespace {
const QUrl menuSource(u"qrc:/qt/qml/Kestrivel/Shell/GlassMenuPage.qml"_s);
const QUrl alertSource(u"qrc:/qt/qml/Kestrivel/Shell/IosAlert.qml"_s);

QList<bool> subtitleFlags(const QJSValue &entries)
{
    QList<bool> flags;
    const int n = entries.property(u"length"_s).toInt();
    for (int i = 0; i < n; ++i) {
        const QJSValue subtitle = entries.property(quint32(i)).property(u"subtitle"_s);
        flags.append(!subtitle.isUndefined() && !subtitle.isNull() && !subtitle.toString().isEmpty());
    }
    return flags;
}
}

ShellRoute *Shell::open(QQuickItem *context, const QUrl &source, const QVariantMap &properties)
{
    ShellHost *host = ShellHost::of(context);
    if (!host) {
        qWarning() << "Shell: no shell host in the window of" << context;
        return nullptr;
    }
    return host->openRoute(source, properties);
}

ShellPending *Shell::pending(QQuickItem *context, ShellRoute *route)
{
    return new ShellPending(route, qmlEngine(context), ShellHost::of(context));
}

ShellPending *Shell::showGlassMenuAt(QQuickItem *context, qreal x, qreal y, const QJSValue &entries, qreal width)
{
    return openGlassMenu(context, glassMenuPointAnchor(x, y), entries, false, width, false, 260);
}

ShellPending *Shell::openGlassMenu(QQuickItem *context, const QRectF &anchor, const QJSValue &entries,
                                    bool alignRight, qreal width, bool dimmed, int duration)
{
    return pending(context, open(context, menuSource,
                       {{u"anchor"_s, anchor},
                        {u"entries"_s, QVariant::fromValue(entries)},
                        {u"alignRight"_s, alignRight},
                        {u"menuWidth"_s, width},
                        {u"dimmed"_s, dimmed},
                        {u"duration"_s, duration}}));
}

QVariantMap Shell::placeGlassMenu(const QRectF &anchor, const QJSValue &entries, bool alignRight, qreal width,
                                  const QSizeF &window) const
{
    const GlassMenuPlacement p = ::placeGlassMenu(anchor, subtitleFlags(entries), alignRight, width, window);
    return {{u"left"_s, p.left}, {u"edge"_s, p.edge}, {u"upwards"_s, p.upwards}};
}

void Shell::showSnack(QQuickItem *context, const QString &text, const QJSValue &options)
{
    ShellHost *host = ShellHost::of(context);
    if (!host) {
        qWarning() << "Shell: no shell host in the window of" << context;
        return;
    }
    host->snack()->show(text, options);
}

ShellPending *Shell::showAlert(QQuickItem *context, const QString &title, const QString &message,
                                const QJSValue &actions)
{
    return pending(context, open(context, alertSource,
                       {{u"title"_s, title}, {u"message"_s, message}, {u"actions"_s, QVariant::fromValue(actions)}}));
}

ShellPending *Shell::openRoute(QQuickItem *context, const QUrl &source, const QJSValue &properties)
{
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
