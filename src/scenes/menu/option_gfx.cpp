// The graphics options page's lists and checks.
#include "scenes/menu/option_gfx.h"

#include <cstdio>

#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

const GfxAntiAliasKind kGfxAntiAliasTable[kGfxAntiAliasKinds] = {
    {"ID_OPT_NONE", 1, 0, "NONE"}, {"2x", 2, 0, "2x"},       {"4x", 4, 0, "4x"},
    {"8x", 8, 0, "8x"},            {"16x", 16, 0, "16x"},    {"C8x", 4, 8, "C8x"},
    {"C8xQ", 8, 8, "C8xQ"},        {"C16x", 4, 16, "C16x"}, {"C16xQ", 8, 16, "C16xQ"},
};

int32_t GfxItemMax(int32_t item) {
    // Vertical sync, frame rate, texture filter, model, stage, soft shadow, self shadow, motion
    // blur, particles and the extra touch.
    static constexpr int32_t kMax[kGfxItemCount] = {-1, 1, 2, -1, 5, 2, 1, 4, 2, 2, 3, 3};
    return item >= 0 && item < kGfxItemCount ? kMax[item] : -1;
}

GfxResolutionList BuildGfxResolutionList(const Afx::DisplayMode* modes, size_t count,
                                         uint32_t width, uint32_t height) {
    GfxResolutionList list;
    for (size_t i = 0; i < count; ++i) {
        // A mode of the size of the one before it belongs to that entry (another refresh rate).
        if (i > 0 && modes[i].width == modes[i - 1].width && modes[i].height == modes[i - 1].height)
            continue;
        if (!list.firstMode.empty()) list.text += ",";
        char entry[32];
        std::snprintf(entry, sizeof entry, "%ux%u", modes[i].width, modes[i].height);
        list.text += entry;
        if (modes[i].width == width && modes[i].height == height && list.index < 0)
            list.index = static_cast<int32_t>(list.firstMode.size());
        list.firstMode.push_back(static_cast<uint32_t>(i));
    }
    list.text += ";";
    return list;
}

GfxAntiAliasList BuildGfxAntiAliasList(const Afx::DeviceCaps& caps) {
    GfxAntiAliasList list;
    for (int32_t kind = 0; kind < kGfxAntiAliasKinds; ++kind) {
        if (caps.multiSample[kind] == 0) continue;
        if (!list.kinds.empty()) list.text += ",";
        list.text += kGfxAntiAliasTable[kind].listText;
        list.kinds.push_back(kind);
    }
    return list;
}

std::array<int32_t, kGfxItemCount> CheckGfxDisplaySetting(
    const GFx::ValueArray& args, const std::array<int32_t, kGfxItemCount>& current,
    int32_t resolutionCount, int32_t antiAliasCount) {
    std::array<int32_t, kGfxItemCount> out = current;
    for (int32_t item = 0; item < kGfxItemCount; ++item) {
        int32_t v = 0;
        if (!Game::MovieArgToInt(args, static_cast<size_t>(item), &v)) continue;
        const int32_t max = item == kGfxResolution  ? resolutionCount - 1
                            : item == kGfxAntiAlias ? antiAliasCount - 1
                                                    : GfxItemMax(item);
        // A value the page could not show is refused: nothing changes for that item.
        if (v >= 0 && v <= max) out[item] = v;
    }
    return out;
}

int32_t GfxConfirmCountdown(int32_t frameStep16) {
    if (frameStep16 <= 0) return 900;
    return static_cast<int32_t>((int64_t{900} << 16) / frameStep16);
}

}  // namespace Prelk::GameEvents
