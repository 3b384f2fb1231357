#pragma once
// The start banner over the road a few metres ahead of a level's spawn point: two poles and a
// cloth that sags and ripples between them. The cloth is a bone-deformed mesh whose pose is baked
// into its collider at start (skinnedCollider), so a car that jumps into it meets the cloth as
// it is drawn.

namespace siren {

class Engine;
class Transform;

/// Builds the banner under `spawn_point` (its local +Z is the way on).
void build_start_banner(Engine& engine, Transform& spawn_point);

} // namespace siren
