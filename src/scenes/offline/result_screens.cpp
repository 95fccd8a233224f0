// The battle result screens: the versus summary and the result menus.
#include "scenes/offline/result_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "input/pad_types.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/sprite/sprite_node.h"
#include "ui/ui_language.h"

namespace Prelk::GameEvents::Result {

namespace {

// Drives what follows a battle: a two-sided summary drawn from sprites, and movie menus that ask
// what to do next. The summary builds its panels once its sprite packages are ready, and each
// panel works out its shown values again on every update. A menu is loaded, polled through
// CreateIfLoaded until that returns true, reset or shown, then updated and drawn each frame until
// Unload. Input goes into the movie, which calls back with the chosen item, and the menu keeps the
// decision as a number, with -1 for none yet. In the versus and one-player menus, leaving opens a
// dialog first, and its non-zero handle holds back further input.
constexpr uint32_t kMenuLayer = 16;
constexpr uint32_t kGuideLayer = 255;

// The result menus' guide bar: the decide button, "ID_NAV_0000", faded in.
void ShowDecideGuide(Navigation* guide) {
    // Cleared first, so showing the guide again does not add a second icon and text to the old
    // ones.
    guide->Clear();
    guide->AddIcon(Navigation::kDecide);
    guide->AddText("ID_NAV_0000");
    guide->Apply();
    guide->Fade(0);
}

NavigationResource* RootGuides() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetNavigationResource() : nullptr;
}

// Passes the menus' questions to the root's message box. The box is looked up on every call, so no
// pointer to it is kept here between calls.
class RootDialogs final : public IResultDialogs {
public:
    int32_t Open(const char* textId, uint32_t flags, int32_t cursor, int32_t player) override {
        MessageBoxUtil* box = Service();
        // Without a message box the handle is 0, which the menus read as no question open, so the
        // item can be chosen again.
        return box != nullptr ? box->Open(flags, textId, cursor, player, 1) : 0;
    }
    int32_t GetResult(int32_t handle) override {
        MessageBoxUtil* box = Service();
        return box != nullptr ? box->GetResult(handle) : -1;
    }
    bool IsOpen(int32_t handle) override {
        MessageBoxUtil* box = Service();
        // The handle counts as open whether it is the box's requested or its current one.
        // TakeAnswer relies on this to tell a waiting question from a dropped one.
        return box != nullptr &&
               (box->GetRequestHandle() == handle || box->GetCurrentHandle() == handle);
    }

private:
    static MessageBoxUtil* Service() {
        IRootServices* root = GetRootServices();
        return root != nullptr ? root->GetMessageBox() : nullptr;
    }
};

RootDialogs g_rootDialogs;

// A callback argument as an index: what is not a finite number, or lies outside the int range,
// becomes -1 (ignored).
int32_t Index(double value) {
    // The accepted range is -1 to 1000, so the cast below is always defined. It cuts a fraction
    // toward zero: 1.7 becomes 1.
    if (!std::isfinite(value) || value < -1.0 || value > 1000.0) return -1;
    return static_cast<int32_t>(value);
}

// A missing argument or one of another type becomes NaN, which Index turns into -1, so a bad call
// from the movie selects no item.
double ArgNumber(const GFx::ValueArray& args, size_t i) {
    if (i >= args.size() || args[i].GetType() != GFx::Value::kNumber) return std::nan("");
    return args[i].GetNumber();
}

// Makes a menu's movie once its resource is in; false while waiting. A resource that fails, or
// a movie that cannot be made, gives up (the caller's ready test goes on without it).
bool MakeMenuMovie(Game::FlashResource* resource, GFx::MovieHandle* movie, const char* name,
                   bool* given) {
    // Failure is tested before IsLoaded, so a failed load ends the wait. True means only that the
    // waiting is over; callers still test the movie handle.
    if (resource->HasFailed()) {
        std::printf("result: the menu %s did not load\n", name);
        *given = true;
        return true;
    }
    if (!resource->IsLoaded()) return false;
    GFx::FileTableHandle files;
    resource->GetFileTable(&files);
    GFx::Manager::GetInstance()->CreateMovie(movie, name, files, nullptr, 0);
    if (!movie->IsValid()) {
        std::printf("result: no movie %s\n", name);
        *given = true;
        return true;
    }
    // The texts are attached before the caller advances the movie for the first time, so its first
    // frame already has them.
    GFx::TranslationHandle texts;
    resource->GetTranslation(&texts);
    Game::SetMovieTranslation(movie, &texts);
    return true;
}

// A missing or non-string argument becomes an empty string, which equals none of the item names
// the menus compare with.
std::string ArgString(const GFx::ValueArray& args, size_t i) {
    if (i >= args.size() || args[i].GetType() != GFx::Value::kString) return std::string();
    return args[i].GetString();
}

// The answer to a menu's open question, taken once: -1 while it waits. A question dropped
// without an answer lets the menu go (*dialog becomes 0), so it takes input again.
int32_t TakeAnswer(IResultDialogs* dialogs, int32_t* dialog) {
    const int32_t answer = dialogs->GetResult(*dialog);
    // The handle is cleared on any answer, so each answer is acted on once. With -1 and the dialog
    // still open, it stays and the next frame asks again.
    if (answer != -1 || !dialogs->IsOpen(*dialog)) *dialog = 0;
    return answer;
}

}  // namespace

