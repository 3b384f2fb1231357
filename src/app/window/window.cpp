#include "app/window/window.h"

#include "app/window/screenshot.h"
#include "platform/core/log.h"
#include "platform/render/render_system.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <filesystem>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
// OpenGL straight from the headers: Mesa's libOpenGL exports every core function.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#ifdef __EMSCRIPTEN__
// tools/web/siren_web.js: 1 while a commit of the saved state is not yet durable.
extern "C" int siren_web_persist_pending();
#endif

namespace siren {

namespace {

// The header stores the handle as void* to keep SDL types out of it, so calls into SDL cast it
// back here.
SDL_Window* sdl(void* w) {
    return static_cast<SDL_Window*>(w);
}

/// The attributes of every context we make; call before creating the window.
void set_gl_attributes() {
    SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
    // The browser: WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The renderer multisamples in its own framebuffers (see window.h).
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
}

} // namespace

Window::Window(Log& log, WindowSettings settings) : m_log(log), m_settings(std::move(settings)) {}

std::unique_ptr<Window> Window::create(const WindowSettings& settings, Log& log,
                                       std::string* error) {
    // Passing a null `error` is allowed: the text is then dropped and the caller sees just the
    // nullptr.
    auto fail = [&](std::string text) -> std::unique_ptr<Window> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("cannot start SDL video: ") + SDL_GetError());
    // Made before the SDL window exists so that a later early return destroys it, and its
    // destructor then balances the video start above and frees the handles already set. The error
    // text is built before that clean-up, so it still holds the error of the call that failed.
    std::unique_ptr<Window> w(new Window(log, settings));
    // Gamepads: a missing controller subsystem only means no gamepad, never no window.
    w->m_controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!w->m_controllers) log.warning(std::string("No gamepad support: ") + SDL_GetError());
    set_gl_attributes();

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Sizes below 64 are raised: 0x720 opens as 64x720.
    const int width = std::max(settings.width, 64), height = std::max(settings.height, 64);
    w->m_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w->m_window) return fail(std::string("cannot open a window: ") + SDL_GetError());
    // SDL also makes the new context current, which the swap interval and glGetString calls below
    // depend on.
    w->m_context = SDL_GL_CreateContext(sdl(w->m_window));
    if (!w->m_context)
        return fail(std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError());
    // A refused swap interval is no reason to fail, and it is worth a warning only if vsync was
    // wanted.
    if (SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0) != 0 && settings.vsync)
        log.warning(std::string("window: vsync is not available: ") + SDL_GetError());
    w->m_fullscreen = settings.fullscreen;
    w->update_drawable_size();
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    w->m_gl_description = std::string(renderer ? reinterpret_cast<const char*>(renderer) : "?") +
                          " | " + (version ? reinterpret_cast<const char*>(version) : "?");
    log.info("window: " + std::to_string(w->m_drawable_w) + "x" + std::to_string(w->m_drawable_h) +
             " on SDL " + w->video_driver() + ", " + w->m_gl_description);
    return w;
}

Window::~Window() {
    // The context goes before the window it draws into. Either handle is null when create()
    // stopped early.
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(sdl(m_window));
    // create() started the video subsystem for this window (SDL counts the starts), so each
    // window stops it once.
    if (m_controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string Window::video_driver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

// Takes the size in pixels, or the window size if SDL reports no drawable area. The floor of 1
// means the render system is never given an empty output: 0x0 from both calls becomes 1x1.
void Window::update_drawable_size() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl(m_window), &w, &h);
    if (w <= 0 || h <= 0) SDL_GetWindowSize(sdl(m_window), &w, &h);
    m_drawable_w = std::max(w, 1);
    m_drawable_h = std::max(h, 1);
}

// m_fullscreen changes only after SDL agreed, so after a refusal the next F11 asks for the same
// mode again instead of the opposite one.
void Window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(sdl(m_window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        m_log.warning(std::string("window: cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    m_fullscreen = on;
    update_drawable_size();
}

void Window::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) m_quit = true;
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) m_exposed = true;
            if (e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                m_shown = false;
                m_left_sight = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED ||
                e.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                m_shown = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                m_focused = false;
                m_left_sight = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m_focused = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                e.window.event == SDL_WINDOWEVENT_RESIZED)
                update_drawable_size();
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) set_fullscreen(!m_fullscreen);
            if (e.key.keysym.sym == SDLK_F12) m_screenshot_requested = true;
            break;
        default:
            break;
        }
        if (m_hook) m_hook(&e);
    }
}

// Events come first so that an F12 or a resize in the queue already counts for the frame about to
// be drawn.
void Window::begin_frame(RenderSystem& render) {
    pump_events();
    update_drawable_size();
    render.set_output_size(m_drawable_w, m_drawable_h);
    // The back buffer holds no picture after a swap: a screenshot, or a window the system
    // wants drawn again, needs a frame drawn anew.
    if (m_screenshot_requested || m_exposed) render.invalidate();
    // The screenshot flag, unlike this one, stays set until end_frame has the drawn frame to save.
    m_exposed = false;
}

bool Window::end_frame(RenderSystem& render) {
    if (m_screenshot_requested) {
        m_screenshot_requested = false;
        save_screenshot(render);
    }
    // Nothing changed: the picture on screen is still right, and the back buffer holds none.
    if (render.last_change() == FrameChange::Nothing) return false;
#ifdef __EMSCRIPTEN__
    // The browser shows whatever is in the canvas when the frame callback returns, so the
    // renderer draws into its own framebuffer, copied to the canvas once it may be shown.
    m_frame_waiting = true;
    return show_waiting_frame(render);
#else
    SDL_GL_SwapWindow(sdl(m_window));
    return true;
#endif
}

bool Window::show_waiting_frame(RenderSystem& render) {
    if (!m_frame_waiting) return false;
#ifdef __EMSCRIPTEN__
    if (siren_web_persist_pending()) return false;
#endif
    render.backend().present();
    m_frame_waiting = false;
    return true;
}

bool Window::wait_for_event(int milliseconds) {
    // With no event to fill in, SDL waits and leaves what arrived in the queue for pump_events.
    return SDL_WaitEventTimeout(nullptr, std::max(milliseconds, 0)) == 1;
}

// A display index below 0 or a refresh rate of 0 means SDL does not know; both end in the fallback
// of 60.
int Window::display_rate() const {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(sdl(m_window));
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void Window::save_screenshot(RenderSystem& render) {
    if (m_settings.screenshot_dir.empty()) {
        m_log.warning("window: no screenshot folder is set; screenshot not saved");
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_settings.screenshot_dir, ec);
    if (ec) {
        m_log.error("window: cannot create " + m_settings.screenshot_dir + ": " + ec.message());
        return;
    }
    const std::string path = screenshot_file_name(m_settings.screenshot_dir);
    std::string error;
    if (!render.save_png(path, &error)) {
        m_log.error("window: screenshot failed: " + error);
        return;
    }
    // Set only after the file was written, so last_screenshot() keeps the previous path when a
    // save fails.
    m_last_screenshot = path;
    m_log.info("window: screenshot saved to " + path);
}

GlBackendResult Window::create_render_backend() {
    SDL_GL_MakeCurrent(sdl(m_window), static_cast<SDL_GLContext>(m_context));
    GlBackendSettings s;
    // (The browser's frames are copied to the canvas later: see end_frame.)
#ifndef __EMSCRIPTEN__
    s.present_to_default_framebuffer = true;
#endif
    return create_gl_backend(m_log, s);
}

// The null parent lets this work before a window exists or after opening one failed.
bool show_error_box(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) ==
           0;
}

} // namespace siren
