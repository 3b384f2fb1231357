#pragma once
// An OpenGL 3.3 core context without any window or display: EGL on Mesa's surfaceless platform
// (falling back to EGL's default display). Frames are drawn into the GL backend's own
// framebuffers, so no surface is needed. Used for screenshots of headless runs and by tests.

#include <memory>
#include <string>

namespace siren {

class OffscreenGlContext {
public:
    /// Creates the context and makes it current on this thread. Returns nullptr and sets
    /// `error` when EGL, the surfaceless platform or a 3.3 core context is not available.
    static std::unique_ptr<OffscreenGlContext> create(std::string* error = nullptr);
    /// Releases the context (it must not be in use by a backend any more).
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    /// Makes the context current on the calling thread. Returns false on failure.
    bool make_current();
    /// "renderer name | version" of the driver, for logs.
    const std::string& description() const { return m_description; }

private:
    OffscreenGlContext() = default;
    void* m_display = nullptr;
    void* m_context = nullptr;
    std::string m_description;
};

} // namespace siren
