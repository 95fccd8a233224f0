// The video-upload options page: the size of recorded videos and the reset of the stored video
// account, on the option scene's working copy; and its sub-scene "YOUTUBE".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/menu/option_ui.h"
#include "scenes/menu/option_events.h"

namespace Prelk::GameEvents {

class OptionUIYoutube final : public IOptionUI {
public:
    enum State : int32_t { kStateNew = 0, kStateIdle = 1, kStateReset = 2, kStateLeaving = 3 };

    explicit OptionUIYoutube(Game::OptionData* options);
    ~OptionUIYoutube() override;

    bool CreateMovies(const GFx::FileTableHandle& files,
                      const GFx::TranslationHandle& texts) override;
    void Start() override;
    void Update() override {}
    void Draw(int32_t layer) override;
    void PostUpdate() override;
    void UnloadResources() override;

    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    // Movies made elsewhere (tests and the fuzz target).
    void AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title);
    // What a callback of the page movie answers ("YOUTUBE_SETTING", "RESET_TOKEN",
    // "OPENAVI_ID"; nothing for another name).
    GFx::Value Dispatch(const std::string& name, const GFx::ValueArray& args);

    int32_t GetState() const { return state_; }
    int32_t GetShownBar() const { return shownBar_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Game::OptionData* GetOptions() const { return options_; }

private:
    GFx::Value OnSetting(const GFx::ValueArray& args);
    GFx::Value OnReset();
    GFx::Value OnGuide(const GFx::ValueArray& args);
    void IdleStep();
    void ResetStep();
    void Communicate(const char* what, const char* text);

    int32_t state_ = kStateNew;
    Game::OptionData* options_;
    GFx::MovieHandle movie_;
    GFx::MovieHandle title_;
    std::unique_ptr<Navigation[]> bars_;
    int32_t shownBar_ = 0;
    int32_t dialog_ = 0;
    NavigationResource* guideResource_ = nullptr;
};

// The video-upload page on the option scene's working copy; its result 8 goes back to the menu.
class OptionYoutubeEvent final : public OptionPageEvent {
public:
    explicit OptionYoutubeEvent(const Event::EventCreateParam* param) : OptionPageEvent(param) {}
    int32_t ExitCodeOf(int32_t result) const override;

protected:
    std::unique_ptr<IOptionUI> MakePage(Game::OptionData* options) override;
};

}  // namespace Prelk::GameEvents
