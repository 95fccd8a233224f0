/*
 * Advances one fighter's look block by a time step, with the fighter id choosing the animation.
 * UpdateSpecialLook converts the 16.16 step to a float and leaves the result in lookValue, while
 * the other fields carry rates, times and targets over to the next call. Fighters 16 and 38 have
 * helpers of their own: the first turns its angles through AdvanceWrappedAngle, the second calls
 * ResetSpecialLook when its envelope ends. The block has no initial values, so it must be reset
 * before its first update.
 */
#include "battle/fighter/body/fighter_look.h"

#include <cstring>

#include "battle/base/fixed16.h"
#include "engine/em_math.h"

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr float kAngleUnits = 10430.378f;       // 16-bit units per radian
constexpr float kRadiansPerUnit = 9.58738e-5f;  // radians per 16-bit unit

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Half away from zero; a negative value takes the largest float below a half.
int32_t RoundToUnits(float v) {
    // The cast drops the fraction, so the half has to be added first: -0.52 becomes about -1.02
    // and then -1.
    return static_cast<int32_t>(v >= 0.0f ? v + 0.5f : v - 0.49999994f);
}

void UpdateFighter16(SpecialLook& look, const SpecialLookContext& c, float t) {
    const float h = t * 0.5f;
    const float g = h * (look.lookScripted != 0 ? 1.0f / 15.0f : 1.0f / 60.0f);
    if (!c.stopped) {
        if (look.lookScripted == 0) {
            // Overwrites whatever rate a script left behind. The fade then covers 2g of the
            // remaining gap, so it slows as it nears its target.
            look.lookRate = 1.0f;
            const float target = c.knockedOut ? 1.0f : 0.0f;
            look.lookParamA += (target - look.lookParamA) * 2.0f * g;
        } else {
            look.lookParamA = Clamp01(look.lookParamA + look.lookRate * g * 0.5f);
        }
        if (look.lookParamA < 0.0f) look.lookParamA = 0.0f;
        if (look.lookParamA > 2.0f) look.lookParamA -= 2.0f;
    }
    const float a = look.lookParamA;
    // One parameter drives two values in turn: 0.5 gives 1.25 and 0, while 1.5 gives 2.5 and 1.25.
    look.lookValue[0] = (a < 1.0f ? a : 1.0f) * 2.5f;
    look.lookValue[1] = (a - 1.0f > 0.0f ? a - 1.0f : 0.0f) * 2.5f;
    if (c.stopped) return;
    if (c.knockedOut) {
        look.lookTime -= look.lookTime * 2.0f * g;
        look.lookPhase -= look.lookPhase * 2.0f * g;
        look.lookAngle -= look.lookAngle * 2.0f * g;
    }
    // For this fighter these three fields are spin rates, not a time or a phase. They are read
    // after the knocked-out decay, so the angles already move at the reduced rate.
    const float rates[3] = {look.lookTime, look.lookPhase, look.lookAngle};
    for (int i = 0; i < 3; ++i)
        look.lookTarget[i] = AdvanceWrappedAngle(look.lookTarget[i], h * rates[i]);
}

void UpdateFighter38(SpecialLook& look, float d) {
    float k = 0.0f;
    // The phase is stored as a float but holds whole numbers, so the cast is exact.
    const int32_t phase = static_cast<int32_t>(look.lookPhase);
    if (phase == 0) {
        if (look.lookParamA > 0.0f) {
            look.lookTime += d;
            const float r = look.lookTime / look.lookParamA;
            k = r < 1.0f ? r : 1.0f;
            if (look.lookTime >= look.lookParamA) {
                // Time past the end of the rise is dropped, and the hold starts from zero. With a
                // rise of 2 and steps of 1, k is 0.5, then 1 as the phase changes.
                look.lookTime = 0.0f;
                look.lookPhase = 1.0f;
            }
        }
    } else if (phase == 1) {
        look.lookTime += d;
        k = 1.0f;
        if (look.lookTime >= look.lookRate) {
            look.lookTime = 0.0f;
            look.lookPhase = 2.0f;
        }
    } else if (phase == 2) {
        look.lookTime += d;
        if (look.lookParamB > 0.0f) {
            const float r = look.lookTime / look.lookParamB;
            k = 1.0f - (r < 1.0f ? r : 1.0f);
        } else {
            // A fall of zero length avoids the division; the check below then ends the envelope in
            // the same step.
            k = 1.0f;
        }
        if (look.lookTime >= look.lookParamB) {
            // This also clears the rise length, so phase 0 stays idle until a new one is set.
            ResetSpecialLook(look, 38);
            k = 0.0f;
        }
    }
    for (int i = 0; i < 4; ++i) look.lookValue[i] = look.lookTarget[i] * k;
}

}  // namespace