IResultDialogs* RootResultDialogs() {
    return &g_rootDialogs;
}

// Holds a counter at the cap; smaller values pass unchanged.
uint32_t ShownCounter(uint32_t value) {
    return std::min(value, kCounterCap);
}

// Wins as a share of battles, scaled so that winning every battle gives exactly kWinRateCap. The
// division rounds down: one win in four gives a quarter of the cap. No battles gives 0 instead of
// a division by zero.
uint32_t ShownWinRate(uint32_t wins, uint32_t battles) {
    if (battles == 0) return 0;
    // Multiplied in 64 bits, because a large win count times the cap could overflow 32 bits.
    const uint64_t rate = static_cast<uint64_t>(wins) * kWinRateCap / battles;
    return static_cast<uint32_t>(std::min<uint64_t>(rate, kWinRateCap));
}

// Counts decimal digits, with 0 counting as one, and never returns less than the given least: 1234
// with least 3 gives 4, and 7 gives 3.
int32_t ShownDigits(uint32_t value, int32_t least) {
    int32_t digits = 1;
    for (uint32_t v = value; v >= 10; v /= 10) ++digits;
    return std::max(digits, least);
}

// ---------------------------------------------------------------------------------------------
// Summary

std::string VsResultTextTexturePath(const char* languageCode) {
    return std::string("ui\\vs_result\\") +
           (languageCode != nullptr && languageCode[0] != '\0' ? languageCode : "ENG") +
           "\\vs_result_text.tex.emz";
}

namespace {

// Which package and which root each panel node comes from.
struct PanelNode {
    bool text;
    const char* name;
};
// The slot picks the row here, the node's layer bit and, since the nodes are created in this
// order, its place in the drawing order. Both packages have a root called contents, so the flag is
// needed to tell them apart.
constexpr PanelNode kPanelNodes[VsPlayer::kNodeCount] = {
    {false, "vs_frame"}, {false, "winmark"}, {true, "title"}, {true, "contents"}, {false, "contents"},
};

// Each node of each side on a layer bit of its own, so stopping one clears only its entries.
uint32_t PanelLayer(int32_t side, int32_t slot) {
    // With five nodes per side, side 0 takes bits 0 to 4 and side 1 bits 5 to 9; slot 2 of side 1
    // is 1 << 7. Both sides together must fit into 32 bits.
    return 1u << (side * VsPlayer::kNodeCount + slot);
}

// A missing node, or a position past its last child, gives null instead of an invalid access.
Eva::EmSpriteNode* Child(const Game::Sprite::NodeHandle& node, int32_t position) {
    return node != nullptr && position < node->GetChildCount() ? node->GetChild(position) : nullptr;
}

// The summary draws in sort layer 3, sub-group 12, order 0.
constexpr uint32_t kSummarySortLayer = 3;
constexpr uint32_t kSummarySubGroup = 12;

}  // namespace

VsPlayer::VsPlayer(int32_t side, const Game::Sprite::FactoryHandle& common,
                   const Game::Sprite::FactoryHandle& text, const Game::Sprite::DrawListHandle& list)
    : ControlContainer(list), side_(side) {
    // nodes_ owns the controls, while the container is given plain pointers to them.
    for (int32_t slot = 0; slot < kNodeCount; ++slot) {
        const PanelNode& n = kPanelNodes[slot];
        nodes_[slot] = std::make_unique<Game::Sprite::SingleNodeControl>(
            n.text ? text : common, list, PanelLayer(side, slot), n.name, side);
        AddChild(nodes_[slot].get());
    }
}

