// Linux launcher: the same start-up steps as the Windows program, on this machine.
#include "hand_off.h"
#include "kestrivel_engine.h"
#include "utf8.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

void RegisterNativePlugins(KvEngine *engine);

namespace {

// The folder of the running program, from the kernel's record of it, never from the working directory.
std::string programFolder(const char *argv0)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string path;
    if (n > 0) {
        path.assign(buffer, size_t(n));
    } else if (argv0) {
        char resolved[PATH_MAX];
        if (realpath(argv0, resolved))
            path = resolved;
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void showWhenDrawn(void *view)
{
    KvViewShowNormal(static_cast<KvView *>(view));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string data = programFolder(argc > 0 ? argv[0] : nullptr) + "/data";
    const std::string assets = data + "/app_assets";
    const std::string icu = data + "/icudtl.dat";
    const std::string library = data + "/app.so";

    // Every argument after the program name, as UTF-8; one that is not valid UTF-8 becomes empty text.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        arguments.push_back(isValidUtf8(arg) ? arg : std::string());
    }
    // A copy already runs: it takes the link and this one ends before loading anything of the application.
    if (handOffToRunningCopy(arguments, handOffPort()))
        return 0;

    std::vector<const char *> argPointers;
    for (const auto &a : arguments)
        argPointers.push_back(a.c_str());

    KvProjectProperties properties{};
    properties.assets_path = assets.c_str();
    properties.icu_data_path = icu.c_str();
    properties.aot_library_path = library.c_str();
    properties.entrypoint = nullptr;
    properties.entrypoint_argc = int(argPointers.size());
    properties.entrypoint_argv = argPointers.data();
    KvProject *project = KvProjectCreate(&properties);

    KvViewController *controller = KvViewControllerCreate(1240, 780, project);
    KvEngine *engine = controller ? KvViewControllerGetEngine(controller) : nullptr;
    KvView *view = controller ? KvViewControllerGetView(controller) : nullptr;
    if (!engine || !view) {
        KvViewControllerDestroy(controller);
        KvProjectDestroy(project);
        return 1;
    }

    // Created hidden at (10, 10), 1240 x 780 logical pixels, titled "Kestrivel".
    KvViewSetTitle(view, "Kestrivel");
    KvViewSetGeometry(view, 10, 10, 1240, 780);
    RegisterNativePlugins(engine);
    KvEngineSetNextFrameCallback(engine, showWhenDrawn, view);
    KvViewControllerForceRedraw(controller);

    const int code = KvEngineRunUntilWindowDestroyed(controller);
    KvViewControllerDestroy(controller);
    KvProjectDestroy(project);
    return code;
}
