#include "platform/render/gl_shaders.h"

#include "platform/render/gl_api.h"

#include <string>

namespace siren::gl_shaders {

// The mesh shaders are compiled once per variant: a prefix of #defines picks INSTANCED (0/1),
// LIT (0/1), SHADOW_TAPS (0: no shadows, 1 or 4 lookups), TEXTURED (0/1) and FOG (0 off,
// 1 linear, 2 exponential, 3 exponential squared), then kSrgbCommon and kFogFactor; the backend
// puts kInstanceInputs and kSoftShadow in place of their lines. A software rasteriser
// runs every branch of a shader with masks, so what a draw does not need must not be in its program
// at all.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
INSTANCE_INPUTS
uniform mat4 u_view_projection;
uniform vec3 u_light_direction;
uniform vec3 u_camera_position;
#if SHADOW_TAPS > 0
uniform mat4 u_shadow_matrix;
uniform vec4 u_shadow_params; // strength, texel size in metres, sphere radius, 1 / resolution
uniform vec3 u_shadow_center;
out vec3 v_shadow; // shadow map coordinates (0..1) and depth
out vec3 v_rim;    // from the shadow sphere's centre, in radii
#endif
out vec3 v_view;    // from the surface to the camera
out vec3 v_normal;
out vec4 v_albedo;  // linear colour, alpha
out vec3 v_diffuse; // front n.l, back n.l, height of the normal 0..1 (ambient mix)
#if TEXTURED
out vec2 v_uv;
#endif
// The same position from every mesh program, to the bit (the same expression): a surface on
// another (a mark on the road) depth-tests alike whichever program draws each.
invariant gl_Position;
void main() {
    vec4 world = MODEL * vec4(a_position, 1.0);
    v_view = u_camera_position - world.xyz;
    vec3 n = NORMAL_MATRIX * a_normal;
    v_normal = n;
    // Colours convert to linear light here: x^2.2 of a product is the product of the powers,
    // so a texture can still multiply in per pixel.
    vec4 c = BASE_COLOR * a_color;
    v_albedo = vec4(pow(max(c.rgb, vec3(0.0)), vec3(2.2)), c.a);
#if LIT
    vec3 nn = normalize(n);
    float d = dot(nn, -u_light_direction);
    v_diffuse = vec3(max(d, 0.0), max(-d, 0.0), nn.y * 0.5 + 0.5);
#else
    vec3 nn = vec3(0.0, 1.0, 0.0);
    v_diffuse = vec3(0.0);
#endif
#if SHADOW_TAPS > 0
    // The light's projection is orthographic, so map coordinates are affine in the position
    // and interpolate exactly. Pushing the lookup out along the normal by a texel and a half
    // keeps flat surfaces from shadowing themselves (lit side; the light never reaches the
    // other one).
    vec3 offset = nn * (d >= 0.0 ? 1.0 : -1.0) * (u_shadow_params.y * 1.5);
    v_shadow = (u_shadow_matrix * vec4(world.xyz + offset, 1.0)).xyz;
    v_rim = (world.xyz - u_shadow_center) / u_shadow_params.z;
#endif
#if TEXTURED
    // Mesh coordinates count v from the bottom; textures are stored top row first.
    v_uv = vec2(a_uv.x, 1.0 - a_uv.y);
#endif
    gl_Position = u_view_projection * world;
}
)";

const char* const kMeshFragment = R"(
in vec3 v_view;
in vec3 v_normal;
#if SHADOW_TAPS > 0
in vec3 v_shadow;
in vec3 v_rim;
#endif
in vec4 v_albedo;
in vec3 v_diffuse;
#if TEXTURED
in vec2 v_uv;
uniform sampler2D u_texture;
#endif
uniform sampler2DShadow u_shadow_map;
uniform int u_shadow_pairs;
uniform vec3 u_emission;  // linear
uniform float u_smoothness;
uniform vec3 u_light_direction;
uniform vec3 u_light_color;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec4 u_shadow_params; // strength, texel size in metres, sphere radius, 1 / resolution
uniform vec3 u_fog_params; // start, 1 / (end - start), density
uniform vec3 u_fog_color;
out vec4 o_color;
SOFT_SHADOW

#if SHADOW_TAPS > 0
float shadow_light() {
    vec3 c = v_shadow;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
#if SHADOW_TAPS == 4
    float lit = soft_shadow(c);
#else
    float lit = texture(u_shadow_map, c); // one filtered lookup: a 2x2 comparison
#endif
    float rim = smoothstep(0.8, 1.0, length(v_rim));
    return mix(1.0 - u_shadow_params.x * (1.0 - lit), 1.0, rim);
}
#endif

