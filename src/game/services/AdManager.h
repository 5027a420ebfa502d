#pragma once
#include "engine/routine.h"
#include "game/context.h"
#include "platform/adverts/advert_sdk.h"

#include <array>
#include <memory>
#include <string>

namespace vorla::game {

// Keeps one interstitial advert loaded and shows it at every fifth ask that finds it
// ready, once the device has run for 660 seconds over all launches ("timeCounter").
// Asked once per finished game, when the restart menu opens. Every step of the advert's
// life is reported to the analytics controller.
class AdManager : public GameComponent, public SingleInstance<AdManager> {
public:
    explicit AdManager(Context& context) : GameComponent(context) {}
    ~AdManager() override;

    // True while a loaded advert waits to be shown; only the handlers change it.
    bool videoIsReady = false;
    std::string appId;    // scene data that nothing reads
    std::string adUnitId; // scene data that nothing reads
    // Per platform: 0 everywhere but Android, 1 on Android.
    std::array<std::string, 2> appIds;
    std::array<std::string, 2> adUnitIds;

    // Shows the advert if the rule allows, or requests one when none is ready.
    void AskForVideo();
    // The advert's events.
    void OnVideoLoaded();
    void OnVideoError(const std::string& reason);
    void OnVideoOpened();
    void OnVideoShown();

protected:
    void on_create() override { publish(this); }
    void on_first_frame() override;

private:
    void Initialize();
    void LoadVideo();
    void subscribe(vorla::platform::Interstitial& advert);
    engine::Routine ShowVideoRoutine();
    engine::Routine TimeCounterRoutine();

    std::unique_ptr<vorla::platform::Interstitial> interstitial;
    // Ready asks since the last showing; this launch only.
    int counter = 0;
    int deviceId = 0;
};

} // namespace vorla::game
