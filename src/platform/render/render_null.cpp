// The backend of headless runs and unit tests: it draws nothing and needs no graphics context,
// but counts what a real backend would have drawn.

#include "platform/render/render_backend.h"

namespace siren {

namespace {

class NullBackend final : public RenderBackend {
public:
    const char* name() const override { return "null"; }

    void render_frame(const FrameData& frame) override {
        const std::uint64_t frames = m_stats.frames + 1;
        m_stats = BackendStats{};
        m_stats.frames = frames;
        for (const ViewData& v : frame.views) {
            m_stats.draw_calls += static_cast<int>(v.opaque.size() + v.transparent.size());
            if (v.light.shadows)
                m_stats.shadow_draw_calls += static_cast<int>(v.shadow_casters.size());
        }
        for (const DrawList2D& list : frame.overlays)
            for (const DrawCommand2D& cmd : list.commands)
                if (cmd.index_count > 0) ++m_stats.overlay_draw_calls;
    }

    bool read_pixels(PixelImage& out) override {
        out = PixelImage{};
        return false;
    }

    const BackendStats& stats() const override { return m_stats; }

private:
    BackendStats m_stats;
};

} // namespace

std::unique_ptr<RenderBackend> create_null_backend() {
    return std::make_unique<NullBackend>();
}

} // namespace siren
