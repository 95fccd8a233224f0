// The small fighter-select window a screen opens over itself to pick a fighter without leaving
// its scene: the player data pages pick the fighter whose records they show, the pause menus
// the fighter whose command list opens. One movie runs the whole selection and reports its
// outcome through one external callback; the window turns that into an event its owner polls
// once a frame. It may show a guide bar of its own with decide and back.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/flash_resource.h"
#include "ui/gfx_movie.h"
#include "ui/gfx_value.h"

namespace Prelk::GameEvents {

class Navigation;
class NavigationResource;

struct SimpleCharaSelectParam {
    int32_t player = 0;       // pad index whose input drives the window
    int32_t fighter = 0;      // roster index the cursor starts on
    int32_t withGuide = 0;    // the window shows its own guide bar
    int32_t startAborts = 0;  // START alone leaves the caller's pause
};

inline constexpr const char* kSimpleCharaSelectFolder = "ui\\common\\simple_chara_select";
inline constexpr const char* kSimpleCharaSelectTextFolder =
    "ui\\common\\simple_chara_select\\localize";
inline constexpr const char* kSimpleCharaSelectMovie = "simple_character_select.gfx";
inline constexpr const char* kSimpleCharaSelectWindowId = "ID_CHARACTER_SELECT";
// Up, down, left, right and the two face buttons that carry decide and cancel.
inline constexpr uint32_t kSimpleCharaSelectInputs = 0xCF;

// The archives of one movie set and the fighters its grid holds.
struct SimpleCharaSelectSet {
    const char* archive;      // full path
    const char* extraTexts;   // a second localized table, or null
    const char* imageArchive; // the archive the pictures come from, or null
    int32_t bound;
};
// The set a mode 0..2 loads; mode 3 (and any other) chooses by the edition options: the latest
// edition's set, else the previous edition's, else the base set.
SimpleCharaSelectSet GetSimpleCharaSelectSet(int32_t mode);

class SimpleCharaSelectWindow {
public:
    // What Update reports (and clears).
    static constexpr int32_t kNoMovie = -1;
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kDecided = 1;
    static constexpr int32_t kBack = 2;
    static constexpr int32_t kFinished = 3;
    static constexpr int32_t kAborted = 4;

    // Mode 0..3 chooses the movie set and the fighter bound (3: by the edition options, with
    // the selectable fighter count as its bound).
    explicit SimpleCharaSelectWindow(int32_t mode);
    virtual ~SimpleCharaSelectWindow();
    SimpleCharaSelectWindow(const SimpleCharaSelectWindow&) = delete;
    SimpleCharaSelectWindow& operator=(const SimpleCharaSelectWindow&) = delete;

    void LoadResources();
    bool IsLoaded() const { return resource_.IsLoaded(); }
    void UnloadResources() { resource_.Unload(); }
    // The guide bars' movie and icons for a window opened with its guide (none: the bar stays
    // empty).
    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    // Makes the movie and starts it on the parameters' fighter; null keeps the parameters of the
    // last opening.
    void Open(const SimpleCharaSelectParam* param);
    int32_t Update();
    // Queues the movie at that UI depth, its guide above everything.
    void Render(uint32_t depth);
    // Drops the movie; Update reports kNoMovie until the next Open.
    void Close();
    // The roster index of the fighter decided, -1 when none.
    int32_t GetSelectedIndex() const;

    // The external callback's work: what the movie sent, recorded for the next Update.
    GFx::Value OnMessage(const GFx::ValueArray& args);
    // Opens on a movie made elsewhere (tests and the fuzz target) in place of the resource's.
    void OpenWithMovie(const GFx::MovieHandle& movie, const SimpleCharaSelectParam* param);

    int32_t GetMode() const { return mode_; }
    int32_t GetBound() const { return bound_; }
    const SimpleCharaSelectParam& GetParam() const { return param_; }
    bool IsOpen() const { return movie_.IsValid(); }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    Navigation* GetGuide() { return guide_.get(); }

private:
    void StartMovie();

    int32_t mode_;
    int32_t bound_;
    Game::FlashResource resource_;
    GFx::MovieHandle movie_;
    SimpleCharaSelectParam param_;
    int32_t event_ = kNothing;
    int32_t selected_ = -1;  // roster position (sort key) the movie reported
    std::unique_ptr<Navigation> guide_;
    NavigationResource* guideResource_ = nullptr;
};

}  // namespace Prelk::GameEvents
