#pragma once
// GLSL 330 sources of the OpenGL backend and the helper that builds programs from them
// (internal to platform/render).
//
// Colours arrive as the game sets them (sRGB-like 0..1 values); the lit shader lights in linear
// space and writes sRGB-encoded values back into the 8-bit target.

#include <string>

namespace siren::gl_shaders {

/// Compiles and links a program from two sources on the current context, after the shading
/// language's first lines for this platform (gl_api.h). Returns its name, or 0 with the
/// compiler's message in `error`.
unsigned link_program(const char* vertex, const char* fragment, std::string& error);
/// The same with `prefix` (a #version line and #defines) put before both sources.
unsigned link_program(const char* vertex, const char* fragment, const std::string& prefix,
                      std::string& error);

/// Meshes: positions, normals, uvs, colours at attribute locations 0..3. No #version line:
/// the backend puts it, the variant's #defines (LIT, SHADOW_TAPS, TEXTURED, FOG) and
/// kSrgbCommon before.
extern const char* const kMeshVertex;
/// Lit, unlit and sprite shading, fog, shadow lookups (per variant).
extern const char* const kMeshFragment;
/// Flat faces lit at their vertices (variants LIT, SHADOW_TAPS, FOG, PIXEL_FOG; never
/// textured): the vertex hands the pixel its colour lit and in shadow, the pixel looks up the
/// shadow map (and, with PIXEL_FOG, fogs). kSrgbCommon and kFogFactor go before both.
extern const char* const kVertexLitVertex;
extern const char* const kVertexLitFragment;
/// Put in place of the mesh vertex programs' INSTANCE_INPUTS line: the placement and colour, as
/// uniforms or (INSTANCED 1) per instance at attribute locations 4..8.
extern const char* const kInstanceInputs;
/// Put in place of the mesh fragment programs' SOFT_SHADOW line: soft_shadow(c), quality's
/// four-lookup shadow edge (SHADOW_TAPS 4; nothing otherwise).
extern const char* const kSoftShadow;
/// to_srgb(linear): the encoding of the 8-bit picture, for the mesh and sky programs.
extern const char* const kSrgbCommon;
/// FOG_FACTOR: declares the fog's share f at view_distance for the variant's FOG mode.
extern const char* const kFogFactor;
/// Shadow map: depth only (INSTANCED 0 or 1 defined before it, as kInstanceInputs).
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
/// Gradient sky with a sun disc: a dome of directions coloured per vertex, and (SUN_PASS 1) a
/// quad around the sun coloured per pixel. No #version line; the backend puts it, the
/// SUN_PASS define and kSrgbCommon before them, and kSkyCommon in place of the SKY_COMMON line.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kSkyCommon;
/// Screen overlay: pixels with a top-left origin, texture times vertex colour.
extern const char* const kOverlayVertex;
extern const char* const kOverlayFragment;

} // namespace siren::gl_shaders
