// The battle set-up record: one player block per side and one battle block with the rules. It is
// typed in memory (UTF-16 names, typed pointers); one serialiser turns it into the exact
// 1592-byte image that replays, sessions and the result record carry, with pointer words as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "battle/base/fixed16.h"

namespace Prelk::Game {

class TrialStatus;

namespace Pause {
class IPauseMenuManager;
}

namespace Battle {
class IModeRule;
class IUiLayer;
class ISceneContext;
class IResultListener;
class IRoundListener;
}  // namespace Battle

inline constexpr int32_t kSideCount = 2;
inline constexpr int32_t kBehaviourSettingCount = 43;
inline constexpr int32_t kExtraWordCount = 72;
inline constexpr int32_t kPlayerNameLength = 32;  // characters, a terminating zero follows

// Battle kinds (`BattleRule::BattleKind`).
inline constexpr int32_t kBattleKindArcade = 0;
inline constexpr int32_t kBattleKindVersus = 1;
inline constexpr int32_t kBattleKindBenchmark = 2;
inline constexpr int32_t kBattleKindTraining = 3;
inline constexpr int32_t kBattleKindVersusLike = 4;
inline constexpr int32_t kBattleKindTrial = 5;
inline constexpr int32_t kBattleKindBonus = 6;
inline constexpr int32_t kBattleKindTraining2 = 7;

// Who steers a side (`BattlePlayerSetup::ControlKind`).
inline constexpr int32_t kControlLocal = 0;
inline constexpr int32_t kControlRemote = 1;
inline constexpr int32_t kControlComputer = 2;
inline constexpr int32_t kControlDummy = 3;

// Behaviour settings that give a gauge's start value, and what their values mean.
inline constexpr int32_t kSettingVitalityStart = 26;
inline constexpr int32_t kSettingVitality2Start = 28;
inline constexpr int32_t kSettingSuperStart = 30;
inline constexpr int32_t kSettingRevengeStart = 33;
inline constexpr int32_t kSettingStunStart = 36;
// A start value of these settings beyond the empty, quarter, half, three-quarter and full ones:
// an eighth of the maximum, the vitality of the versus mode's heaviest handicap (an empty gauge
// would lose the round before it starts).
inline constexpr int32_t kGaugeStartEighth = 9;

// Seven words filled by the root scene from the display options.
struct BattleDisplayOptions {
    int32_t DisplaySetting = 1;
    int32_t HudX = 0;
    int32_t HudY = 0;
    int32_t HudZ = 0;
    int32_t HudNegatedZ = 0;
    int32_t DisplayFlag0 = 1;
    int32_t DisplayFlag1 = 1;
};
static_assert(sizeof(BattleDisplayOptions) == 28);

// The rules; copied into every load request. 23 words.
struct BattleRule {
    int32_t ComDifficulty = 3;
    Fixed16 TimeLimit = Fixed16::FromInt(99);  // -2.0: no time limit
    int32_t TimerSpeed = 1;
    int32_t DamageLevel = 1;
    int32_t BattleKind = -1;
    int32_t Variant = 0;
    int32_t RivalNumber = 0;
    int32_t SpeedLevel = 2;
    int32_t RoundCount = 3;
    int32_t RuleParam9 = 0;
    int32_t OnlineBattle = 0;
    int32_t ReplayMode = 0;
    int32_t ContinueAllowed = 1;
    int32_t WinTarget = 0;
    int32_t Language = 0;  // the selected language in a default record (MakeDefaultBattleSetup)
    int32_t RuleParam15 = 1;
    int32_t MaxInputDelay = 35;
    float RuleParam17 = 0.0f;
    int32_t TrainingSource = -1;
    int32_t RuleRegulation = 4;
    int32_t RuleParam20 = 1;
    int32_t InputDelay = 0;
    float ReplaySpeed = 0.0f;
};
static_assert(sizeof(BattleRule) == 92);

inline constexpr Fixed16 kNoTimeLimit = Fixed16::FromInt(-2);

// Minimum, maximum and default of each behaviour setting.
struct BehaviourSettingRange {
    int32_t min;
    int32_t max;
    int32_t byDefault;
};
const BehaviourSettingRange& GetBehaviourSettingRange(int32_t index);  // index 0..42

// One side. Laid out exactly as its 696 bytes in the image (explicit padding words, no
// implicit padding), so other parts of the game may address it by the offsets below.
struct BattlePlayerSetup {
    BattlePlayerSetup();

