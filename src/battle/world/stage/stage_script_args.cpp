// Stage script argument conventions.
#include "battle/world/stage/stage_script_args.h"

#include <cmath>

namespace Prelk::Game::Battle::Stage {

namespace {
constexpr int kKindShift = 56;
constexpr int kGenerationShift = 32;
constexpr uint64_t kGenerationMask = 0xFFFFFF;
}  // namespace

// NaN must be tested first: it fails both range comparisons and would reach the cast, which is
// undefined for it. 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT32_MAX.
int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool ArgIsNumber(const Eva::EmLuaState& L, int index) {
    return L.IsNumber(index) != 0;
}

float ArgNumber(const Eva::EmLuaState& L, int index) {
    return L.ToNumber(index);
}

int32_t ArgInteger(const Eva::EmLuaState& L, int index) {
    if (!ArgIsNumber(L, index)) return 0;
    // The engine sees 32-bit floats; the truncation is done here, where it cannot overflow.
    return SaturateToInt32(static_cast<double>(L.ToNumber(index)));
}

bool ArgBoolean(const Eva::EmLuaState& L, int index) {
    return L.ToBoolean(index) != 0;
}

// Unlike ArgBoolean, the number 0 is false here, and so is 0.5, which truncates to 0.
bool ArgFlag(const Eva::EmLuaState& L, int index) {
    if (L.IsBoolean(index)) return L.ToBoolean(index) != 0;
    return ArgInteger(L, index) != 0;
}

const char* ArgString(const Eva::EmLuaState& L, int index) {
    return L.IsString(index) != 0 ? L.ToString(index) : nullptr;
}

void PushHandle(const Eva::EmLuaState& L, const ScriptHandle& handle) {
    if (handle.kind == 0 || handle.kind > 255) {
        L.PushNil();
        return;
    }
    // Kind 2, generation 5 and slot 7 give 0x0200000500000007. The 64-bit mask widens the
    // generation before its shift by 32. Pointers must have 64 bits, or the kind and generation
    // would be lost.
    const uint64_t value = static_cast<uint64_t>(handle.kind) << kKindShift |
                           (handle.generation & kGenerationMask) << kGenerationShift | handle.slot;
    L.PushLightUserdata(reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

// Only the kind is checked here; the generation is handed on for the caller to compare, within its
// 24 bits.
bool ArgHandle(const Eva::EmLuaState& L, int index, uint32_t kind, ScriptHandle* out) {
    *out = ScriptHandle{};
    if (!L.IsLightUserdata(index)) return false;
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(L.ToUserdata(index)));
    // Without the test for kind 0, a null light userdata would match a request for kind 0.
    if ((value >> kKindShift) != kind || kind == 0) return false;
    out->kind = kind;
    out->generation = static_cast<uint32_t>((value >> kGenerationShift) & kGenerationMask);
    out->slot = static_cast<uint32_t>(value);
    return true;
}

}  // namespace Prelk::Game::Battle::Stage