VsPlayer::~VsPlayer() {
    // The nodes hold entries of the summary's list: they leave it before they go.
    Stop();
}

// Refuses to start, returning 0, if any node is missing, because Show uses the title node without
// a test of its own. The panel is marked as started only after the container has started, and
// Update does nothing before that.
uint32_t VsPlayer::Start() {
    for (const auto& node : nodes_)
        if (node->GetNode() == nullptr) return 0;
    if (ControlContainer::Start() == 0) return 0;
    MarkStarted();
    Show();
    return 1;
}

void VsPlayer::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void VsPlayer::Update() {
    if (!IsStarted()) return;
    // Show comes after the container's update, so the title pattern and numbers it sets are the
    // last ones written this frame.
    ControlContainer::Update();
    Show();
}

VsPlayer::Shown VsPlayer::WorkOut(const VsPlayerInfo& info) {
    Shown shown;
    // Only an IsWinner of exactly 1 gives the winner's word; every other value gives the loser's.
    shown.titlePattern = info.IsWinner == 1 ? 0 : 1;
    for (int k = 0; k < 7; ++k) shown.winMarks[k] = ShownCounter(info.WinMarks[k]);
    shown.wins = ShownCounter(info.Wins);
    // The tally is never negative in a battle result; a negative word shows as 0.
    shown.tally = ShownCounter(info.Tally < 0 ? 0u : static_cast<uint32_t>(info.Tally));
    // Worked out from the raw counts, not from the capped ones above, which would distort the rate
    // once a counter passes its cap.
    shown.winRate = ShownWinRate(info.Wins, info.Battles);
    // At least three digits, so that a rate of 5 hundredths reads 0.05 with its leading zeros.
    shown.winRateDigits = ShownDigits(shown.winRate, 3);
    return shown;
}

void VsPlayer::Show() {
    shown_ = WorkOut(info_);

    // Every child of the title shows the winner's word (pattern 0) or the loser's (1).
    const Game::Sprite::NodeHandle& title = GetNode(kTitle);
    for (int32_t i = 0; i < title->GetChildCount(); ++i) {
        // The word to switch is the first child of each plate; a plate without children is passed
        // over.
        Eva::EmSpriteNode* plate = title->GetChild(i);
        if (plate != nullptr && plate->GetChildCount() > 0)
            plate->GetChild(0)->SetFrameFrames(static_cast<int16_t>(shown_.titlePattern));
    }
    const Game::Sprite::NodeHandle& marks = GetNode(kWinMarks);
    for (int32_t k = 0; k < 7; ++k)
        Game::Sprite::SetNumber(Child(marks, k), shown_.winMarks[k], 1, 3, true, false, false);
    const Game::Sprite::NodeHandle& numbers = GetNode(kNumbers);
    Game::Sprite::SetNumber(Child(numbers, 0), shown_.wins, 1, 3, true, false, false);
    Game::Sprite::SetNumber(Child(numbers, 1), shown_.tally, 1, 3, true, false, false);
    // Hundredths of a percent: the layout puts the point before the last two digits.
    Game::Sprite::SetNumber(Child(numbers, 2), shown_.winRate, 3, 5, true, false, false);
}

// The frames and the words come from two separate packages, and only the texture of the words
// depends on the UI language.
Vs::Vs()
    : Vs(std::make_shared<Game::Sprite::Factory>(
             std::make_shared<Game::Sprite::SpriteResource>(kVsResultLayout),
             std::make_shared<Game::Sprite::TextureResource>(kVsResultTexture)),
         std::make_shared<Game::Sprite::Factory>(
             std::make_shared<Game::Sprite::SpriteResource>(kVsResultTextLayout),
             std::make_shared<Game::Sprite::TextureResource>(
                 VsResultTextTexturePath(Game::GetUiLanguageCode()).c_str()))) {}

Vs::Vs(Game::Sprite::FactoryHandle common, Game::Sprite::FactoryHandle text)
    : common_(std::move(common)), text_(std::move(text)) {}

Vs::~Vs() {
    Stop();
    // The players belong to this class, and its members are destroyed before the container base.
    // The base therefore drops its plain pointers to them first.
    ClearChildren(false);
}

