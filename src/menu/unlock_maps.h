#pragma once
// The map panel: the four free-roam maps with their best scores; the city map opens once the
// stars over the three worlds reach kCityMapStars ("city_map" is written then).

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

class UnlockMaps final : public Behaviour {
public:
    /// Stars over the three worlds that open the city map.
    static constexpr int kCityMapStars = 45;

    Ref<GameObject> m_CityMap;
    Ref<GameObject> m_MountainMapLock; ///< drawn as it stands in the scene
    Ref<GameObject> m_CityMapLock;
    Ref<ui::Text> m_WinterScore;
    Ref<ui::Text> m_DesertScore;
    Ref<ui::Text> m_MountainScore;
    Ref<ui::Text> m_CityScore;

    void on_start() override;
};

} // namespace siren
