#include "race/race_focus.h"

#include "platform/ads/ad_service.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "race/end_level_script.h"
#include "race/pause_menu.h"

#include <string_view>

namespace siren {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

void RaceFocus::on_start() {
    if (panels.empty())
        for (Transform* child : transform().children()) {
            const std::string_view name = child->game_object().name();
            // Only what the player acts on: the damage panel and the cracked screen of a bump
            // level are part of the HUD and have no buttons.
            if ((ends_with(name, "Panel") || ends_with(name, "Screen")) &&
                child->game_object().get_in_children<ui::Button>(true))
                panels.emplace_back(&child->game_object());
        }
    apply_focus();
}

GameObject* RaceFocus::top_panel() const {
    // The end screen stays on top of anything the race leaves open behind it.
    if (level && level->isEnded && level->endScreen && level->endScreen->active_in_hierarchy())
        return level->endScreen.get();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (*it && (*it)->active_in_hierarchy()) return it->get();
    return nullptr;
}

void RaceFocus::on_update() {
    Input& input = engine().service<Input>();
    // Out of sight (hidden, minimised, another window in front) a race pauses, and stays
    // paused until the player resumes it.
    if (!input.in_sight() && !top_panel() && pause) {
        const AdService* ads = engine().find_service<AdService>();
        if (!(ads && ads->covering())) pause->Open();
    }
    apply_focus();
    if (input.back_down()) Back();
}

void RaceFocus::on_disable() {
    // Navigation belongs to the whole UI: give it back when the race screen goes.
    if (auto* ui = engine().find_service<ui::UiSystem>()) {
        ui->events().navigation_enabled = true;
        ui->events().navigation_scope.reset();
    }
}

void RaceFocus::apply_focus() {
    // Optional: a race without a UI (physics tests) has nothing to focus.
    auto* ui = engine().find_service<ui::UiSystem>();
    if (!ui) return;
    // An ad's card holds the keys while it is up.
    if (const AdService* ads = engine().find_service<AdService>(); ads && ads->card()) return;
    GameObject* top = top_panel();
    ui::EventSystem& events = ui->events();
    events.navigation_enabled = top != nullptr;
    if (events.navigation_scope.get() != top) events.navigation_scope.reset(top);
}

void RaceFocus::Back() {
    // An ad on screen covers the race: its card has its own close button.
    if (const AdService* ads = engine().find_service<AdService>(); ads && ads->covering()) return;
    GameObject* top = top_panel();
    if (!top) {
        if (pause) pause->Open();
        apply_focus();
        return;
    }
    if (level && top == level->endScreen.get()) {
        level->GoGarage();
        return;
    }
    if (pause && top == pause->panel.get()) {
        pause->Resume();
        apply_focus();
        return;
    }
    // Another panel (the fail screen): Escape means its own way back, when it has one.
    for (const char* name : {"Back", "Close"})
        if (Transform* t = top->transform().find(name))
            if (auto* b = t->game_object().get<ui::Button>(); b && b->is_interactive()) {
                b->on_click.invoke();
                return;
            }
}

} // namespace siren