void main() {
    vec3 albedo = v_albedo.rgb;
    float alpha = v_albedo.a;
#if TEXTURED
    vec4 t = texture(u_texture, v_uv);
    albedo *= pow(max(t.rgb, vec3(0.0)), vec3(2.2));
    alpha *= t.a;
#endif
    vec3 color = albedo;
#if LIT
    bool front = gl_FrontFacing;
    float ndl = front ? v_diffuse.x : v_diffuse.y;
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, front ? v_diffuse.z : 1.0 - v_diffuse.z);
    vec3 n = normalize(v_normal);
    if (!front) n = -n;
#if SHADOW_TAPS > 0
    float sh = ndl > 0.0 ? shadow_light() : 1.0;
#else
    float sh = 1.0;
#endif
    vec3 l = -u_light_direction;
    float view_distance = length(v_view);
    vec3 v = v_view / max(view_distance, 1e-6);
    vec3 h = normalize(l + v);
    float shininess = mix(8.0, 160.0, u_smoothness);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * u_smoothness * ndl;
    color = albedo * (ambient + u_light_color * (ndl * sh)) + u_light_color * (highlight * sh * 0.6);
#endif
    color += u_emission;
#if !LIT
    float view_distance = length(v_view);
#endif
#if FOG > 0
    FOG_FACTOR
    color = mix(color, u_fog_color, f);
#endif
    o_color = vec4(to_srgb(color), alpha);
}
)";

// Lighting at the vertices, for flat faces (a low-poly world: a face's normal is the same at
// every pixel, so its diffuse light and ambient are too) whose triangles are short enough that
// the fog and the highlight interpolate as they would per pixel. The vertex works out the
// picture's colour lit and in shadow, fogged and sRGB-encoded; a pixel only looks the shadow
// map up and picks between the two. A software rasteriser pays for every instruction of every
// pixel: this is a few against the per-pixel program's hundred. Variants: LIT, SHADOW_TAPS, FOG
// (as kMeshVertex; never TEXTURED) and PIXEL_FOG (fog per pixel, for long triangles; the
// colours then stay linear to the pixel). kSrgbCommon and kFogFactor go before it.
const char* const kVertexLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_color;
INSTANCE_INPUTS
uniform mat4 u_view_projection;
uniform vec3 u_emission;  // linear
uniform float u_smoothness;
uniform vec3 u_light_direction;
uniform vec3 u_light_color;
uniform vec3 u_ambient_sky;
uniform vec3 u_ambient_ground;
uniform vec3 u_camera_position;
uniform vec3 u_fog_params; // start, 1 / (end - start), density
uniform vec3 u_fog_color;
#if SHADOW_TAPS > 0
uniform mat4 u_shadow_matrix;
uniform vec4 u_shadow_params; // strength, texel size in metres, sphere radius, 1 / resolution
uniform vec3 u_shadow_center;
out vec3 v_shadow;
out vec3 v_rim;
out vec3 v_dark; // the colour where the light is blocked
#endif
out vec4 v_lit;
#if PIXEL_FOG
out vec3 v_view;
#endif
// The same position from every mesh program, to the bit (the same expression): a surface on
// another (a mark on the road) depth-tests alike whichever program draws each.
invariant gl_Position;
void main() {
    vec4 world = MODEL * vec4(a_position, 1.0);
    vec3 to_camera = u_camera_position - world.xyz;
    float view_distance = length(to_camera);
    vec4 c = BASE_COLOR * a_color;
    vec3 albedo = pow(max(c.rgb, vec3(0.0)), vec3(2.2));
    vec3 lit = albedo;
#if LIT
    vec3 nn = normalize(NORMAL_MATRIX * a_normal);
    // The side the camera sees: a double-sided face shows its back lit from the back.
    vec3 n = dot(nn, to_camera) < 0.0 ? -nn : nn;
    vec3 l = -u_light_direction;
    float ndl = max(dot(n, l), 0.0);
    vec3 ambient = mix(u_ambient_ground, u_ambient_sky, n.y * 0.5 + 0.5);
    vec3 h = normalize(l + to_camera / max(view_distance, 1e-6));
    float shininess = mix(8.0, 160.0, u_smoothness);
    float highlight = pow(max(dot(n, h), 0.0), shininess) * u_smoothness * ndl;
    vec3 direct = u_light_color * (albedo * ndl + highlight * 0.6);
    vec3 base = albedo * ambient + u_emission;
    lit = base + direct;
#else
    lit += u_emission;
#endif
#if PIXEL_FOG
    // Triangles too long for the fog to interpolate: the pixel fogs and encodes.
    v_view = to_camera;
    v_lit = vec4(lit, c.a);
#if SHADOW_TAPS > 0
    v_dark = base + direct * (1.0 - u_shadow_params.x);
#endif
#else
    FOG_FACTOR
    v_lit = vec4(to_srgb(mix(lit, u_fog_color, f)), c.a);
#if SHADOW_TAPS > 0
    v_dark = to_srgb(mix(base + direct * (1.0 - u_shadow_params.x), u_fog_color, f));
#endif
#endif
#if SHADOW_TAPS > 0
    // As kMeshVertex: the lookup pushed out a texel and a half on the lit side.
    float d = dot(nn, l);
    vec3 offset = nn * (d >= 0.0 ? 1.0 : -1.0) * (u_shadow_params.y * 1.5);
    v_shadow = (u_shadow_matrix * vec4(world.xyz + offset, 1.0)).xyz;
    v_rim = (world.xyz - u_shadow_center) / u_shadow_params.z;
#endif
    gl_Position = u_view_projection * world;
}
)";

