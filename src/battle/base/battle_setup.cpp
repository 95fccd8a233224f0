// The battle set-up record: defaults, the versus test, the 1592-byte image and its range check.
#include "battle/base/battle_setup.h"

#include <cstring>

#include "battle/base/battle_hooks.h"

namespace Prelk::Game {

namespace {

// The three numbers are minimum, maximum and default, so the two binary ranges differ only in the
// value a fresh record gets.
constexpr BehaviourSettingRange kBinaryOn{0, 1, 1};
constexpr BehaviourSettingRange kBinaryOff{0, 1, 0};
constexpr BehaviourSettingRange kGaugeStart{0, kGaugeStartEighth, 0};
constexpr BehaviourSettingRange kPercent{-100, 100, 0};

// The position in this table is the setting's index, so a new row must not shift the later ones:
// 26, 28, 30, 33 and 36 have to stay gauge starts to match the kSetting...Start constants. A
// missing row would still compile and leave a zeroed range at the end.
constexpr BehaviourSettingRange kBehaviourRanges[kBehaviourSettingCount] = {
    kBinaryOn,      kBinaryOn,  kBinaryOn,   kBinaryOn, kBinaryOn,   kBinaryOn,  // 0..5
    {0, 2, 1},      {0, 2, 1},  {0, 2, 1},                                       // 6..8
    {0, 3, 1},                                                                   // 9
    kBinaryOn,      kBinaryOn,  kBinaryOn,   kBinaryOn, kBinaryOn,   kBinaryOn,  // 10..15
    kBinaryOn,      kBinaryOn,  kBinaryOn,   kBinaryOn, kBinaryOn,               // 16..20
    {-100, 200, 0},              // 21: damage adjustment in percent
    kBinaryOn,                   // 22
    kBinaryOff,     kBinaryOff,  // 23, 24
    kBinaryOn,                   // 25
    kGaugeStart,    kPercent,   kGaugeStart, kPercent,  kGaugeStart,  // 26..30
    kPercent,       kPercent,   kGaugeStart, kPercent,  kPercent,     // 31..35
    kGaugeStart,    kPercent,   kPercent,    kPercent,  kPercent,     // 36..40
    kBinaryOn,      kBinaryOn,                                        // 41, 42
};

// Both ends belong to the range.
bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

uint32_t PointerWord(const void*) {
    return 0;  // pointers mean nothing outside this process
}

}  // namespace

const BehaviourSettingRange& GetBehaviourSettingRange(int32_t index) {
    // The unsigned cast lets one comparison refuse both ends: -1 becomes 4294967295, far above 43.
    // A refused index gets the range of setting 0.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBehaviourSettingCount))
        return kBehaviourRanges[0];
    return kBehaviourRanges[index];
}

BattlePlayerSetup::BattlePlayerSetup() {
    // BehaviourSettings has no initialiser in the struct, so the defaults must be filled in here.
    for (int32_t i = 0; i < kBehaviourSettingCount; ++i)
        BehaviourSettings[i] = kBehaviourRanges[i].byDefault;
}

bool BattleSetup::IsVersusBattle() const {
    // Limits the count to the array: a PlayerCount of 3 still visits two sides, and 0 or less
    // visits none.
    const int32_t count = Block.PlayerCount < kSideCount ? Block.PlayerCount : kSideCount;
    int32_t players = 0;
    // Everything but kControlComputer counts, so a dummy (3) facing an unset side (-1) makes two
    // players and a versus battle.
    for (int32_t side = 0; side < count; ++side)
        if (Players[side].ControlKind != kControlComputer) ++players;
    return players > 1;
}

BattleSetup MakeDefaultBattleSetup() {
    BattleSetup setup;
    // The language is asked for once, at this call; a later change of language does not reach the
    // record.
    setup.Block.Rule.Language = Battle::HookLanguageIndex();
    return setup;
}

// The caller provides room for all kBattleSetupBytes at out; no size is passed to check against.
void WriteBattleSetup(const BattleSetup& setup, uint8_t* out) {
    for (int32_t side = 0; side < kSideCount; ++side) {
        // Works on a copy because the set-up is const and its padding words may hold something;
        // clearing them makes equal set-ups give equal bytes.
        BattlePlayerSetup player = setup.Players[side];
        player.Padding0 = 0;
        player.Padding1 = 0;
        std::memcpy(out + side * kBattlePlayerSetupBytes, &player, kBattlePlayerSetupBytes);
    }
    const BattleBlock& b = setup.Block;
    // The block cannot be copied whole like a player: its pointers may be wider than 32 bits, and
    // Listener has no word in the image at all.
    BattleBlockImage image{};
    image.DisplayOptions = b.DisplayOptions;
    image.Rule = b.Rule;
    image.PlayerCount = b.PlayerCount;
    image.Stage = b.Stage;
    image.BgmId = b.BgmId;
    image.ArcadeStageNumber = b.ArcadeStageNumber;
    image.BattleFlags = b.BattleFlags;
    image.RandomSeed = b.RandomSeed;
    image.BattleParam36 = b.BattleParam36;
    image.MainPlayer = b.MainPlayer;
    image.NetworkStart = b.NetworkStart;
    // The value is dropped but its word stays, which keeps the fields after it at their offsets.
    image.ModeRule = PointerWord(b.ModeRule);
    image.Context2 = PointerWord(b.Context2);
    image.Pair[0] = b.Pair[0];
    image.Pair[1] = b.Pair[1];
    image.UiLayer = PointerWord(b.UiLayer);
    image.Context3 = PointerWord(b.Context3);
    image.PauseMenu = PointerWord(b.PauseMenu);
    image.ResultListener = PointerWord(b.ResultListener);
    image.LimitComDifficulty = b.LimitComDifficulty;
    image.BattleOptions = b.BattleOptions;
    image.BattleParam49 = b.BattleParam49;
    std::memcpy(out + kBattleBlockOffset, &image, kBattleBlockBytes);
}

bool ReadBattleSetup(const uint8_t* bytes, std::size_t size, BattleSetup* out) {
    // A longer buffer is accepted and the bytes past 1592 are ignored.
    if (bytes == nullptr || out == nullptr || size < kBattleSetupBytes) return false;
    // Starts from the defaults, which is where the null pointers of the result come from.
    BattleSetup setup;
    for (int32_t side = 0; side < kSideCount; ++side) {
        BattlePlayerSetup& player = setup.Players[side];
        std::memcpy(&player, bytes + side * kBattlePlayerSetupBytes, kBattlePlayerSetupBytes);
        player.Padding0 = 0;
        player.Padding1 = 0;
        // The last of the 33 characters is the terminator, so a name that fills the field is cut
        // to 32.
        player.PlayerName[kPlayerNameLength] = 0;
    }
    BattleBlockImage image;
    // Copying first means the buffer needs no particular alignment.
    std::memcpy(&image, bytes + kBattleBlockOffset, kBattleBlockBytes);
    BattleBlock& b = setup.Block;
    b.DisplayOptions = image.DisplayOptions;
    b.Rule = image.Rule;
    b.PlayerCount = image.PlayerCount;
    b.Stage = image.Stage;
    b.BgmId = image.BgmId;
    b.ArcadeStageNumber = image.ArcadeStageNumber;
    b.BattleFlags = image.BattleFlags;
    b.RandomSeed = image.RandomSeed;
    b.BattleParam36 = image.BattleParam36;
    b.MainPlayer = image.MainPlayer;
    b.NetworkStart = image.NetworkStart;
    // The pointer words on both sides of the pair are passed over, so whatever an image holds
    // there never becomes a pointer.
    b.Pair[0] = image.Pair[0];
    b.Pair[1] = image.Pair[1];
    b.LimitComDifficulty = image.LimitComDifficulty;
    b.BattleOptions = image.BattleOptions;
    b.BattleParam49 = image.BattleParam49;
    *out = setup;
    return true;
}

bool IsBattleSetupInRange(const BattleSetup& setup) {
    const BattleBlock& b = setup.Block;
    if (!InRange(b.PlayerCount, 1, kSideCount)) return false;
    // The -1 of an unset choice is allowed, so a fresh record passes the whole check.
    if (!InRange(b.Stage, -1, 29) || !InRange(b.BgmId, -1, 124)) return false;
    if (!InRange(b.MainPlayer, 0, 1)) return false;
    if (!InRange(b.Rule.RivalNumber, 0, 1) || !InRange(b.Rule.RoundCount, 0, 7)) return false;
    if (!InRange(b.Rule.BattleKind, -1, 7) || !InRange(b.Rule.RuleRegulation, 0, 16)) return false;
    // Looks at both sides even when PlayerCount is 1.
    for (const BattlePlayerSetup& p : setup.Players) {
        if (!InRange(p.Fighter, -1, 43) || !InRange(p.Costume, -1, 7) || !InRange(p.Color, -1, 11))
            return false;
        if (!InRange(p.VoiceFlag, 0, 1) || !InRange(p.Regulation, 0, 16)) return false;
        if (!InRange(p.ControlKind, -1, 3)) return false;
    }
    return true;
}

}  // namespace Prelk::Game
