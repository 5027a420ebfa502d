/*
 * Carries one clip save at a time from the press to the final label. saveclip takes the frames
 * from the recorder, gatherroutine polls until all their pixels are there and hands them to the
 * saver, and finish reports the outcome. saving_ is raised in saveclip and lowered only in finish,
 * so each way out after that point has to go through finish or later presses are ignored.
 */
#include "game/capture/clipcontrol.h"

#include "engine/ui.h"
#include "platform/core/screen_capture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace vorla::game {

void clipcontrol::show(const std::string& text) {
    if (label) label->text = text;
}

void clipcontrol::saveclip() {
    if (saving_ || !ctx.services.clips) return;
    std::vector<clipframe> frames = recorder_.lastgameclip();
    if (frames.empty()) {
        show("NO CLIP YET");
        return;
    }
    saving_ = true;
    show("SAVING 0 %");
    start("gatherroutine", gatherroutine(std::move(frames)));
}

engine::Routine clipcontrol::gatherroutine(std::vector<clipframe> frames) {
    std::vector<std::vector<std::uint8_t>> pixels(frames.size());
    const double until = scene().time() + gatherseconds;
    for (;;) {
        // The first ask starts each read; later ones collect what has arrived.
        bool all = true;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // An empty list means the pixels have not arrived; a filled one is not asked for
            // again.
            if (pixels[i].empty()) pixels[i] = frames[i].texture->pixels();
            all = all && !pixels[i].empty();
        }
        if (all) break;
        // Checked after the completeness test, so pixels that turn up on a late pass are still
        // saved.
        if (scene().time() > until) {
            finish({false, {}, "Clip not saved: the captured frames could not be read"});
            co_return;
        }
        co_await engine::end_of_frame();
    }
    // The callbacks hold a weak pointer because a shared one would keep self_ alive, and the check
    // would then pass even after the component is gone.
    std::weak_ptr<clipcontrol*> self = self_;
    const bool started = ctx.services.clips->save(
        clipimages(frames, pixels),
        [self](float share) {
            if (auto me = self.lock()) (*me)->show("SAVING " + std::to_string(int(std::lround(share * 100))) + " %");
        },
        [self](const vorla::platform::ClipResult& result) {
            if (auto me = self.lock()) (*me)->finish(result);
        });
    if (!started) finish({false, {}, "Clip not saved: another clip is still being saved"});
}

void clipcontrol::finish(const vorla::platform::ClipResult& result) {
    saving_ = false;
    lastmessage_ = result.message;
    ctx.write_log(result.message);
    // The label has its own headline, so only the part after the first ": " is shown; a message
    // without one is shown whole.
    const auto colon = result.message.find(": ");
    const std::string detail = colon == std::string::npos ? result.message : result.message.substr(colon + 2);
    show(std::string(result.saved ? "CLIP SAVED" : "CLIP NOT SAVED") + "\n" +
         (result.saved ? std::filesystem::path(result.file).filename().string() : detail));
}

} // namespace vorla::game
