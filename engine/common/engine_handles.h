#pragma once

// The engine's handles behind the C interface, shared by the Linux and Windows hosts: the project, and the view
// controller's part that both hosts have alike. Each host derives its controller and makes it in
// newViewController().
#include "kestrivel_app_host.h"
#include "kestrivel_engine.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "plugin_registry.h"

struct KvProject
{
    QString assetsPath;
    QString icuDataPath;
    QString libraryPath;
    QByteArray entrypoint;
    QStringList arguments;
};

struct KvEngine
{
    KvViewController *controller;
};

struct KvView
{
    KvViewController *controller;
};

struct KvViewController : AppHost
{
    KvProject project;
    std::unique_ptr<QGuiApplication> ownApp;
    std::unique_ptr<QQmlEngine> qml;
    QLibrary library;
    KvAppEntry entry = nullptr;
    KvEngine engineHandle{this};
    KvView viewHandle{this};
    std::map<QString, std::unique_ptr<KvPluginRegistrar>> registrars;
    std::vector<std::pair<KvVoidCallback, void *>> frameCallbacks;
    bool rootIsReady = false;
    bool frameScheduled = false;

    QQmlEngine *qmlEngine() override { return qml.get(); }
    QStringList arguments() const override { return project.arguments; }
    QString assetsPath() const override { return project.assetsPath; }
    void rootReady() override
    {
        rootIsReady = true;
        scheduleFrame();
    }

    // The host's window for the view, width x height; false with the reason printed.
    virtual bool createWindow(int width, int height) = 0;
    // Draws the first frame once the root is ready and a callback waits for it, in the host's way.
    virtual void scheduleFrame() = 0;
    // Before the view's items go: the host lets go of what calls into it.
    virtual void releaseWindow() {}
    // The window and whatever carries it go; the QML engine is still there.
    virtual void destroyWindow() = 0;
    // A plugin's registrar was made.
    virtual void registrarMade(KvPluginRegistrar *) {}

    // Runs the callbacks of the next frame once.
    void runFrameCallbacks();
};

std::unique_ptr<KvViewController> newViewController();
