#pragma once
// The gifts panel: money for visiting the maker's pages (gifts 0 to 3, each paid once ever) and
// for an ad (gift 4, again on every visit while ads are there).

#include "platform/scene/engine.h"

#include <array>
#include <string>

namespace siren {

class QOBGifts final : public Behaviour {
public:
    static constexpr int kWebsiteMoney = 50000;
    static constexpr int kPageMoney = 15000;
    static constexpr int kVideoMoney = 1000;

    Ref<GameObject> A; ///< gift 0: the website
    Ref<GameObject> B; ///< gift 1: the social page
    Ref<GameObject> C; ///< gift 2: the video channel
    Ref<GameObject> D; ///< gift 3: the picture page
    Ref<GameObject> E; ///< gift 4: an ad
    Ref<GameObject> NoGifts;
    /// The links of gifts 0 to 3 (from the settings file).
    std::array<std::string, 4> links;

    /// The website gift is not offered beside the video gift: hides A.
    void on_start() override;
    /// Claims gift `id`: 0..3 open their link and pay once ever (a gift already taken opens its
    /// link and pays nothing); 4 shows an ad and pays 1000 when one was shown; other ids only
    /// mark "gift_<id>".
    void GetGift(int id);
    /// Adds the video gift's money when `completed`.
    void GetReward(bool completed);
    /// Hides the gifts already taken, and the video gift when no ad is ready.
    void HideTakedGifts();

private:
    GameObject* entry(int id) const;
};

} // namespace siren
