#pragma once
#include "game/capture/recordmanager.h"
#include "platform/core/clip_saver.h"

#include <memory>
#include <string>
#include <vector>

namespace vorla::engine {
class Text;
}

namespace vorla::game {

// The control that saves the last game's final seconds as an animated image. A press
// gathers the kept captures' pixels (they arrive over a frame or two), hands them to the
// clip saver, and the label shows how far the save has got and how it ended.
class clipcontrol : public GameComponent {
public:
    clipcontrol(Context& context, recordmanager& recorder) : GameComponent(context), recorder_(recorder) {}

    engine::Text* label = nullptr;
    std::string idletext = "SAVE CLIP";
    double gatherseconds = 3; // how long to wait for the pixels before giving up

    void saveclip();
    bool saving() const { return saving_; }
    // The last save's result, for the label and the tests.
    const std::string& lastmessage() const { return lastmessage_; }

protected:
    void on_first_frame() override { show(idletext); }

private:
    engine::Routine gatherroutine(std::vector<clipframe> frames);
    void finish(const vorla::platform::ClipResult& result);
    void show(const std::string& text);

    recordmanager& recorder_;
    bool saving_ = false;
    std::string lastmessage_;
    // Callbacks from the saver check it: they may come after this component is gone.
    std::shared_ptr<clipcontrol*> self_ = std::make_shared<clipcontrol*>(this);
};

} // namespace vorla::game
