// The small fighter-select window.
#include "data/menu/simple_chara_select_window.h"

#include <new>
#include <string>

#include "data/records/fight_request.h"
#include "data/records/option_data.h"
#include "data/tables/fighter_table.h"
#include "data/tables/game_helpers.h"
#include "input/pad_types.h"
#include "ui/movie_functions.h"
#include "ui/navigation.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

constexpr const char* kDefaultTexts = "default.m4s";
constexpr const char* kLaterTexts = "simple_chara_select_tu03.m4s";
constexpr const char* kBaseArchive = "ui\\common\\simple_chara_select\\simple_chara_select.emz";
constexpr const char* kPreviousArchive =
    "ui\\common\\simple_chara_select\\simple_chara_select_tu03.emz";
constexpr const char* kLatestArchive =
    "ui\\common\\simple_chara_select\\simple_chara_select_vrim.emz";
constexpr int32_t kBaseBound = 35;
constexpr int32_t kLaterBound = 44;
constexpr uint32_t kGuideDepth = 255;

// The latest edition wins when both are enabled; without option data the base set is used.
int32_t EditionMode() {
    const Game::OptionData* options = Game::GetRootOptionData();
    if (options != nullptr && options->IsLatestEditionEnabled() != 0) return 2;
    if (options != nullptr && options->IsPreviousEditionEnabled() != 0) return 1;
    return 0;
}

}  // namespace

SimpleCharaSelectSet GetSimpleCharaSelectSet(int32_t mode) {
    // EditionMode returns 0 to 2, so after this line the default case below stands for mode 0.
    if (mode < 0 || mode > 2) mode = EditionMode();
    switch (mode) {
    case 1: return {kPreviousArchive, kLaterTexts, kBaseArchive, kLaterBound};
    case 2: return {kLatestArchive, kLaterTexts, kBaseArchive, kLaterBound};
    default: return {kBaseArchive, nullptr, nullptr, kBaseBound};
    }
}

// The bound is fixed here for the window's life, while LoadResources picks the archive later. For
// mode 3 it comes from the selectable fighter count and not from the set, so it can exceed the
// base set's 35.
SimpleCharaSelectWindow::SimpleCharaSelectWindow(int32_t mode)
    : mode_(mode),
      bound_(mode >= 0 && mode <= 2 ? GetSimpleCharaSelectSet(mode).bound
                                    : Game::GetSelectableFighterCount()) {}

SimpleCharaSelectWindow::~SimpleCharaSelectWindow() {
    Close();
}

void SimpleCharaSelectWindow::LoadResources() {
    // Mode 3 reads the edition options now: they may have changed since the window was made.
    const SimpleCharaSelectSet set = GetSimpleCharaSelectSet(mode_);
    resource_.Unload();
    if (set.extraTexts != nullptr)
        resource_.AddLocalizedTextTable(kSimpleCharaSelectTextFolder, set.extraTexts);
    resource_.Load(set.archive, kSimpleCharaSelectTextFolder, kDefaultTexts, set.imageArchive);
}

// The parameters are copied, so the caller's struct need not outlive the call.
void SimpleCharaSelectWindow::Open(const SimpleCharaSelectParam* param) {
    if (param != nullptr) param_ = *param;
    movie_ = Game::MakeResourceMovie(resource_, kSimpleCharaSelectMovie, 0);
    StartMovie();
}

void SimpleCharaSelectWindow::OpenWithMovie(const GFx::MovieHandle& movie,
                                            const SimpleCharaSelectParam* param) {
    if (param != nullptr) param_ = *param;
    movie_ = movie;
    StartMovie();
}

