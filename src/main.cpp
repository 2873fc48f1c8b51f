// The application's entry: one running copy, URL scheme, window set-up, then the root view.
#include "app/create_root.h"
#include "core/system/single_instance.h"
#include "core/system/window_service.h"
#include "kestrivel_app_host.h"
#include "log.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QQuickWindow>

namespace {

void startRoot(AppHost *host)
{
    const RootView root = createRoot(host->qmlEngine(), host->window()->contentItem());
    if (!root.item)
        qCWarning(lcUi).noquote() << "root view failed:" << root.error;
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