// Polled until it returns true, which means either that both panels exist or that the summary was
// given up. givenUp_ keeps the failure from being printed again on later calls.
bool Vs::Prepare() {
    if (givenUp_) return true;
    if (common_ == nullptr || text_ == nullptr || common_->IsError() || text_->IsError()) {
        std::printf("result: the versus summary's sprites did not load\n");
        std::fflush(stdout);
        givenUp_ = true;
        return true;
    }
    if (!common_->IsReady() || !text_->IsReady()) return false;
    for (int32_t side = 0; side < 2; ++side) {
        // A side that already has its panel is skipped, so calling this again after success adds
        // no second child.
        if (players_[side] != nullptr) continue;
        players_[side] = std::make_unique<VsPlayer>(side, common_, text_, GetDrawListHandle());
        AddChild(players_[side].get());
    }
    return true;
}

void Vs::SetPlayerInfo(const VsPlayerInfo (&info)[2]) {
    for (int32_t side = 0; side < 2; ++side) {
        info_[side] = info[side];
        if (players_[side] != nullptr) players_[side]->SetInfo(info[side]);
    }
}

uint32_t Vs::Start() {
    const uint32_t all = ControlContainer::Start();
    MarkStarted();
    return all;
}

void Vs::Stop() {
    ControlContainer::Stop();
    ClearStarted();
}

void Vs::Update() {
    if (!IsStarted()) return;
    // The panels change their nodes first; the draw list is updated after them, over every layer.
    ControlContainer::Update();
    if (Game::Sprite::DrawList* list = GetDrawList()) list->Update(0, Eva::kEmSpriteLayerEvery);
}

void Vs::Draw() {
    Game::Sprite::DrawList* list = GetDrawList();
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    Eva::EmRenderView* view = system != nullptr ? system->GetRenderView() : nullptr;
    if (!IsStarted() || list == nullptr || view == nullptr) return;
    Eva::EmRenderState* state = view->GetRenderState();
    // The sort key is shared render state: it is saved here, and after the pop it has to be
    // applied again for the old key to take effect. The current group is kept; only the layer,
    // sub-group and order change.
    state->PushSortKey();
    state->SetSortKeyParts(kSummarySortLayer, state->GetSortKeyParts().group, kSummarySubGroup, 0);
    state->ApplySortKey();
    // Collection order: each side's frame first, its words and numbers over it.
    list->Render(view, 0, Eva::kEmSpriteLayerEvery, 0);
    state->PopSortKey();
    state->ApplySortKey();
}

// ---------------------------------------------------------------------------------------------
// Menu

VsResultMenu::VsResultMenu(IResultDialogs* dialogs)
    : dialogs_(dialogs != nullptr ? dialogs : RootResultDialogs()) {}

VsResultMenu::~VsResultMenu() {
    Unload();
}

void VsResultMenu::Load() {
    // Cleared before the load is tried, so an earlier failure does not carry over to this one.
    given_ = false;
    guide_.Load(RootGuides());
    if (!resource_.Load(kVsResultMenuArchive, kVsResultMenuTexts, kVsResultMenuTextFile, nullptr))
        given_ = true;
}

// Polled until it returns true. The first call after the resource is in makes the movie; later
// calls advance it until it reports onLoadComplete. A menu that was given up returns true without
// a movie.
bool VsResultMenu::CreateIfLoaded() {
    if (loaded_ || given_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return loaded_;
    }
    if (!MakeMenuMovie(&resource_, &movie_, kVsResultMenuMovie, &given_)) return false;
    if (!movie_.IsValid()) return true;
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        return GFx::Value::Number(OnEnter(ArgNumber(args, 0), ArgNumber(args, 1)));
    });
    movie_.AddCallback("onLoadComplete", [this](const GFx::ValueArray&) {
        return GFx::Value::Number(OnLoadComplete());
    });
    // The callbacks are in place before this first advance, so an onLoadComplete sent during it is
    // not missed and loaded_ can be true at once.
    movie_.Advance(0.0f);
    return loaded_;
}

void VsResultMenu::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

// Keeps enabled_ and the movie in step. OnEnter trusts enabled_, not the movie. The indexes are
// not checked here: player must be 0 or 1, and item below kResultMenuItems.
void VsResultMenu::SetItemEnable(int32_t player, int32_t item, bool enabled) {
    enabled_[player][item] = enabled;
    Call("SetItemEnable", GFx::ValueArray{GFx::Value::Number(player), GFx::Value::Number(item),
                                          GFx::Value::Boolean(enabled)});
}

