// What screens ask of the window they are shown in: frosted menus, snack bars, alerts and modal dialogs.
// Every call takes an item of the calling screen, which names the window (and so its ShellHost).
#pragma once

#include <QCoro/QCoroQmlTask>
#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "shell_host.h"

class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The frosted menu at a window position; completes with the tapped entry's value, or undefined when dismissed.
    // `entries`: GlassMenuEntry objects or plain objects with the same properties.
    Q_INVOKABLE QCoro::QmlTask showGlassMenuAt(QQuickItem *context, qreal x, qreal y, const QJSValue &entries,
                                               qreal width = 232);
    // The frosted menu at an anchor rectangle in window coordinates, as GlassMenuButton opens it.
    Q_INVOKABLE QCoro::QmlTask openGlassMenu(QQuickItem *context, const QRectF &anchor, const QJSValue &entries,
                                             bool alignRight, qreal width, bool dimmed, int duration);
    // Where a menu of these entries opens: {left, edge, upwards}; `edge` is the top edge, or the bottom edge upwards.
    Q_INVOKABLE QVariantMap placeGlassMenu(const QRectF &anchor, const QJSValue &entries, bool alignRight, qreal width,
                                           const QSizeF &window) const;

    // A floating snack bar; options as SnackController::show.
    Q_INVOKABLE void showSnack(QQuickItem *context, const QString &text, const QJSValue &options = QJSValue());
    // An alert in the iOS style. `actions`: [{text, value, destructive, isDefault, color}]; completes with the tapped
    // action's value, or undefined when dismissed with Escape.
    Q_INVOKABLE QCoro::QmlTask showAlert(QQuickItem *context, const QString &title, const QString &message,
                                         const QJSValue &actions);
    // Any ShellRoute component over the page stack; completes with its result, or undefined when dismissed.
    Q_INVOKABLE QCoro::QmlTask openRoute(QQuickItem *context, const QUrl &source,
                                         const QJSValue &properties = QJSValue());

    // The page stack that frosted surfaces blur (null outside a shell).
    Q_INVOKABLE QQuickItem *blurSource(QQuickItem *context) const;
    Q_INVOKABLE ShellHost *hostOf(QQuickItem *context) const;

    // The C++ side of openRoute, for callers that want the route object.
    static ShellRoute *open(QQuickItem *context, const QUrl &source, const QVariantMap &properties);
    // What QML waits on for `route`: its value once it has gone, undefined when it was dismissed (or when there is
    // no route: on the next turn of the event loop). A route torn down with its window, or a `context` that went,
    // answers nothing.
    static QCoro::QmlTask pending(QQuickItem *context, ShellRoute *route);
};
