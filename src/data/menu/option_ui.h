// The option screens' pages: the Flash interface of one screen, driven by its sub-scene of the
// option scene. A page loads the option movie file, makes its movies, forwards the pad, answers
// the movie's callbacks by writing into the option scene's working copy, and reports through
// its result word when the screen is to be left.
//
// The value pages (display, sound, voice and later ones) share one pattern: a page step (0 before
// the first post-update, 1 running, 2 closing), the "EXITINGNOW"/"SLEEPING" handshake of the
// movie, two guide bars switched by "OPENAVI_ID", an "X" reset to the defaults, and the cursor
// memory of the progress data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_translation.h"
#include "ui/navigation.h"

namespace Prelk::Game {
class OptionData;
}

namespace Prelk::GameEvents {

// The page result word.
enum OptionPageResult : int32_t {
    kOptionRunning = 0,
    kOptionToController = 1,
    kOptionToSound = 2,
    kOptionToDisplay = 3,
    kOptionToYoutube = 4,
    kOptionToGfx = 5,
    kOptionToData = 6,
    kOptionLeave = 7,
    kOptionBackToMenu = 8,
    kOptionToVoice = 9,
    kOptionBackToSound = 10,
    kOptionToHUD = 11,
    kOptionClosing = 13,
};

// Buttons a value page lets reach its movie (directions, decide, cancel; never "X" or "Y").
inline constexpr uint32_t kOptionValueInputs = 207;
inline constexpr uint32_t kOptionButtonX = 16;
inline constexpr uint32_t kOptionButtonY = 32;
inline constexpr int32_t kOptionLayer = 16;

inline constexpr const char* kOptionMovieArchive = "ui\\option\\option_tu03.emz";
inline constexpr const char* kOptionTextFolder = "ui\\option\\localize";
inline constexpr const char* kOptionPatchTexts = "option_patch_vrim.m4s";
inline constexpr const char* kOptionImageArchive = "ui\\option\\option.emz";
inline constexpr const char* kOptionTitleMovie = "option_title_font.gfx";

class IOptionUI {
public:
    IOptionUI() = default;
    virtual ~IOptionUI();
    IOptionUI(const IOptionUI&) = delete;
    IOptionUI& operator=(const IOptionUI&) = delete;

    // Adds the localized archives and starts loading the option movie file.
    virtual bool LoadResources();
    // 0 while the movie file is not there; then makes the page's movies and answers 1 (also when
    // some of them could not be made: the pages test each movie before every call).
    virtual int CreateMovie();
    virtual void Start() = 0;
    virtual void Update() = 0;
    virtual void Draw(int32_t layer) = 0;
    virtual void PostUpdate() = 0;
    virtual void UnloadResources();
    virtual int32_t GetPageState() const { return 0; }
    virtual bool CreateMovies(const GFx::FileTableHandle& files,
                              const GFx::TranslationHandle& texts) = 0;

    int32_t GetResult() const { return result_; }
    Game::FlashResource* GetResource() { return &resource_; }

protected:
    int32_t result_ = kOptionRunning;
    Game::FlashResource resource_;
};

// A guide bar item: an icon kind (-1 a line break) and a text id (null for none).
struct OptionGuideItem {
    int32_t icon;
    const char* text;
};

// Fills a guide bar with its items and applies them.
void BuildOptionGuide(Navigation* bar, const OptionGuideItem* items, size_t count);

// The cursor memory of the option screens in the progress data: the menu's item, the item of
// the screen below it and 28 bytes that the screens clear.
int32_t GetOptionMenuCursor();
int32_t GetOptionSubCursor();
// Stores the menu's item and clears the 32 bytes after it.
void StoreOptionMenuCursor(int32_t index);
// Stores the sub-page's item and clears the 28 bytes after it.
void StoreOptionSubCursor(int32_t index);
// Clears the 28 bytes after the sub-page word.
void ClearOptionFurtherCursors();

// A movie's answer as a string; empty for any other type.
std::string OptionAnswerString(const GFx::MovieHandle& movie, const char* function);

// The shell every option page shares: its movie and title drawn on the layer and the two guide
// bars (when made) ten above; on unloading, the bars let go and both movies reset.
void DrawOptionPageMovies(GFx::MovieHandle* movie, GFx::MovieHandle* title, Navigation* bars,
                          int32_t layer);
void ReleaseOptionPageMovies(GFx::MovieHandle* movie, GFx::MovieHandle* title,
                             std::unique_ptr<Navigation[]>* bars);

class OptionValuePage : public IOptionUI {
public:
    OptionValuePage(Game::OptionData* options, const char* movieName, const char* settingCallback,
                    const char* titleId);
    ~OptionValuePage() override;

    bool CreateMovies(const GFx::FileTableHandle& files,
                      const GFx::TranslationHandle& texts) override;
    void Start() override;
    void Update() override {}
    void Draw(int32_t layer) override;
    void PostUpdate() override;
    void UnloadResources() override;

    // The guide bars' movie and icons (the root scene's); without it the bars stay empty.
    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    // Movies made elsewhere (tests and the fuzz target).
    void AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title);
    // What a callback of the page movie answers (the page's setting callback and "OPENAVI_ID").
    GFx::Value Dispatch(const std::string& name, const GFx::ValueArray& args);

    int32_t GetStep() const { return step_; }
    int32_t GetShownBar() const { return shownBar_; }
    Navigation* GetBar(int index) { return bars_ != nullptr ? &bars_[index & 1] : nullptr; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    GFx::MovieHandle* GetTitle() { return &title_; }
    Game::OptionData* GetOptions() const { return options_; }
    const std::string& GetMovieName() const { return movieName_; }

protected:
    // The setting callback: stores what the movie sent and answers.
    virtual GFx::Value OnSetting(const GFx::ValueArray& args) = 0;
    // "SetParameters" with the page's values and the reset flag.
    virtual void SendParameters(int32_t reset) = 0;
    // The "X" reset: the record's defaults applied and written (without "SetParameters").
    virtual void ResetSetting() = 0;
    // The result of an exit code (kOptionRunning for an unknown one); *deeper when it leads to a
    // page below this one, whose item index is then remembered.
    virtual int32_t ResultOfExitCode(const std::string& code, bool* deeper) const = 0;
    // The guide bars' items.
    virtual void BuildBars(Navigation* bar0, Navigation* bar1) = 0;
    // Whether the page sends its remembered cursor at Start.
    virtual bool RemembersCursor() const { return true; }
    // Called at Start after the callbacks are registered, before "SetParameters".
    virtual void BeforeParameters() {}
    void SetMovieName(const char* name) { movieName_ = name; }

    Game::OptionData* options_;
    GFx::MovieHandle movie_;
    GFx::MovieHandle title_;

private:
    void RunningStep();
    void ClosingStep();
    GFx::Value OpenGuide(const GFx::ValueArray& args);
    void Communicate(const char* what, const char* text);

    int32_t step_ = 0;
    std::unique_ptr<Navigation[]> bars_;
    int32_t shownBar_ = 0;
    std::string movieName_;
    std::string settingCallback_;
    std::string titleId_;
    NavigationResource* guideResource_ = nullptr;
};

}  // namespace Prelk::GameEvents
