/*
 * Polls the scene loader once per update, turning its whole-number percentage into an image fill
 * and a label.
 */
#include "progress/loading_bar.h"

#include "platform/loader/scene_loader.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <charconv>

namespace siren {

void LoadingBar::on_update() {
    const int progress = engine().service<SceneLoader>().Progress;
    if (fill) fill->fill_amount = static_cast<float>(progress) / 100.0f;
    if (percent) {
        char buf[8];
        // Limiting the digits to four leaves room for the sign: 100 becomes "100%".
        auto r = std::to_chars(buf, buf + 4, progress);
        *r.ptr++ = '%';
        percent->set_text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
}

} // namespace siren
