/*
 * Polls the preference store on each update and shows its current save problem in a bar that is
 * hidden while there is none; the builder lays out the bar and its label and hands both to the
 * component.
 */
#include "content/save_notice.h"

#include "content/ui_kit.h"
#include "platform/prefs/prefs_system.h"

namespace siren {

void SaveNotice::on_update() {
    const std::string& problem = engine().service<PrefStore>().save_problem();
    // m_shown starts empty and the bar starts hidden, so nothing is touched until the first
    // problem arrives.
    if (problem == m_shown) return;
    m_shown = problem;
    if (text) text->set_text(kPrefix + problem);
    if (bar) bar->set_active(!problem.empty());
}

void build_save_notice(GameObject& canvas) {
    GameObject& holder = kit::stretch(canvas, "SaveNotice");
    auto& notice = holder.add<SaveNotice>();
    // Under the top bar, clear of the garage's labels and buttons.
    ui::Image& bar = kit::panel(holder, {.name = "Bar",
                                         .anchor = {0.5f, 0.0f},
                                         .size = {1080, 46},
                                         .position = {0, 92},
                                         .color = {0.62f, 0.08f, 0.10f, 0.92f},
                                         .corner = 12.0f});
    bar.raycast_target = false;
    ui::Text& text = kit::label(
        bar.game_object(),
        {.name = "Text", .text = SaveNotice::kPrefix, .font_size = 22.0f, .size = {1060, 40}});
    text.raycast_target = false;
    notice.bar = &bar.game_object();
    notice.text = &text;
    bar.game_object().set_active(false);
}

} // namespace siren
