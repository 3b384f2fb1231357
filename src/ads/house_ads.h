#pragma once
// The house ads: with no ad network behind the game, the cards an ad shows are the maker's
// other games from the promotion feed. Once per run, at start, this behaviour reads the feed
// (the bundled one unless the settings name another), turns every game but this one into a
// card (its picture, title, price, colour and store link) and hands them to the ad service;
// each picture is filled in when it arrives. It lives on the ad controller's object, which
// outlives every scene.

#include "ads/cross_promotion_database.h"
#include "platform/scene/engine.h"

#include <memory>
#include <string>

namespace siren {

class HouseAds final : public Behaviour {
public:
    std::shared_ptr<const CrossPromotion_Database> database;

    void on_start() override;
    /// Games handed to the ad service so far.
    int games() const { return m_games; }

private:
    Routine Load();
    Routine LoadPicture(std::size_t index, std::string address, bool allow_file);
    int m_games = 0;
};

} // namespace siren
