// The graphics options page's lists and checks: the resolution list built from the device's
// display modes, the anti-aliasing list from its capability record, the check of what the movie
// reports through "DISPLAY_SETTING", and the keep-or-revert question's countdown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx_device.h"
#include "ui/gfx_value.h"

namespace Prelk::GameEvents {

// "DISPLAY_SETTING" reports these items, in this order.
enum GfxItem : int32_t {
    kGfxResolution = 0,
    kGfxVerticalSync = 1,
    kGfxFrameRate = 2,
    kGfxAntiAlias = 3,
    kGfxTextureFilter = 4,
    kGfxModelQuality = 5,
    kGfxStageQuality = 6,
    kGfxSoftShadow = 7,
    kGfxSelfShadow = 8,
    kGfxMotionBlur = 9,
    kGfxParticle = 10,
    kGfxExtraTouch = 11,
    kGfxItemCount = 12,
};

// The highest value of items 1, 2 and 4..11 (the list items 0 and 3 go by their lists).
int32_t GfxItemMax(int32_t item);

// One anti-aliasing kind: its list text, multisample count and quality, and its .ini value.
struct GfxAntiAliasKind {
    const char* listText;
    int32_t samples;
    int32_t quality;
    const char* stored;
};
inline constexpr int32_t kGfxAntiAliasKinds = 9;
extern const GfxAntiAliasKind kGfxAntiAliasTable[kGfxAntiAliasKinds];

// The resolution list: one entry "%dx%d" per run of consecutive modes of one size, joined by
// "," and closed by ";"; the first mode of each run (whose refresh rate a choice applies) and
// the entry of the given size (-1 when the list lacks it).
struct GfxResolutionList {
    std::string text;
    std::vector<uint32_t> firstMode;
    int32_t index = -1;
};
GfxResolutionList BuildGfxResolutionList(const Afx::DisplayMode* modes, size_t count,
                                         uint32_t width, uint32_t height);

// The anti-aliasing list: the available kinds in table order ("ID_OPT_NONE" first when kind 0
// is there), and the kinds behind its entries.
struct GfxAntiAliasList {
    std::string text;
    std::vector<int32_t> kinds;
};
GfxAntiAliasList BuildGfxAntiAliasList(const Afx::DeviceCaps& caps);

// What "DISPLAY_SETTING" sent, checked: an item is taken only when its argument is a number in
// its range (a list index within its list); otherwise it keeps the value in `current`.
std::array<int32_t, kGfxItemCount> CheckGfxDisplaySetting(
    const GFx::ValueArray& args, const std::array<int32_t, kGfxItemCount>& current,
    int32_t resolutionCount, int32_t antiAliasCount);

// Updates the keep-or-revert question waits for: 15 seconds at the given frame step (the number of
// 1/60-second frames one update covers, 16.16 fixed point).
int32_t GfxConfirmCountdown(int32_t frameStep16);

}  // namespace Prelk::GameEvents

#include <memory>

#include "data/menu/option_ui.h"

namespace Prelk::GameEvents {

// What the graphics page reads and sets of the platform: the device's modes, capabilities and
// current settings, the frame-rate mode, the change-confirmation flag, the device-lost state,
// the desktop size, the game and system speeds, the frame step and the .ini store.
class IGfxPlatform {
public:
    virtual ~IGfxPlatform() = default;
    virtual std::vector<Afx::DisplayMode> GetModes() = 0;
    virtual Afx::DeviceCaps GetCaps() = 0;
    virtual Afx::DisplaySettings GetCurrent() = 0;
    virtual void Apply(const Afx::DisplaySettings& settings) = 0;
    virtual int32_t GetFrameRateMode() = 0;
    virtual void SetFrameRateMode(int32_t mode) = 0;
    virtual void SetWaitOnResetFailure(int32_t flag) = 0;
    virtual bool IsDeviceLost() = 0;
    virtual int32_t GetDesktopWidth() = 0;
    virtual int32_t GetDesktopHeight() = 0;
    virtual void SetGameSpeed(float speed) = 0;
    virtual void SetSystemSpeed(float speed) = 0;
    // 1/60-second frames one update covers, 16.16 fixed point.
    virtual int32_t GetFrameStep16() = 0;
    virtual void SaveConfiguration() = 0;
};
// The running game's platform.
IGfxPlatform& GetGfxPlatform();

class OptionUIGfx final : public IOptionUI {
public:
    enum State : int32_t { kStateNew = 0, kStateIdle = 1, kStateQuestion = 2, kStateLeaving = 3 };

    explicit OptionUIGfx(IGfxPlatform* platform = nullptr);
    ~OptionUIGfx() override;

    bool CreateMovies(const GFx::FileTableHandle& files,
                      const GFx::TranslationHandle& texts) override;
    void Start() override;
    void Update() override {}
    void Draw(int32_t layer) override;
    void PostUpdate() override;
    void UnloadResources() override;

    void SetGuideResource(NavigationResource* resource) { guideResource_ = resource; }
    void AdoptMovies(GFx::MovieHandle page, GFx::MovieHandle title);
    GFx::Value Dispatch(const std::string& name, const GFx::ValueArray& args);

    int32_t GetState() const { return state_; }
    bool IsPending() const { return pending_ != 0; }
    int32_t GetShownBar() const { return shownBar_; }
    int32_t GetCountdown() const { return countdown_; }
    int32_t GetResolution(bool pending) const { return pending ? resolution_[1] : resolution_[0]; }
    int32_t GetAntiAlias(bool pending) const { return pending ? antiAlias_[1] : antiAlias_[0]; }
    int32_t GetVerticalSync(bool pending) const { return pending ? vsync_[1] : vsync_[0]; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    // The process-wide device-lost flag (tests reset it).
    static bool WasDeviceLost();
    static void ResetDeviceLost();

private:
    void SendParameters(const Afx::DisplaySettings& settings, int32_t flag);
    void ApplyPending();
    void ShowBar(int32_t bar);
    void UpdatePendingFlag();
    void IdleStep();
    void QuestionStep();
    void Revert();
    void BeginLeaving();
    void Communicate(const char* what, const char* text);
    GFx::Value OnSetting(const GFx::ValueArray& args);
    std::array<int32_t, 8> ReadQuality() const;

    IGfxPlatform* platform_;
    int32_t state_ = kStateNew;
    GFx::MovieHandle movie_;
    GFx::MovieHandle title_;
    std::unique_ptr<Navigation[]> bars_;
    int32_t shownBar_ = 0;
    int32_t dialog_ = 0;
    int32_t resolution_[2] = {0, 0};  // current, pending
    int32_t antiAlias_[2] = {0, 0};
    std::vector<int32_t> kinds_;
    std::vector<uint32_t> firstModes_;
    std::array<int32_t, 8> sentQuality_{};
    int32_t vsync_[2] = {0, 0};
    int32_t pending_ = 0;
    int32_t countdown_ = 0;
    NavigationResource* guideResource_ = nullptr;
};

}  // namespace Prelk::GameEvents
