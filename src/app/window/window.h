#pragma once
// The game window: an SDL2 window with an OpenGL 3.3 core context (double buffered, depth 24,
// vsync), resizable, F11 for desktop fullscreen and F12 for a screenshot.
//
// A frame with a window:
//     window->begin_frame(render);  // events: hook, quit, F11, F12; render output size
//     engine.step(dt);              // the render system draws into its own framebuffers
//     window->end_frame(render);    // a requested screenshot is saved, the frame is shown
//
// Multisampling is not asked of the window: the renderer draws into multisampled framebuffers
// of its own, per quality level, and copies the result into the window. So the quality level
// can change while the game runs, without a new window.
//
// SDL stays inside this module: events reach other modules as `const void*` pointing at an
// SDL_Event, which the input module casts back on its side.

#include "platform/render/render_backend.h"

#include <functional>
#include <memory>
#include <string>

namespace siren {

class Log;
class RenderSystem;

struct WindowSettings {
    std::string title = "Siren Stunts";
    int width = 1280; ///< window size in screen coordinates, at least 64
    int height = 720;
    bool fullscreen = false; ///< desktop fullscreen at start
    bool resizable = true;
    bool vsync = true;
    bool hidden = false; ///< create the window without showing it (tests)
    /// Where F12 saves screenshots; empty: F12 only logs that no folder is set.
    std::string screenshot_dir;
};

/// Shows a modal error box with `title` and `text` (SDL's message box, without a window of
/// ours). False when no display can show one; the caller has printed the text already.
bool show_error_box(const std::string& title, const std::string& text);

class Window {
public:
    using EventHook = std::function<void(const void* sdl_event)>;

    /// Opens the window and makes its context current. Returns nullptr and sets `error` when
    /// SDL's video, the window or a 3.3 core context cannot be had. The SDL video driver is
    /// SDL's choice unless SDL_VIDEODRIVER says otherwise.
    static std::unique_ptr<Window> create(const WindowSettings& settings, Log& log,
                                          std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Called with every SDL event pumped, after the window has handled its own keys.
    void set_event_hook(EventHook hook) { m_hook = std::move(hook); }

    /// Pumps pending events: quit requests, size changes, F11 (fullscreen), F12 (screenshot
    /// at the next end_frame); each event then goes to the hook.
    void pump_events();
    /// Waits up to `milliseconds` (0 or less: not at all) for an event; true when one is
    /// pending, which stays queued for pump_events.
    bool wait_for_event(int milliseconds);
    /// pump_events, then passes the drawable size to `render` as its output size (and has it
    /// draw the next frame even if nothing changed when a screenshot is due or the system asked
    /// for the window to be drawn again).
    void begin_frame(RenderSystem& render);
    /// Saves a requested screenshot of the frame `render` just drew, then swaps buffers (waits
    /// for vsync when on) unless the render system left the frame out because nothing changed.
    /// Returns whether it swapped.
    bool end_frame(RenderSystem& render);
    /// The refresh rate of the window's display in Hz (60 when the system does not say).
    int display_rate() const;
    /// The browser build shows a frame only once the saved state it may tell of is durable
    /// (the page's copy to IndexedDB has completed): true while a drawn frame waits for that.
    /// The frame loop plays no further frame meanwhile; show_waiting_frame() tries again.
    bool frame_waiting() const { return m_frame_waiting; }
    /// Shows the waiting frame once it may be shown; true when it was.
    bool show_waiting_frame(RenderSystem& render);

    /// True once the user closed the window or the system asked the game to quit.
    bool quit_requested() const { return m_quit; }
    /// False while the window is hidden or minimised, or after it lost the keyboard focus
    /// (until it gets it back). A window that never had the focus counts as in sight.
    bool in_sight() const { return m_shown && m_focused; }
    /// Whether the window stayed in sight since the last call: false while it is out of sight,
    /// and once after it went out of sight and came back between two calls (a browser tab gets
    /// no frames while hidden, so its hide and its show arrive in the same frame's events; a
    /// quick switch away on the desktop too). The frame loop asks once a frame, so a race
    /// still pauses for a look away that no frame saw.
    bool take_sight() {
        const bool stayed = in_sight() && !m_left_sight;
        m_left_sight = false;
        return stayed;
    }
    void clear_quit_request() { m_quit = false; }

    /// Size of the drawable area in pixels (larger than the window size on high-DPI screens).
    int drawable_width() const { return m_drawable_w; }
    int drawable_height() const { return m_drawable_h; }
    bool is_fullscreen() const { return m_fullscreen; }
    void set_fullscreen(bool on);

    /// The GL backend for this window's context (presents into the window).
    GlBackendResult create_render_backend();

    /// Asks for a screenshot at the next end_frame (what F12 does).
    void request_screenshot() { m_screenshot_requested = true; }
    /// Path of the last screenshot saved, empty before the first.
    const std::string& last_screenshot() const { return m_last_screenshot; }

    /// The SDL_Window*, for modules that need it (text input, relative mouse).
    void* sdl_window() const { return m_window; }
    /// The SDL video driver in use ("x11", "wayland", "offscreen", ...).
    std::string video_driver() const;
    /// "renderer | version" of the OpenGL driver.
    const std::string& gl_description() const { return m_gl_description; }

private:
    Window(Log& log, WindowSettings settings);
    void update_drawable_size();
    void save_screenshot(RenderSystem& render);

    Log& m_log;
    WindowSettings m_settings;
    EventHook m_hook;
    void* m_window = nullptr;  // SDL_Window*
    void* m_context = nullptr; // SDL_GLContext
    bool m_quit = false;
    bool m_shown = true;
    bool m_focused = true;
    bool m_left_sight = false;  // went out of sight since the last take_sight()
    bool m_controllers = false; // the gamepad subsystem was started for this window
    bool m_fullscreen = false;
    bool m_screenshot_requested = false;
    bool m_exposed = false;
    bool m_frame_waiting = false;
    int m_drawable_w = 0;
    int m_drawable_h = 0;
    std::string m_last_screenshot;
    std::string m_gl_description;
};

} // namespace siren
