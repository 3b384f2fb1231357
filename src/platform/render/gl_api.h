#pragma once
// OpenGL for the renderer's source files: 3.3 core on the desktop, OpenGL ES 3.0 (WebGL2) in
// the browser build. Both run the same calls on formats valid in both; what differs is here:
// the shading language's first lines, and the one call ES spells differently.
// Internal to platform/render: include it nowhere else.

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
// OpenGL straight from the headers: Mesa's libOpenGL exports every core function.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

namespace siren::gl_api {

#ifdef __EMSCRIPTEN__
inline constexpr bool kEs = true;
/// ES has no default precision for floats in fragment shaders nor for shadow samplers;
/// every stage gets the same, so uniforms shared between stages match.
inline constexpr const char* kGlslHeader = "#version 300 es\n"
                                           "precision highp float;\n"
                                           "precision highp int;\n"
                                           "precision highp sampler2D;\n"
                                           "precision highp sampler2DShadow;\n";
#else
inline constexpr bool kEs = false;
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

/// The colour buffer a framebuffer draws into (GL_BACK, GL_NONE, GL_COLOR_ATTACHMENT0).
inline void draw_buffer(GLenum buffer) {
#ifdef __EMSCRIPTEN__
    glDrawBuffers(1, &buffer);
#else
    glDrawBuffer(buffer);
#endif
}

/// The depth a clear writes (ES has only the float form).
inline void clear_depth(float depth) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(depth);
#else
    glClearDepth(static_cast<double>(depth));
#endif
}

} // namespace siren::gl_api