    int32_t Fighter = -1;
    int32_t Costume = -1;
    int32_t Color = -1;
    int32_t Selection3 = 0;
    int32_t Selection4 = 0;
    int32_t VoiceFlag = 0;
    int32_t Selection6 = -1;
    int32_t ControlKind = -1;
    int32_t PadIndex = -1;
    Fixed16 Vitality = Fixed16::FromInt(-1);     // negative: the maximum
    Fixed16 MaxVitality = Fixed16::FromInt(-1);  // negative: the fighter table's value
    Fixed16 Vitality2 = Fixed16::FromInt(-1);
    Fixed16 MaxVitality2 = Fixed16::FromInt(-1);
    Fixed16 SuperGauge = Fixed16::FromInt(0);
    Fixed16 MaxSuperGauge = Fixed16::FromInt(1000);
    Fixed16 RevengeGauge = Fixed16::FromInt(0);
    Fixed16 MaxRevengeGauge = Fixed16::FromInt(400);
    Fixed16 Stun = Fixed16::FromInt(0);
    Fixed16 MaxStun = Fixed16::FromInt(-1);
    int32_t FinishSelect = 0;
    int32_t ControlFlags = 1;
    int32_t SideParam21 = 0;
    int32_t SideParam22 = 0;
    int32_t SideParam23 = 0;
    int32_t SideParam24 = 0;
    int32_t ComLevel = -1;
    int32_t SpecialFlag = 1;
    int32_t SideParam27 = 0;
    int32_t SideParam28 = 0;
    int32_t SideParam29 = 0;
    int32_t SideParam30 = 0;
    int16_t SideParam31 = 0;
    uint16_t Padding0 = 0;  // always written as 0
    int32_t SideParam32 = 0;
    int32_t SideParam33 = 0;
    int32_t SideParam34 = 0;
    int32_t SideParam35 = 0;
    int32_t SideParam36 = 0;
    int32_t SideParam37 = 0;
    int32_t SideParam38 = 0;
    char16_t PlayerName[kPlayerNameLength + 1] = {};
    uint16_t Padding1 = 0;  // always written as 0
    uint64_t UserId = 0;
    int32_t BehaviourSettings[kBehaviourSettingCount];
    int32_t ExtraWords[kExtraWordCount] = {};
    int32_t Regulation = 4;
};

// The battle block in memory. Its pointers travel as 0 in the image.
struct BattleBlock {
    BattleDisplayOptions DisplayOptions;
    BattleRule Rule;
    int32_t PlayerCount = 2;
    int32_t Stage = -1;
    int32_t BgmId = -1;
    int32_t ArcadeStageNumber = 0;
    int32_t BattleFlags = 0;
    int32_t RandomSeed = 0;
    int32_t BattleParam36 = 0;
    int32_t MainPlayer = 0;
    int32_t NetworkStart = 0;
    Battle::IModeRule* ModeRule = nullptr;
    // A trial's listener of its steps (not owned).
    TrialStatus* Context2 = nullptr;
    int32_t Pair[2] = {0, 0};
    Battle::IUiLayer* UiLayer = nullptr;
    Battle::ISceneContext* Context3 = nullptr;
    // The calling scene's pause-menu manager (not owned): what the pause unit opens.
    Pause::IPauseMenuManager* PauseMenu = nullptr;
    // The calling scene's object that hears each round's side reports (memory only).
    Battle::IRoundListener* Listener = nullptr;
    Battle::IResultListener* ResultListener = nullptr;
    int32_t LimitComDifficulty = 0;
    int32_t BattleOptions = 0;
    int32_t BattleParam49 = 0;
};

struct BattleSetup {
    BattlePlayerSetup Players[kSideCount];
    BattleBlock Block;