const char* const kVertexLitFragment = R"(
in vec4 v_lit;
#if PIXEL_FOG
in vec3 v_view;
uniform vec3 u_fog_params;
uniform vec3 u_fog_color;
#endif
#if SHADOW_TAPS > 0
in vec3 v_shadow;
in vec3 v_rim;
in vec3 v_dark;
uniform sampler2DShadow u_shadow_map;
uniform vec4 u_shadow_params;
uniform int u_shadow_pairs;
#endif
out vec4 o_color;
SOFT_SHADOW
void main() {
#if SHADOW_TAPS > 0
    // The shadowed sphere lies inside the map, so a point outside the map is outside the
    // sphere, where the rim has faded the shadow out: no bounds to test.
#if SHADOW_TAPS == 4
    float lit = soft_shadow(v_shadow);
#else
    float lit = texture(u_shadow_map, v_shadow);
#endif
    // Shadows fade out over the outer fifth of the sphere (in the squared radius: no root).
    float rim = smoothstep(0.64, 1.0, dot(v_rim, v_rim));
    vec3 color = mix(v_dark, v_lit.rgb, lit + rim - lit * rim);
#else
    vec3 color = v_lit.rgb;
#endif
#if PIXEL_FOG
    float view_distance = length(v_view);
    FOG_FACTOR
    color = to_srgb(mix(color, u_fog_color, f));
#endif
    o_color = vec4(color, v_lit.a);
}
)";

// The fog's share f at view_distance, for the FOG mode of the variant.
const char* const kFogFactor = R"(
#if FOG == 1
#define FOG_FACTOR float f = clamp((view_distance - u_fog_params.x) * u_fog_params.y, 0.0, 1.0);
#elif FOG == 2
#define FOG_FACTOR float f = 1.0 - exp(-u_fog_params.z * view_distance);
#elif FOG == 3
#define FOG_FACTOR float f = 1.0 - exp(-(u_fog_params.z * view_distance) * (u_fog_params.z * view_distance));
#else
#define FOG_FACTOR float f = 0.0;
#endif
)";

// Quality's soft shadow edge at map coordinates c: four filtered lookups half a texel apart (a
// smooth 3x3-texel kernel). Only a pixel near an edge needs them all: the diagonal pair goes
// first, and the other pair follows only where those two are not both wholly lit or both wholly
// dark, here or at a neighbouring pixel (the pair misses two corners of the kernel; the
// neighbours' pairs, a fraction of a texel away, see what comes into them). The second pair is
// a loop's second round, not a branch: a software rasteriser runs both sides of a branch for
// every block of pixels, but leaves a loop as soon as no pixel of the block goes on. The
// decision closes the round (a loop's test at the top would run the round once more with every
// pixel masked), and u_shadow_pairs (2) keeps the compiler from unrolling the loop into
// branches. The backend puts this in place of the fragment programs' SOFT_SHADOW line.
const char* const kSoftShadow = R"(
#if SHADOW_TAPS == 4
float soft_shadow(vec3 c) {
    vec2 o = vec2(0.5 * u_shadow_params.w);
    float sum = 0.0;
    float n = 0.0;
    for (int i = 0; i < u_shadow_pairs; ++i) {
        sum += texture(u_shadow_map, vec3(c.xy - o, c.z)) + texture(u_shadow_map, vec3(c.xy + o, c.z));
        n += 2.0;
        bool wholly = (sum == 0.0 || sum == n) && fwidth(sum) == 0.0;
        if (wholly || i + 1 >= u_shadow_pairs) break;
        o.x = -o.x;
    }
    return sum / n;
}
#endif
)";

// x^(1/2.2) from three square roots (a least-squares fit, within 2/255 over 0..1): a software
// rasteriser pays for every pow, and this is the last step of every pixel.
const char* const kSrgbCommon = R"(
vec3 to_srgb(vec3 c) {
    vec3 s1 = sqrt(clamp(c, vec3(0.0), vec3(1.0)));
    vec3 s2 = sqrt(s1);
    vec3 s3 = sqrt(s2);
    return 0.776737647 * s1 + 0.329557150 * s2 - 0.105721471 * s3;
}
)";

