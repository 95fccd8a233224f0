// Everything a fighter is while a battle runs, as one trivially copyable block: identity,
// transforms, bound indices and links, collision quads, action state, gauges, facing, items,
// sounds, command lists and the combo record. The fighter's memento saves the block as it is,
// byte for byte; the resource set, the glow table, the memento store and the objects the fighter
// owns (animators, poses, engines) live outside it and save through their own states.
#pragma once

#include <cstdint>
#include <type_traits>

#include "battle/action/quad_box.h"
#include "battle/fighter/actor/chara_event_fields.h"
#include "battle/fighter/actor/chara_hit_fields.h"
#include "battle/fighter/actor/chara_look_fields.h"
#include "battle/fighter/actor/chara_member_fields.h"
#include "battle/fighter/actor/chara_state_fields.h"
#include "battle/sound/battle_sound.h"

namespace Prelk::Eva {
class EmRecordModel;
class EmMaterialSet;
class EmAnimation;
class EmAnimator;
}  // namespace Prelk::Eva

namespace Prelk::Game {
struct FighterTableEntry;
struct FighterBossParams;
}  // namespace Prelk::Game

namespace Prelk::Game::Battle::Action {
class Engine;
}
namespace Prelk::Game::Battle::Command {
class ICommand;
struct CommandEntry;
}  // namespace Prelk::Game::Battle::Command

namespace Prelk::Game::Battle::Chara {

class Afterimage;

inline constexpr int32_t kPartCount = 37;
inline constexpr int32_t kPartVectorCount = 48;
inline constexpr int32_t kAnimatorCount = 11;
inline constexpr int32_t kNodeSwitchGroupCount = 6;
inline constexpr int32_t kGimmickNodeCount = 8;
inline constexpr int32_t kCommandListCount = 16;
inline constexpr int32_t kCancelEntryCount = 15;
inline constexpr int32_t kHitIdCount = 32;

// Parts the fighter code names.
inline constexpr int32_t kPartWaist = 0;
inline constexpr int32_t kPartStomach = 1;
inline constexpr int32_t kPartHead = 3;
inline constexpr int32_t kPartNeck = 24;
inline constexpr int32_t kPartCentre = 25;  // "TRS"
inline constexpr int32_t kPartLanding = 28;
inline constexpr int32_t kPartHeadTip = 30;
inline constexpr int32_t kPartHeadTop = 36;

// Exactly node `current` is shown; the others are hidden.
struct NodeSwitchGroup {
    int32_t count;
    int32_t current;
    int32_t nodes[3];
};

struct CommandListEntry {
    int32_t listId;
    int32_t parameter;
    int32_t key;
    int32_t slot;  // the recogniser's list slot, -1 none
    int32_t active;
};

struct CancelEntry {
    int32_t id;
    int32_t key;
    int32_t active;
};

// A body quad that a keyed script record replaces for the frames its range covers.
struct QuadOverride {
    float x;
    float y;
    float width;
    float height;
    int8_t part;
    int8_t secondPart;
    uint8_t padding[2];
    uint32_t quadSetMask;
    uint16_t flags;
    uint16_t padding2;
    int32_t key;
    int32_t active;
};
inline constexpr int32_t kQuadOverrideCount = 8;

// An armor a state-flag script record raises (entries 4 to 9 of its mask) for the frames its
// range covers.
struct ArmorEntry {
    uint32_t hitKindMask;
    uint32_t hurtBoxMask;  // AND 0x7777F
    int8_t flagBit;        // negative: always; else the action actor's mask bit it needs
    int8_t startValue;
    int8_t remainingHits;
    uint8_t conditions;
    int16_t damagePercent;
    int16_t secondValue;
    int32_t key;
    int32_t active;
};
inline constexpr int32_t kArmorEntryCount = 8;

// The face or camera track's blend of one frame.
struct ChannelBlend {
    int32_t value;  // -1 none
    float weight;
    float rate;
};

// Head and eye tracking: four (minimum, maximum) pairs of angles in radians.
struct LookAtLimits {
    float vectors[8][4];
    const int32_t* partNodes;
};

struct ActorFields {
    // ---- Identity ----
    int32_t playerIndex;
    int32_t opponentIndex;
    int32_t charaId;
    int32_t costumeId;
    int32_t colorId;
    int32_t voiceFlag;
    int32_t regulation;
    const FighterTableEntry* charaTableEntry;
    const int32_t* costumeTableEntry;
    const FighterBossParams* extraTableEntry;
    int32_t inputEnabled;

