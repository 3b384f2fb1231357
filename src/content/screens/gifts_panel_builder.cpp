/*
 * Builds the dialog where the player collects free money: one row per gift with its text, reward
 * and GET button, all wired to a single QOBGifts component on the dialog's root. The row index
 * ties it together, as it picks the row's data, the component's slot for the row and the number
 * its button passes to GetGift. The component also receives the links and the notice for an empty
 * list. Nothing is paid out here; a press goes straight to QOBGifts.
 */
#include "content/screens/gifts_panel_builder.h"

#include "content/game_settings.h"
#include "content/screens/menu_widgets.h"
#include "content/ui_bind.h"
#include "menu/qob_gifts.h"
#include "platform/ui/grid_layout.h"

namespace siren {

using namespace kit::palette;

QOBGifts& build_gifts_panel(GameObject& canvas, const GameSettings& settings) {
    kit::Dialog d = kit::dialog(canvas, "GiftsPanel", "FREE GIFTS", {760, 480});
    auto& gifts = d.root.add<QOBGifts>();
    // Four links serve five rows: the last row, the ad, has no link here.
    gifts.links = {settings.gift_website, settings.gift_social, settings.gift_video,
                   settings.gift_rating};
    struct Row {
        const char* name;
        const char* text;
        int money;
        Color color;
    };
    // The amounts are QOBGifts's own constants, so the figure on a label follows them. Keep this
    // order in step with entries below, since both are read with the same index.
    const Row rows[] = {{"Website", "Visit our website", QOBGifts::kWebsiteMoney, kBlue},
                        {"Social", "Like our page", QOBGifts::kPageMoney, kBlue},
                        {"Channel", "Watch our channel", QOBGifts::kPageMoney, kRed},
                        {"Store", "Visit our store page", QOBGifts::kPageMoney, kGold},
                        {"Video", "Watch an ad", QOBGifts::kVideoMoney, kGreen}};
    Ref<GameObject>* entries[] = {&gifts.A, &gifts.B, &gifts.C, &gifts.D, &gifts.E};
    GameObject& list = kit::box(
        d.body, {.name = "List", .anchor = {0.5f, 0.0f}, .size = {680, 360}, .position = {0, 96}});
    // Claimed gifts leave the list: the others close up.
    auto& layout = list.add<ui::GridLayout>();
    // Height 78 plus spacing 8 gives the pitch of 86 used for the row positions below, so change
    // them together. Four rows need 4 * 78 + 3 * 8 = 336 of the list's 360; five would need 422.
    layout.cell_size = {680.0f, 78.0f};
    layout.spacing = {0.0f, 8.0f};
    layout.constraint = ui::GridConstraint::FixedColumnCount;
    layout.constraint_count = 1;
    layout.child_alignment = {0.5f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        GameObject& row = kit::panel(list, {.name = std::string("Gift") + std::to_string(i),
                                            .anchor = {0.5f, 0.0f},
                                            .size = {680, 78},
                                            .position = {0, static_cast<float>(i) * 86.0f},
                                            .color = kPanelLight,
                                            .corner = 14.0f})
                              .game_object();
        kit::label(row, {.name = "Text",
                         .text = r.text,
                         .font_size = 26.0f,
                         .anchor = {0.0f, 0.5f},
                         .size = {320, 60},
                         .position = {20, 0},
                         .align = ui::TextAnchor::MiddleLeft});
        // Built by appending: GCC 12 warns (-Wrestrict) on a literal prepended to a temporary.
        std::string money(1, '+');
        money += std::to_string(r.money);
        kit::label(row, {.name = "Money",
                         .text = money,
                         .font_size = 28.0f,
                         .anchor = {0.5f, 0.5f},
                         .size = {160, 60},
                         .position = {90, 0}})
            .color = kGold;
        // The bound index is the gift's number: the ad row has i = 4, so its button calls
        // GetGift(4) and its object goes into gifts.E.
        kit::bind(kit::button(row, {.name = "Get",
                                    .text = "GET",
                                    .anchor = {1.0f, 0.5f},
                                    .size = {140, 60},
                                    .position = {-12, 0},
                                    .color = r.color,
                                    .font_size = 26.0f}),
                  gifts, &QOBGifts::GetGift, i);
        *entries[i] = &row;
    }
    ui::Text& none = kit::label(d.body, {.name = "NoGifts",
                                         .text = "No gifts left. Come back for the ad gift!",
                                         .font_size = 26.0f,
                                         .size = {640, 60},
                                         .position = {0, 20},
                                         .bold = false});
    // The component holds the label's object, not the text, so the whole notice can be switched on
    // and off.
    gifts.NoGifts = &none.game_object();
    gifts.A->set_active(false); // not offered beside the video gift (its start hides it too)
    return gifts;
}

} // namespace siren
