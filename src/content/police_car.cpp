/*
 * Assembles the garage cars in code, from boxes and cylinders sized by a spec from the car table.
 * register_police_cars stores one closure per car and per wheel set; the table is read when a
 * closure runs, so a car follows the table in use at that moment. build_car then puts physics and
 * driving behaviours on the root, the collider on Body, the visible shell on Chassis below it, and
 * the wheels in a separate branch. The helpers that run last find parts by name, so names and
 * build order belong together.
 */
#include "content/police_car.h"

#include "content/game_sounds.h"
#include "content/race_camera.h"
#include "content/scene_kit.h"
#include "menu/car_customization_loader.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_builders.h"
#include "race/crash_detector.h"
#include "race/spawn_level.h"
#include "vehicle/car_gravity.h"
#include "vehicle/color_change.h"
#include "vehicle/qob_chassis.h"
#include "vehicle/verge_grip.h"
#include "vehicle/wall_deflect.h"

#include <algorithm>

namespace siren {

namespace {

// The level cars carry the gravity aid (up to 2 g): their suspension is stiffened to match.
constexpr float kAidSpringScale = 2.0f;
// Square root of kAidSpringScale, and tied to it: at unchanged mass, critical damping grows with
// the root of the spring rate. A spring scale of 3 would need 1.732 here.
constexpr float kAidDamperScale = 1.41421356f;

void build_wheel_model(Engine& e, Transform& pivot, float radius, const WheelSetSpec& style) {
    kit::mesh_object(e, {.parent = &pivot,
                         .name = "Tyre",
                         .mesh = make_cylinder(radius, 0.26f, 24, Axis::X),
                         .material = kit::material({0.07f, 0.07f, 0.08f, 1.0f}, 0.1f)});
    const float rim_r = radius * style.rim_share;
    auto rim = kit::material(style.rim, 0.7f);
    if (style.spokes == 0) {
        kit::mesh_object(e, {.parent = &pivot,
                             .name = "Rim",
                             .mesh = make_cylinder(rim_r, 0.28f, 12, Axis::X),
                             .material = rim});
        return;
    }
    // A dark barrel behind the spokes, a hub, and the spokes on the outer face.
    kit::mesh_object(e, {.parent = &pivot,
                         .name = "Rim",
                         .mesh = make_cylinder(rim_r, 0.27f, 16, Axis::X),
                         .material = kit::material({0.05f, 0.05f, 0.06f, 1.0f}, 0.3f)});
    kit::mesh_object(e, {.parent = &pivot,
                         .name = "Hub",
                         .mesh = make_cylinder(rim_r * 0.28f, 0.30f, 12, Axis::X),
                         .material = rim});
    for (int k = 0; k < style.spokes; ++k) {
        // Spreads the spokes evenly over a full turn: 5 spokes give 0, 72, 144, 216 and 288
        // degrees. The casts keep the division out of integer arithmetic. Each box is centred on
        // the axle and 0.96 of the rim's diameter long, so its ends stop short of the edge.
        const float angle = 360.0f * static_cast<float>(k) / static_cast<float>(style.spokes);
        // Ten or more spokes are made half as wide, which keeps gaps between them.
        const float width = style.spokes >= 10 ? 0.03f : 0.06f;
        kit::mesh_object(e, {.parent = &pivot,
                             .name = "Spoke",
                             .mesh = make_box({0.29f, rim_r * 2.0f * 0.96f, width}),
                             .material = rim,
                             .euler = {angle, 0.0f, 0.0f}});
    }
}

// The body's drift look and the wheel models it turns (under each wheel's pivot).
void add_chassis_motion(GameObject& root, GameObject& chassis) {
    auto& motion = chassis.add<QOBChassis>();
    // Paired by index with `wheels` below: both lists must keep the same order, or a field would
    // get another corner's model.
    Ref<GameObject>* fields[] = {&motion.WheelFL, &motion.WheelFR, &motion.WheelRL,
                                 &motion.WheelRR};
    const char* wheels[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    // The path mirrors the hierarchy build_car makes, so the wheels must exist before this runs. A
    // model that is not found leaves its field as it was.
    for (int i = 0; i < 4; ++i)
        if (Transform* model =
                root.transform().find(std::string("Wheels/") + wheels[i] + "/Pivot/Model"))
            *fields[i] = &model->game_object();
}

// The race camera's anchors: chase, far chase, hood (over the windscreen) and bumper.
void add_view_anchors(GameObject& root, const PoliceCarSpec& spec) {
    const Vec3 b = spec.body;
    // In the order of kCarViewAnchors. These are root-space places, so hood and bumper add the
    // body's own height of 0.35. Distances count from the bodywork: a body 4.4 long puts the chase
    // view at z = -(2.2 + 4.3) = -6.5, and the hood view sits 0.15 ahead of the cabin's front
    // face.
    const Vec3 places[] = {
        {0.0f, 2.1f + b.y, -(b.z * 0.5f + 4.3f)},
        {0.0f, 3.2f + b.y, -(b.z * 0.5f + 8.5f)},
        {0.0f, 0.35f + b.y * 0.5f + 0.55f, -0.25f + spec.cabin_length * 0.5f + 0.15f},
        {0.0f, 0.35f - b.y * 0.1f, b.z * 0.5f + 0.3f}};
    for (int i = 0; i < 4; ++i) {
        GameObject& anchor = root.engine().create_object(kCarViewAnchors[i], &root.transform());
        anchor.transform().set_local_position(places[i]);
        if (i == 2) anchor.transform().set_local_euler_angles({4.0f, 0.0f, 0.0f});
    }
}

// The light bar flashes: each lamp pulses red to blue, the other the other way round.
void add_light_pulse(Transform& body) {
    const Color red{1.0f, 0.06f, 0.08f, 1.0f};
    const Color blue{0.08f, 0.25f, 1.0f, 1.0f};
    // Found by the names build_car gives the lamps, so a rename there must be repeated here; a
    // lamp that is not found gets no pulse.
    if (Transform* lamp = body.find("LightRed")) {
        auto& pulse = lamp->game_object().add<colorChange>();
        pulse.color01 = red;
        pulse.color02 = blue;
    }
    if (Transform* lamp = body.find("LightBlue")) {
        auto& pulse = lamp->game_object().add<colorChange>();
        pulse.color01 = blue;
        pulse.color02 = red;
    }
}

void build_car(GameObject& root, const PoliceCarSpec& spec) {
    Engine& e = root.engine();
    root.set_tag("Player");
    root.add<Rigidbody>().set_mass(spec.mass);
    auto& car = root.add<CarController>();
    // Spawned straight from the template by the level: the car makes itself the player's car.
    car.set_registers_as_player(true);
    // A working copy: the changes below reach the controller through set_settings.
    CarSettings s = car.settings();
    // Scales the torque values alone, so the curve keeps its shape: with a scale of 1.2, a point
    // of 200 becomes 240 at the same place on the curve.
    for (auto& p : s.torque_curve)
        p.torque *= spec.torque_scale;
    s.gear_ratios = spec.gear_ratios;
    s.final_drive = spec.final_drive;
    s.top_speed_kmh = spec.top_speed_kmh;
    // The body's QOBChassis steers and spins the wheel models.
    s.visual_steer = false;
    s.visual_spin = false;
    car.set_settings(s);
    root.add<CarGravity>().carController = &car;
    GameSounds::add_engine_sound(root);
    root.add<CrashDetector>();
    root.add<VergeGrip>();
    // Matches the footprint of the Body collider below, which is 0.2 longer than the body: a
    // length of 4.4 gives 2.3 here and 4.6 there. Change the two together.
    root.add<WallDeflect>().half_extent = {spec.body.x * 0.5f, spec.body.z * 0.5f + 0.1f};
    // One material for the loader, the body shell, the cabin and the spoiler wing.
    auto paint = kit::material(spec.paint, 0.55f);
    // The level car (and the garage's) takes the selected car's stored customisation.
    root.add<CarCustomizationLoader>().m_CarColorMaterial = paint;

    const Vec3 b = spec.body;
    // The collider that touches trigger volumes: one level below the root, tagged like it.
    GameObject& body = e.create_object("Body", &root.transform());
    body.set_tag("Player");
    body.transform().set_local_position({0.0f, 0.35f, 0.0f});
    // The height is fixed at 1.0 whatever the body's height; around the centre at 0.35 it spans
    // -0.15 to 0.85 above the root. The extra 0.2 of length covers the bumpers, which stick out
    // 0.1 at each end.
    body.add<BoxCollider>().set_size({b.x, 1.0f, b.z + 0.2f});

    // The visual body, a grandchild of the root: it yaws into a drift on its own.
    GameObject& chassis = e.create_object("Chassis", &body.transform());
    Transform* bt = &chassis.transform();
    kit::mesh_object(e, {.parent = bt,
                         .name = kPaintPart,
                         .mesh = make_rounded_box(b, 0.14f, 3),
                         .material = paint,
                         .position = {0.0f, 0.0f, 0.0f}});
    // A stripe along each side.
    auto stripe = kit::material(spec.stripe, 0.4f);
    // Centred 0.005 outside the flank and 0.02 thick, so each stripe sinks 0.005 into the body and
    // shows 0.015 outside it.
    for (float side : {-1.0f, 1.0f})
        kit::mesh_object(e, {.parent = bt,
                             .name = "Stripe",
                             .mesh = make_box({0.02f, 0.16f, b.z * 0.8f}),
                             .material = stripe,
                             .position = {side * (b.x * 0.5f + 0.005f), 0.02f, 0.0f}});
    // Cabin with dark glass, set a little back.
    const float cabin_h = spec.cabin_height;
    // The 0.04 sinks the cabin's underside into the body's top, so the rounded edges leave no gap
    // at the joint.
    const Vec3 cabin_pos{0.0f, b.y * 0.5f + cabin_h * 0.5f - 0.04f, -0.25f};
    kit::mesh_object(e,
                     {.parent = bt,
                      .name = "Cabin",
                      .mesh = make_rounded_box({b.x * 0.84f, cabin_h, spec.cabin_length}, 0.12f, 3),
                      .material = paint,
                      .position = cabin_pos});
    // Slightly wider and longer than the cabin (0.86 against 0.84 of the body width, 1.01 of the
    // length), so the glass shows through the painted shell as a band; at 0.62 of its height,
    // paint remains above and below.
    kit::mesh_object(e, {.parent = bt,
                         .name = "Glass",
                         .mesh = make_rounded_box(
                             {b.x * 0.86f, cabin_h * 0.62f, spec.cabin_length * 1.01f}, 0.08f, 2),
                         .material = kit::material({0.06f, 0.09f, 0.13f, 1.0f}, 0.9f),
                         .position = cabin_pos + Vec3{0.0f, 0.02f, 0.0f}});
    // The light bar: red on the left, blue on the right.
    const Vec3 bar{0.0f, cabin_pos.y + cabin_h * 0.5f + 0.07f, cabin_pos.z};
    kit::mesh_object(e, {.parent = bt,
                         .name = "LightBar",
                         .mesh = make_rounded_box({b.x * 0.6f, 0.1f, 0.28f}, 0.04f, 2),
                         .material = kit::material({0.12f, 0.12f, 0.14f, 1.0f}),
                         .position = bar});
    // Across the body width this lamp covers 0.02 to 0.28 left of centre, within the bar's 0.30,
    // and the blue one mirrors it, leaving a gap between them. Both rise 0.03 above the bar's top.
    kit::mesh_object(e, {.parent = bt,
                         .name = "LightRed",
                         .mesh = make_rounded_box({b.x * 0.26f, 0.12f, 0.24f}, 0.04f, 2),
                         .material = kit::glow({1.0f, 0.08f, 0.1f, 1.0f}),
                         .position = bar + Vec3{-b.x * 0.15f, 0.02f, 0.0f}});
    kit::mesh_object(e, {.parent = bt,
                         .name = "LightBlue",
                         .mesh = make_rounded_box({b.x * 0.26f, 0.12f, 0.24f}, 0.04f, 2),
                         .material = kit::glow({0.1f, 0.3f, 1.0f, 1.0f}),
                         .position = bar + Vec3{b.x * 0.15f, 0.02f, 0.0f}});
    if (spec.spoiler) {
        auto dark = kit::material({0.08f, 0.08f, 0.09f, 1.0f}, 0.5f);
        // The posts stand on the body's top and end 0.18 above it; the wing's underside lies at
        // 0.175, so the two overlap slightly and join.
        for (float side : {-1.0f, 1.0f})
            kit::mesh_object(
                e, {.parent = bt,
                    .name = "SpoilerPost",
                    .mesh = make_box({0.08f, 0.18f, 0.12f}),
                    .material = dark,
                    .position = {side * b.x * 0.34f, b.y * 0.5f + 0.09f, -b.z * 0.5f + 0.22f}});
        kit::mesh_object(e, {.parent = bt,
                             .name = "Spoiler",
                             .mesh = make_rounded_box({b.x * 0.92f, 0.05f, 0.32f}, 0.02f, 2),
                             .material = paint,
                             .position = {0.0f, b.y * 0.5f + 0.2f, -b.z * 0.5f + 0.22f}});
    }
    // Bumpers and lamps.
    auto black = kit::material({0.08f, 0.08f, 0.09f, 1.0f}, 0.3f);
    kit::mesh_object(e, {.parent = bt,
                         .name = "BumperFront",
                         .mesh = make_rounded_box({b.x * 1.02f, 0.22f, 0.2f}, 0.06f, 2),
                         .material = black,
                         .position = {0.0f, -b.y * 0.3f, b.z * 0.5f}});
    kit::mesh_object(e, {.parent = bt,
                         .name = "BumperRear",
                         .mesh = make_rounded_box({b.x * 1.02f, 0.22f, 0.2f}, 0.06f, 2),
                         .material = black,
                         .position = {0.0f, -b.y * 0.3f, -b.z * 0.5f}});
    // Centred 0.01 beyond the end faces and 0.04 deep, so 0.03 of each lamp shows.
    for (float side : {-1.0f, 1.0f}) {
        kit::mesh_object(e, {.parent = bt,
                             .name = "HeadLamp",
                             .mesh = make_box({0.34f, 0.1f, 0.04f}),
                             .material = kit::glow({1.0f, 0.97f, 0.85f, 1.0f}),
                             .position = {side * b.x * 0.34f, 0.08f, b.z * 0.5f + 0.01f}});
        kit::mesh_object(e, {.parent = bt,
                             .name = "TailLamp",
                             .mesh = make_box({0.34f, 0.1f, 0.04f}),
                             .material = kit::glow({0.8f, 0.05f, 0.05f, 1.0f}),
                             .position = {side * b.x * 0.34f, 0.08f, -b.z * 0.5f - 0.01f}});
    }

    // Under the root rather than Chassis, so the shell's drift yaw does not carry the wheel
    // colliders with it.
    GameObject& wheels = e.create_object("Wheels", &root.transform());
    // Both are distances from the car's centre, half the full spacing: a body 1.9 wide and 4.4
    // long gives 0.83 and 1.25, hence wheels 1.66 apart across and 2.5 along.
    const float track = b.x * 0.5f - 0.12f;
    const float axle = b.z * 0.5f - 0.95f;
    struct Corner {
        const char* name;
        Vec3 position;
    };
    const Corner corners[] = {{"WheelFL", {-track, 0.05f, axle}},
                              {"WheelFR", {track, 0.05f, axle}},
                              {"WheelRL", {-track, 0.05f, -axle}},
                              {"WheelRR", {track, 0.05f, -axle}}};
    for (const Corner& c : corners) {
        GameObject& w = e.create_object(c.name, &wheels.transform());
        w.transform().set_local_position(c.position);
        auto& wc = w.add<WheelCollider>();
        WheelColliderSettings ws = wc.settings();
        ws.friction_slip = spec.grip;
        // Spring and damper per kilogram stay those of the reference sedan. The gravity aid
        // doubles the car's weight: twice the reference spring keeps the reference ride height
        // (at rest the springs would otherwise sit past their travel), dampers grow by sqrt 2 to
        // keep its damping ratio, and the force cap by two for the landings.
        const float k = spec.mass / 1500.0f;
        // For a mass of 1800, k is 1.2: spring and force cap grow 2.4 times, both dampers about
        // 1.7 times.
        ws.spring *= k * kAidSpringScale;
        ws.damper_compression *= k * kAidDamperScale;
        ws.damper_relaxation *= k * kAidDamperScale;
        ws.max_suspension_force *= k * kAidSpringScale;
        wc.set_settings(ws);
        GameObject& pivot = e.create_object("Pivot", &w.transform());
        GameObject& model = e.create_object("Model", &pivot.transform());
        // A new car wears the table's first wheel set, sized to its collider's radius. The table
        // must hold at least one set.
        build_wheel_model(e, model.transform(), ws.radius, car_table::current().wheel_sets.front());
    }
    // Kept last: the wheel models and lamps these look up must already exist.
    add_chassis_motion(root, chassis);
    add_view_anchors(root, spec);
    add_light_pulse(*bt);
}

} // namespace

const PoliceCarSpec& police_car_spec(int index) {
    return car_table::car(index);
}

void register_police_cars(Engine& engine) {
    // The templates read the table when a car is made: the one in use then.
    for (int i = 0; i < kPoliceCarCount; ++i)
        engine.register_template(SpawnLevel::car_template_path(i),
                                 [i](GameObject& root) { build_car(root, car_table::car(i)); });
    std::vector<Template> sets;
    const std::size_t count = car_table::current().wheel_sets.size();
    // The number of sets is fixed here, while their styles are looked up later, when a wheel is
    // made. If the table in use then has fewer sets, the index is held to the last one: set 5 of a
    // table with 3 takes the third.
    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = "WheelSet" + std::to_string(i + 1);
        engine.register_template(path, [i](GameObject& root) {
            const auto& wheel_sets = car_table::current().wheel_sets;
            build_wheel_model(root.engine(), root.transform(), 0.34f,
                              wheel_sets[std::min(i, wheel_sets.size() - 1)]);
        });
        // Kept in table order, so position i in the list is "WheelSet" i + 1.
        sets.push_back(engine.load_template(path));
    }
    engine.service<CarSceneManager>().set_wheel_sets(std::move(sets));
}

} // namespace siren
