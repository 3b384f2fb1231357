#pragma once
// The garage carousel's position, shared by the carousel (menu) and the purchase handlers of the
// menu controller: the car the buy panel is about.

namespace siren {

struct GarageCarousel {
    /// The car index the carousel shows; may be a car the player does not own.
    inline static int carIndex = 0;
};

} // namespace siren