void VsResultMenu::DisableAll(int32_t player) {
    for (int32_t item = 0; item < kResultMenuItems; ++item) SetItemEnable(player, item, false);
}

bool VsResultMenu::IsItemEnabled(int32_t player, int32_t item) const {
    return (player == 0 || player == 1) && item >= 0 && item < kResultMenuItems &&
           enabled_[player][item];
}

void VsResultMenu::Reset(int32_t versusKind) {
    versusKind_ = versusKind;
    choice_[0] = -1;
    // Against the computer the second side is decided already: player 1 alone chooses.
    choice_[1] = versusKind == 0 ? -1 : 0;
    Call("Reset", GFx::ValueArray{});
    // Sent after the movie's own Reset, so the item states given here are the ones that stay.
    for (int32_t item = 0; item < kResultMenuItems; ++item) SetItemEnable(0, item, true);
    for (int32_t item = 0; item < kResultMenuItems; ++item)
        SetItemEnable(1, item, versusKind == 0);
    ShowDecideGuide(&guide_);
    dialog_ = 0;
}

double VsResultMenu::OnLoadComplete() {
    loaded_ = true;
    return 1.0;
}

// Called by the movie with a player and an item. Items 0 and 1 decide at once and lock that
// player's menu; item 2 only opens the question, and the player stays undecided until Update reads
// the answer. An unknown player gets 0, every other call 1.
double VsResultMenu::OnEnter(double playerValue, double itemValue) {
    const int32_t player = Index(playerValue);
    if (player != 0 && player != 1) return 0.0;
    const int32_t item = Index(itemValue);
    // A decided player, or an item that is switched off, chooses nothing more.
    if (choice_[player] != -1 || !IsItemEnabled(player, item)) return 1.0;
    if (item == 0 || item == 1) {
        DisableAll(player);
        choice_[player] = item;
    } else if (item == 2 && dialog_ == 0) {
        dialog_ = dialogs_->Open(kLeaveDialog, kConfirmDialogFlags, 1, player);
    }
    return 1.0;
}

// The higher choice wins: if one player takes 0 and the other 1, the result is 1. A confirmed
// leave sets 2 for both.
int32_t VsResultMenu::GetChoice() const {
    if (!IsDecided()) return -1;
    return std::max(choice_[0], choice_[1]);
}

void VsResultMenu::Update() {
    // An open question stops input to the movie for both players, so the dialog's button presses
    // do not also move the menu's cursor.
    if (movie_.IsValid() && dialog_ == 0) {
        for (int32_t player = 0; player < 2; ++player) {
            if (choice_[player] != -1) continue;
            std::string name;
            if (Game::GetUiInputName(&name, kResultMenuInputs, player, Pad::kInputLayerFree))
                Call("Input", GFx::ValueArray{GFx::Value::Number(player), GFx::Value(name.c_str())});
        }
    }
    Game::AdvanceMovie(&movie_);
    guide_.Update();
    if (dialog_ == 0) return;
    // Only answer 0 confirms. Both -1, still waiting, and any other answer return here, and the
    // latter leaves the player free to choose again.
    if (TakeAnswer(dialogs_, &dialog_) != 0) return;
    // Leaving was confirmed: it decides for both players.
    for (int32_t player = 0; player < 2; ++player) {
        // This also overwrites a choice the other player has already made.
        DisableAll(player);
        choice_[player] = 2;
    }
}

void VsResultMenu::Draw() {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kMenuLayer);
    guide_.Render(kGuideLayer);
}

void VsResultMenu::Unload() {
    // The callbacks hold a pointer to this menu, so they are removed before the movie handle is
    // let go. The destructor comes through here as well.
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    guide_.Unload();
    loaded_ = false;
}

// ---------------------------------------------------------------------------------------------
// One-player menu

SingleResultMenu::SingleResultMenu(IResultDialogs* dialogs)
    : dialogs_(dialogs != nullptr ? dialogs : RootResultDialogs()) {}

SingleResultMenu::~SingleResultMenu() {
    Unload();
}

void SingleResultMenu::LoadTrial(int32_t level) {
    // The kind decides how onEnter is read: the trial movie sends item names, the bonus movie
    // numbers. The level is kept for OnLoadComplete, which needs it before ShowTrial is called.
    kind_ = Kind::kTrial;
    level_ = level;
    given_ = !resource_.Load(kTrialResultArchive, kPauseMenuTexts, kPauseMenuTextFile, nullptr);
    guide_.Load(RootGuides());
}

