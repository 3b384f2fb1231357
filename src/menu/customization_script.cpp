/*
 * Switches between three panels that share one space. Each Show method first checks whether its
 * own panel is open and if so only closes it; otherwise it calls hide_all before opening, so at
 * most one of them is left open. The small helpers accept unset references, which lets a scene
 * leave out parts.
 */
#include "menu/customization_script.h"

#include "menu/garage_customizer.h"
#include "platform/ui/slider.h"

namespace siren {

namespace {
void set(const Ref<GameObject>& o, bool active) {
    if (GameObject* g = o.get()) g->set_active(active);
}
// Switches off the object above the mark, and with it everything else under that parent; a mark at
// the root is left alone.
void hide_parent(const Ref<GameObject>& o) {
    if (GameObject* g = o.get())
        if (Transform* p = g->transform().parent()) p->game_object().set_active(false);
}
// An unset panel counts as closed.
bool open(const Ref<GameObject>& o) {
    return o && o->active_self();
}
} // namespace

void CustomizationScript::ShowSticker() {
    // Done on the closing press as well, since it comes before the toggle.
    if (customizer)
        customizer->PointAtShownCar();
    else
        engine().log().error("CustomizationScript: no customiser");
    if (open(m_Sticker)) {
        set(m_Sticker, false);
        return;
    }
    hide_all();
    set(m_Sticker, true);
    hide_parent(m_RimsYellow);
    hide_parent(m_PaintYellow);
    set(m_TopBar, true);
}

void CustomizationScript::ShowRims() {
    if (open(m_Rims)) {
        set(m_Rims, false);
        set(m_CarSelectionArrows, true);
        return;
    }
    hide_all();
    set(m_Rims, true);
    hide_parent(m_StickerYellow);
    hide_parent(m_PaintYellow);
    set(m_TopBar, true);
    set(m_CarSelectionArrows, false);
}

void CustomizationScript::ShowPaint() {
    if (open(m_Paint)) {
        set(m_Paint, false);
        return;
    }
    hide_all();
    set(m_Paint, true);
    hide_parent(m_StickerYellow);
    hide_parent(m_RimsYellow);
    set(m_TopBar, true);
}

void CustomizationScript::hide_all() {
    set(m_Sticker, false);
    set(m_Rims, false);
    set(m_Paint, false);
}

void CustomizationScript::SetSliders(float FrontCamberValue, float RearCamberValue,
                                     float FrontSuspensionValue, float RearSuspensionValue) {
    // Each slider is optional; a missing one is skipped and the others still take their values.
    if (FrontCamber) FrontCamber->set_value(FrontCamberValue);
    if (RearCamber) RearCamber->set_value(RearCamberValue);
    if (FrontSuspension) FrontSuspension->set_value(FrontSuspensionValue);
    if (RearSuspension) RearSuspension->set_value(RearSuspensionValue);
}

bool CustomizationScript::any_open() const {
    return open(m_Sticker) || open(m_Rims) || open(m_Paint);
}

} // namespace siren
