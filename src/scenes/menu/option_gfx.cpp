// The graphics options page's lists and checks.
#include "scenes/menu/option_gfx.h"

#include <cstdio>

#include "data/menu/menu_hooks.h"
#include "input/pad_types.h"
#include "platform/afx_system.h"
#include "platform/app_settings.h"
#include "platform/graphics_profile.h"
#include "scenes/offline/boot/root_services.h"
#include "ui/gfx_manager.h"
#include "ui/message_box_util.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

// The index is the anti-alias kind kept in the graphics profile and used for caps.multiSample, so
// the order must not change. The two numbers become the sample count and the coverage samples:
// kind 5, C8x, gives 4 and 8.
const GfxAntiAliasKind kGfxAntiAliasTable[kGfxAntiAliasKinds] = {
    {"ID_OPT_NONE", 1, 0, "NONE"}, {"2x", 2, 0, "2x"},       {"4x", 4, 0, "4x"},
    {"8x", 8, 0, "8x"},            {"16x", 16, 0, "16x"},    {"C8x", 4, 8, "C8x"},
    {"C8xQ", 8, 8, "C8xQ"},        {"C16x", 4, 16, "C16x"}, {"C16xQ", 8, 16, "C16xQ"},
};

// The largest value an item takes, counting from 0. Resolution and anti-alias have -1 because
// their range depends on the lists built at run time; an unknown item gives -1 too, which refuses
// every value.
int32_t GfxItemMax(int32_t item) {
    // Vertical sync, frame rate, texture filter, model, stage, soft shadow, self shadow, motion
    // blur, particles and the extra touch.
    static constexpr int32_t kMax[kGfxItemCount] = {-1, 1, 2, -1, 5, 2, 1, 4, 2, 2, 3, 3};
    return item >= 0 && item < kGfxItemCount ? kMax[item] : -1;
}

// Builds the text for the movie and, beside it, the mode index behind each entry. Modes of
// 1280x720, 1280x720 and 1920x1080 give "1280x720,1920x1080;" with firstMode {0, 2}, and a current
// size of 1920x1080 gives index 1. Only neighbours are merged, so equal sizes have to stand
// together in modes.
GfxResolutionList BuildGfxResolutionList(const Afx::DisplayMode* modes, size_t count,
                                         uint32_t width, uint32_t height) {
    GfxResolutionList list;
    for (size_t i = 0; i < count; ++i) {
        // A mode of the size of the one before it belongs to that entry (another refresh rate).
        if (i > 0 && modes[i].width == modes[i - 1].width && modes[i].height == modes[i - 1].height)
            continue;
        if (!list.firstMode.empty()) list.text += ",";
        char entry[32];
        // Two ten-digit numbers, the x and the terminator take 22 bytes, so the entry always fits.
        std::snprintf(entry, sizeof entry, "%ux%u", modes[i].width, modes[i].height);
        list.text += entry;
        if (modes[i].width == width && modes[i].height == height && list.index < 0)
            list.index = static_cast<int32_t>(list.firstMode.size());
        list.firstMode.push_back(static_cast<uint32_t>(i));
    }
    // Closes the resolution part; SendParameters appends the anti-alias names straight after it.
    // An empty mode list still yields this mark.
    list.text += ";";
    return list;
}

GfxAntiAliasList BuildGfxAntiAliasList(const Afx::DeviceCaps& caps) {
    GfxAntiAliasList list;
    for (int32_t kind = 0; kind < kGfxAntiAliasKinds; ++kind) {
        // Kinds the device does not offer are left out, so a list position is not a kind. With
        // kinds 0, 1, 2 and 5 offered the text is "NONE,2x,4x,C8x" and position 3 stands for kind
        // 5.
        if (caps.multiSample[kind] == 0) continue;
        if (!list.kinds.empty()) list.text += ",";
        list.text += kGfxAntiAliasTable[kind].listText;
        list.kinds.push_back(kind);
    }
    return list;
}

// Starts from the current values and takes over each argument that is an integer in range; a
// missing or unreadable one leaves its item alone.
std::array<int32_t, kGfxItemCount> CheckGfxDisplaySetting(
    const GFx::ValueArray& args, const std::array<int32_t, kGfxItemCount>& current,
    int32_t resolutionCount, int32_t antiAliasCount) {
    std::array<int32_t, kGfxItemCount> out = current;
    for (int32_t item = 0; item < kGfxItemCount; ++item) {
        int32_t v = 0;
        if (!Game::MovieArgToInt(args, static_cast<size_t>(item), &v)) continue;
        // With three resolutions the positions 0 to 2 pass and 3 is refused. An empty list gives
        // -1, so no value passes.
        const int32_t max = item == kGfxResolution  ? resolutionCount - 1
                            : item == kGfxAntiAlias ? antiAliasCount - 1
                                                    : GfxItemMax(item);
        // A value the page could not show is refused: nothing changes for that item.
        if (v >= 0 && v <= max) out[item] = v;
    }
    return out;
}