void SingleResultMenu::LoadBonus() {
    kind_ = Kind::kBonus;
    given_ = !resource_.Load(kBonusResultArchive, kPauseMenuTexts, kPauseMenuTextFile, nullptr);
    guide_.Load(RootGuides());
}

bool SingleResultMenu::CreateIfLoaded(const char* movieName) {
    if (loaded_ || given_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return loaded_;
    }
    if (!MakeMenuMovie(&resource_, &movie_, movieName, &given_)) return false;
    if (!movie_.IsValid()) return true;
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        const double answer = kind_ == Kind::kTrial ? OnEnterName(ArgString(args, 0))
                                                    : OnEnterNumber(ArgNumber(args, 0));
        return GFx::Value::Number(answer);
    });
    movie_.AddCallback("onLoadComplete",
                       [this](const GFx::ValueArray&) { return GFx::Value::Number(OnLoadComplete()); });
    movie_.Advance(0.0f);
    return loaded_;
}

void SingleResultMenu::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

void SingleResultMenu::SetItemEnable(int32_t item, bool enabled) {
    enabled_[item] = enabled;
    Call("SetItemEnable", GFx::ValueArray{GFx::Value::Number(item), GFx::Value::Boolean(enabled)});
}

// The range test also refuses the -1 that Index gives for a bad argument.
bool SingleResultMenu::IsItemEnabled(int32_t item) const {
    return item >= 0 && item < kResultMenuItems && enabled_[item];
}

// Switches every item off and records the choice, so later onEnter calls change nothing until the
// menu is shown again.
void SingleResultMenu::Decide(int32_t choice) {
    for (int32_t item = 0; item < kResultMenuItems; ++item) SetItemEnable(item, false);
    choice_ = choice;
}

double SingleResultMenu::OnLoadComplete() {
    // After the last trial there is no next level, so item 0 is off; for lower levels it stays on.
    if (kind_ == Kind::kTrial) SetItemEnable(0, level_ < kLastTrialLevel);
    loaded_ = true;
    return 1.0;
}

void SingleResultMenu::ShowTrial(int32_t level) {
    level_ = level;
    // Written directly, without a call to the movie, because RESET switches the movie's items on
    // again itself.
    for (int32_t item = 0; item < kResultMenuItems; ++item) enabled_[item] = true;
    Game::SendUiSignal(&movie_, "RESET");
    // Must follow RESET, which would undo it, and comes before BACK_IN so that the menu appears
    // with the item already off.
    SetItemEnable(0, level < kLastTrialLevel);
    Game::SendUiSignal(&movie_, "BACK_IN");
    if (movie_.IsValid()) movie_.Advance(0.0f);
    ShowDecideGuide(&guide_);
    dialog_ = 0;
    choice_ = -1;
}

void SingleResultMenu::ShowBonus() {
    for (int32_t item = 0; item < kResultMenuItems; ++item) enabled_[item] = true;
    Game::SendUiSignal(&movie_, "RESET");
    Game::SendUiSignal(&movie_, "BACK_IN");
    if (movie_.IsValid()) movie_.Advance(0.0f);
    ShowDecideGuide(&guide_);
    dialog_ = 0;
    choice_ = -1;
}

// Maps next_level, retry and exit to choices 0, 1 and 2, the last only after its question is
// confirmed. Names that are unknown or switched off are ignored.
double SingleResultMenu::OnEnterName(const std::string& item) {
    if (choice_ != -1) return 1.0;
    if (item == "next_level" && IsItemEnabled(0)) {
        Decide(0);
    } else if (item == "retry" && IsItemEnabled(1)) {
        Decide(1);
    } else if (item == "exit" && IsItemEnabled(2) && dialog_ == 0) {
        dialog_ = dialogs_->Open(kTrialExitDialog, kConfirmDialogFlags, 1, 0);
    }
    return 1.0;
}

double SingleResultMenu::OnEnterNumber(double value) {
    const int32_t item = Index(value);
    if (choice_ != -1 || !IsItemEnabled(item)) return 1.0;
    if (item == 0 || item == 1) {
        Decide(item);
    } else if (item == 2 && dialog_ == 0) {
        dialog_ = dialogs_->Open(kLeaveDialog, kConfirmDialogFlags, 1, 0);
    }
    return 1.0;
}

