// The network status icon and the edition logo.
#include "scenes/offline/boot/screen_marks.h"

#include <algorithm>
#include <cstdio>

#include "battle/base/system_link.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "ui/display_queries.h"
#include "ui/flash_resource.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {
namespace {

// Drives two overlay movies, each loaded from its own archive and then advanced and drawn frame by
// frame. The caller starts a load, polls until it settles, then calls the update and draw methods
// each frame. The icon works from a state and a changed mark; the logo works from two member
// function pointers, one run by Update and one by Draw, which the steps themselves replace. Two
// file-wide source pointers, shared by all instances, can stand in for the game's options and
// battle.
constexpr int32_t kTrialBattleKind = 5;
// Bounds the HUD offset on both sides before it is added to a base height; an offset of 32767
// counts as 2000.
constexpr int32_t kHudOffsetLimit = 2000;

NetIcon::DisplaySource displaySource = nullptr;
EditionMark::EditionSource editionSource = nullptr;

// Without options or a HUD position setting the offset stays 0, the default of Display, so the
// icon sits at its base height.
NetIcon::Display GameDisplay() {
    NetIcon::Display display;
    display.wide = Game::IsWideScreen();
    if (const Game::OptionData* options = Game::GetRootOptionData())
        if (const Game::OptionHUDPositionSetting* hud = options->GetHUDPositionSetting())
            display.hudOffset = hud->GetX();
    return display;
}

// Without options both edition flags keep their default of true.
EditionMark::Edition GameEdition() {
    EditionMark::Edition edition;
    if (const Game::OptionData* options = Game::GetRootOptionData()) {
        edition.latest = options->IsLatestEditionEnabled() != 0;
        edition.previous = options->IsPreviousEditionEnabled() != 0;
    }
    const Game::Battle::ISystem* battle = Game::Battle::ISystem::GetInstance();
    const Game::BattleRule* rule = battle != nullptr ? battle->GetRule() : nullptr;
    const Game::ProgressData* progress = Game::GetRootProgressData();
    // Needs a running battle of this kind and progress data whose trial flag is 0; if either
    // object is absent the result is false.
    edition.trial = rule != nullptr && rule->BattleKind == kTrialBattleKind && progress != nullptr &&
                    progress->GetTrialSetFlag() == 0;
    return edition;
}

// Creates the movie of a loaded archive; false while it still loads. A failed archive, or one
// without the movie, is said once and leaves the handle empty.
bool MakeMovie(Game::FileUtil4GFx* files, const char* movie, GFx::MovieHandle* out, bool* told) {
    // Having no archive counts as settled, so a polling caller does not wait on it; CreateMovie
    // and IsReady test for null first and answer false instead.
    if (files == nullptr) return true;
    if (!files->IsLoaded()) {
        // Not loaded and not failed means still loading, the one case that asks the caller to poll
        // again.
        if (!files->HasFailed()) return false;
        if (!*told) {
            *told = true;
            std::printf("screen marks: %s did not load; %s is not drawn\n",
                        files->GetRequestPath().c_str(), movie);
            std::fflush(stdout);
        }
        return true;
    }
    GFx::FileTableHandle table;
    files->GetFileTable(&table);
    GFx::Manager::GetInstance()->CreateMovie(out, movie, table, nullptr, 0);
    if (!out->IsValid() && !*told) {
        *told = true;
        std::printf("screen marks: %s has no %s\n", files->GetRequestPath().c_str(), movie);
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

// ---- network status icon ----

void NetIcon::SetDisplaySource(DisplaySource source) {
    displaySource = source;
}

// Clamping comes before the sum, which therefore stays small: on a wide screen -2000 gives -2000 +
// 756 = -1244.
int32_t NetIcon::ComputeY(const Display& display) {
    const int32_t offset = std::clamp(display.hudOffset, -kHudOffsetLimit, kHudOffsetLimit);
    return offset + (display.wide ? kWideY : kNarrowY);
}

NetIcon::NetIcon() = default;

NetIcon::~NetIcon() {
    Unload();
}

void NetIcon::Load() {
    // The old movie goes first, because CreateMovie returns early while the handle is valid and
    // would never look at the new archive.
    movie_.Reset();
    files_ = std::make_unique<Game::FileUtil4GFx>(kArchive, nullptr, nullptr);
    files_->Load();
}

bool NetIcon::CreateMovie() {
    if (movie_.IsValid()) return true;
    if (files_ == nullptr) return false;  // never loaded
    return MakeMovie(files_.get(), kMovie, &movie_, &failureTold_);
}

void NetIcon::AdoptMovie(const GFx::MovieHandle& movie) {
    // A pending archive is dropped so that it cannot supply a movie later.
    files_.reset();
    movie_ = movie;
}

void NetIcon::Update() {
    if (!movie_.IsValid()) return;
    // changed_ starts at 1, so the first Update with a movie sends even state 0. The position
    // travels only with a state change; a new HUD offset alone does not move the icon.
    if (changed_ != 0) {
        movie_.Invoke("SetState", {GFx::Value::Number(state_)}, nullptr);
        sentY_ = ComputeY(displaySource != nullptr ? displaySource() : GameDisplay());
        movie_.Invoke("SetPosition", {GFx::Value::Number(kX), GFx::Value::Number(sentY_)},
                      nullptr);
        changed_ = 0;
    }
    // State 0 is sent above like any other, but the movie's frames then stand still until another
    // state is set.
    if (state_ != 0) Game::AdvanceMovie(&movie_);
}

void NetIcon::Render() {
    if (movie_.IsValid() && state_ != 0) Game::DrawMovie(&movie_, kLayer);
}

void NetIcon::Unload() {
    movie_.Reset();
    files_.reset();
}

// ---- edition mark ----

void EditionMark::SetEditionSource(EditionSource source) {
    editionSource = source;
}

// The latest edition is tested first. A trial gives SetOrigin only if the latest or previous
// edition is enabled; with both off it falls through to SetArcade.
const char* EditionMark::EditionCall(const Edition& edition) {
    if (edition.latest) return edition.trial ? "SetOrigin" : "SetVRIM";
    if (edition.previous && edition.trial) return "SetOrigin";
    return "SetArcade";
}

const char* EditionMark::EditionCallWithFlag(const Edition& edition, int32_t flag) {
    // A flag of 1 overrides the trial; the latest and previous options play no part here, so
    // SetVRIM cannot result.
    return flag != 1 && edition.trial ? "SetOrigin" : "SetArcade";
}

EditionMark::EditionMark() = default;

EditionMark::~EditionMark() {
    // The registered callback captures this, so it is removed while the handle is still valid and
    // before the mark is gone.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    files_.reset();
}

void EditionMark::Note(std::string what) {
    // Dropping the oldest entry before adding keeps the size at kKeptRequests or below.
    if (requests_.size() == kKeptRequests) requests_.pop_front();
    requests_.push_back(std::move(what));
}

void EditionMark::DropFiles() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    files_.reset();
}

void EditionMark::Load() {
    Note("Load");
    if (movie_.IsValid()) {
        // The swap is left to the next Update. pending_ holds a single step, so a Show made before
        // then takes the place of the reload.
        pending_ = &EditionMark::RunReload;
        draw_ = nullptr;
        return;
    }
    DropFiles();
    pending_ = nullptr;
    draw_ = nullptr;
    // A fresh load may report its own failure once more.
    failureTold_ = false;
    files_ = std::make_unique<Game::FileUtil4GFx>(kArchive, nullptr, nullptr);
    files_->Load();
}

bool EditionMark::IsReady() {
    if (movie_.IsValid()) return true;
    if (files_ == nullptr) return false;  // never loaded
    const bool settled = MakeMovie(files_.get(), kMovie, &movie_, &failureTold_);
    // Runs once per created movie, since the next call returns at the top.
    if (movie_.IsValid()) RegisterCallbacks();
    return settled;
}

void EditionMark::AdoptMovie(const GFx::MovieHandle& movie) {
    DropFiles();
    movie_ = movie;
    if (movie_.IsValid()) RegisterCallbacks();
}

void EditionMark::RegisterCallbacks() {
    movie_.AddCallback("FADE_OUT_END",
                       [this](const GFx::ValueArray& args) { return OnFadeOutEnd(args); });
}

void EditionMark::Show(int32_t type) {
    Note("Show " + std::to_string(type));
    // A request without a movie is recorded by Note but not kept for later, and type_ stays as it
    // was.
    if (!movie_.IsValid()) return;
    pending_ = &EditionMark::RunShow;
    type_ = type;
}

void EditionMark::ShowWithFlag(int32_t type, int32_t flag) {
    Note("ShowWithFlag " + std::to_string(type) + " " + std::to_string(flag));
    if (!movie_.IsValid()) return;
    pending_ = &EditionMark::RunShowWithFlag;
    type_ = type;
    callerFlag_ = flag;
}

void EditionMark::FadeOut() {
    Note("FadeOut");
    if (!movie_.IsValid()) return;
    pending_ = &EditionMark::RunFadeOut;
}

void EditionMark::Cancel() {
    Note("Cancel");
    // Only the steps are cleared; movie and archive stay, so a later Show works without a load.
    pending_ = nullptr;
    draw_ = nullptr;
}

void EditionMark::Unload() {
    Note("Unload");
    draw_ = nullptr;
    if (movie_.IsValid()) {
        // Drawing has stopped already, while the movie itself lives until the next Update runs
        // this step.
        pending_ = &EditionMark::RunUnload;
        return;
    }
    DropFiles();
    pending_ = nullptr;
}

void EditionMark::Update() {
    if (movie_.IsValid() && pending_ != nullptr) (this->*pending_)();
}

void EditionMark::Draw() {
    if (draw_ != nullptr) (this->*draw_)();
}

GFx::Value EditionMark::OnFadeOutEnd(const GFx::ValueArray&) {
    // The movie raises this while RunAdvance is advancing it; clearing both steps ends advancing
    // and drawing but keeps the movie for the next show.
    pending_ = nullptr;
    draw_ = nullptr;
    return GFx::Value("EditionMark::sendEnd");
}

void EditionMark::Call(const char* name) {
    movie_.Invoke(name, {}, nullptr);
}

void EditionMark::CallType() {
    movie_.Invoke("SetType", {GFx::Value::Number(type_)}, nullptr);
}

void EditionMark::Shown() {
    // Replaces the one-time step with the repeating one, so the calls to the movie are made once
    // and later Updates only advance it.
    pending_ = &EditionMark::RunAdvance;
    draw_ = &EditionMark::RunDraw;
}

void EditionMark::RunShow() {
    // The edition is read when the step runs, not when Show was called, so an option changed in
    // between counts.
    const Edition edition = editionSource != nullptr ? editionSource() : GameEdition();
    Call("ResetPositon");
    Call("FadeIn");
    lastCall_ = EditionCall(edition);
    Call(lastCall_.c_str());
    CallType();
    Shown();
}

void EditionMark::RunShowWithFlag() {
    const Edition edition = editionSource != nullptr ? editionSource() : GameEdition();
    Call("FadeIn");
    lastCall_ = EditionCallWithFlag(edition, callerFlag_);
    Call(lastCall_.c_str());
    CallType();
    Shown();
}

void EditionMark::RunFadeOut() {
    Call("FadeOut");
    Shown();
}

void EditionMark::RunAdvance() {
    Game::AdvanceMovie(&movie_);
}

void EditionMark::RunDraw() {
    // AdoptMovie can leave an empty handle while draw_ is still set, hence the check.
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kLayer);
}

void EditionMark::RunUnload() {
    DropFiles();
    pending_ = nullptr;
    draw_ = nullptr;
}

void EditionMark::RunReload() {
    DropFiles();
    pending_ = nullptr;
    draw_ = nullptr;
    failureTold_ = false;
    // The movie is gone now and Update does nothing until IsReady is polled again and creates the
    // new one.
    files_ = std::make_unique<Game::FileUtil4GFx>(kArchive, nullptr, nullptr);
    files_->Load();
}

}  // namespace Prelk::GameEvents