// Shared end of both ways to open. An event left from the last opening is dropped, but selected_
// is kept, so GetSelectedIndex still gives the earlier fighter until a new decision.
void SimpleCharaSelectWindow::StartMovie() {
    event_ = kNothing;
    if (!movie_.IsValid()) return;
    // The callback captures this window's address, so it must be removed before the window goes;
    // Close does that and the destructor calls Close.
    movie_.AddCallback("EI_CALL_BACK",
                       [this](const GFx::ValueArray& args) { return OnMessage(args); });
    // The movie works in sort keys, not roster indexes: the fighter is converted here, and
    // GetSelectedIndex converts the reported position back.
    movie_.Invoke("SetCharacterId",
                  GFx::ValueArray{GFx::Value::Number(Game::GetFighterSortKey(param_.fighter))},
                  nullptr);
    if (param_.withGuide == 0) return;
    // The guide is made once and reused by later openings, which is why it is cleared before the
    // icons are added. If the allocation fails the window runs on without a bar.
    if (guide_ == nullptr) guide_.reset(new (std::nothrow) Navigation());
    if (guide_ == nullptr) return;
    guide_->Load(guideResource_);
    guide_->Clear();
    guide_->AddIcon(Navigation::kDecide);
    guide_->AddText("ID_NAV_0000");
    guide_->AddIcon(Navigation::kCancel);
    guide_->AddText("ID_NAV_0001");
    guide_->Apply();
    // Fade(0) shows the bar; OnMessage hides it with Fade(1) once a choice is made.
    guide_->Fade(0);
}

// A message is the window's id, its name and, for GO_NEXT, a position. The size check comes first
// because the tests after it read args[0], and args[1] is read below.
GFx::Value SimpleCharaSelectWindow::OnMessage(const GFx::ValueArray& args) {
    if (args.size() < 2 || args[0].GetType() != GFx::Value::kString ||
        args[0].GetString() != kSimpleCharaSelectWindowId)
        return GFx::Value("");
    const std::string message = args[1].GetString();
    const bool guided = param_.withGuide != 0 && guide_ != nullptr;
    if (message == "GO_NEXT") {
        if (guided) guide_->Fade(1);
        // A position outside the grid still decides, on the fighter chosen before.
        int32_t position = -1;
        // With the base bound of 35, position 34 is taken and 35 leaves selected_ as it was.
        if (Game::MovieArgToInt(args, 2, &position) && position >= 0 && position < bound_)
            selected_ = position;
        event_ = kDecided;
    } else if (message == "GO_BACK") {
        if (guided) guide_->Fade(1);
        event_ = kBack;
    } else if (message == "ABORT") {
        if (guided) guide_->Fade(1);
        // The pause request is written as soon as the message arrives, before Update reports
        // kAborted.
        Game::FightRequestPause = Game::kFightRequestResume;
        event_ = kAborted;
    } else if (message == "MSG_FINISHED") {
        event_ = kFinished;
    }
    return GFx::Value("");
}

// The event is read last, so a message the movie sends while it takes input or advances is
// returned by this same call.
int32_t SimpleCharaSelectWindow::Update() {
    if (!movie_.IsValid()) return kNoMovie;
    Game::SendUiInput(&movie_, kSimpleCharaSelectInputs, param_.player, Pad::kInputLayerFree);
    // The comparison is for equality: START pressed together with another button does not abort.
    // The window only tells the movie; kAborted follows when the movie answers with its own ABORT
    // message.
    if (param_.startAborts != 0 &&
        Game::GetPadTrigger(param_.player, Pad::kInputLayerFree) == Pad::Start)
        movie_.Invoke("Input", GFx::ValueArray{GFx::Value("ABORT")}, nullptr);
    Game::AdvanceMovie(&movie_);
    if (param_.withGuide != 0 && guide_ != nullptr) guide_->Update();
    // event_ holds one value, so of several messages between two calls the last is reported.
    const int32_t event = event_;
    event_ = kNothing;
    return event;
}

void SimpleCharaSelectWindow::Render(uint32_t depth) {
    if (!movie_.IsValid()) return;
    Game::DrawMovie(&movie_, depth);
    if (param_.withGuide != 0 && guide_ != nullptr) guide_->Render(kGuideDepth);
}

// Parameters, selection and guide object stay, so the chosen fighter can still be read and
// Open(nullptr) can reuse the parameters. After an explicit Close the destructor runs this again.
void SimpleCharaSelectWindow::Close() {
    // The movie may still hold the callback: it goes with the movie, before the window.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    if (param_.withGuide != 0 && guide_ != nullptr) guide_->Unload();
}

int32_t SimpleCharaSelectWindow::GetSelectedIndex() const {
    return selected_ >= 0 ? Game::FindFighterBySortKey(selected_) : -1;
}

}  // namespace Prelk::GameEvents
