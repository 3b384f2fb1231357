/*
 * Makes an OpenGL 3.3 core context without a visible window, through EGL or SDL, and keeps it
 * until the object is destroyed. create chooses the ways to try from the environment and stops at
 * the first that works; each failed one adds a line to the reasons. The members record what was
 * acquired, so a failed SDL attempt and the destructor undo just that.
 */
#include "app/window/headless_gl_context.h"

#include "platform/core/log.h"
#include "platform/render/offscreen_gl_context.h"

#include <SDL2/SDL.h>
#include <cstdlib>

namespace siren {

namespace {

// A variable set to an empty string counts as unset.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

} // namespace

bool HeadlessGlContext::try_sdl(const char* driver, std::string& error) {
    // An explicit driver goes in as a hint so the environment need not be touched.
    if (driver) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        m_driver_hint = true;
    }
    // SDL_GetError is read before the clean-up, whose calls may replace the message. The undo runs
    // in reverse order of creation and clears the members, so the next attempt starts fresh and
    // the destructor frees nothing twice.
    auto fail = [&](const std::string& what) {
        error += "\n  SDL " + std::string(driver ? driver : "default driver") + ": " + what + ": " +
                 SDL_GetError();
        if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        if (m_window) SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
        m_context = m_window = nullptr;
        if (m_sdl_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_sdl_video = false;
        if (m_driver_hint) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        m_driver_hint = false;
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
    m_sdl_video = true;
    SDL_GL_ResetAttributes();
    // These must be set before the window is created, since SDL chooses its pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_window = SDL_CreateWindow("Siren Stunts", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!m_window) return fail("no window");
    m_context = SDL_GL_CreateContext(static_cast<SDL_Window*>(m_window));
    if (!m_context) return fail("no OpenGL 3.3 core context");
    const char* name = SDL_GetCurrentVideoDriver();
    m_method = std::string("SDL ") + (name ? name : "?") + ", hidden window";
    return true;
}

std::unique_ptr<HeadlessGlContext> HeadlessGlContext::create(Log& log, std::string* error) {
    std::unique_ptr<HeadlessGlContext> ctx(new HeadlessGlContext());
    std::string reasons;
    bool ok = false;
    // A driver named in the environment is the only way tried: if it fails, create does not fall
    // back to EGL.
    if (env_set("SDL_VIDEODRIVER")) {
        ok = ctx->try_sdl(nullptr, reasons);
    } else {
        std::string egl_error;
        ctx->m_egl = OffscreenGlContext::create(&egl_error);
        if (ctx->m_egl) {
            ctx->m_method = "EGL surfaceless";
            ok = true;
        } else {
            reasons += "\n  EGL surfaceless: " + egl_error;
            if (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"))
                ok = ctx->try_sdl(nullptr, reasons);
            if (!ok) ok = ctx->try_sdl("offscreen", reasons);
        }
    }
    if (!ok) {
        if (error) *error = "no OpenGL 3.3 context without a window:" + reasons;
        return nullptr;
    }
    log.info("screenshot: drawing through " + ctx->m_method);
    return ctx;
}

HeadlessGlContext::~HeadlessGlContext() {
    m_egl.reset();
    // The context goes before its window, and the video subsystem after both.
    if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    if (m_window) SDL_DestroyWindow(static_cast<SDL_Window*>(m_window));
    if (m_sdl_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_driver_hint) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

} // namespace siren
