/*
 * Pins down the angle conventions that rotation code relies on: the sign of each axis, the Euler
 * order, the 0 to 360 read-back range and the wrapping of angles. Rotations are compared by their
 * effect on a vector or by the absolute quaternion dot product, because q and -q are the same
 * rotation.
 */
#include "platform/core/math.h"
#include "support/expect_near.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::expect_near;

TEST(Math, PositiveYawTurnsForwardTowardRight) {
    expect_near(quat_from_euler({0, 90, 0}) * kForward, kRight);
    // Positive pitch tips the nose down; positive roll turns right toward up.
    expect_near(quat_from_euler({90, 0, 0}) * kForward, -kUp);
    expect_near(quat_from_euler({0, 0, 90}) * kRight, kUp);
}

TEST(Math, EulerOrderIsZThenXThenY) {
    const Vec3 e{30, 45, 60};
    // The rightmost factor acts on a vector first, so this product applies z, then x, then y.
    const Quat expected = angle_axis(45, kUp) * angle_axis(30, kRight) * angle_axis(60, kForward);
    const Quat q = quat_from_euler(e);
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.0f, 1e-6f);
}

TEST(Math, EulerReadsBackInRangeAndRoundTrips) {
    struct Case {
        Vec3 in;
        Vec3 out;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},   {{-10, 0, 0}, {350, 0, 0}},   {{0, -90, 0}, {0, 270, 0}},
        {{0, 360, 0}, {0, 0, 0}}, {{10, 20, 30}, {10, 20, 30}}, {{0, 0, -45}, {0, 0, 315}},
    };
    for (const auto& c : cases) {
        const Vec3 e = euler_from_quat(quat_from_euler(c.in));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        // 0 and 359.99 are the same angle: compare through the shortest difference.
        EXPECT_NEAR(delta_angle(e.x, c.out.x), 0.0f, 1e-3f);
        EXPECT_NEAR(delta_angle(e.y, c.out.y), 0.0f, 1e-3f);
        EXPECT_NEAR(delta_angle(e.z, c.out.z), 0.0f, 1e-3f);
    }
    // Any rotation survives a round trip through its Euler angles.
    for (int i = 0; i < 200; ++i) {
        // The strides share no factor with 360, so no angle repeats within an axis over the 200
        // rounds; i = 1 gives (-143, 53, 71). Pitches beyond 90 degrees may read back as a
        // different triple, which is why rotations are compared and not angles.
        const Vec3 e{static_cast<float>(i * 37 % 360) - 180.0f, static_cast<float>(i * 53 % 360),
                     static_cast<float>(i * 71 % 360)};
        const Quat q = quat_from_euler(e);
        const Quat back = quat_from_euler(euler_from_quat(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(Math, LookRotationPointsForwardWithUpKept) {
    const Quat q = look_rotation({1, 0, 1}, kUp);
    expect_near(q * kForward, glm::normalize(Vec3{1, 0, 1}));
    EXPECT_NEAR((q * kUp).y, 1.0f, 1e-5f);
    // Straight up is degenerate but must still give a valid rotation facing up.
    expect_near(look_rotation(kUp, kUp) * kForward, kUp);
}

TEST(Math, NormalizeAndDeltaAngle) {
    EXPECT_FLOAT_EQ(normalize_angle(-1.0f), 359.0f);
    EXPECT_FLOAT_EQ(normalize_angle(720.0f), 0.0f);
    EXPECT_FLOAT_EQ(delta_angle(350.0f, 10.0f), 20.0f);
    // The result is signed and takes the short way round: from 10 to 350 is -20, not 340.
    EXPECT_FLOAT_EQ(delta_angle(10.0f, 350.0f), -20.0f);
    // Adding 360 to -1e-9 rounds to exactly 360 in a float, so the upper bound needs its own
    // check.
    const float tiny = normalize_angle(-1e-9f);
    EXPECT_LT(tiny, 360.0f);
}

} // namespace
} // namespace siren
