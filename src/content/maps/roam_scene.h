#pragma once
// What every open place to drive shares: the sky and sun, the chase camera, music, the selected
// car at a spawn point, the player's driving, and the score run with its screen and its scoring
// source (the drift detector unless the scene wires its own).

#include "content/scene_kit.h"
#include "content/screens/score_run_screen_builder.h"
#include "platform/render/render_settings.h"

#include <string>

namespace siren {

class DriftDetector;

namespace roam {

struct RoamSceneSpec {
    RenderSettings look{};
    kit::SunSpec sun{};
    bool world = true;       ///< sky, sun, camera and music (false: the scene has its own)
    float far_clip = 900.0f; ///< metres the camera sees
    Vec3 spawn{0.0f, 1.0f, 0.0f};
    float spawn_yaw = 0.0f; ///< degrees
    bool drift = true;      ///< the drift detector is the scoring source
    ScoreRunScreenSpec screen{};
    Transform* parent = nullptr; ///< everything under this object (nullptr: roots)
};

struct RoamScene {
    ScoreRunScreen screen;
    GameObject* spawn_point = nullptr;
    DriftDetector* drift = nullptr; ///< nullptr when the scene wires its own source
};

/// Builds the shared parts of an open place to drive.
RoamScene build_roam_scene(Engine& engine, const RoamSceneSpec& spec);

} // namespace roam
} // namespace siren