    // ---- Transforms (row 3 is the translation) ----
    float charaWorldMatrix[16];
    float charaWorldMatrix2[16];
    float facingMatrix[16];
    float matrix4[16];
    float partMatrices[kPartCount][16];
    float partMatrices2[kPartCount][16];
    float referenceVectors[7][4];
    float partPositions[kPartCount][4];
    float partPositions2[kPartVectorCount][4];
    float groundPoint[4];
    float cameraFocusPoint[4];
    float neckOffset[4];

    // ---- Bound resources and indices ----
    const Eva::EmRecordModel* modelInstance;
    Eva::EmMaterialSet* modelMaterials;
    const void* textureList;
    const Eva::EmRecordModel* shadowModel;
    const Eva::EmRecordModel* skeletonModel;
    Eva::EmMaterialSet* skeletonMaterials;
    const Eva::EmRecordModel* extraModelA;
    const Eva::EmRecordModel* extraModelB;
    int32_t partNodeIndex[kPartCount];
    int32_t partBoneIndex[kPartCount];
    int32_t regionBoneIndex[6];
    int32_t gimmickNodeIndex[kGimmickNodeCount];
    int32_t gimmickShadowNodeIndex[kGimmickNodeCount];
    int32_t gimmickNodeState[kGimmickNodeCount];
    int32_t gimmickNodesBound;
    int32_t coreNodeIndex;
    int32_t faceBoneIndex[4];
    Eva::EmAnimator* animators[kAnimatorCount];
    Eva::EmAnimator* faceAnimator;
    // The camera clips ("#EMA" camera animations) and the one a key of this frame chose.
    Eva::EmAnimation* cameraAnimator;
    Eva::EmAnimator* currentBodyAnimator;
    Eva::EmAnimator* frameFaceAnimator;
    Eva::EmAnimation* frameCameraAnimator;
    Action::Engine* actionEngines[2];
    Command::ICommand* commandRecognizer;
    int32_t voiceBank;         // cue sheet id, -1 none
    int32_t costumeSoundBank;  // cue sheet id, -1 none
    LookAtLimits lookAtLimits;
    const void* secondaryMotion;
    int32_t exForceLoaded;
    int32_t exForceFrame;
    int32_t exForceFrameCount;
    Afterimage* afterimages[2];
    NodeSwitchGroup nodeSwitchGroups[kNodeSwitchGroupCount];
    int32_t nodeSwitchGroupDone;
    float headHeight;
    float stomachHeight;
    float halfStomachHeight;

    // ---- Collision ----
    QuadBox pushQuads[4];
    QuadBox previousPushQuads[4];
    QuadBox hurtQuads1[24];
    QuadBox previousHurtQuads1[24];
    QuadBox hurtQuads2[4];
    QuadBox previousHurtQuads2[4];
    QuadBox hurtQuads3[24];
    QuadBox previousHurtQuads3[24];
    int32_t collisionMasks[10];
    int32_t effectiveCollisionMasks[10];
    int32_t damageScaleOnce;  // 16.16
    int32_t stunScaleOnce;    // 16.16

    // ---- Action state ----
    int32_t stateKind;
    int32_t previousStateKind;
    int32_t stateParam;
    int32_t previousStateParam;
    int32_t stateJustEntered;
    int32_t transitionMark;
    int32_t turnPending;
    uint32_t eventFlags;
    int32_t knockedOut;
    int32_t dizzyPhase;
    const Command::CommandEntry* queuedMove;
    int32_t queuedMoveCancelId;
    int32_t queuedMoveCancelKind;
    int32_t queuedMoveExtra;
    int32_t queuedMoveConditions;
    const Command::CommandEntry* currentMoveRecord;
    int32_t currentMove;
    int32_t forcedActionId;
    int32_t forcedActionNow;
    int32_t recoveryTime;  // 16.16
    int32_t recoveryLeft;  // 16.16
    int32_t landedThisFrame;
    int32_t tookOffThisFrame;
    int32_t holdingThrow;
    int32_t heldInThrow;
    int32_t throwOwnScript;
    int32_t throwTarget[3];
    int32_t throwOptionA;
    int32_t throwOptionB;
    int32_t actionVariantSet;
    int32_t actionVariantSetDefault;
    int32_t airHitCounter;
    int32_t afterimageModeA;
    int32_t afterimagePulse;
    int32_t afterimagePulseRequest;
    int32_t afterimageNewAction;
    int32_t modeFlagC;
    int32_t afterimagesEnabled;
    int32_t nextActionId;
    const void* stateChangeObject;
    int32_t actionEnded;
    int32_t actionEndHandled;
    int32_t juggleLaunchAction;
    int32_t delayedWakeUpRequested;
    int32_t turnLatch;
    int32_t secondaryState;
    uint32_t knockOutFlags;
    int32_t knockOutWithReaction;
    int32_t hitHeight;
    uint32_t wallContact;
    int32_t reversalMark;
    int32_t absorbArmorState;
    int32_t reflexArmorState;
    int32_t inCombo;
    int32_t gimmickChanged;
    int32_t gimmickChangedBefore;
    float landingLift;
    float colourFade[14];
    float lookValue[4];

