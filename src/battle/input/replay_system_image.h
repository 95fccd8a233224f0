// The "#BRP" replay image: the 800-byte header with both sides' packed set-ups and the battle's
// fields, then one round entry per round, then the rounds' input streams. Every field is
// little-endian; the structs below are the exact bytes (read and written with memcpy).
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/base/battle_records.h"
#include "battle/base/battle_setup.h"

namespace Prelk::Game::Battle {

inline constexpr uint32_t kReplayHeaderBytes = 800;
inline constexpr uint32_t kReplayImageMaxBytes = 51200;
inline constexpr int32_t kReplayMaxRounds = 7;
inline constexpr uint16_t kReplayByteOrderMark = 0xFFFE;
inline constexpr uint16_t kReplayVersion = 1;
inline constexpr uint16_t kReplaySubVersion = 8;
inline constexpr uint32_t kReplayEntryBytes = 136;
inline constexpr uint32_t kReplayLegacyEntryBytes = 132;  // sub-versions 0 to 4: no seed
inline constexpr int32_t kReplayGaugeWords = 11;
inline constexpr int32_t kReplayRuleWords = 9;
inline constexpr int32_t kReplayExtraWordIndex = 18;
inline constexpr int32_t kHighestRegulation = 14;

// One side of the header: the fields of its BattlePlayerSetup that a replay needs.
struct PackedPlayerSetup {
    int32_t Fighter;
    int32_t Costume;
    int32_t Color;
    int32_t Selection3;
    int32_t Selection4;
    int32_t VoiceFlag;
    int32_t Control;    // 2 for a computer-controlled side, else 0
    int32_t SideIndex;  // 0 or 1
    // Vitality, MaxVitality, Vitality2, MaxVitality2, SuperGauge, MaxSuperGauge, RevengeGauge,
    // MaxRevengeGauge, Stun, MaxStun (16.16), FinishSelect.
    int32_t Gauges[kReplayGaugeWords];
    int32_t SideParam21;
    int32_t SideParam23;
    int32_t SideParam24;
    int32_t ComLevel;
    int32_t SpecialFlag;
    uint8_t Zero[36];
    uint8_t Reserved0[4];
    uint64_t UserId;
    int32_t BehaviourSettings[kBehaviourSettingCount];
    int32_t SideParam32;  // sub-version 3 and later
    int32_t SideParam33;  // sub-version 3 and later
    int32_t ExtraWord18;  // sub-version 6 and later
    int32_t Regulation;   // sub-version 7 and later
    uint8_t Reserved1[4];
};
static_assert(sizeof(PackedPlayerSetup) == 336);
static_assert(offsetof(PackedPlayerSetup, Control) == 24);
static_assert(offsetof(PackedPlayerSetup, Gauges) == 32);
static_assert(offsetof(PackedPlayerSetup, SideParam21) == 76);
static_assert(offsetof(PackedPlayerSetup, SpecialFlag) == 92);
static_assert(offsetof(PackedPlayerSetup, UserId) == 136);
static_assert(offsetof(PackedPlayerSetup, BehaviourSettings) == 144);
static_assert(offsetof(PackedPlayerSetup, SideParam32) == 316);
static_assert(offsetof(PackedPlayerSetup, ExtraWord18) == 324);
static_assert(offsetof(PackedPlayerSetup, Regulation) == 328);

struct ReplayHeader {
    char Magic[4];  // "#BRP"
    uint16_t ByteOrder;
    uint16_t HeaderSize;
    uint16_t Version;
    uint16_t SubVersion;
    uint8_t Reserved0[4];
    uint32_t TimeLow;  // creation time: 100-ns intervals since 1601-01-01 UTC
    uint32_t TimeHigh;
    int32_t RoundCount;
    int32_t RoundTableOffset;  // 800, written only when there are rounds
    PackedPlayerSetup Players[kSideCount];
    // ComDifficulty, TimeLimit, TimerSpeed, DamageLevel, BattleKind, Variant, RivalNumber,
    // SpeedLevel, RoundCount.
    int32_t RuleWords[kReplayRuleWords];
    int32_t TrainingSource;
    int32_t RuleRegulation;
    float GameSpeed;
    uint8_t Reserved1[12];
    int32_t PlayerCount;
    int32_t Stage;
    int32_t BgmId;
    int32_t RandomSeed;
    int32_t ArcadeStageNumber;   // sub-version 6 and later
    int32_t LimitComDifficulty;  // sub-version 6 and later
    int32_t MainPlayer;          // sub-version 8
    uint8_t Reserved2[8];

    bool HasMagic() const;
    bool IsNativeByteOrder() const { return ByteOrder == kReplayByteOrderMark; }
    bool IsSupportedVersion() const;
    // Version 3.3 reads as 1.3.
    int32_t EffectiveSubVersion() const { return Version == 3 ? 3 : SubVersion; }
    uint32_t EntryBytes() const {
        return EffectiveSubVersion() <= 4 ? kReplayLegacyEntryBytes : kReplayEntryBytes;
    }
    // Writes the stored set-up over `setup` (which holds the defaults), converting older
    // sub-versions; false when a field lies outside the values the battle can load.
    bool GetBattleSetup(BattleSetup* setup) const;
};
static_assert(sizeof(ReplayHeader) == kReplayHeaderBytes);
static_assert(offsetof(ReplayHeader, TimeLow) == 16);
static_assert(offsetof(ReplayHeader, RoundCount) == 24);
static_assert(offsetof(ReplayHeader, Players) == 32);
static_assert(offsetof(ReplayHeader, RuleWords) == 704);
static_assert(offsetof(ReplayHeader, TrainingSource) == 740);
static_assert(offsetof(ReplayHeader, GameSpeed) == 748);
static_assert(offsetof(ReplayHeader, PlayerCount) == 764);
static_assert(offsetof(ReplayHeader, RandomSeed) == 776);
static_assert(offsetof(ReplayHeader, MainPlayer) == 788);

struct ReplayRoundEntry {
    int32_t Side0[kRoundSideWords];
    uint8_t Zero0[16];
    int32_t Side1[kRoundSideWords];
    uint8_t Zero1[16];
    int32_t Round;
    int32_t StreamLength;
    int32_t StreamOffset;  // in the image: from the first byte of this entry
    int32_t Seed;          // absent (0) in sub-versions 0 to 4
};
static_assert(sizeof(ReplayRoundEntry) == kReplayEntryBytes);
static_assert(offsetof(ReplayRoundEntry, Side1) == 60);
static_assert(offsetof(ReplayRoundEntry, Round) == 120);
static_assert(offsetof(ReplayRoundEntry, StreamOffset) == 128);
static_assert(offsetof(ReplayRoundEntry, Seed) == 132);

// The header's set-up block from a battle set-up (sub-version 8, the game speed given).
ReplayHeader PackReplayHeader(const BattleSetup& setup, float gameSpeed);

// 100-ns intervals since 1601-01-01 UTC of a Unix time in seconds.
constexpr uint64_t FileTimeFromUnix(int64_t seconds) {
    return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
}

}  // namespace Prelk::Game::Battle
