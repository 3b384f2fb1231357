#pragma once
// The notice on the menu while progress cannot be saved: "progress cannot be saved: REASON",
// in a red bar at the bottom of the screen, shown as long as the preference store reports a
// problem (a full disk, a folder that cannot be written, a store of a newer version) and gone
// once a commit succeeds.

#include "platform/scene/engine.h"

#include <string>

namespace siren {

namespace ui {
class Text;
}

class SaveNotice final : public Behaviour {
public:
    static constexpr const char* kPrefix = "progress cannot be saved: ";

    Ref<GameObject> bar; ///< shown while there is a problem
    Ref<ui::Text> text;

    void on_update() override;

private:
    std::string m_shown; ///< the problem on display; the text is rebuilt only when it changes
};

/// Builds the notice under `canvas` ("SaveNotice", with "Bar/Text" inside), hidden until the
/// store reports a problem.
void build_save_notice(GameObject& canvas);

} // namespace siren
