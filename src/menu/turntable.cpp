/*
 * Turns its object about the world's up axis, independent of frame rate.
 */
#include "menu/turntable.h"

namespace siren {

void Turntable::on_update() {
    transform().rotate(kUp, degrees_per_second * engine().time().delta_time, Space::World);
}

} // namespace siren
