// The versus summary and its after-battle menu.
#include "scenes/offline/result_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "input/pad_types.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents::Result {

namespace {

constexpr uint32_t kMenuLayer = 16;

class RootDialogs final : public IResultDialogs {
public:
    int32_t Open(const char* textId, uint32_t flags, int32_t cursor, int32_t player) override {
        MessageBoxUtil* box = Service();
        return box != nullptr ? box->Open(flags, textId, cursor, player, 1) : 0;
    }
    int32_t GetResult(int32_t handle) override {
        MessageBoxUtil* box = Service();
        return box != nullptr ? box->GetResult(handle) : -1;
    }
    bool IsOpen(int32_t handle) override {
        MessageBoxUtil* box = Service();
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
    if (!std::isfinite(value) || value < -1.0 || value > 1000.0) return -1;
    return static_cast<int32_t>(value);
}

double ArgNumber(const GFx::ValueArray& args, size_t i) {
    if (i >= args.size() || args[i].GetType() != GFx::Value::kNumber) return std::nan("");
    return args[i].GetNumber();
}

}  // namespace

IResultDialogs* RootResultDialogs() {
    return &g_rootDialogs;
}

uint32_t ShownCounter(uint32_t value) {
    return std::min(value, kCounterCap);
}

uint32_t ShownWinRate(uint32_t wins, uint32_t battles) {
    if (battles == 0) return 0;
    const uint64_t rate = static_cast<uint64_t>(wins) * kWinRateCap / battles;
    return static_cast<uint32_t>(std::min<uint64_t>(rate, kWinRateCap));
}

int32_t ShownDigits(uint32_t value, int32_t least) {
    int32_t digits = 1;
    for (uint32_t v = value; v >= 10; v /= 10) ++digits;
    return std::max(digits, least);
}

// ---------------------------------------------------------------------------------------------
// Summary

void VsPlayer::Update() {
    if (!started_) return;
    shown_.titlePattern = info_.IsWinner == 1 ? 0 : 1;
    for (int k = 0; k < 7; ++k) shown_.winMarks[k] = ShownCounter(info_.WinMarks[k]);
    shown_.wins = ShownCounter(info_.Wins);
    // The tally is never negative in a battle result; a negative word shows as 0.
    shown_.tally = ShownCounter(info_.Tally < 0 ? 0u : static_cast<uint32_t>(info_.Tally));
    shown_.winRate = ShownWinRate(info_.Wins, info_.Battles);
    shown_.winRateDigits = ShownDigits(shown_.winRate, 3);
}

Vs::Vs() = default;
Vs::~Vs() = default;

bool Vs::Prepare() {
    for (int32_t side = 0; side < 2; ++side)
        if (players_[side] == nullptr) players_[side] = std::make_unique<VsPlayer>(side);
    return true;
}

void Vs::SetPlayerInfo(const VsPlayerInfo (&info)[2]) {
    for (int32_t side = 0; side < 2; ++side)
        if (players_[side] != nullptr) players_[side]->SetInfo(info[side]);
}

void Vs::Start() {
    for (auto& player : players_)
        if (player != nullptr) player->Start();
    started_ = true;
}

void Vs::Stop() {
    for (auto& player : players_)
        if (player != nullptr) player->Stop();
    started_ = false;
}

void Vs::Update() {
    if (!started_) return;
    for (auto& player : players_)
        if (player != nullptr) player->Update();
}

// ---------------------------------------------------------------------------------------------
// Menu

VsResultMenu::VsResultMenu(IResultDialogs* dialogs)
    : dialogs_(dialogs != nullptr ? dialogs : RootResultDialogs()) {}

VsResultMenu::~VsResultMenu() {
    Unload();
}

void VsResultMenu::Load() {
    given_ = false;
    if (!resource_.Load(kVsResultMenuArchive, kVsResultMenuTexts, kVsResultMenuTextFile, nullptr))
        given_ = true;
}

bool VsResultMenu::CreateIfLoaded() {
    if (loaded_ || given_) return true;
    if (movie_.IsValid()) {
        Game::AdvanceMovie(&movie_);
        return loaded_;
    }
    if (resource_.HasFailed()) {
        std::printf("result: the menu %s did not load\n", kVsResultMenuArchive);
        given_ = true;
        return true;
    }
    if (!resource_.IsLoaded()) return false;
    GFx::FileTableHandle files;
    resource_.GetFileTable(&files);
    GFx::Manager::GetInstance()->CreateMovie(&movie_, kVsResultMenuMovie, files, nullptr, 0);
    if (!movie_.IsValid()) {
        std::printf("result: no movie %s\n", kVsResultMenuMovie);
        given_ = true;
        return true;
    }
    GFx::TranslationHandle texts;
    resource_.GetTranslation(&texts);
    Game::SetMovieTranslation(&movie_, &texts);
    movie_.AddCallback("onEnter", [this](const GFx::ValueArray& args) {
        return GFx::Value::Number(OnEnter(ArgNumber(args, 0), ArgNumber(args, 1)));
    });
    movie_.AddCallback("onLoadComplete", [this](const GFx::ValueArray&) {
        return GFx::Value::Number(OnLoadComplete());
    });
    movie_.Advance(0.0f);
    return loaded_;
}

void VsResultMenu::Call(const char* name, const GFx::ValueArray& args) {
    if (movie_.IsValid()) movie_.Invoke(name, args, nullptr);
}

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
    for (int32_t item = 0; item < kResultMenuItems; ++item) SetItemEnable(0, item, true);
    for (int32_t item = 0; item < kResultMenuItems; ++item)
        SetItemEnable(1, item, versusKind == 0);
    dialog_ = 0;
}

double VsResultMenu::OnLoadComplete() {
    loaded_ = true;
    return 1.0;
}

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

int32_t VsResultMenu::GetChoice() const {
    if (!IsDecided()) return -1;
    return std::max(choice_[0], choice_[1]);
}

void VsResultMenu::Update() {
    if (movie_.IsValid() && dialog_ == 0) {
        for (int32_t player = 0; player < 2; ++player) {
            if (choice_[player] != -1) continue;
            std::string name;
            if (Game::GetUiInputName(&name, kResultMenuInputs, player, Pad::kInputLayerFree))
                Call("Input", GFx::ValueArray{GFx::Value::Number(player), GFx::Value(name.c_str())});
        }
    }
    Game::AdvanceMovie(&movie_);
    if (dialog_ == 0) return;
    const int32_t answer = dialogs_->GetResult(dialog_);
    if (answer == -1) {
        // Dropped without an answer: the menu takes input again.
        if (!dialogs_->IsOpen(dialog_)) dialog_ = 0;
        return;
    }
    dialog_ = 0;
    if (answer != 0) return;
    // Leaving was confirmed: it decides for both players.
    for (int32_t player = 0; player < 2; ++player) {
        DisableAll(player);
        choice_[player] = 2;
    }
}

void VsResultMenu::Draw() {
    if (movie_.IsValid()) Game::DrawMovie(&movie_, kMenuLayer);
}

void VsResultMenu::Unload() {
    if (movie_.IsValid()) movie_.RemoveCallback(nullptr);
    movie_.Reset();
    resource_.Unload();
    loaded_ = false;
}

}  // namespace Prelk::GameEvents::Result
