/*
 * Creates an OpenGL 3.3 core context through EGL without a drawing surface; in the browser build,
 * creation just reports an error and yields nothing. On other platforms create() opens an
 * initialised display, binds the desktop OpenGL API, picks a config, creates the context and makes
 * it current, in that order, since each step needs the one before. The finished object holds the
 * display and context handles, which make_current() binds again and the destructor uses for
 * release.
 */
#include "platform/render/offscreen_gl_context.h"

#include "platform/render/software_gl.h"

#include <cstdio>

#ifdef __EMSCRIPTEN__

namespace siren {

// A page draws only into its canvas: there is no context without one.
std::unique_ptr<OffscreenGlContext> OffscreenGlContext::create(std::string* error) {
    if (error) *error = "the browser build draws only into its page's canvas";
    return nullptr;
}

OffscreenGlContext::~OffscreenGlContext() {
    m_display = m_context = nullptr;
}

bool OffscreenGlContext::make_current() {
    return m_context != nullptr && m_display != nullptr;
}

} // namespace siren

#else

// OpenGL straight from the headers: Mesa's libOpenGL exports every core function.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

namespace siren {

namespace {

std::string egl_error_text(const char* what) {
    return std::string(what) + " (EGL error 0x" + [] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(eglGetError()));
        return std::string(buf);
    }() + ")";
}

EGLDisplay open_display() {
    // Mesa's surfaceless platform needs neither X nor Wayland nor a GPU device node.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The query returns null where EGL has no client extensions; an empty string then leads to the
    // default display below.
    const std::string ext = extensions ? extensions : "";
    if (ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
        auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        // A missing entry point or a failed initialisation is not an error yet: control falls
        // through to the default display.
        if (get_platform_display) {
            EGLDisplay d =
                get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) {
                EGLint major = 0, minor = 0;
                if (eglInitialize(d, &major, &minor)) return d;
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    return eglInitialize(d, &major, &minor) ? d : EGL_NO_DISPLAY;
}

} // namespace

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::create(std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<OffscreenGlContext> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    set_software_rasteriser_threads();
    EGLDisplay display = open_display();
    if (display == EGL_NO_DISPLAY) return fail(egl_error_text("no EGL display"));
    // The bound API is per-thread state that eglCreateContext reads, and it starts as OpenGL ES,
    // so this must come before the context is created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        return fail(egl_error_text("EGL offers no desktop OpenGL"));
    }
    // No pbuffer is ever created, but leaving out the surface type would make EGL ask for
    // window-capable configs, which a surfaceless display need not have.
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, leaving count at 0, hence the second
    // test.
    if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
        eglTerminate(display);
        return fail(egl_error_text("no EGL config for desktop OpenGL"));
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        return fail(egl_error_text("cannot create an OpenGL 3.3 core context"));
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        eglTerminate(display);
        return fail(egl_error_text("cannot make the context current without a surface"));
    }
    // The constructor is private, so std::make_unique could not call it. From here the destructor
    // releases the context; the failure paths above had to do so by hand.
    std::unique_ptr<OffscreenGlContext> ctx(new OffscreenGlContext());
    ctx->m_display = display;
    ctx->m_context = context;
    // glGetString needs a current context, so the description is read only after eglMakeCurrent; a
    // null answer becomes "?".
    const GLubyte* renderer = glGetString(GL_RENDERER);
    const GLubyte* version = glGetString(GL_VERSION);
    ctx->m_description = std::string(renderer ? reinterpret_cast<const char*>(renderer) : "?") +
                         " | " + (version ? reinterpret_cast<const char*>(version) : "?");
    return ctx;
}

// Unbinds first, because EGL defers destroying a context while it is current. The calling thread
// is left with no current context, so another one must be made current before further GL calls.
OffscreenGlContext::~OffscreenGlContext() {
    if (!m_display) return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context) eglDestroyContext(m_display, m_context);
    // The display is not terminated: EGL displays are shared per process, and terminating one
    // would pull it from under any other context made on it (tests make several).
}

// A context can be current on only one thread at a time, so this fails while another thread still
// holds it.
bool OffscreenGlContext::make_current() {
    return eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context) == EGL_TRUE;
}

} // namespace siren

#endif
