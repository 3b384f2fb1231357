#pragma once
// The map panel: the four free-roam maps with their best scores; the city map opens once the
// stars over the three worlds reach CityMapStars ("city_map" is written then).

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

class UnlockMaps final : public Behaviour {
public:
    /// Stars over the three worlds that open the city map (the world table's, set by the map
    /// panel's builder). Below 0: not set; the city map stays as stored and an error is logged.
    int CityMapStars = -1;

    Ref<GameObject> m_CityMap;
    Ref<GameObject> m_MountainMapLock; ///< drawn as it stands in the scene
    Ref<GameObject> m_CityMapLock;
    Ref<ui::Text> m_WinterScore;
    Ref<ui::Text> m_DesertScore;
    Ref<ui::Text> m_MountainScore;
    Ref<ui::Text> m_CityScore;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_start() override;
};

} // namespace siren
