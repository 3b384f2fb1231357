#pragma once
// The follow-us and rate-us rewards: pressing either hides its icon and panel and pays 10000
// four seconds later. Each pays once ever: once "show_facebook" or "show_rating" is stored, its
// icon is no longer offered. The mark is stored with the money, in one change, so a game that
// ends before the payment has neither and offers the reward again. A reward still pending when
// the menu goes is paid then.

#include "platform/scene/engine.h"

#include <string_view>

namespace siren {

namespace ui {
class Text;
}

class FacebookStarRewarder final : public Behaviour {
public:
    static constexpr int kRewardMoney = 10000;
    static constexpr float kRewardDelay = 4.0f; ///< game seconds

    Ref<GameObject> m_FacebookIcon;
    Ref<GameObject> m_RatingIcon;
    Ref<ui::Text> m_MoneyText;
    Ref<GameObject> m_FacebookPanel;
    Ref<GameObject> m_RatingPanel;

    /// Hides the icons of the rewards already paid.
    void on_start() override;
    /// Pays a pending reward before the scene goes.
    void on_destroy() override;
    void RewardFacebook();
    void RewardRating();
    /// Pays the oldest pending reward: stores its mark, adds 10000 to the balance and shows it.
    void AddMoney();

private:
    void reward(const Ref<GameObject>& icon, const Ref<GameObject>& panel, std::string_view key);
    int pending = 0;              // rewards scheduled and not paid yet
    std::string_view m_unpaid[2]; // their keys, oldest first
};

} // namespace siren