void SingleResultMenu::Update() {
    if (movie_.IsValid() && choice_ == -1 && dialog_ == 0) {
        std::string name;
        if (Game::GetUiInputName(&name, kResultMenuInputs, 0, Pad::kInputLayerFree))
            Call("Input", GFx::ValueArray{GFx::Value(name.c_str())});
    }
    Game::AdvanceMovie(&movie_);
    guide_.Update();
    if (dialog_ == 0) return;
    // The movie was advanced above, so a question opened this frame is already asked for its
    // answer here. Any answer but 0 leaves choice_ at -1.
    if (TakeAnswer(dialogs_, &dialog_) == 0) Decide(2);
}

void SingleResultMenu::Draw() {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kMenuLayer);
    guide_.Render(kGuideLayer);
}

void SingleResultMenu::Unload() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    guide_.Unload();
    loaded_ = false;
}

// ---------------------------------------------------------------------------------------------
// Replay menu

ReplayResultMenu::~ReplayResultMenu() {
    Unload();
}

void ReplayResultMenu::Load(int32_t mode) {
    // Any mode other than 1 becomes 0, which keeps mode_ a valid index into the two movie names.
    mode_ = mode == 1 ? 1 : 0;
    given_ = !resource_.Load(kReplayResultArchive, kPauseMenuTexts, kPauseMenuTextFile, nullptr);
}

bool ReplayResultMenu::CreateIfLoaded() {
    if (loaded_ || given_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return loaded_;
    }
    if (!MakeMenuMovie(&resource_, &movie_, kReplayResultMovies[mode_], &given_)) return false;
    if (!movie_.IsValid()) return true;
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        return GFx::Value::Number(OnEnter(ArgString(args, 0)));
    });
    movie_.AddCallback("onLoadComplete",
                       [this](const GFx::ValueArray&) { return GFx::Value::Number(OnLoadComplete()); });
    movie_.Advance(0.0f);
    return loaded_;
}

double ReplayResultMenu::OnLoadComplete() {
    loaded_ = true;
    return 1.0;
}

// Marks the menu as not shown, so the next Show sends BACK_IN, while a Hide before that sends
// nothing.
void ReplayResultMenu::Reset() {
    Game::SendUiSignal(&movie_, "RESET");
    choice_ = -1;
    shown_ = false;
}

void ReplayResultMenu::Show() {
    // A repeated Show returns early, so it neither replays the fade nor wipes a choice already
    // made.
    if (shown_) return;
    Game::SendUiSignal(&movie_, "BACK_IN");
    shown_ = true;
    choice_ = -1;
}

void ReplayResultMenu::Hide() {
    if (!shown_) return;
    Game::SendUiSignal(&movie_, "BACK_OUT");
    shown_ = false;
    choice_ = -1;
}

// Unlike the other menus, exit is taken at once, without a question. In mode 0 save_exit leaves
// the choice as it was.
double ReplayResultMenu::OnEnter(const std::string& item) {
    if (item == "continue") {
        choice_ = 0;
    } else if (item == "save_exit") {
        // Saving from here belongs to the channel's own list only.
        if (mode_ == 1) choice_ = 1;
    } else if (item == "exit") {
        choice_ = 2;
    }
    return 1.0;
}

// Returns the choice, or -1 while there is none or no movie. A choice is returned again on every
// call until Reset, Show or Hide clears it, and no input is sent in the meantime.
int32_t ReplayResultMenu::Update() {
    if (!movie_.IsValid()) return -1;
    if (choice_ == -1 && shown_) {
        std::string name;
        if (Game::GetUiInputName(&name, kResultMenuInputs, 0, Pad::kInputLayerFree))
            movie_.Invoke("Input", GFx::ValueArray{GFx::Value(name.c_str())}, nullptr);
    }
    Game::AdvanceMovie(&movie_);
    return choice_;
}

void ReplayResultMenu::Draw() {
    if (movie_.IsValid()) Game::DrawMovieTop(&movie_);
}

std::unique_ptr<Network::ReplayChannel::IResultMenu> MakeReplayResultMenu() {
    return std::make_unique<ReplayResultMenu>();
}

void ReplayResultMenu::Unload() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    loaded_ = false;
}

}  // namespace Prelk::GameEvents::Result
