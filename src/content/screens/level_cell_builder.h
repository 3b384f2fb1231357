#pragma once
// The level grid's cell: the object template "cell" the level panel fills its pages with.

#include "platform/scene/engine.h"

namespace siren {

/// Registers the cell template (a card with the level's name, its stars and a lock shade).
void register_cell_template(Engine& engine);

} // namespace siren
