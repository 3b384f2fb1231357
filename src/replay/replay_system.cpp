#include "replay/replay.h"

namespace siren::replay {

void RunRecorder::on_enable() {}
void RunRecorder::on_disable() {}
void RunRecorder::on_update() {}
void RunRecorder::capture_step() {}
void RunPlayback::on_enable() {}
void RunPlayback::on_disable() {}
float RunPlayback::race_seconds() const {
    return 0.0f;
}
void RunPlayback::prepare_step(std::uint32_t) {}
void ReplaySystem::on_frame_begin() {}
void ReplaySystem::on_fixed_step(float) {}
void ReplaySystem::on_scene_unloading() {}
std::optional<std::uint32_t> ReplaySystem::queued_obstacle_seed() const {
    return std::nullopt;
}

} // namespace siren::replay