// Turns 900 frames at normal step into a count for the given 16.16 step: 65536 gives 900, 131072
// gives 450 and 32768 gives 1800. Zero or less falls back to 900, which also avoids the division
// by zero.
int32_t GfxConfirmCountdown(int32_t frameStep16) {
    if (frameStep16 <= 0) return 900;
    return static_cast<int32_t>((int64_t{900} << 16) / frameStep16);
}


// ---- the page ----

namespace {

constexpr uint32_t kQuestionFlags = 0x8001;  // YesNo | AltDecideSound
// IdleStep compares the whole trigger value with these two, so a frame in which other buttons are
// triggered as well matches neither.
constexpr uint32_t kButtonRestore = 16;
constexpr uint32_t kButtonConfirm = 64;
// The present mode (frames in a row that may be dropped) of the fixed frame rate.
constexpr uint32_t kFixedPresentMode = 4;
// Texture filter DEFAULT, model HIGH, stage HIGH, soft and self shadow, motion blur LOW,
// particles MIDDLE, no extra touch.
constexpr std::array<int32_t, 8> kDefaultQuality = {0, 2, 1, 1, 1, 1, 1, 0};

// Kept outside the page, so the state outlives it and can be asked through WasDeviceLost without
// one.
bool deviceLost = false;

MessageBoxUtil* Dialogs() {
    IRootServices* root = GetRootServices();
    return root != nullptr ? root->GetMessageBox() : nullptr;
}

// The order of the eight values is shared with ReadQuality, kDefaultQuality and the movie's
// arguments from item 4 on; a change has to be made in all of them.
void WriteQuality(const std::array<int32_t, 8>& q) {
    GraphicsProfile& p = GraphicsProfile::GetInstance();
    // Texture filter 0 is the filter off (its level kept at 1); n is level n - 1.
    p.SetTextureFilterSet(q[0] != 0 ? 1 : 0);
    // A value of 3 is stored as filter on at level 2, and ReadQuality turns that back into 3.
    p.SetTextureFilterLevel(q[0] != 0 ? q[0] - 1 : 1);
    p.SetModelQuality(q[1]);
    p.SetStageQuality(q[2]);
    p.SetSoftShadowQuality(q[3]);
    p.SetSelfShadowQuality(q[4]);
    p.SetMotionBlurQuality(q[5]);
    p.SetParticleQuality(q[6]);
    p.SetExtraTouch(q[7]);
}

// Forwards the page's requests to the running system. The system is looked up on each call; when
// there is none, setters do nothing and getters return a fixed fallback.
class SystemGfxPlatform final : public IGfxPlatform {
public:
    std::vector<Afx::DisplayMode> GetModes() override {
        std::vector<Afx::DisplayMode> modes;
        const Afx::Device& device = Afx::Device::GetInstance();
        // Null modes are skipped, so an index into this list may differ from the device's own. The
        // page's mode indexes refer to this list.
        for (uint32_t i = 0; i < device.GetDisplayModeCount(); ++i)
            if (const Afx::DisplayMode* m = device.GetDisplayMode(i)) modes.push_back(*m);
        return modes;
    }
    Afx::DeviceCaps GetCaps() override { return *Afx::Device::GetInstance().GetCaps(); }
    // Returns a copy, which callers change freely and then hand to Apply.
    Afx::DisplaySettings GetCurrent() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr && system->GetDisplaySettings() != nullptr
                   ? *system->GetDisplaySettings()
                   : Afx::DisplaySettings{};
    }
    void Apply(const Afx::DisplaySettings& settings) override {
        if (Afx::System* system = Afx::System::GetInstance()) system->SetDisplaySettings(settings);
    }
    int32_t GetFrameRateMode() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr ? system->GetFrameRateMode() : Afx::kFrameRateFixed;
    }
    void SetFrameRateMode(int32_t mode) override {
        if (Afx::System* system = Afx::System::GetInstance()) system->SetFrameRateMode(mode);
    }
    void SetWaitOnResetFailure(int32_t flag) override {
        if (Afx::System* system = Afx::System::GetInstance()) system->SetWaitOnResetFailure(flag);
    }
    bool IsDeviceLost() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr && system->IsDeviceLost();
    }
    int32_t GetDesktopWidth() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr ? system->GetDesktopWidth() : 1280;
    }
    int32_t GetDesktopHeight() override {
        Afx::System* system = Afx::System::GetInstance();
        return system != nullptr ? system->GetDesktopHeight() : 720;
    }
    void SetGameSpeed(float speed) override {
        if (IRootServices* root = GetRootServices()) root->SetGameSpeed(speed);
    }
    void SetSystemSpeed(float speed) override {
        if (IRootServices* root = GetRootServices()) root->SetSystemSpeed(speed);
    }
    int32_t GetFrameStep16() override {
        // The step as 16.16 fixed point, the form GfxConfirmCountdown expects: 1.0 becomes 65536.
        return static_cast<int32_t>(Game::Menu::GetFrameStep() * 65536.0f);
    }
    void SaveConfiguration() override {
        if (Afx::System* system = Afx::System::GetInstance()) system->SaveConfiguration();
    }
};

}  // namespace

