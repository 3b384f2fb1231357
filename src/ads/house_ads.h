#pragma once
// The house ads: with no ad network behind the game, the cards an ad shows are the maker's
// other games from the promotion feed. Once per run, at start, this behaviour reads the feed
// (the bundled one unless the settings name another), turns every game but this one into a
// card (its picture, title, price, colour and store link) and hands them to the ad service.
// Pictures are loaded when the service asks: the next card's only, so the feed's pictures are
// never all decoded and held at once. It lives on the ad controller's object, which outlives
// every scene.

#include "ads/cross_promotion_database.h"
#include "platform/scene/engine.h"

#include <memory>
#include <string>
#include <vector>

namespace siren {

class HouseAds final : public Behaviour {
public:
    std::shared_ptr<const CrossPromotion_Database> database;

    void on_start() override;
    void on_destroy() override;
    /// Games handed to the ad service so far.
    int games() const { return m_games; }

private:
    Routine Load();
    Routine LoadPicture(std::size_t index);
    struct Picture {
        std::string address; ///< empty: the game has no picture
        bool allow_file = false;
        bool loading = false;
    };
    std::vector<Picture> m_pictures; ///< one per house ad, in the service's order
    int m_games = 0;
};

} // namespace siren
