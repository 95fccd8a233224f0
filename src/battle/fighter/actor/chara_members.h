// What the fighter's per-frame members and steps share with other units: the cockpit record the
// fighter sends the HUD every frame, and what the fighter asks of the stage (the floor under a
// point), of the colour-fade source (the player's fade of the moment) and of the effect unit (its
// projectiles). A unit that does not offer these is left out: the floor stays at 0, no fade is
// active and no projectile is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "battle/base/message.h"

namespace Prelk::Game::Battle::Chara {

// The fighter's gauges as the HUD shows them, 76 bytes, little-endian. Word 0 is the message
// table reference of the record's own message class; this build writes 0 there.
struct CockpitRecord {
    uint32_t messageTable;  // 0
    int32_t type;           // 1
    int32_t zero;
    int32_t playerIndex;
    float vitalityRatio;
    float recoverableVitalityRatio;
    float superGaugeRatio;
    float timedGaugeARatio;
    float levelGaugeRatio;
    float timedGaugeBRatio;
    int32_t sideCounter;  // the game manager's per-player count
    int32_t regulation;
    int32_t controlKind;  // the player set-up word at +28
    uint8_t reserved[24];
};
static_assert(sizeof(CockpitRecord) == 76);
static_assert(std::is_trivially_copyable_v<CockpitRecord>);
static_assert(offsetof(CockpitRecord, type) == 4);
static_assert(offsetof(CockpitRecord, zero) == 8);
static_assert(offsetof(CockpitRecord, playerIndex) == 12);
static_assert(offsetof(CockpitRecord, vitalityRatio) == 16);
static_assert(offsetof(CockpitRecord, recoverableVitalityRatio) == 20);
static_assert(offsetof(CockpitRecord, superGaugeRatio) == 24);
static_assert(offsetof(CockpitRecord, timedGaugeARatio) == 28);
static_assert(offsetof(CockpitRecord, levelGaugeRatio) == 32);
static_assert(offsetof(CockpitRecord, timedGaugeBRatio) == 36);
static_assert(offsetof(CockpitRecord, sideCounter) == 40);
static_assert(offsetof(CockpitRecord, regulation) == 44);
static_assert(offsetof(CockpitRecord, controlKind) == 48);
static_assert(offsetof(CockpitRecord, reserved) == 52);

// The cockpit message of kind 1: the HUD's words are the record's words from byte 8 on (the
// first twelve), and the whole record travels with it.
class CockpitRecordMessage : public Hud::CockpitMessage {
public:
    explicit CockpitRecordMessage(const CockpitRecord& record);
    const CockpitRecord& GetRecord() const { return record_; }

private:
    CockpitRecord record_;
};

// The stage's floor height under a point (a stage unit that offers it).
class IStageFloorSource {
public:
    virtual ~IStageFloorSource() = default;
    virtual float GetFloorHeight(const float* point) const = 0;
};

// What the fighter unit asks of the stage's ground (a stage unit that offers it): whether an x
// lies in the area where fighters keep the facing their input gives, and the ground's slope
// (radians), which the items lying on the two sloped stages follow.
class IStageGroundSource {
public:
    virtual ~IStageGroundSource() = default;
    virtual bool IsInTurnArea(float x) const = 0;
    virtual float GetGroundSlope() const = 0;
};

// The colour-fade source's fade of a player (the visual-effects unit that offers it): true and
// the 56-byte record (14 floats) while a fade is active.
class IColourFadeSource {
public:
    virtual ~IColourFadeSource() = default;
    virtual bool GetColourFade(int32_t player, float* record14) const = 0;
};

// The effect unit's projectile query (an effect unit that offers it): whether one of the
// player's projectiles reports itself active and of that kind.
class IProjectileStateSource {
public:
    virtual ~IProjectileStateSource() = default;
    virtual bool HasActiveProjectile(int32_t player, int32_t kind) const = 0;
};

// `tie` when a and b are within 2^-23, else 0 when a < b, else 1.
int32_t CompareWithTolerance(float a, float b, int32_t tie);

}  // namespace Prelk::Game::Battle::Chara
