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
