// Renderer services of the battle (least form: kept values).
#include "battle/render_services.h"

namespace Prelk::RenderPass {

namespace {

// One instance serves the whole process; its member initialisers are the defaults that
// ResetForTesting returns to.
struct State {
    MotionBlurParams motionBlur;
    ExtraTouchColorParams touchColor;
    ExtraTouchParams touch;
    uint32_t effectFlags = 0;
    uint32_t passId = 0;
    uint32_t passFlags = 0;
    uint32_t passPriority = 0;
    uint32_t nextPassId = 1;
    float dofNear = 0.1f;
    float dofFar = 20.0f;
    bool dofOn = false;
    bool timeStop = false;
    bool battle = false;
};
State state;

}  // namespace

MotionBlurParams GetMotionBlurParams() {
    return state.motionBlur;
}
void SetMotionBlurParams(const MotionBlurParams& params) {
    state.motionBlur = params;
}
ExtraTouchColorParams GetExtraTouchColorParams() {
    return state.touchColor;
}
void SetExtraTouchColorParams(const ExtraTouchColorParams& params) {
    state.touchColor = params;
}
ExtraTouchParams GetExtraTouchParams() {
    return state.touch;
}
void SetExtraTouchParams(const ExtraTouchParams& params) {
    state.touch = params;
}

void SetEffectFlags(uint32_t flags) {
    // Adds to the bits already set instead of replacing them: 0x1 followed by 0x4 gives 0x5, and
    // clearing 0x1 then leaves 0x4.
    state.effectFlags |= flags;
}
void ClearEffectFlags(uint32_t flags) {
    state.effectFlags &= ~flags;
}
uint32_t GetEffectFlags() {
    return state.effectFlags;
}

uint32_t CreateBattlePass(uint32_t flags, uint32_t priority) {
    // A second call before the release gets 0 and leaves the existing pass's flags and priority as
    // they were.
    if (state.passId != 0) return 0;
    state.passId = state.nextPassId++;
    // Once 0xFFFFFFFF has been handed out the counter wraps to 0, which stands for no pass, so it
    // starts again at 1.
    if (state.nextPassId == 0) state.nextPassId = 1;
    state.passFlags = flags;
    state.passPriority = priority;
    return state.passId;
}
void ReleaseBattlePass(uint32_t pass) {
    // An identifier kept from an earlier pass is ignored: after pass 1 is released the next one is
    // 2, and releasing 1 again does not touch it.
    if (pass == 0 || pass != state.passId) return;
    state.passId = 0;
    state.passFlags = 0;
    state.passPriority = 0;
}
uint32_t GetBattlePassFlags() {
    return state.passFlags;
}

void SetDepthOfFieldRange(float nearPlane, float farPlane) {
    state.dofNear = nearPlane;
    state.dofFar = farPlane;
}
void GetDepthOfFieldRange(float* nearPlane, float* farPlane) {
    // Either pointer may be null when the caller wants only one end of the range.
    if (nearPlane != nullptr) *nearPlane = state.dofNear;
    if (farPlane != nullptr) *farPlane = state.dofFar;
}
void SetDepthOfFieldEnabled(bool on) {
    state.dofOn = on;
}
bool IsDepthOfFieldEnabled() {
    return state.dofOn;
}

void SetTimeStopFlag(bool on) {
    state.timeStop = on;
}
bool GetTimeStopFlag() {
    return state.timeStop;
}
void SetBattleFlag(bool on) {
    state.battle = on;
}
bool GetBattleFlag() {
    return state.battle;
}

void ResetForTesting() {
    // The identifier counter goes back as well, so the next pass created is 1 again.
    state = State{};
}

}  // namespace Prelk::RenderPass
