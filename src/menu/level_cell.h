#pragma once
// One cell of the level grid: "LEVEL n", a lock on locked levels, a star bar, and the
// highlight of the furthest unlocked level.

#include "platform/core/color.h"
#include "platform/scene/engine.h"

#include <array>

namespace siren {

namespace ui {
class Text;
class Image;
class Button;
} // namespace ui

class LevelCell final : public Behaviour {
public:
    Ref<ui::Text> text;
    Ref<ui::Image> stars;
    Ref<GameObject> locked;
    Ref<GameObject> selected;
    Ref<ui::Image> StarFiller;
    /// The three stars drawn as stars: gold when earned, dim otherwise (optional).
    std::array<Ref<ui::Text>, 3> star_icons;

    /// Fills the cell for a level index from the saved stars and locks.
    static constexpr Color kEarnedStar{1.0f, 0.80f, 0.16f, 1.0f};
    static constexpr Color kMissingStar{0.22f, 0.24f, 0.32f, 1.0f};

    void SetCell(int level);
    void SetSelected(bool state);
    /// Shows the cell as a level that cannot be played: locked, not clickable, "UNAVAILABLE".
    void SetUnavailable();
    int level_index() const { return level; }

private:
    int level = 0;
};

} // namespace siren
