// The HUD position page: a preview of the battle HUD that the player moves with the pad; three
// offsets kept inside the page's ranges, presets on "X" and "Y", three guide bars that follow the
// movie's state.
#pragma once

#include <cstdint>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class OptionData;
class OptionHUDPositionSetting;
}  // namespace Prelk::Game

namespace Prelk::GameEvents {

// The aspect text the preview is laid out for: the display aspect setting (0 automatic, 1 4:3,
// 2 16:9, 3 16:10) and the screen size.
const char* OptionHUDAspect(int32_t aspectMode, int32_t width, int32_t height);
// Brings a record into the page's ranges; true when it changed a value.
bool ClampOptionHUDPosition(Game::OptionHUDPositionSetting* record);

class OptionUIHUD {
public:
    static constexpr int32_t kBars = 3;
    explicit OptionUIHUD(Game::OptionData* options);
    virtual ~OptionUIHUD();
    OptionUIHUD(const OptionUIHUD&) = delete;
    OptionUIHUD& operator=(const OptionUIHUD&) = delete;

    bool Load();
    bool IsReady();
    void Start();
    void Update();
    void Draw();
    void Unload();

    int32_t GetResult() const { return result_; }
    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    void AdoptMovie(GFx::MovieHandle movie) { movie_ = std::move(movie); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetBar(int index) { return &bars_[index % kBars]; }
    GFx::Value Dispatch(const std::string& name, const GFx::ValueArray& args);
    void SendParameters(int32_t reset);

private:
    GFx::Value OnSetting(const GFx::ValueArray& args);
    GFx::Value OnStateChange(const GFx::ValueArray& args);
    void StorePreset(int x, int y, int z);

    int32_t result_ = 0;
    Game::FileUtil4GFx util_;
    GFx::MovieHandle movie_;
    Game::OptionData* options_;
    Navigation bars_[kBars];
    NavigationResource* guideResource_ = nullptr;
};

}  // namespace Prelk::GameEvents
