#include "app/window/screenshot.h"

#include "app/window/headless_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/scene/engine.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace siren {

ScreenshotResult render_scene_screenshot(Engine& engine, const std::string& path, int width,
                                         int height) {
    ScreenshotResult result;
    RenderSystem* render = &engine.service<RenderSystem>();
    width = std::clamp(width, 1, 8192);
    height = std::clamp(height, 1, 8192);
    if (std::string_view(render->backend().name()) == "gl") {
        // Already drawing through OpenGL (a window): its context is current; use it.
        result.method = "the render system's own context";
        const int old_w = render->output_width(), old_h = render->output_height();
        render->set_output_size(width, height);
        // The window may have been shown this frame already: draw it again into the back buffer.
        render->invalidate();
        render->render();
        result.ok = render->save_png(path, &result.error);
        render->set_output_size(old_w, old_h);
        return result;
    }
    auto context = HeadlessGlContext::create(engine.log(), &result.error);
    if (!context) return result;
    result.method = context->method();
    auto gl = create_gl_backend(engine.log());
    if (!gl.backend) {
        result.error = "cannot draw with " + result.method + ": " + gl.error;
        return result;
    }
    const int old_w = render->output_width(), old_h = render->output_height();
    std::unique_ptr<RenderBackend> previous = render->set_backend(std::move(gl.backend));
    render->set_output_size(width, height);
    render->render();
    result.ok = render->save_png(path, &result.error);
    if (result.ok && render->backend().stats().errors > 0) {
        // The file is written, but a picture drawn with errors is not one to trust.
        result.ok = false;
        result.error = "OpenGL errors while drawing the screenshot (see the log)";
    }
    render->set_output_size(old_w, old_h);
    // The GL backend goes while its context is still current.
    render->set_backend(std::move(previous)).reset();
    return result;
}

std::string screenshot_file_name(const std::string& dir) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::filesystem::path base =
        std::filesystem::path(dir) / ("siren-stunts-" + std::string(stamp));
    std::filesystem::path candidate = base;
    candidate += ".png";
    for (int n = 2; std::filesystem::exists(candidate); ++n) {
        candidate = base;
        candidate += "-";
        candidate += std::to_string(n) + ".png";
    }
    return candidate.string();
}

} // namespace siren