    // ---- Gauges (16.16) ----
    int32_t vitality;
    int32_t vitalityMax;
    int32_t recoverableVitality;
    int32_t recoverableVitalityMax;
    int32_t superGauge;
    int32_t superGaugeMax;
    int32_t timedGaugeA;
    int32_t timedGaugeAMax;
    int32_t levelGauge;
    int32_t levelGaugeMax;
    int32_t timedGaugeB;
    int32_t timedGaugeBMax;
    int32_t stun;
    int32_t stunMax;
    int32_t stunRecoveryDelay;
    int32_t superRegainDelay;
    int32_t levelRegainDelay;
    int32_t damageDelay;
    int32_t dizzyTime;
    int32_t downTime;
    int32_t dizzyInCombo;
    int32_t dizzyKind;  // 0 to 2, drawn when the stun gauge fills
    Sound::Handle dizzySoundHandle;

    // ---- Facing and display ----
    int32_t facing;
    int32_t desiredFacing;
    int32_t facingTowardOther;
    int32_t facingLock;
    int32_t mirrored;
    int32_t timeScale;  // 16.16
    int32_t drawEnable;
    int32_t hidden;
    int32_t drawExcluded;
    uint32_t commandStateBits;
    int32_t timedGaugeC;
    int32_t timedGaugeCMax;
    float frameVelocity[4];
    float frameOffset[4];
    float vibrationFrom;
    float vibrationTo;
    float vibrationTime;
    float vibrationDuration;

    // ---- Items ----
    int32_t itemStock[2];
    int32_t itemKinds[2];
    int32_t itemValue[2];
    int32_t itemValue2[2];
    int32_t itemValueMax[2];
    int32_t itemRefs[2];

    // ---- Sounds, commands and floor ----
    Sound::Handle voiceHandle;
    int32_t voiceReleaseCondition;
    Sound::Handle heldSoundHandle;
    int32_t deferredSignal;
    int32_t deferredVoice;
    int32_t deferredSound;
    int32_t commandMode;
    int32_t commandModeParam;
    CommandListEntry commandLists[kCommandListCount];
    CancelEntry cancelEntries[kCancelEntryCount];
    float floorHeight;
    float previousFloorHeight;
    int32_t waistHoldPending;
    float motionOrigin[4];

    // ---- Combo record and damage report ----
    int32_t comboHits;
    int32_t maxComboHits;
    int32_t comboScore;
    int32_t comboBonus;
    uint32_t comboFlags;
    int32_t comboDamage;     // 16.16
    int32_t maxComboDamage;  // 16.16
    int32_t damageRemainder;
    int32_t lastDamage;
    int32_t lastDamagePercent;
    int32_t comboOpen;
    int32_t hitIds[kHitIdCount];
    int32_t hitIdHead;
    int32_t hitIdTail;
    int32_t pendingHitId;
    uint32_t hitRecordFlags;  // flags of the hit being applied
    uint32_t finishFlags;

    // ---- Script-record state: one frame's blends and the keyed quad overrides ----
    int32_t blendValue;  // -1 none
    float blendWeights[6];
    float idleFrame;
    ChannelBlend faceBlend;
    ChannelBlend cameraBlend;
    QuadOverride quadOverrides[kQuadOverrideCount];
    ArmorEntry armorEntries[kArmorEntryCount];
    int32_t moveInputFlag;  // the move's buttons were released
    int32_t hitAttackId;    // attack id of the hit being applied

    // ---- Blocks of the state machine, the per-frame members, hits, script events, look-at ----
    StateFields state;
    MemberFields members;
    HitFields hit;
    EventFields events;
    LookFields look;
};

static_assert(std::is_trivially_copyable_v<ActorFields>);
static_assert(std::is_standard_layout_v<ActorFields>);
// The memento image is this block; it stays in memory (training snapshots), so its size is this
// build's and the blocks may grow without a file format changing.

}  // namespace Prelk::Game::Battle::Chara
