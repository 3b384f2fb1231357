#pragma once
// The garage's customisation tabs: TUNING (the sticker panel of old, with the four tuning
// sliders), RIMS and PAINT. A tab opens its panel and closes the others; pressed again it closes
// its panel. Only the rims tab hides the carousel arrows while its panel is open.

#include "platform/scene/engine.h"

namespace siren {

class GarageCustomizer;

namespace ui {
class Slider;
}

class CustomizationScript final : public Behaviour {
public:
    Ref<GameObject> m_Sticker;
    Ref<GameObject> m_Rims;
    Ref<GameObject> m_Paint;
    /// Marks of the tabs; the tabs switch off their parents (the other tabs' highlights).
    Ref<GameObject> m_StickerYellow;
    Ref<GameObject> m_RimsYellow;
    Ref<GameObject> m_PaintYellow;
    Ref<GameObject> m_TopBar;
    Ref<GameObject> m_CarSelectionArrows;
    Ref<GarageCustomizer> customizer;
    Ref<ui::Slider> FrontCamber;
    Ref<ui::Slider> RearCamber;
    Ref<ui::Slider> FrontSuspension;
    Ref<ui::Slider> RearSuspension;

    /// Points the customiser at the shown car, then toggles the tuning panel.
    void ShowSticker();
    /// Toggles the rims panel; the carousel arrows hide while it is open.
    void ShowRims();
    /// Toggles the paint panel.
    void ShowPaint();
    /// Closes the three panels.
    void hide_all();
    /// Sets the four sliders in order (each notifies its handler).
    void SetSliders(float FrontCamberValue, float RearCamberValue, float FrontSuspensionValue,
                    float RearSuspensionValue);
    /// True while one of the three panels is open.
    bool any_open() const;
};

} // namespace siren
