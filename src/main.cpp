// The application's entry: one running copy, URL scheme, window set-up, then the root view.
#include "core/state/app_state.h"
#include "core/system/single_instance.h"
#include "core/system/window_service.h"
#include "kestrivel_app_host.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(Kestrivel_AppPlugin)

namespace {

void startRoot(AppHost *host)
{
    QQmlEngine *engine = host->qmlEngine();
    QQuickWindow *window = host->window();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Kestrivel/App/Main.qml")));
    QObject *object = component.beginCreate(engine->rootContext());
    auto *root = qobject_cast<QQuickItem *>(object);
    if (!root) {
        qWarning().noquote() << "root view failed:" << component.errorString();
        delete object;
        host->rootReady();
        return;
    }
    root->setParentItem(window->contentItem());
    component.completeCreate();
    // The one AppState lives as long as the root view and is disposed when the view goes.
    auto *state = new AppState(root);
    QObject::connect(root, &QObject::destroyed, state, [state] { state->dispose(); });
    state->init();
    host->rootReady();
}

QCoro::Task<void> appMain(AppHost *host)
{
    const QStringList arguments = host->arguments();
    const bool claimed = co_await SingleInstance::claim(arguments);
    if (!claimed) {
        QCoreApplication::exit(0);
        co_return;
    }
    co_await SingleInstance::registerProtocol();
    co_await WindowService::instance()->init();
    startRoot(host);
}

} // namespace

extern "C" Q_DECL_EXPORT void kestrivel_app_main(AppHost *host)
{
    appMain(host);
}
