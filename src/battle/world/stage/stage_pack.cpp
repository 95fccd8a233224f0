// Stage pack lookups.
#include "battle/world/stage/stage_pack.h"

#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage {

int32_t FindPackEntry(const void* pack, size_t packSize, const char* name) {
    Eva::EmBundleView view;
    if (!view.Open(pack, packSize)) return -1;
    return view.Find(name);
}

const uint8_t* GetPackEntryAt(const void* pack, size_t packSize, int32_t index, uint32_t* size) {
    // Cleared before any check, so each failing return leaves a size of 0 beside the null.
    if (size != nullptr) *size = 0;
    Eva::EmBundleView view;
    // Negative indices stop here, before the cast below would turn -1 into 4294967295.
    if (index < 0 || !view.Open(pack, packSize)) return nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    if (!view.GetEntry(static_cast<uint32_t>(index), &data, &length) || data == nullptr)
        return nullptr;
    if (size != nullptr) *size = length;
    return data;
}

const uint8_t* GetPackEntry(const void* pack, size_t packSize, const char* name, uint32_t* size) {
    // An unopenable pack makes the lookup give -1, which GetPackEntryAt answers with null, so the
    // index needs no check in between.
    return GetPackEntryAt(pack, packSize, FindPackEntry(pack, packSize, name), size);
}

}  // namespace Prelk::Game::Battle::Stage
