#pragma once

namespace siren {

class Engine;
class GameObject;

namespace testkit {

/// A static ground: a box `size` metres square and 1 m thick whose top face is the plane y = 0,
/// named "Ground".
GameObject& make_flat_ground(Engine& engine, float size = 1000.0f);

} // namespace testkit
} // namespace siren