float AdvanceWrappedAngle(float angle, float delta) {
    // Both terms are rounded to whole units before the sum, so a delta under half a unit, about
    // 0.000048 radians, never moves the angle however often it is added.
    const int32_t a = RoundToUnits(angle * kAngleUnits) + RoundToUnits(delta * kAngleUnits);
    // The mask wraps negative sums as well: 1043 - 3129 = -2086 becomes 63450.
    return static_cast<float>(a & 0xFFFF) * kRadiansPerUnit;
}

void UpdateSpecialLook(SpecialLook& look, const SpecialLookContext& c, int32_t step) {
    const float t = FixedToFloat(step);
    const bool scripted = look.lookScripted != 0;
    switch (c.charaId) {
        case 15:
            if (c.stopped) return;
            if (!scripted) look.lookRate = -1.0f;
            look.lookValue[0] = Clamp01(
                look.lookValue[0] + look.lookRate * t * (scripted ? 1.0f / 15.0f : 1.0f / 60.0f));
            return;
        case 16:
            UpdateFighter16(look, c, t);
            return;
        case 24:
            if (c.stopped) return;
            if (!scripted) look.lookRate = -1.0f;
            // The speed is the same scripted or not: at rate -1 and a step of 1, a full value
            // loses 4/15 a call and reaches 0 on the fourth.
            look.lookValue[3] =
                Clamp01(look.lookValue[3] + t * 4.0f * (1.0f / 15.0f) * look.lookRate);
            return;
        case 30: {
            // Set outright from bit 0 on each call, even while stopped.
            const bool base = (c.commandStateBits & 1u) == 0;
            const float v[4] = {0.0f, base ? 0.55f : 0.0f, base ? 0.65f : 0.0f, 0.0f};
            std::memcpy(look.lookValue, v, sizeof v);
            return;
        }
        case 33: {
            if (c.stopped) return;
            if (!scripted) {
                static const float kTargets[2][4] = {{0.5f, 0.1f, 0.3f, 0.0f},
                                                     {0.9f, 0.4f, 0.5f, 0.0f}};
                // Other variants keep the target already in the block and do not index past the
                // table.
                if (c.actionVariantSet == 0 || c.actionVariantSet == 1)
                    std::memcpy(look.lookTarget, kTargets[c.actionVariantSet],
                                sizeof look.lookTarget);
            }
            const float k = scripted ? 1.0f : t / 30.0f;
            for (int i = 0; i < 4; ++i)
                look.lookValue[i] += (look.lookTarget[i] - look.lookValue[i]) * k;
            return;
        }
        case 37: {
            const float d = c.stopped ? 0.0f : t;
            look.lookTime += d * 5.0f;
            const float target[4] = {1.0f, 0.0f, 0.0f, 0.0f};
            const float base[4] = {0.2f, 0.0f, 0.0f, 0.0f};
            std::memcpy(look.lookTarget, target, sizeof target);
            // Maps the sine from -1..1 to 0..1. At time 0 the wave is 0.5, which puts the first
            // value at 0.6.
            const float wave = (EmSin(look.lookTime * (3.14159265f / 180.0f)) + 1.0f) * 0.5f;
            for (int i = 0; i < 4; ++i) look.lookValue[i] = base[i] + (target[i] - base[i]) * wave;
            return;
        }
        case 38:
            // A zero step still recomputes the values from the held time, so a stopped envelope
            // keeps its level.
            UpdateFighter38(look, c.stopped ? 0.0f : t);
            return;
        default:
            return;
    }
}

void ResetSpecialLook(SpecialLook& look, int32_t charaId) {
    std::memset(&look, 0, sizeof look);
    if (charaId == 16) {
        look.lookRate = 1.0f;
        look.lookAngle = 0.034906585f;
    } else if (charaId == 33) {
        // The same numbers as the target of variant 0, so that variant starts without a fade.
        look.lookValue[0] = 0.5f;
        look.lookValue[1] = 0.1f;
        look.lookValue[2] = 0.3f;
    }
}

}  // namespace Prelk::Game::Battle::Chara
