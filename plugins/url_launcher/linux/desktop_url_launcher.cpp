#include "log.h"
#include "plugin_registry.h"
#include "url_launcher.h"

#include <QDebug>
#include <QDesktopServices>

namespace {

class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        if (!isAllowed(url)) {
            qCDebug(lcUi).noquote() << "[URL] refused to open an address with scheme" << url.scheme();
            return false;
        }
        return QDesktopServices::openUrl(url);
    }
};

} // namespace

KESTRIVEL_PLUGIN_REGISTER void KvUrlLauncherPluginRegister(KvPluginRegistrar *registrar)
{
    PluginRegistry::registerWith(registrar, new DesktopUrlLauncher);
}
