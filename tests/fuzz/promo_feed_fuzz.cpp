// Fuzz target: any text as the cross-promotion feed. Drawing a game must end (bounded draws),
// never return this game's own entry, and copy only what the entry holds.

#include "ads/cross_promotion.h"
#include "platform/net/http_client.h"
#include "platform/scene/engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "promo feed fuzz: %s\ninput (%zu bytes):", what, input.size());
    for (const char c : input.substr(0, 4096))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

struct Fixture {
    siren::Engine engine;
    std::shared_ptr<siren::CrossPromotion_Database> db =
        std::make_shared<siren::CrossPromotion_Database>();
    siren::CrossPromotion* promo = nullptr;
    Fixture() {
        engine.add_system<siren::HttpClient>(engine.log()); // its settings cap the feed text
        siren::GameObject& o = engine.create_object("Promo");
        o.set_active(false); // the behaviour is only drawn from, never started
        promo = &o.add<siren::CrossPromotion>();
        promo->crossPromotion_Database = db;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture f;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The input's length picks the settings, so each seed is tried with several.
    f.db->percentage = static_cast<int>(size % 3) * 50;
    f.db->gameID = static_cast<int>(size % 8);
    f.engine.log().clear();
    const siren::CrossPromotion_Game* game = f.promo->GetGame(text);
    if (!game) return 0;
    if (game != &f.promo->crossPromotion_JSON)
        fail("returned another record than crossPromotion_JSON", text);
    if (game->id == std::to_string(f.db->gameID)) fail("returned the game's own entry", text);
    for (const std::string* field : {&game->name, &game->image_url, &game->play_store_ID,
                                     &game->app_store_ID, &game->hexColor, &game->price, &game->id})
        if (field->size() > text.size()) fail("a field longer than the whole feed", text);
    (void)siren::CrossPromotion::HexColor_Parser(game->hexColor);
    (void)siren::CrossPromotion::is_plain_package_id(game->play_store_ID);
    return 0;
}
