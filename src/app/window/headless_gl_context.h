#pragma once
// An OpenGL 3.3 core context current on this thread with no visible window, for screenshots
// of headless runs (`--screenshot FILE`). Ways are tried in this order; the first that gives a
// 3.3 core context wins:
//   1. SDL_VIDEODRIVER is set: SDL with that driver and a hidden window. Under Xvfb use
//      `xvfb-run -a env SDL_VIDEODRIVER=x11 ...` (GLX); `SDL_VIDEODRIVER=offscreen` uses EGL.
//   2. EGL on Mesa's surfaceless platform: needs no display, no X server, no GPU.
//   3. SDL with its default driver and a hidden window (when DISPLAY or WAYLAND_DISPLAY is set).
//   4. SDL's offscreen driver.
// Frames are drawn into the renderer's own framebuffers whatever the context, so the pictures
// do not depend on the way (Mesa's llvmpipe gives byte-identical frames over GLX and EGL).

#include <memory>
#include <string>

namespace siren {

class Log;
class OffscreenGlContext;

class HeadlessGlContext {
public:
    /// Tries the ways above; nullptr with every attempt's reason in `error` when all fail.
    static std::unique_ptr<HeadlessGlContext> create(Log& log, std::string* error = nullptr);
    /// Releases the context; backends drawing with it must be gone first.
    ~HeadlessGlContext();
    HeadlessGlContext(const HeadlessGlContext&) = delete;
    HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

    /// How the context was made, e.g. "EGL surfaceless" or "SDL x11, hidden window".
    const std::string& method() const { return m_method; }

private:
    HeadlessGlContext() = default;
    bool try_sdl(const char* driver, std::string& error);

    std::unique_ptr<OffscreenGlContext> m_egl;
    void* m_window = nullptr;  // SDL_Window*
    void* m_context = nullptr; // SDL_GLContext
    bool m_sdl_video = false;
    bool m_driver_hint = false;
    std::string m_method;
};

} // namespace siren
