#pragma once
// The ground of an open map: a square height field centred on the origin, roads laid over it
// (the ground is levelled under and beside them), flat pads (car parks, plazas), and the build
// of it all into chunks: one mesh and one collider per chunk, so that far chunks are culled and
// fogged out while the car drives on the near ones.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <functional>
#include <memory>
#include <vector>

namespace siren::roam {

/// A small deterministic random source for content: the same seed builds the same map.
class ContentRandom {
public:
    explicit ContentRandom(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    /// Uniform in [0, 1).
    float next();
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }

private:
    std::uint64_t m_state;
};

/// Smooth value noise in about [-1, 1], with a period of `1` in x and z scaled by the caller.
float value_noise(float x, float z, std::uint32_t seed);
/// A few octaves of value_noise: hills of `scale` metres.
float hills(float x, float z, float scale, std::uint32_t seed, int octaves = 4);

/// A road through control points (x, z), smoothed into a curve.
struct RoadPath {
    std::vector<Vec2> points{};
    /// Empty: the road follows the ground. Otherwise one height per point, the road climbs
    /// evenly between them and the ground is shaped to it (causeways and cuttings).
    std::vector<float> heights{};
    bool closed = false; ///< a loop (a roundabout's ring)
    float width = 11.0f; ///< metres
    bool centre_line = true;
};

/// A road sampled every few metres along its curve, with its levelled height.
struct RoadSamples {
    std::vector<Vec3> points;
    float width = 11.0f;
    bool closed = false;
    bool centre_line = true;
};

class Heightfield {
public:
    /// A field `size` metres across with a vertex every `cell` metres, all at height 0.
    Heightfield(float size, float cell);

    int vertices_per_side() const { return m_n; }
    float size() const { return m_size; }
    float cell() const { return m_cell; }
    /// World x (or z) of vertex column (or row) `i`.
    float coord(int i) const { return -m_size * 0.5f + m_cell * static_cast<float>(i); }
    float& at(int i, int j) { return m_h[static_cast<std::size_t>(j * m_n + i)]; }
    float at(int i, int j) const { return m_h[static_cast<std::size_t>(j * m_n + i)]; }
    /// Fills every vertex from a function of (x, z).
    void fill(const std::function<float(float, float)>& height);
    /// The height at any point (bilinear between vertices, clamped at the edges).
    float height(float x, float z) const;
    /// Distance from the point to the nearest road laid so far (a large value when none).
    float road_distance(float x, float z) const;

    /// Samples a road over the field, smooths its height along its length and levels the ground
    /// under it and on its shoulders. Returns the samples to draw it with.
    RoadSamples lay_road(const RoadPath& road, float smoothing_metres = 40.0f);
    /// Levels a rectangle (a car park, a plaza) to `height` with soft shoulders.
    void level_rect(Vec2 centre, Vec2 size, float height, float shoulder = 12.0f);

private:
    float m_size;
    float m_cell;
    int m_n;
    std::vector<float> m_h;
    std::vector<float> m_road_distance; // per vertex
};

/// How the ground is coloured: from the point, its slope (0 flat .. 1 vertical) and its distance
/// to the nearest road.
using GroundColour = std::function<Color(Vec3 point, float slope, float road_distance)>;

/// Cells of the field that nothing can see (under a building): (i, j) is the cell from vertex
/// (i, j) to (i + 1, j + 1).
using HiddenCell = std::function<bool(int i, int j)>;

/// Builds the field as chunks of `chunk_cells` cells under `parent`: each a mesh with vertex
/// colours and a static mesh collider. Cells that `hidden` names are left out of the meshes
/// drawn (the colliders keep them).
void build_ground(Engine& engine, Transform& parent, const Heightfield& field,
                  const GroundColour& colour, int chunk_cells = 16, const HiddenCell& hidden = {});
/// Builds the road surfaces (mesh and collider, in pieces of about 100 m) and their dashed
/// centre lines under `parent`.
void build_road(Engine& engine, Transform& parent, const RoadSamples& road, Color asphalt);
/// A flat pad of asphalt or paving (a car park, a plaza) with a collider, its top at `height`,
/// and parking bay lines when `bays`.
void build_pad(Engine& engine, Transform& parent, Vec2 centre, Vec2 size, float height,
               Color surface, bool bays);

} // namespace siren::roam
