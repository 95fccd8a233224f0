// The renderer services the battle core sets: the battle render pass, the effect flags, the
// motion-blur and paint-effect blocks, depth of field and the time-stop and battle flags.
// Least form: the renderer's passes and post effects are not built yet, so these only keep the
// values set (for the passes to read once they exist, and for tests); nothing is drawn.
#pragma once

#include <cstdint>

namespace Prelk::RenderPass {

struct MotionBlurParams {
    float params[14] = {};
    int32_t mode = 1;
    float weights[2] = {1.0f, 1.0f};
};
struct ExtraTouchColorParams {
    float factors[2] = {1.0f, 0.0f};
};
struct ExtraTouchParams {
    int32_t enable = 0;
};

MotionBlurParams GetMotionBlurParams();
void SetMotionBlurParams(const MotionBlurParams& params);
ExtraTouchColorParams GetExtraTouchColorParams();
void SetExtraTouchColorParams(const ExtraTouchColorParams& params);
ExtraTouchParams GetExtraTouchParams();
void SetExtraTouchParams(const ExtraTouchParams& params);

void SetEffectFlags(uint32_t flags);
void ClearEffectFlags(uint32_t flags);
uint32_t GetEffectFlags();

// The battle render pass: created with its flags word and priority, released again. Returns an
// identifier (never 0), or 0 when one exists already.
uint32_t CreateBattlePass(uint32_t flags, uint32_t priority);
void ReleaseBattlePass(uint32_t pass);
uint32_t GetBattlePassFlags();  // 0 when none exists

// Depth of field: range (defaults 0.1 .. 20.0) and switch.
void SetDepthOfFieldRange(float nearPlane, float farPlane);
void GetDepthOfFieldRange(float* nearPlane, float* farPlane);
void SetDepthOfFieldEnabled(bool on);
bool IsDepthOfFieldEnabled();

void SetTimeStopFlag(bool on);
bool GetTimeStopFlag();
// Set while a battle runs.
void SetBattleFlag(bool on);
bool GetBattleFlag();

// Everything back to the defaults (tests).
void ResetForTesting();

}  // namespace Prelk::RenderPass
