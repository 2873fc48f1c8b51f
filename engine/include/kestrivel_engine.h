/* The engine-embedding library: what a launcher needs to host the application's engine in its window.
 * Plain C so that the Windows launcher (built with mingw-w64 without Qt) and the Linux launcher share it. */
#ifndef KESTRIVEL_ENGINE_H
#define KESTRIVEL_ENGINE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef _WIN32
#include <wchar.h>
typedef wchar_t KvPathChar;
#define KV_ENGINE_CALL __cdecl
#else
typedef char KvPathChar;
#define KV_ENGINE_CALL
#endif

#if defined(KESTRIVEL_ENGINE_BUILD)
#if defined(_WIN32)
#define KV_ENGINE_EXPORT __declspec(dllexport)
#else
#define KV_ENGINE_EXPORT __attribute__((visibility("default")))
#endif
#else
#if defined(_WIN32)
#define KV_ENGINE_EXPORT __declspec(dllimport)
#else
#define KV_ENGINE_EXPORT
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KvProject KvProject;
typedef struct KvViewController KvViewController;
typedef struct KvEngine KvEngine;
typedef struct KvView KvView;
typedef struct KvPluginRegistrar KvPluginRegistrar;

/* The project: where the engine finds the application and what it passes to its entry. */
typedef struct KvProjectProperties {
    const KvPathChar *assets_path;    /* data/app_assets */
    const KvPathChar *icu_data_path;  /* data/icudtl.dat (optional on Linux) */
    const KvPathChar *aot_library_path; /* data/app.so */
    const char *entrypoint;           /* NULL or "": the application's default entry */
    int entrypoint_argc;
    const char **entrypoint_argv;     /* UTF-8 */
    int32_t setting_a;                /* reserved engine settings, left at 0 */
    int32_t setting_b;
} KvProjectProperties;

KV_ENGINE_EXPORT KvProject *KV_ENGINE_CALL KvProjectCreate(const KvProjectProperties *properties);
KV_ENGINE_EXPORT void KV_ENGINE_CALL KvProjectDestroy(KvProject *project);

/* Creates the engine and its view of the given physical size, loads the application library and schedules its
 * entry to run on the first turn of the event loop. Returns NULL when the engine cannot start. */
KV_ENGINE_EXPORT KvViewController *KV_ENGINE_CALL KvViewControllerCreate(int width, int height, KvProject *project);
KV_ENGINE_EXPORT void KV_ENGINE_CALL KvViewControllerDestroy(KvViewController *controller);
KV_ENGINE_EXPORT KvEngine *KV_ENGINE_CALL KvViewControllerGetEngine(KvViewController *controller);
KV_ENGINE_EXPORT KvView *KV_ENGINE_CALL KvViewControllerGetView(KvViewController *controller);
KV_ENGINE_EXPORT void KV_ENGINE_CALL KvViewControllerForceRedraw(KvViewController *controller);
/* Offers a top-level window message to the plugins; true when one handled it (result in *result). */
KV_ENGINE_EXPORT bool KV_ENGINE_CALL KvViewControllerHandleTopLevelWindowProc(KvViewController *controller,
    void *hwnd, unsigned int message, uintptr_t wparam, intptr_t lparam, intptr_t *result);

/* The view's native window: an HWND on Windows, the top-level window on Linux. */
KV_ENGINE_EXPORT void *KV_ENGINE_CALL KvViewGetNativeWindow(KvView *view);

KV_ENGINE_EXPORT void KV_ENGINE_CALL KvEngineReloadSystemFonts(KvEngine *engine);
typedef void (*KvVoidCallback)(void *user_data);
/* Runs `callback` once after the engine's next frame, also while the window is hidden. */
KV_ENGINE_EXPORT void KV_ENGINE_CALL KvEngineSetNextFrameCallback(KvEngine *engine, KvVoidCallback callback, void *user_data);
KV_ENGINE_EXPORT KvPluginRegistrar *KV_ENGINE_CALL KvEngineGetRegistrarForPlugin(KvEngine *engine, const char *plugin_name);

KV_ENGINE_EXPORT unsigned int KV_ENGINE_CALL KvGetDpiForMonitor(void *monitor);
KV_ENGINE_EXPORT void KV_ENGINE_CALL KvEngineResyncOutputStreams(void);

#ifndef _WIN32
/* Linux: the engine's own top-level window stands in for the launcher's window. */
KV_ENGINE_EXPORT void KvViewSetTitle(KvView *view, const char *title);
KV_ENGINE_EXPORT void KvViewSetGeometry(KvView *view, int x, int y, int width, int height);
KV_ENGINE_EXPORT void KvViewShowNormal(KvView *view);
KV_ENGINE_EXPORT bool KvViewIsVisible(KvView *view);
/* Runs the event loop until the view's window is destroyed; returns the loop's exit code. */
KV_ENGINE_EXPORT int KvEngineRunUntilWindowDestroyed(KvViewController *controller);
#endif

/* Each plugin library exports one registration routine of this type. */
typedef void (*KvPluginRegisterFunction)(KvPluginRegistrar *registrar);

#ifdef __cplusplus
}
#endif

#endif
