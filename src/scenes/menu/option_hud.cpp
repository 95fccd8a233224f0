// The HUD position page.
#include "scenes/menu/option_hud.h"

#include "data/menu/option_ui.h"
#include "data/records/option_data.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

constexpr uint32_t kHUDBarDepth = 255;

// Both ends belong to the range.
struct Range {
    int low;
    int high;
};
// The limits serve two policies: a stored position outside them is pulled to the nearest limit,
// while a position reported by the movie is refused.
constexpr Range kX{-249, 999};
constexpr Range kY{-999, 249};
constexpr Range kZ{-599, 1199};

bool Inside(int v, Range r) {
    return v >= r.low && v <= r.high;
}

int Clamp(int v, Range r) {
    return v < r.low ? r.low : v > r.high ? r.high : v;
}

}  // namespace

// In automatic mode the shape of the screen decides: 1024x768 gives 1.33 and "4_3", 1280x720 gives
// 1.78 and "16_9". A height of 0 is not divided by; the ratio becomes 0 and the answer "4_3". In
// the other modes everything but kAspect4x3 is "16_9".
const char* OptionHUDAspect(int32_t aspectMode, int32_t width, int32_t height) {
    if (aspectMode == Afx::kAspectAuto) {
        const float ratio = height > 0 ? float(width) / float(height) : 0.0f;
        return ratio < 1.5555556f ? "4_3" : "16_9";
    }
    return aspectMode == Afx::kAspect4x3 ? "4_3" : "16_9";
}

// Pulls each coordinate into its range, for example an x of 1500 to 999, and tells whether
// something moved so that the caller can store the record. `record` must not be null.
bool ClampOptionHUDPosition(Game::OptionHUDPositionSetting* record) {
    const int x = Clamp(record->GetX(), kX);
    const int y = Clamp(record->GetY(), kY);
    const int z = Clamp(record->GetZ(), kZ);
    // Compared before the setters run, since they overwrite the old values.
    const bool changed = x != record->GetX() || y != record->GetY() || z != record->GetZ();
    record->SetX(x);
    record->SetY(y);
    record->SetZ(z);
    return changed;
}

OptionUIHUD::OptionUIHUD(Game::OptionData* options)
    : util_("ui\\option\\option_hud_tu03.emz", nullptr, "ui\\option\\option_hud.emz"),
      options_(options) {}

OptionUIHUD::~OptionUIHUD() {
    Unload();
}

bool OptionUIHUD::Load() {
    return util_.Load();
}

// Meant to be polled: the movie is created on the first call after the files are loaded, later
// calls find it valid, and a failed creation is tried again on the next call.
bool OptionUIHUD::IsReady() {
    if (!util_.IsLoaded()) return false;
    if (!movie_.IsValid()) {
        GFx::FileTableHandle files;
        util_.GetFileTable(&files);
        GFx::Manager::GetInstance()->CreateMovie(&movie_, "option_hud.gfx", files, nullptr, 0);
    }
    return movie_.IsValid();
}

// Callbacks are added only to a movie that already exists, so IsReady() has to return true first.
// Without a movie the guide bars are still built.
void OptionUIHUD::Start() {
    result_ = 0;
    if (movie_.IsValid()) {
        // The callbacks hold `this`. They are added before "START" is sent, so a report made in
        // answer to it is not lost.
        movie_.AddCallback("HUD_SETTING",
                           [this](const GFx::ValueArray& args) { return OnSetting(args); });
        movie_.AddCallback("MSG_STATE_CHANGE",
                           [this](const GFx::ValueArray& args) { return OnStateChange(args); });
        movie_.Invoke("Input", GFx::ValueArray{GFx::Value("START")}, nullptr);
    }
    SendParameters(0);
    static constexpr OptionGuideItem kBar0[] = {
        {13, "ID_NAV_0040"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}, {3, "ID_NAV_0039"}};
    static constexpr OptionGuideItem kBar1[] = {{11, "ID_NAV_0037"},
                                                {13, "ID_NAV_0000"},
                                                {14, "ID_NAV_0038"},
                                                {2, "ID_NAV_0035"},
                                                {3, "ID_NAV_0039"}};
    static constexpr OptionGuideItem kBar2[] = {{11, nullptr},         {10, "ID_NAV_0037"},
                                                {13, "ID_NAV_0000"},   {14, "ID_NAV_0038"},
                                                {2, "ID_NAV_0035"},    {3, "ID_NAV_0039"}};
    // The counts are written by hand and must match the lengths of the arrays above.
    const struct {
        const OptionGuideItem* items;
        size_t count;
    } bars[kBars] = {{kBar0, 4}, {kBar1, 5}, {kBar2, 6}};
    for (int i = 0; i < kBars; ++i) {
        bars_[i].Load(guideResource_);
        BuildOptionGuide(&bars_[i], bars[i].items, bars[i].count);
    }
    // Bar 0 belongs to the selecting state in which the page begins.
    bars_[0].Fade(0);
    // Used when there is no system object; automatic mode with 1280x720 gives "16_9".
    int32_t mode = Afx::kAspectAuto;
    int32_t width = 1280;
    int32_t height = 720;
    if (Afx::System* system = Afx::System::GetInstance()) {
        mode = system->GetAspectMode();
        width = system->GetScreenWidth();
        height = system->GetScreenHeight();
    }
    if (movie_.IsValid())
        movie_.Invoke("SetAspect", GFx::ValueArray{GFx::Value(OptionHUDAspect(mode, width, height))},
                      nullptr);
}

