// The application's entry: one running copy, URL scheme, window set-up, then the root view.
#include "app/create_root.h"
#include "core/system/memory_release.h"
#include "core/system/single_instance.h"
#include "core/system/window_service.h"
#include "kestrivel_app_host.h"
#include "log.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QQuickWindow>

namespace {

// The scene graph packs small pictures into one texture per window, made whole at its first picture: by default
// the window's size rounded up to powers of two (2048 x 1024 here, 8 MB resident on a software renderer) where the
// shown pictures take a fraction of it. Pictures that no longer fit get textures of their own.
constexpr int atlasWidth = 1024;
constexpr int atlasHeight = 512;

void configureProcess()
{
    limitRetainedMemory();
    // Read when the window's scene graph starts, which is after this entry.
    qputenv("QSG_ATLAS_WIDTH", QByteArray::number(atlasWidth));
    qputenv("QSG_ATLAS_HEIGHT", QByteArray::number(atlasHeight));
}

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
    configureProcess();
    appMain(host);
}