    // More than one of the first PlayerCount sides is not steered by the computer.
    bool IsVersusBattle() const;
};

// A default record with the rule's `Language` taken from the selected language (through the
// battle's language hook).
BattleSetup MakeDefaultBattleSetup();

// ---- The image ----

inline constexpr std::size_t kBattlePlayerSetupBytes = 696;
inline constexpr std::size_t kBattleBlockBytes = 200;
inline constexpr std::size_t kBattleBlockOffset = 2 * kBattlePlayerSetupBytes;
inline constexpr std::size_t kBattleSetupBytes = kBattleBlockOffset + kBattleBlockBytes;
static_assert(kBattleSetupBytes == 1592);

// Byte offsets that other parts of the game address. Player block offsets count from the start
// of the block; battle block offsets count from the start of the whole image.
namespace BattleSetupOffset {
inline constexpr std::size_t kSelection3 = 12;
inline constexpr std::size_t kControlKind = 28;
inline constexpr std::size_t kPadIndex = 32;
inline constexpr std::size_t kFinishSelect = 76;
inline constexpr std::size_t kControlFlags = 80;
inline constexpr std::size_t kSideParam21 = 84;
inline constexpr std::size_t kSideParam23 = 92;
inline constexpr std::size_t kSideParam24 = 96;
inline constexpr std::size_t kSpecialFlag = 104;
inline constexpr std::size_t kPlayerName = 156;
inline constexpr std::size_t kUserId = 224;
inline constexpr std::size_t kExtraWords = 404;
inline constexpr std::size_t kRegulation = 692;

inline constexpr std::size_t kBattleBlock = 1392;
inline constexpr std::size_t kRule = 1420;
inline constexpr std::size_t kVariant = 1440;
inline constexpr std::size_t kRoundCount = 1452;
inline constexpr std::size_t kRuleRegulation = 1496;
inline constexpr std::size_t kPlayerCount = 1512;
inline constexpr std::size_t kStage = 1516;
inline constexpr std::size_t kRandomSeed = 1532;
inline constexpr std::size_t kPointers = 1548;  // ModeRule, the first pointer word
}  // namespace BattleSetupOffset

static_assert(std::is_standard_layout_v<BattlePlayerSetup>);
static_assert(std::has_unique_object_representations_v<BattlePlayerSetup>,
              "the player block has no hidden padding: it is copied byte for byte");
static_assert(sizeof(BattlePlayerSetup) == kBattlePlayerSetupBytes);
static_assert(offsetof(BattlePlayerSetup, Selection3) == BattleSetupOffset::kSelection3);
static_assert(offsetof(BattlePlayerSetup, ControlKind) == BattleSetupOffset::kControlKind);
static_assert(offsetof(BattlePlayerSetup, PadIndex) == BattleSetupOffset::kPadIndex);
static_assert(offsetof(BattlePlayerSetup, FinishSelect) == BattleSetupOffset::kFinishSelect);
static_assert(offsetof(BattlePlayerSetup, ControlFlags) == BattleSetupOffset::kControlFlags);
static_assert(offsetof(BattlePlayerSetup, SideParam21) == BattleSetupOffset::kSideParam21);
static_assert(offsetof(BattlePlayerSetup, SideParam23) == BattleSetupOffset::kSideParam23);
static_assert(offsetof(BattlePlayerSetup, SideParam24) == BattleSetupOffset::kSideParam24);
static_assert(offsetof(BattlePlayerSetup, SpecialFlag) == BattleSetupOffset::kSpecialFlag);
static_assert(offsetof(BattlePlayerSetup, PlayerName) == BattleSetupOffset::kPlayerName);
static_assert(offsetof(BattlePlayerSetup, UserId) == BattleSetupOffset::kUserId);
static_assert(offsetof(BattlePlayerSetup, ExtraWords) == BattleSetupOffset::kExtraWords);
static_assert(offsetof(BattlePlayerSetup, Regulation) == BattleSetupOffset::kRegulation);

// The battle block as its 200 bytes: pointer fields become 32-bit words.
struct BattleBlockImage {
    BattleDisplayOptions DisplayOptions;
    BattleRule Rule;
    int32_t PlayerCount;
    int32_t Stage;
    int32_t BgmId;
    int32_t ArcadeStageNumber;
    int32_t BattleFlags;
    int32_t RandomSeed;
    int32_t BattleParam36;
    int32_t MainPlayer;
    int32_t NetworkStart;
    uint32_t ModeRule;
    uint32_t Context2;
    int32_t Pair[2];
    uint32_t UiLayer;
    uint32_t Context3;
    uint32_t PauseMenu;  // word 45, the calling scene's manager object
    uint32_t ResultListener;
    int32_t LimitComDifficulty;
    int32_t BattleOptions;
    int32_t BattleParam49;
};
static_assert(std::is_standard_layout_v<BattleBlockImage>);
static_assert(sizeof(BattleBlockImage) == kBattleBlockBytes);
namespace BattleSetupOffset {
constexpr std::size_t InImage(std::size_t blockOffset) {
    return kBattleBlockOffset + blockOffset;
}
}  // namespace BattleSetupOffset
static_assert(BattleSetupOffset::kBattleBlock == kBattleBlockOffset);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, Rule)) ==
              BattleSetupOffset::kRule);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, Rule) +
                                         offsetof(BattleRule, Variant)) ==
              BattleSetupOffset::kVariant);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, Rule) +
                                         offsetof(BattleRule, RoundCount)) ==
              BattleSetupOffset::kRoundCount);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, Rule) +
                                         offsetof(BattleRule, RuleRegulation)) ==
              BattleSetupOffset::kRuleRegulation);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, PlayerCount)) ==
              BattleSetupOffset::kPlayerCount);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, Stage)) ==
              BattleSetupOffset::kStage);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, RandomSeed)) ==
              BattleSetupOffset::kRandomSeed);
static_assert(BattleSetupOffset::InImage(offsetof(BattleBlockImage, ModeRule)) ==
              BattleSetupOffset::kPointers);
static_assert(offsetof(BattleBlockImage, PauseMenu) == 45 * 4);

// Writes the 1592-byte image. Pointer words are 0, padding is 0.
void WriteBattleSetup(const BattleSetup& setup, uint8_t* out);
// Reads an image of at least 1592 bytes (false and nothing changed for less). Pointers come
// back null and every player name is terminated. The values are taken as they are: readers of
// an image from outside check them with IsBattleSetupInRange.
bool ReadBattleSetup(const uint8_t* bytes, std::size_t size, BattleSetup* out);

// True when every field that indexes a table lies in its range: sides' fighters -1..43,
// costumes -1..7, colours -1..11, voice flags 0..1, regulation ids 0..16, ControlKind -1..3,
// PlayerCount 1..2, RivalNumber 0..1, Stage -1..29, BgmId -1..124, RoundCount 0..7,
// BattleKind -1..7, MainPlayer 0..1.
bool IsBattleSetupInRange(const BattleSetup& setup);

}  // namespace Prelk::Game
