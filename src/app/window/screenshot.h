#pragma once
// Screenshots as PNG files: of a headless run's scene (`--screenshot FILE`), and the file
// names F12 uses in a window.

#include <string>

namespace siren {

class Engine;

struct ScreenshotResult {
    bool ok = false;
    std::string error;  ///< why not, when !ok
    std::string method; ///< the headless context used (see headless_gl_context.h)
};

/// Draws the engine's current scene once at `width` x `height` pixels (clamped to 1..8192)
/// and writes it to `path` as a PNG. The engine must have a RenderSystem; a headless run's
/// gets an OpenGL backend on a headless context for this one frame and its previous backend
/// back afterwards; a render system that already draws through OpenGL (a window) draws it on
/// its own context. No frame is stepped and nothing in the scene changes; overlays come from
/// the render system's overlay sources (draw_ui_overlay's among them).
ScreenshotResult render_scene_screenshot(Engine& engine, const std::string& path, int width,
                                         int height);

/// A path for a screenshot taken now in `dir`: "dir/siren-stunts-YYYYMMDD-HHMMSS.png", with
/// "-2", "-3"... before the extension when that file exists already.
std::string screenshot_file_name(const std::string& dir);

} // namespace siren
