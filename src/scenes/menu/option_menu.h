// The option menu: the list of option screens with the main menu's page title and player status
// panel, two guide bars, the edition logo, the version text and the edition switch
// "ARCADE_MODE" confirmed by a yes/no dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/menu/option_ui.h"
#include "engine/em_task.h"
#include "scene/event_base.h"
#include "ui/gfx_text_manager.h"

namespace Prelk::Game {
class MainMenuTitle;
class MainMenuPlayerStatus;
}  // namespace Prelk::Game

namespace Prelk::GameEvents {

inline constexpr uint32_t kOptionMenuInputs = 195;
inline constexpr int32_t kOptionMenuTitle = 3;
inline constexpr int32_t kOptionMenuLayerValue = 32;
inline constexpr int32_t kOptionSettingSe = 8;

// The version text's place: its font size and the front text's right and bottom edges, for the
// display aspect setting and the screen.
struct OptionVersionLayout {
    float fontSize;
    float shadow[4];
    float front[4];
};
OptionVersionLayout LayOutOptionVersion(int32_t aspectMode, int32_t width, int32_t height);
const char* OptionVersionText(bool latestEdition);

class OptionUIMenu final : public IOptionUI {
public:
    enum State : int32_t {
        kNew = 1,
        kRefresh = 2,
        kRunning = 3,
        kDialog = 4,
        kClosingToScreen = 5,
        kClosingToLeave = 6,
    };
    // The edition dialog's handle before any was opened: no dialog handle is ever negative.
    static constexpr int32_t kNoDialog = -1;

    explicit OptionUIMenu(Game::OptionData* options);
    ~OptionUIMenu() override;

    bool CreateMovies(const GFx::FileTableHandle& files,
                      const GFx::TranslationHandle& texts) override;
    void Start() override;
    void Update() override {}
    void Draw(int32_t layer) override;
    void PostUpdate() override;
    void UnloadResources() override;
    int32_t GetPageState() const override { return state_; }

    void AdoptMovie(GFx::MovieHandle movie) { movie_ = std::move(movie); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    int32_t GetDialog() const { return dialog_; }
    // The panel flag changes the dialog step's way back (state 2 refreshes the panel).
    static bool PanelShown();

private:
    void RunningStep();
    void DialogStep();
    void ClosingStep();
    void ToggleEdition();

    GFx::MovieHandle movie_;
    int32_t dialog_ = kNoDialog;
    int32_t state_ = kNew;
    Game::OptionData* options_;
    GFx::TextManager versionTexts_;
    GFx::TextHandle versionShadow_;
    GFx::TextHandle versionFront_;
};

class OptionMenuEvent final : public Event::EventBase {
public:
    explicit OptionMenuEvent(const Event::EventCreateParam* param);
    ~OptionMenuEvent() override;

    void Initialize() override;
    int IsInitialized() override;
    void Start() override;
    void Stop() override;
    int IsReadyToFinalize() override;
    void Finalize() override;

    OptionUIMenu* GetPage() { return page_.get(); }
    Navigation* GetBar(int index) { return index == 0 ? barA_.get() : barB_.get(); }

private:
    void FirstUpdate(Eva::EmTaskHandle* handle);
    void PageUpdate(Eva::EmTaskHandle* handle);
    void ExitStep(Eva::EmTaskHandle* handle);
    void Render(Eva::EmTaskHandle* handle);
    void FirstPostUpdate(Eva::EmTaskHandle* handle);
    void RunningStep(Eva::EmTaskHandle* handle);
    void ClosingStep(Eva::EmTaskHandle* handle);
    void UpdateBars();

    Eva::EmTaskHandle updateTask_;
    Eva::EmTaskHandle renderTask_;
    Eva::EmTaskHandle postUpdateTask_;
    std::unique_ptr<OptionUIMenu> page_;
    std::unique_ptr<Game::MainMenuTitle> title_;
    std::unique_ptr<Game::MainMenuPlayerStatus> status_;
    std::unique_ptr<Navigation> barA_;
    std::unique_ptr<Navigation> barB_;
};

}  // namespace Prelk::GameEvents
