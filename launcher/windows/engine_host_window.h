#pragma once

#include "engine_project.h"
#include "win32_window.h"

#include <memory>

struct KvEngine;
struct KvProject;
struct KvView;
struct KvViewController;

// Owns the engine's view controller and its project; release order matters, so both go together.
class EngineViewController
{
public:
    static std::unique_ptr<EngineViewController> Create(int width, int height, const EngineProject &project);
    ~EngineViewController();

    EngineViewController(const EngineViewController &) = delete;
    EngineViewController &operator=(const EngineViewController &) = delete;

    KvViewController *controller() const { return m_controller; }
    KvEngine *engine() const;
    KvView *view() const;

private:
    EngineViewController() = default;

    KvProject *m_project = nullptr;
    KvViewController *m_controller = nullptr;
};

// The launcher's top-level window hosting the engine's view; the engine sees the window's messages first.
class EngineHostWindow : public Win32Window
{
public:
    explicit EngineHostWindow(const EngineProject &project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    static void OnFirstFrame(void *userData);

    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_controller;
};
