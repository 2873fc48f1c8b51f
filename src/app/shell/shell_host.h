// The overlay layer of a window's page stack: it holds the open routes (menus, alerts, dialogs) and the snack bar,
// and names the one blur source (the page stack) that frosted surfaces sample.
#pragma once

#include "shell_route.h"
#include "snack_controller.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

class ShellHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *blurSource READ blurSource WRITE setBlurSource NOTIFY blurSourceChanged)
    Q_PROPERTY(SnackController *snack READ snack CONSTANT)
    // Open routes, so the page below can tell whether something covers it.
    Q_PROPERTY(int routeCount READ routeCount NOTIFY routeCountChanged)

public:
    explicit ShellHost(QQuickItem *parent = nullptr);
    ~ShellHost() override;

    // The host of the window that shows `item`; null when that window has none.
    static ShellHost *of(const QQuickItem *item);

    QQuickItem *blurSource() const { return m_blurSource; }
    void setBlurSource(QQuickItem *source);
    SnackController *snack() const { return m_snack; }
    int routeCount() const { return int(m_routes.size()); }

    // Creates the route component `source` over the page stack with its initial properties; null on error (with a
    // warning). The keyboard focus goes to the route and returns where it was once the route starts closing.
    ShellRoute *openRoute(const QUrl &source, const QVariantMap &properties);

Q_SIGNALS:
    void blurSourceChanged();
    void routeCountChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void registerWindow(QQuickWindow *window);
    QQmlComponent *component(const QUrl &source);

    QPointer<QQuickItem> m_blurSource;
    SnackController *m_snack;
    QPointer<QQuickWindow> m_window;
    QHash<QUrl, QQmlComponent *> m_components;
    QList<QPointer<ShellRoute>> m_routes;
};