IGfxPlatform& GetGfxPlatform() {
    static SystemGfxPlatform platform;
    return platform;
}

bool OptionUIGfx::WasDeviceLost() {
    return deviceLost;
}

void OptionUIGfx::ResetDeviceLost() {
    deviceLost = false;
}

// Only the pointer is kept, so a platform passed in has to outlive the page. Null selects the
// shared system one.
OptionUIGfx::OptionUIGfx(IGfxPlatform* platform)
    : platform_(platform != nullptr ? platform : &GetGfxPlatform()) {}

OptionUIGfx::~OptionUIGfx() {
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Unload();
}

bool OptionUIGfx::CreateMovies(const GFx::FileTableHandle& files,
                               const GFx::TranslationHandle& texts) {
    GFx::Manager* ui = GFx::Manager::GetInstance();
    ui->CreateMovie(&movie_, "option_gfx.gfx", files, nullptr, 0);
    Game::SetMovieTranslation(&movie_, &texts);
    ui->CreateMovie(&title_, kOptionTitleMovie, files, nullptr, 0);
    Game::SetMovieTranslation(&title_, &texts);
    // Both movies are needed; the page does not count as made while either is invalid.
    return movie_.IsValid() && title_.IsValid();
}

void OptionUIGfx::AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title) {
    movie_ = std::move(page);
    title_ = std::move(title);
}

void OptionUIGfx::Communicate(const char* what, const char* text) {
    if (title_.IsValid())
        title_.Invoke("Communicate", GFx::ValueArray{GFx::Value(what), GFx::Value(text)},
                      nullptr);
}

std::array<int32_t, 8> OptionUIGfx::ReadQuality() const {
    const GraphicsProfile& p = GraphicsProfile::GetInstance();
    // Undoes the mapping in WriteQuality: filter off reads as 0 whatever its level, otherwise the
    // level plus one.
    return {p.GetTextureFilterSet() != 0 ? p.GetTextureFilterLevel() + 1 : 0,
            p.GetModelQuality(),
            p.GetStageQuality(),
            p.GetSoftShadowQuality(),
            p.GetSelfShadowQuality(),
            p.GetMotionBlurQuality(),
            p.GetParticleQuality(),
            p.GetExtraTouch().kind};
}