// Sends the stored position to the movie. A stored value out of range is corrected and saved
// first; otherwise the movie could start from a position that OnSetting() refuses. Nothing is sent
// without a movie or a record.
void OptionUIHUD::SendParameters(int32_t reset) {
    if (!movie_.IsValid() || options_ == nullptr || options_->GetHUDPositionSetting() == nullptr)
        return;
    Game::OptionHUDPositionSetting record = *options_->GetHUDPositionSetting();
    if (ClampOptionHUDPosition(&record)) options_->StoreHUDPositionSetting(record);
    // z goes out twice, the second time negated: a z of -60 is sent as -60 and 60.
    movie_.Invoke("SetParameters",
                  GFx::ValueArray{GFx::Value::Number(reset), GFx::Value::Number(record.GetX()),
                                  GFx::Value::Number(record.GetY()),
                                  GFx::Value::Number(record.GetZ()),
                                  GFx::Value::Number(-record.GetZ())},
                  nullptr);
}

// Reaches the same handlers as the movie's callbacks without needing a movie. An unknown name
// gives an empty value, not an empty string.
GFx::Value OptionUIHUD::Dispatch(const std::string& name, const GFx::ValueArray& args) {
    if (name == "HUD_SETTING") return OnSetting(args);
    if (name == "MSG_STATE_CHANGE") return OnStateChange(args);
    return GFx::Value();
}

GFx::Value OptionUIHUD::OnSetting(const GFx::ValueArray& args) {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    // Any value missing, not finite or outside the page's ranges refuses the whole report.
    if (!Game::MovieArgToInt(args, 0, &x) || !Game::MovieArgToInt(args, 1, &y) ||
        !Game::MovieArgToInt(args, 2, &z) || !Inside(x, kX) || !Inside(y, kY) || !Inside(z, kZ)) {
        // The stored position is sent back, so the movie does not keep showing one that was not
        // saved. An x of 1000 is enough to refuse a report with a good y and z.
        SendParameters(0);
        return GFx::Value("");
    }
    if (options_ != nullptr && options_->GetHUDPositionSetting() != nullptr) {
        // Works on a copy of the stored record, so whatever else it holds is kept.
        Game::OptionHUDPositionSetting record = *options_->GetHUDPositionSetting();
        record.SetX(x);
        record.SetY(y);
        record.SetZ(z);
        options_->StoreHUDPositionSetting(record);
    }
    return GFx::Value("");
}

GFx::Value OptionUIHUD::OnStateChange(const GFx::ValueArray& args) {
    if (args.empty() || args[0].GetType() != GFx::Value::kString) return GFx::Value("");
    const std::string state = args[0].GetString();
    // Bar 1 goes with adjusting from the upper side and bar 2 with the lower. The "SELECT_FROM"
    // states undo the matching change, so the movie has to name the side it came from. Other
    // states leave the bars alone.
    if (state == "STATE_HUD_ADJUST_UPPER") {
        bars_[0].Fade(1);
        bars_[1].Fade(0);
    } else if (state == "STATE_HUD_ADJUST_LOWER") {
        bars_[0].Fade(1);
        bars_[2].Fade(0);
    } else if (state == "STATE_HUD_SELECT_FROM_UPPER") {
        bars_[0].Fade(0);
        bars_[1].Fade(1);
    } else if (state == "STATE_HUD_SELECT_FROM_LOWER") {
        bars_[0].Fade(0);
        bars_[2].Fade(1);
    }
    return GFx::Value("");
}

void OptionUIHUD::StorePreset(int x, int y, int z) {
    if (options_ == nullptr || options_->GetHUDPositionSetting() == nullptr) return;
    Game::OptionHUDPositionSetting record = *options_->GetHUDPositionSetting();
    record.SetX(x);
    record.SetY(y);
    record.SetZ(z);
    options_->StoreHUDPositionSetting(record);
    // Must follow the store, because SendParameters() reads the position from options_. The 1
    // marks this as a reset; Start() and a refused report send 0.
    SendParameters(1);
}

void OptionUIHUD::Update() {
    Game::SendUiInput(&movie_, kOptionValueInputs, 0, Pad::kInputLayerFree);
    const uint32_t pressed = Game::GetPadTrigger(0, Pad::kInputLayerFree);
    // The whole trigger value is compared, so X or Y pressed in the same update as another button
    // does nothing.
    if (pressed == kOptionButtonX)
        StorePreset(0, 0, 0);
    else if (pressed == kOptionButtonY)
        StorePreset(-20, 40, -60);
    // Both answers are needed: the movie must be asleep and must have left towards the display
    // page. The result then stays 1 until Start() clears it.
    if (OptionAnswerString(movie_, "GetState") == "SLEEPING" &&
        OptionAnswerString(movie_, "GetExitCode") == "BACKTO_DISPLAY")
        result_ = 1;
    // Advanced after the answers were read, so an exit reached in this step is noticed in the next
    // Update().
    Game::AdvanceMovie(&movie_);
    for (Navigation& bar : bars_) bar.Update();
}

void OptionUIHUD::Draw() {
    Game::DrawMovie(&movie_, kOptionLayer);
    for (Navigation& bar : bars_) bar.Render(kHUDBarDepth);
}

// The movie was created from the file table of util_, so it is released before the files. The
// destructor calls this too, so it may run a second time on a page already unloaded.
void OptionUIHUD::Unload() {
    for (Navigation& bar : bars_) bar.Unload();
    movie_.Reset();
    util_.Unload();
}

}  // namespace Prelk::GameEvents
