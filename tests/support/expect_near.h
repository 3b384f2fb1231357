#pragma once
// Component-wise closeness checks of vectors for tests.

#include "platform/core/math.h"

#include <gtest/gtest.h>

namespace siren::testkit {

/// Expects every component of `a` within `eps` of `b`.
inline void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

/// Expects every component of `a` within `eps` of `b`.
inline void expect_near(Vec2 a, Vec2 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

} // namespace siren::testkit
