#pragma once
// The buy panel's video counter: "WATCH c/5 VIDEOS TO UNLOCK" for the car on the carousel.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

/// Sits on the counter's text widget (a child of the buy panel).
class CountRewardedCarVideo final : public Behaviour {
public:
    /// The last counter created.
    inline static Ref<CountRewardedCarVideo> instance;

    void on_create() override;
    /// Refreshes the text whenever the buy panel opens.
    void on_enable() override;
    /// Writes the stored count of the car on the carousel into the text.
    void ShowVideoCountRewarded();

private:
    Ref<ui::Text> text;
};

} // namespace siren
