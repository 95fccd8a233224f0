// The player title and icon setting scenes.
// Least form: each shows its main movie with the button guide, whose page hints (L1/R1) are
// filled into the movie's "ins_main" clip, and leaves through its flow-table exit 0 after 120
// frames. The cards, pages and choices are not built yet.
#pragma once

#include <cstdint>

#include "engine/em_task.h"
#include "scene/timed_exit_event.h"
#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/navigation.h"

namespace Prelk::GameEvents::PlayerSetting {

inline constexpr const char* kSettingArchive = "ui\\main_menu\\status_set_dlc4.emz";
// The clip of the main movie that holds the page hints.
inline constexpr const char* kPageHintClip = "ins_main";

class SettingScene : public Event::TimedExitEvent {
public:
    static constexpr int32_t kFrames = 120;
    // The icon scene's own guide item is Y with "ID_NAV_0005", the title scene's X with
    // "ID_NAV_0004".
    SettingScene(const Event::EventCreateParam* param, bool icons);
    ~SettingScene() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    void Finalize() override;

    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetGuide() { return &guide_; }

private:
    void Render(Eva::EmTaskHandle* handle);
    void PostUpdate(Eva::EmTaskHandle* handle);

    bool icons_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    Navigation guide_;
    GFx::LoadOptionsHandle loadOptions_;
    bool failureLogged_ = false;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
};

class TitleSetting final : public SettingScene {
public:
    explicit TitleSetting(const Event::EventCreateParam* param) : SettingScene(param, false) {}
};

class IconSetting final : public SettingScene {
public:
    explicit IconSetting(const Event::EventCreateParam* param) : SettingScene(param, true) {}
};

}  // namespace Prelk::GameEvents::PlayerSetting