void OptionUIGfx::Start() {
    result_ = kOptionRunning;
    if (movie_.IsValid())
        movie_.AddCallback("DISPLAY_SETTING",
                           [this](const GFx::ValueArray& args) { return OnSetting(args); });
    pending_ = 0;
    SendParameters(platform_->GetCurrent(), 0);
    ClearOptionFurtherCursors();
    // The cursor is placed after SendParameters has filled the page with its values.
    if (movie_.IsValid())
        movie_.Invoke("SetInitialIndex",
                      GFx::ValueArray{GFx::Value::Number(GetOptionSubCursor())}, nullptr);
    Communicate("SET_TITLE", "ID_MEN_GFXTITLE");
    Communicate("FADEIN", "");
    // The bars are built on the first Start and reused later. The second has one entry more and is
    // shown while a change waits to be confirmed.
    if (bars_ == nullptr) {
        bars_.reset(new Navigation[2]);
        for (int i = 0; i < 2; ++i) bars_[i].Load(guideResource_);
        static constexpr OptionGuideItem kBar0[] = {
            {10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
        static constexpr OptionGuideItem kBar1[] = {
            {10, "ID_NAV_0036"}, {13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
        BuildOptionGuide(&bars_[0], kBar0, 3);
        BuildOptionGuide(&bars_[1], kBar1, 4);
    }
    shownBar_ = 0;
    bars_[0].Fade(0);
    bars_[1].Fade(1);
}

// Rebuilds both lists and tells the movie. Slot 0 of each pair is the value in force and slot 1
// the player's choice; both are overwritten, so any unconfirmed choice is lost.
void OptionUIGfx::SendParameters(const Afx::DisplaySettings& settings, int32_t flag) {
    const std::vector<Afx::DisplayMode> modes = platform_->GetModes();
    const GfxResolutionList resolutions =
        BuildGfxResolutionList(modes.data(), modes.size(), settings.width, settings.height);
    const GfxAntiAliasList antiAlias = BuildGfxAntiAliasList(platform_->GetCaps());
    firstModes_ = resolutions.firstMode;
    kinds_ = antiAlias.kinds;
    // A size missing from the mode list leaves the previous position standing. The same goes for
    // an anti-alias kind the device does not offer.
    if (resolutions.index >= 0) resolution_[0] = resolution_[1] = resolutions.index;
    const int32_t kind = GraphicsProfile::GetInstance().GetAntiAlias();
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == kind) antiAlias_[0] = antiAlias_[1] = static_cast<int32_t>(i);
    vsync_[0] = vsync_[1] = settings.presentInterval != 0 ? 1 : 0;
    // Remembered so that UnloadResources can tell whether the quality has changed since.
    sentQuality_ = ReadQuality();
    if (!movie_.IsValid()) return;
    // The movie takes these by position: flag, list text, the four display items, then the eight
    // quality values.
    GFx::ValueArray args{GFx::Value::Number(flag), GFx::Value(resolutions.text + antiAlias.text),
                         GFx::Value::Number(resolution_[0]), GFx::Value::Number(vsync_[0]),
                         GFx::Value::Number(platform_->GetFrameRateMode()),
                         GFx::Value::Number(antiAlias_[0])};
    for (int32_t q : sentQuality_) args.push_back(GFx::Value::Number(q));
    movie_.Invoke("SetParameters", args, nullptr);
}

// Compares the choices with the values in force, so going back to the old ones by hand clears the
// flag again. The flag, 0 or 1, is also the number of the bar to show.
void OptionUIGfx::UpdatePendingFlag() {
    pending_ = resolution_[1] != resolution_[0] || vsync_[1] != vsync_[0] ||
                       antiAlias_[1] != antiAlias_[0]
                   ? 1
                   : 0;
    ShowBar(pending_);
}

void OptionUIGfx::ShowBar(int32_t bar) {
    if (bars_ != nullptr && bar != shownBar_) {
        bars_[bar].Fade(0);
        bars_[shownBar_].Fade(1);
    }
    // Recorded even without bars, and BeginLeaving later fades out the bar it names.
    shownBar_ = bar;
}

GFx::Value OptionUIGfx::Dispatch(const std::string& name, const GFx::ValueArray& args) {
    if (name == "DISPLAY_SETTING") return OnSetting(args);
    return GFx::Value();
}

// Frame rate and quality take effect at once. Resolution, vertical sync and anti-alias only move
// to slot 1 and wait for the confirm button.
GFx::Value OptionUIGfx::OnSetting(const GFx::ValueArray& args) {
    const std::array<int32_t, 8> quality = ReadQuality();
    // The choices in slot 1 are the base, so an argument that is refused keeps the player's last
    // choice and not the value in force.
    std::array<int32_t, kGfxItemCount> current = {resolution_[1], vsync_[1],
                                                  platform_->GetFrameRateMode(), antiAlias_[1]};
    for (int i = 0; i < 8; ++i) current[4 + i] = quality[i];
    const std::array<int32_t, kGfxItemCount> v = CheckGfxDisplaySetting(
        args, current, static_cast<int32_t>(firstModes_.size()),
        static_cast<int32_t>(kinds_.size()));
    resolution_[1] = v[kGfxResolution];
    vsync_[1] = v[kGfxVerticalSync];
    antiAlias_[1] = v[kGfxAntiAlias];
    if (v[kGfxFrameRate] != current[kGfxFrameRate]) {
        platform_->SetFrameRateMode(v[kGfxFrameRate]);
        platform_->SetGameSpeed(v[kGfxFrameRate] == Afx::kFrameRateSmooth ? 0.0f : -1.0f);
        // Built from the current settings, so changing the frame rate does not bring in an
        // unconfirmed resolution. The limit is 4 for the fixed rate and 0 for the others.
        Afx::DisplaySettings settings = platform_->GetCurrent();
        settings.droppedFrameLimit =
            v[kGfxFrameRate] == Afx::kFrameRateFixed ? kFixedPresentMode : 0;
        platform_->Apply(settings);
    }
    std::array<int32_t, 8> wanted{};
    for (int i = 0; i < 8; ++i) wanted[i] = v[4 + i];
    if (wanted != quality) WriteQuality(wanted);
    UpdatePendingFlag();
    return GFx::Value("");
}

void OptionUIGfx::ApplyPending() {
    Afx::DisplaySettings settings = platform_->GetCurrent();
    const std::vector<Afx::DisplayMode> modes = platform_->GetModes();
    // The modes are fetched anew and may be fewer than when the list was built, so both indexes
    // are tested. If either is out of range the current size stays.
    if (resolution_[1] >= 0 && resolution_[1] < static_cast<int32_t>(firstModes_.size()) &&
        firstModes_[resolution_[1]] < modes.size()) {
        // The entry stands for the first mode of its size, whose refresh rate comes along. With
        // firstModes_ {0, 2}, position 1 takes modes[2].
        const Afx::DisplayMode& m = modes[firstModes_[resolution_[1]]];
        settings.width = m.width;
        settings.height = m.height;
        settings.refreshRate = m.refreshRate;
        settings.carried = m.reserved;
    }
    settings.presentInterval = vsync_[1] != 0 ? 1 : 0;
    GraphicsProfile& profile = GraphicsProfile::GetInstance();
    // Position to kind first, then kind to sample counts from the table. The profile is changed
    // here too, so Revert has to come through this method to put it back.
    if (antiAlias_[1] >= 0 && antiAlias_[1] < static_cast<int32_t>(kinds_.size()))
        profile.SetAntiAlias(kinds_[antiAlias_[1]]);
    const int32_t kind = profile.GetAntiAlias();
    if (kind >= 0 && kind < kGfxAntiAliasKinds) {
        settings.multiSampleCount = kGfxAntiAliasTable[kind].samples;
        settings.coverageSamples = static_cast<uint32_t>(kGfxAntiAliasTable[kind].quality);
    }
    platform_->Apply(settings);
    platform_->SetSystemSpeed(-1.0f);
}

void OptionUIGfx::PostUpdate() {
    // While a choice is pending a loss is only noted. The page is refreshed once the device is
    // back and nothing is pending, because SendParameters would wipe the choice.
    if (!deviceLost || pending_ != 0) {
        if (platform_->IsDeviceLost()) deviceLost = true;
    } else if (!platform_->IsDeviceLost()) {
        SendParameters(platform_->GetCurrent(), 0);
        deviceLost = false;
    }
    switch (state_) {
        case kStateNew:
            // The first frame takes no input.
            state_ = kStateIdle;
            break;
        case kStateIdle:
            IdleStep();
            break;
        case kStateQuestion:
            QuestionStep();
            break;
        case kStateLeaving:
            // The closing animation is waited for; without a movie the page leaves at once.
            if (OptionAnswerString(movie_, "GetState") == "SLEEPING" || !movie_.IsValid()) {
                OptionAnswerString(movie_, "GetExitCode");
                result_ = kOptionBackToMenu;
            }
            break;
        default:
            break;
    }
    // Advanced after the state's step, so input and calls sent in that step are already there.
    Game::AdvanceMovie(&movie_);
    Game::AdvanceMovie(&title_);
    if (bars_ != nullptr)
        for (int i = 0; i < 2; ++i) bars_[i].Update();
}

void OptionUIGfx::IdleStep() {
    Game::SendUiInput(&movie_, kOptionValueInputs, 0, Pad::kInputLayerFree);
    const uint32_t trigger = Game::GetPadTrigger(0, Pad::kInputLayerFree);
    if (trigger == kButtonRestore) {
        // A local copy that is only sent to the movie; the display itself changes when the player
        // confirms.
        Afx::DisplaySettings defaults = platform_->GetCurrent();
        defaults.width = static_cast<uint32_t>(platform_->GetDesktopWidth());
        defaults.height = static_cast<uint32_t>(platform_->GetDesktopHeight());
        defaults.presentInterval = 1;
        platform_->SetFrameRateMode(Afx::kFrameRateFixed);
        GraphicsProfile& profile = GraphicsProfile::GetInstance();
        const int32_t kind = profile.GetAntiAlias();
        // SendParameters overwrites both slots, so the values in force are set aside and put back
        // below. If position 3 was in force, slot 0 returns to 3 while slot 1 holds the default,
        // and the change shows as pending.
        const int32_t resolution = resolution_[0];
        const int32_t vsync = vsync_[0];
        const int32_t antiAlias = antiAlias_[0];
        // Set for the moment only, because SendParameters takes the anti-alias position from the
        // profile. The real kind returns afterwards, as the default is not confirmed yet.
        profile.SetAntiAlias(0);
        WriteQuality(kDefaultQuality);
        SendParameters(defaults, 1);
        // Only the pending values hold the defaults of the three that need confirming.
        resolution_[0] = resolution;
        vsync_[0] = vsync;
        antiAlias_[0] = antiAlias;
        profile.SetAntiAlias(kind);
        UpdatePendingFlag();
    }
    if (trigger == kButtonConfirm && pending_ != 0) {
        // The new mode is applied before the question, so the player judges it on screen. Slot 0
        // still holds the old values for Revert.
        ApplyPending();
        if (MessageBoxUtil* dialogs = Dialogs())
            dialog_ = dialogs->Open(kQuestionFlags, "ID_DLG_DEVICECHANGE", 1, 0, 1);
        state_ = kStateQuestion;
        countdown_ = GfxConfirmCountdown(platform_->GetFrameStep16());
        platform_->SetWaitOnResetFailure(1);
        return;
    }
    if (OptionAnswerString(movie_, "GetState") == "EXITINGNOW") BeginLeaving();
}

// Waits for an answer while the countdown runs. Answer 0 keeps the new mode and leaves the page;
// any other answer, or time running out, brings the old one back. Without a dialog service the
// countdown alone decides.
void OptionUIGfx::QuestionStep() {
    MessageBoxUtil* dialogs = Dialogs();
    const int32_t answer = dialogs != nullptr ? dialogs->GetResult(dialog_) : -1;
    if (answer < 0 && countdown_ > 0) {
        --countdown_;
        return;
    }
    platform_->SetWaitOnResetFailure(0);
    // Closes a question whose time ran out, so that it does not stay up after the mode has gone
    // back.
    if (countdown_ <= 0 && dialogs != nullptr) dialogs->Close(dialog_);
    if (answer == 0) {
        if (movie_.IsValid()) movie_.InvokeNoArgs("enterExit", nullptr);
        BeginLeaving();
        // A count above zero would make UnloadResources revert the mode just accepted.
        countdown_ = 0;
        return;
    }
    Revert();
}

void OptionUIGfx::Revert() {
    resolution_[1] = resolution_[0];
    vsync_[1] = vsync_[0];
    antiAlias_[1] = antiAlias_[0];
    pending_ = 0;
    ShowBar(0);
    // Applies slot 1, so the old values must have been copied there first. The movie is then
    // refreshed from the display's actual settings.
    ApplyPending();
    SendParameters(platform_->GetCurrent(), 0);
    countdown_ = 0;
    state_ = kStateIdle;
}

// kOptionClosing is not yet an exit for the scene; PostUpdate sets kOptionBackToMenu once the
// movie has finished closing.
void OptionUIGfx::BeginLeaving() {
    state_ = kStateLeaving;
    result_ = kOptionClosing;
    if (bars_ != nullptr) bars_[shownBar_].Fade(1);
    Communicate("FADEOUT", "");
}

void OptionUIGfx::Draw(int32_t layer) {
    DrawOptionPageMovies(&movie_, &title_, bars_.get(), layer);
}

void OptionUIGfx::UnloadResources() {
    platform_->SetWaitOnResetFailure(0);
    if (countdown_ > 0) {
        // Leaving while the question is up keeps the old mode.
        Revert();
        countdown_ = 0;
    }
    if (ReadQuality() != sentQuality_) platform_->SetSystemSpeed(-1.0f);
    ReleaseOptionPageMovies(&movie_, &title_, &bars_);
    // Saved after a possible Revert, so an unconfirmed mode has been taken back by then.
    platform_->SaveConfiguration();
    IOptionUI::UnloadResources();
}

}  // namespace Prelk::GameEvents
