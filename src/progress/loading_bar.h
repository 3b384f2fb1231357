#pragma once
// The loading screen's bar: follows the scene loader's progress.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Image;
class Text;
} // namespace ui

/// Sets a filled image (and an optional percent label) to the loader's progress every frame.
class LoadingBar final : public Behaviour {
public:
    Ref<ui::Image> fill;
    Ref<ui::Text> percent;
    void on_update() override;
};

} // namespace siren
