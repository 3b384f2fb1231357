#pragma once
// Procedural meshes for blocky game content: boxes, rounded boxes (car bodies), cylinders
// (wheels), wedges (ramps), planes (ground) and spheres. Every builder centres its bounding box
// on the origin, gives unit normals and clockwise-from-the-front winding (see mesh.h), and
// clamps nonsensical sizes and segment counts into range instead of failing.

#include "platform/render/mesh.h"

#include <memory>

namespace siren {

enum class Axis { X, Y, Z };

/// A box of `size` metres (each side at least 0.0001 m) with flat faces; uv 0..1 on every face.
std::shared_ptr<Mesh> make_box(Vec3 size);

/// A box whose edges and corners are rounded with `radius` metres (clamped to half the smallest
/// side), each rounding made of `segments` steps (1..16).
std::shared_ptr<Mesh> make_rounded_box(Vec3 size, float radius, int segments = 4);

/// A closed cylinder of `radius` and `length` along `axis` (Axis::X for a wheel on a car that
/// faces +Z) with `segments` sides (3..128): smooth sides, flat caps.
std::shared_ptr<Mesh> make_cylinder(float radius, float length, int segments = 24,
                                    Axis axis = Axis::Y);

/// A ramp: `size.x` wide, rising along +Z from the bottom front edge (z = -size.z/2) to a
/// vertical back face `size.y` high (z = +size.z/2).
std::shared_ptr<Mesh> make_wedge(Vec3 size);

/// A horizontal plane of `size.x` by `size.y` metres (in X and Z) facing +Y, split into
/// `segments` by `segments` quads (1..256); uv spans 0..uv_tiling.
std::shared_ptr<Mesh> make_plane(Vec2 size, int segments = 1, float uv_tiling = 1.0f);

/// A sphere of `radius` with `segments` around (3..128) and `rings` from pole to pole (2..64).
std::shared_ptr<Mesh> make_sphere(float radius, int segments = 24, int rings = 12);

/// A mesh from vertex data; normals are computed when `normals` is empty. Returns nullptr when
/// the data is inconsistent (see Mesh::is_valid).
std::shared_ptr<Mesh> make_mesh(std::span<const Vec3> positions,
                                std::span<const std::uint32_t> indices,
                                std::span<const Vec3> normals = {}, std::span<const Vec2> uvs = {});

} // namespace siren