const char* const kShadowVertex = R"(
layout(location = 0) in vec3 a_position;
#if INSTANCED
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
#define MODEL mat4(a_model0, a_model1, a_model2, a_model3)
#else
uniform mat4 u_model;
#define MODEL u_model
#endif
uniform mat4 u_light_view_projection;
invariant gl_Position; // also lays down the depth of translucent one-surface objects
void main() { gl_Position = u_light_view_projection * (MODEL * vec4(a_position, 1.0)); }
)";

// A mesh program's placement and colour: uniforms for one draw, or per instance (INSTANCED: a
// draw of many copies of one mesh, each with its own placement and colour). Instanced models
// scale alike along their axes, so the model's own rotation turns the normals (normalised after).
const char* const kInstanceInputs = R"(
#if INSTANCED
layout(location = 4) in vec4 a_model0;
layout(location = 5) in vec4 a_model1;
layout(location = 6) in vec4 a_model2;
layout(location = 7) in vec4 a_model3;
layout(location = 8) in vec4 a_base_color; // the material's colour times the item's tint
#define MODEL mat4(a_model0, a_model1, a_model2, a_model3)
#define NORMAL_MATRIX mat3(a_model0.xyz, a_model1.xyz, a_model2.xyz)
#define BASE_COLOR a_base_color
#else
uniform mat4 u_model;
uniform mat3 u_normal_matrix;
uniform vec4 u_base_color;
#define MODEL u_model
#define NORMAL_MATRIX u_normal_matrix
#define BASE_COLOR u_base_color
#endif
)";

const char* const kShadowFragment = R"(
void main() {}
)";

// The sky is a dome of directions around the camera, pinned to the far plane and drawn after
// the opaque scene (so covered pixels are never shaded). Its colour is worked out at the
// dome's vertices (rings close together near the horizon, where the gradient and the haze
// change fastest) and only interpolated per pixel; a quad around the sun then works out the
// sun's disc and glow per pixel, where they are too sharp for the dome.
const char* const kSkyVertex = R"(
layout(location = 0) in vec3 a_direction; // world space
uniform mat4 u_rotation_projection;       // projection * the view's rotation
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground;
uniform vec3 u_sun_direction; // toward the sun
uniform vec3 u_sun_color;
uniform int u_sun;
uniform float u_haze;         // 0..1: how much the fog colour veils the horizon
uniform vec3 u_fog_color;
#if SUN_PASS
out vec3 v_direction;
#else
out vec3 v_color;
#endif
SKY_COMMON
void main() {
    vec4 p = u_rotation_projection * vec4(a_direction, 1.0);
    gl_Position = p.xyww;
#if SUN_PASS
    v_direction = a_direction;
#else
    v_color = to_srgb(sky(normalize(a_direction)));
#endif
}
)";

const char* const kSkyFragment = R"(
uniform vec3 u_sky_top;
uniform vec3 u_sky_horizon;
uniform vec3 u_sky_ground;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform int u_sun;
uniform float u_haze;
uniform vec3 u_fog_color;
#if SUN_PASS
in vec3 v_direction;
#else
in vec3 v_color;
#endif
out vec4 o_color;
SKY_COMMON
void main() {
#if SUN_PASS
    o_color = vec4(to_srgb(sky(normalize(v_direction))), 1.0);
#else
    o_color = vec4(v_color, 1.0);
#endif
}
)";

const char* const kSkyCommon = R"(
vec3 sky(vec3 dir) {
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(u_sky_horizon, u_sky_top, pow(y, 0.55))
                      : mix(u_sky_horizon, u_sky_ground, pow(min(-y * 4.0, 1.0), 0.6));
    if (u_sun == 1) {
        // One logarithm for the three powers of the glow.
        float ls = log2(max(dot(dir, u_sun_direction), 1e-6));
        c += u_sun_color * (exp2(1200.0 * ls) * 6.0 + exp2(48.0 * ls) * 0.25 + exp2(6.0 * ls) * 0.06);
    }
    return mix(c, u_fog_color, u_haze * (1.0 - smoothstep(0.0, 0.22, abs(y))));
}
)";

const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_display_size;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    vec2 p = a_position / u_display_size;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

namespace {

GLuint compile_shader(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned link_program(const char* vertex, const char* fragment, std::string& error) {
    return link_program(vertex, fragment, std::string(gl_api::kGlslHeader), error);
}

unsigned link_program(const char* vertex, const char* fragment, const std::string& prefix,
                      std::string& error) {
    const std::string vs_text = prefix.empty() ? std::string(vertex) : prefix + vertex;
    const std::string fs_text = prefix.empty() ? std::string(fragment) : prefix + fragment;
    const GLuint vs = compile_shader(GL_VERTEX_SHADER, vs_text.c_str(), error);
    if (!vs) return 0;
    const GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fs_text.c_str(), error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace siren::gl_shaders
