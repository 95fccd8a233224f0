// The replay system and the replay image.
#include "battle/input/replay_system.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "battle/base/battle_hooks.h"
#include "battle/base/game_manager_link.h"
#include "engine/em_heap.h"

namespace Prelk::Game::Battle {

namespace {

// Battle kinds that play a recording over and over (training, trial, second training kind).
bool LoopsPlayback(int32_t battleKind) {
    return battleKind == kBattleKindTraining || battleKind == kBattleKindTrial ||
           battleKind == kBattleKindTraining2;
}

// PackReplayValue fills only bits 0 to 21, so a packed frame value by itself does not set this
// bit. LoadImage refuses a stream in which any 3-byte record has it.
constexpr uint32_t kStreamRecordBit23 = 0x800000;

// Both ends count as inside, so the upper limits passed below are the last accepted values, not
// counts.
bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// The stored fields the battle indexes tables with must lie in the ranges it can load.
bool SetupInRange(const BattleSetup& setup) {
    for (const BattlePlayerSetup& player : setup.Players) {
        if (!InRange(player.Fighter, -1, 43)) return false;
        // A Fighter of -1 passes without a look at costume, color or voice, so those three may
        // hold any value for such a side.
        if (player.Fighter >= 0 &&
            (!InRange(player.Costume, 0, 7) || !InRange(player.Color, 0, 11) ||
             !InRange(player.VoiceFlag, 0, 1)))
            return false;
        // 16 is accepted besides the normal range for a player. The rule's own regulation below
        // gets no such exception.
        if (!InRange(player.Regulation, 0, kHighestRegulation) && player.Regulation != 16)
            return false;
    }
    const BattleRule& rule = setup.Block.Rule;
    return InRange(rule.RuleRegulation, 0, kHighestRegulation) &&
           InRange(setup.Block.PlayerCount, 1, 2) && InRange(rule.RivalNumber, 0, 1) &&
           InRange(setup.Block.Stage, -1, 29) && InRange(setup.Block.BgmId, -1, 124) &&
           InRange(rule.RoundCount, 0, kReplayMaxRounds);
}

// Assembles the bytes lowest first, so 01 02 03 gives 0x030201. Working bytewise also means the
// stream needs no alignment inside the image.
uint32_t ReadU24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

void PackPlayer(const BattlePlayerSetup& player, int32_t side, PackedPlayerSetup* out) {
    // Clears the whole struct first, so anything not assigned below goes into the image as zero
    // instead of leftover stack bytes.
    std::memset(out, 0, sizeof(*out));
    out->Fighter = player.Fighter;
    out->Costume = player.Costume;
    out->Color = player.Color;
    out->Selection3 = player.Selection3;
    out->Selection4 = player.Selection4;
    out->VoiceFlag = player.VoiceFlag;
    // Only the computer control kind survives packing. Every other kind becomes 0, and
    // UnpackPlayer turns whatever is not computer into local control.
    out->Control = player.ControlKind == kControlComputer ? kControlComputer : 0;
    out->SideIndex = side;
    // The order of this list is the stored format. UnpackPlayer holds the same list as pointers,
    // and both must change together or old images load values into the wrong gauges.
    const Fixed16 gauges[10] = {player.Vitality,     player.MaxVitality,     player.Vitality2,
                                player.MaxVitality2, player.SuperGauge,      player.MaxSuperGauge,
                                player.RevengeGauge, player.MaxRevengeGauge, player.Stun,
                                player.MaxStun};
    for (int i = 0; i < 10; ++i) out->Gauges[i] = gauges[i].raw;
    // Slots 0 to 9 hold raw fixed-point gauges. Slot 10 is a plain integer, so it stays outside
    // the loop and is not converted with FromRaw on the way back.
    out->Gauges[10] = player.FinishSelect;
    out->SideParam21 = player.SideParam21;
    out->SideParam23 = player.SideParam23;
    out->SideParam24 = player.SideParam24;
    out->ComLevel = player.ComLevel;
    out->SpecialFlag = player.SpecialFlag;
    out->UserId = player.UserId;
    std::memcpy(out->BehaviourSettings, player.BehaviourSettings, sizeof(out->BehaviourSettings));
    out->SideParam32 = player.SideParam32;
    out->SideParam33 = player.SideParam33;
    out->ExtraWord18 = player.ExtraWords[kReplayExtraWordIndex];
    out->Regulation = player.Regulation;
}

void UnpackPlayer(const PackedPlayerSetup& in, int32_t side, int32_t subVersion,
                  int32_t storedRuleRegulation, BattlePlayerSetup* player) {
    player->Fighter = in.Fighter;
    player->Costume = in.Costume;
    player->Color = in.Color;
    player->Selection3 = in.Selection3;
    // Older sub-versions numbered this selection before later entries were inserted.
    // (Values past the renumbered ones are nothing a battle knows; they are not moved.)
    int32_t selection4 = in.Selection4;
    // With sub-version 2, a stored 34 stays 34 and 35 becomes 44. The upper limit keeps the
    // addition from overflowing on a damaged value.
    if (subVersion <= 2 && selection4 > 34 && selection4 <= INT32_MAX - 9) selection4 += 9;
    // With sub-version 3, 38 stays and 39 becomes 44. The sub-version tests exclude each other, so
    // a value is shifted at most once.
    if (subVersion == 3 && selection4 > 38 && selection4 <= INT32_MAX - 5) selection4 += 5;
    player->Selection4 = selection4;
    player->VoiceFlag = in.VoiceFlag;
    player->ControlKind = in.Control == kControlComputer ? kControlComputer : kControlLocal;
    // Each side takes the pad with its own number, whatever pad was used when the battle was
    // recorded.
    player->PadIndex = side;
    Fixed16* gauges[10] = {&player->Vitality,     &player->MaxVitality,     &player->Vitality2,
                           &player->MaxVitality2, &player->SuperGauge,      &player->MaxSuperGauge,
                           &player->RevengeGauge, &player->MaxRevengeGauge, &player->Stun,
                           &player->MaxStun};
    for (int i = 0; i < 10; ++i) *gauges[i] = Fixed16::FromRaw(in.Gauges[i]);
    player->FinishSelect = in.Gauges[10];
    player->SideParam21 = in.SideParam21;
    player->SideParam23 = in.SideParam23;
    player->SideParam24 = in.SideParam24;
    player->ComLevel = in.ComLevel;
    player->SpecialFlag = in.SpecialFlag;
    player->UserId = in.UserId;
    std::memcpy(player->BehaviourSettings, in.BehaviourSettings, sizeof(player->BehaviourSettings));
    // PackPlayer stores no name, so the field is cleared rather than left with what the caller's
    // setup held.
    std::memset(player->PlayerName, 0, sizeof(player->PlayerName));
    player->SideParam32 = subVersion >= 3 ? in.SideParam32 : 0;
    player->SideParam33 = subVersion >= 3 ? in.SideParam33 : 0;
    // For older sub-versions the word keeps the value the caller put there. LoadImage passes a
    // default setup, so the default remains.
    if (subVersion >= 6) player->ExtraWords[kReplayExtraWordIndex] = in.ExtraWord18;
    // Before sub-version 7 there was one regulation for the whole battle, and both players receive
    // it.
    player->Regulation = subVersion >= 7 ? in.Regulation : storedRuleRegulation;
}

// Copies everything of the round except the seed, which is not part of RoundRecord and which
// SyncRound stores itself.
void CopyRoundSides(const RoundRecord& record, ReplayRoundEntry* entry) {
    std::memcpy(entry->Side0, record.sides[0].words, sizeof(entry->Side0));
    std::memcpy(entry->Side1, record.sides[1].words, sizeof(entry->Side1));
    entry->Round = record.round;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame values

uint32_t PackReplayValue(uint32_t word0, uint32_t word1) {
    // Squeezes one input word into 11 bits: bits 0 to 7 stay, and bits 10, 11 and 13 move to 8, 9
    // and 10. All other bits of the word are dropped and come back as zero on playback.
    auto part = [](uint32_t word) {
        return (word & 0xFF) | ((word >> 10) & 1) << 8 | ((word >> 11) & 1) << 9 |
               ((word >> 13) & 1) << 10;
    };
    // Side 1 sits above side 0. For example, 0x2401 packs to 0x501 and 0x0800 to 0x200, which
    // together give 0x100501.
    return part(word0) | part(word1) << 11;
}

// Reverses PackReplayValue for one side: 0x100501 gives 0x2401 for side 0 and 0x0800 for side 1.
// Any side other than 0 reads the upper half.
uint32_t UnpackReplayWord(uint32_t value, int32_t side) {
    const uint32_t part = (value >> (side == 0 ? 0 : 11)) & 0x7FF;
    return (part & 0xFF) | ((part >> 8) & 1) << 10 | ((part >> 9) & 1) << 11 |
           ((part >> 10) & 1) << 13;
}

// ---------------------------------------------------------------------------------------------
// Header

bool ReplayHeader::HasMagic() const {
    return std::memcmp(Magic, "#BRP", 4) == 0;
}

// Accepts version 1 up to sub-version 8, and version 3 with sub-version 3 alone. A new sub-version
// must be added here as well as in the field conditions of GetBattleSetup and UnpackPlayer.
bool ReplayHeader::IsSupportedVersion() const {
    const bool known = (Version == 1 && SubVersion <= 8) || (Version == 3 && SubVersion == 3);
    if (!known) return false;
    // This layout has no regulation to test. GetBattleSetup ignores the field for the same reason.
    if (Version == 1 && SubVersion == 0) return true;
    return RuleRegulation <= kHighestRegulation;
}

// Fills the setup first and checks it last, so on false the setup has already been overwritten and
// the caller must discard it. LoadImage therefore passes a local one.
bool ReplayHeader::GetBattleSetup(BattleSetup* setup) const {
    const int32_t subVersion = EffectiveSubVersion();
    const bool first = Version == 1 && SubVersion == 0;
    // The first sub-version kept no regulation: the battle plays the default.
    const int32_t ruleRegulation = first ? 0 : RuleRegulation;
    for (int32_t side = 0; side < kSideCount; ++side)
        UnpackPlayer(Players[side], side, subVersion, ruleRegulation, &setup->Players[side]);
    BattleRule& rule = setup->Block.Rule;
    rule.ComDifficulty = RuleWords[0];
    rule.TimeLimit = Fixed16::FromRaw(RuleWords[1]);
    rule.TimerSpeed = RuleWords[2];
    rule.DamageLevel = RuleWords[3];
    rule.BattleKind = RuleWords[4];
    rule.Variant = RuleWords[5];
    rule.RivalNumber = RuleWords[6];
    rule.SpeedLevel = RuleWords[7];
    rule.RoundCount = RuleWords[8];
    // Mode 2 makes SyncRound read rounds back instead of storing them, and makes Setup keep the
    // loaded data. The recorded battle's own mode is not stored in the header.
    rule.ReplayMode = 2;
    rule.TrainingSource = TrainingSource;
    rule.RuleRegulation = ruleRegulation;
    // A speed that is no number would reach the frame pacing: play at the configured speed.
    rule.ReplaySpeed = std::isfinite(GameSpeed) ? GameSpeed : 0.0f;
    setup->Block.PlayerCount = PlayerCount;
    setup->Block.Stage = Stage;
    setup->Block.BgmId = BgmId;
    setup->Block.RandomSeed = RandomSeed;
    setup->Block.ArcadeStageNumber = subVersion >= 6 ? ArcadeStageNumber : 0;
    setup->Block.LimitComDifficulty = subVersion >= 6 ? LimitComDifficulty : 0;
    setup->Block.MainPlayer = subVersion >= 8 ? MainPlayer : 0;
    // The check runs on the converted values, after the selection shift and the defaults for older
    // sub-versions, because those are what the battle will use.
    return SetupInRange(*setup);
}

// Fills only what follows from the setup and the speed. The time, round count and round table
// offset stay zero until BuildImage writes them.
ReplayHeader PackReplayHeader(const BattleSetup& setup, float gameSpeed) {
    ReplayHeader header;
    std::memset(&header, 0, sizeof(header));
    std::memcpy(header.Magic, "#BRP", 4);
    header.ByteOrder = kReplayByteOrderMark;
    header.HeaderSize = kReplayHeaderBytes;
    header.Version = kReplayVersion;
    header.SubVersion = kReplaySubVersion;
    for (int32_t side = 0; side < kSideCount; ++side)
        PackPlayer(setup.Players[side], side, &header.Players[side]);
    const BattleRule& rule = setup.Block.Rule;
    // The position in this array is the file format, and GetBattleSetup reads the same indexes.
    // The time limit is stored as its raw fixed-point value.
    const int32_t words[kReplayRuleWords] = {
        rule.ComDifficulty, rule.TimeLimit.raw, rule.TimerSpeed, rule.DamageLevel, rule.BattleKind,
        rule.Variant,       rule.RivalNumber,   rule.SpeedLevel, rule.RoundCount};
    std::memcpy(header.RuleWords, words, sizeof(words));
    header.TrainingSource = rule.TrainingSource;
    header.RuleRegulation = rule.RuleRegulation;
    header.GameSpeed = gameSpeed;
    header.PlayerCount = setup.Block.PlayerCount;
    header.Stage = setup.Block.Stage;
    header.BgmId = setup.Block.BgmId;
    header.RandomSeed = setup.Block.RandomSeed;
    header.ArcadeStageNumber = setup.Block.ArcadeStageNumber;
    header.LimitComDifficulty = setup.Block.LimitComDifficulty;
    header.MainPlayer = setup.Block.MainPlayer;
    return header;
}

// ---------------------------------------------------------------------------------------------
// Life cycle and rounds

ReplaySystem* ReplaySystem::GetInstance() {
    static ReplaySystem instance;
    return &instance;
}

// May be called again: streams that already exist are skipped. If one cannot be created it returns
// -5, the earlier ones stay created, and a later call carries on from there.
int32_t ReplaySystem::Init() {
    for (PackedWordStream& stream : streams_) {
        if (stream.IsCreated()) continue;
        if (stream.Create() != 0) return -5;
    }
    mode_ = kReplayIdle;
    currentRound_ = 0;
    frameIndex_ = 0;
    loop_ = 0;
    return 0;
}

void ReplaySystem::Shutdown() {
    for (PackedWordStream& stream : streams_) stream.Destroy();
    // current_ points into streams_, so it must not outlive their buffers. With it null, Step does
    // nothing.
    current_ = nullptr;
    mode_ = kReplayIdle;
    sideMask_ = 0;
}

void ReplaySystem::Setup(const BattleSetup& setup) {
    // In mode 2, setup_ and entries_ already hold what LoadImage read, and replacing them would
    // lose the round states and seeds. Any other mode starts with a fresh table.
    if (setup.Block.Rule.ReplayMode != 2) {
        setup_ = setup;
        for (ReplayRoundEntry& entry : entries_) entry = ReplayRoundEntry{};
        truncated_ = false;
    }
    loop_ = LoopsPlayback(setup.Block.Rule.BattleKind) ? 1 : 0;
}

void ReplaySystem::ResetStreams() {
    for (PackedWordStream& stream : streams_) stream.ResetCounts();
}

// A round that was not recorded or loaded counts as 0 frames. Larger counts are capped so the
// signed result cannot turn negative.
int32_t ReplaySystem::GetRoundFrames(int32_t round) const {
    if (round < 0 || round >= roundCount_) return 0;
    const uint32_t frames = streams_[round].GetFrameCount();
    return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

int32_t ReplaySystem::GetSideMode(int32_t side) const {
    if (side < 0 || side >= kSideCount) return kReplayIdle;
    // Bit 0 of the mask stands for side 0 and bit 1 for side 1. A mask of 2 thus reports the
    // current mode for side 1 and idle for side 0.
    return (sideMask_ & (1u << side)) != 0 ? mode_ : kReplayIdle;
}

// Must run before StartPlayback or StartRecording, since it sets the currentRound_ from which they
// pick the stream. Mode 1 saves the round's start state and seed, mode 2 puts them back into the
// caller's record, and other modes only note the round.
void ReplaySystem::SyncRound(RoundRecord& record, int32_t round, int32_t* seed) {
    const int32_t replayMode = setup_.Block.Rule.ReplayMode;
    if (replayMode == 1) {
        if (round < 0 || round >= kReplayMaxRounds) return;
        ReplayRoundEntry& entry = entries_[round];
        CopyRoundSides(record, &entry);
        entry.Seed = *seed;
        // The count follows the latest round rather than growing: syncing round 0 again sets it to
        // 1, and entries from later rounds no longer count.
        roundCount_ = round + 1;
        currentRound_ = round;
    } else if (replayMode == 2) {
        // Beyond the last stored round, the record, the seed and the current round are all left as
        // they were.
        if (round < 0 || round >= roundCount_) return;
        const ReplayRoundEntry& entry = entries_[round];
        std::memcpy(record.sides[0].words, entry.Side0, sizeof(entry.Side0));
        std::memcpy(record.sides[1].words, entry.Side1, sizeof(entry.Side1));
        record.round = entry.Round;
        *seed = entry.Seed;
        currentRound_ = round;
    } else if (round >= 0 && round < kReplayMaxRounds) {
        // A round outside the table (the round before the first) keeps the current one.
        currentRound_ = round;
    }
}

void ReplaySystem::StartPlayback(uint32_t sideMask) {
    current_ =
        currentRound_ >= 0 && currentRound_ < kReplayMaxRounds ? &streams_[currentRound_] : nullptr;
    // The mode is set even when no stream matches the round. Step then returns early and the
    // caller's words pass through unchanged.
    mode_ = kReplayPlayback;
    sideMask_ = sideMask;
    frameIndex_ = 0;
}

void ReplaySystem::StartRecording(uint32_t sideMask, const IGameManager* gameManager) {
    current_ =
        currentRound_ >= 0 && currentRound_ < kReplayMaxRounds ? &streams_[currentRound_] : nullptr;
    // Recording a round again replaces its stream. Without this, new frames would be added behind
    // the old ones.
    if (current_ != nullptr) current_->Clear();
    mode_ = kReplayRecording;
    sideMask_ = sideMask;
    frameIndex_ = 0;
    // The extra word is taken once, as the first round starts, and kept in setup_ so that
    // BuildImage can store it in the header. Without a game manager, the value from Setup stays.
    if (currentRound_ == 0 && gameManager != nullptr)
        for (int32_t side = 0; side < kSideCount; ++side)
            setup_.Players[side].ExtraWords[kReplayExtraWordIndex] =
                gameManager->GetRecord(side, kReplayExtraWordIndex);
}

void ReplaySystem::Stop() {
    // The flush has to come before current_ is dropped and the mode is reset, as both decide
    // whether it happens.
    if (mode_ == kReplayRecording && current_ != nullptr) current_->Flush();
    current_ = nullptr;
    mode_ = kReplayIdle;
    sideMask_ = 0;
    frameIndex_ = 0;
}

// Called once per frame. While recording it only reads the words; during playback it overwrites
// both, without consulting sideMask_.
void ReplaySystem::Step(uint32_t words[kSideCount]) {
    if (current_ == nullptr) return;
    if (mode_ == kReplayRecording) {
        const uint32_t before = current_->GetFrameCount();
        current_->Append(PackReplayValue(words[0], words[1]));
        // A frame that no longer fits is lost; such a recording must not become a replay.
        if (current_->GetFrameCount() == before) truncated_ = true;
        return;
    }
    if (mode_ != kReplayPlayback) return;
    const uint32_t frames = current_->GetFrameCount();
    // Past the end the value is 0, so both sides receive empty input rather than a repeat of the
    // last frame.
    const uint32_t value = frameIndex_ < frames ? current_->GetValue(frameIndex_) : 0;
    words[0] = UnpackReplayWord(value, 0);
    words[1] = UnpackReplayWord(value, 1);
    if (frameIndex_ < frames) {
        ++frameIndex_;
        // With 3 frames the index runs 0, 1, 2 and returns to 0 right after the third is read.
        // Without looping it stays at 3 and further steps give zero words.
        if (frameIndex_ == frames && loop_ != 0) frameIndex_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The image

bool ReplaySystem::LoadImage(const void* image, uint32_t size) {
    if (image == nullptr || size < kReplayHeaderBytes) return false;
    const auto* bytes = static_cast<const uint8_t*>(image);
    ReplayHeader header;
    std::memcpy(&header, bytes, sizeof(header));
    if (!header.HasMagic() || !header.IsNativeByteOrder() || !header.IsSupportedVersion() ||
        header.HeaderSize != kReplayHeaderBytes || header.RoundCount < 1 ||
        header.RoundCount > kReplayMaxRounds)
        return false;
    // Starting from the defaults gives a defined value to every setup field that the image does
    // not store.
    BattleSetup setup = MakeDefaultBattleSetup();
    if (!header.GetBattleSetup(&setup)) return false;

    // Every entry and stream must lie inside the image before anything changes.
    const uint32_t entryBytes = header.EntryBytes();
    const int32_t rounds = header.RoundCount;
    // The sum is made in 64 bits so that a large entry size cannot wrap around and pass the test.
    if (kReplayHeaderBytes + static_cast<uint64_t>(rounds) * entryBytes > size) return false;
    ReplayRoundEntry entries[kReplayMaxRounds] = {};
    uint64_t streamStart[kReplayMaxRounds] = {};
    for (int32_t round = 0; round < rounds; ++round) {
        const uint64_t at = kReplayHeaderBytes + static_cast<uint64_t>(round) * entryBytes;
        std::memcpy(&entries[round], bytes + at, entryBytes);
        // An entry of the legacy size supplies no seed, so SyncRound will hand out 0 for that
        // round.
        if (entryBytes == kReplayLegacyEntryBytes) entries[round].Seed = 0;
        const ReplayRoundEntry& entry = entries[round];
        if (entry.StreamLength == 0) continue;
        // Streams consist of 3-byte records, so a length of 300 is accepted and 301 is refused.
        // The buffer limit ensures that the stream can hold it.
        if (entry.StreamLength < 0 ||
            static_cast<uint32_t>(entry.StreamLength) > PackedWordStream::kBufferBytes ||
            entry.StreamLength % 3 != 0)
            return false;
        // Offsets count from the round's own entry, not from the start of the image, and may be
        // negative as long as the result stays inside.
        const int64_t start = static_cast<int64_t>(at) + entry.StreamOffset;
        if (start < 0 || static_cast<uint64_t>(start) + entry.StreamLength > size) return false;
        for (int32_t record = 0; record < entry.StreamLength; record += 3)
            if ((ReadU24(bytes + start + record) & kStreamRecordBit23) != 0) return false;
        streamStart[round] = static_cast<uint64_t>(start);
    }
    for (const PackedWordStream& stream : streams_)
        if (!stream.IsCreated()) return false;

    // All checks are done. Until this point a refused image leaves the previously loaded or
    // recorded data untouched.
    setup_ = setup;
    roundCount_ = rounds;
    int64_t total = 0;
    for (int32_t round = 0; round < kReplayMaxRounds; ++round) {
        // Rounds beyond the image's count are blanked, and their streams reset, so nothing from an
        // earlier replay remains.
        entries_[round] = round < rounds ? entries[round] : ReplayRoundEntry{};
        streams_[round].ResetCounts();
        if (round >= rounds || entries[round].StreamLength == 0) continue;
        streams_[round].Load(bytes + streamStart[round],
                             static_cast<uint32_t>(entries[round].StreamLength));
        total += streams_[round].GetFrameCount();
    }
    // Adds 70 frames per round and 1175 once: two rounds of 3000 frames give 6000 + 140 + 1175 =
    // 7315.
    total += static_cast<int64_t>(rounds) * 70 + 1175;
    totalFrames_ = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    truncated_ = false;
    return true;
}

// Adds up the size of all rounds; it never leaves some out. If the total passes the limit it
// returns false and reports the size of a bare header.
bool ReplaySystem::SelectRounds(uint32_t* size) const {
    uint64_t total = kReplayHeaderBytes;
    for (int32_t round = roundCount_ - 1; round >= 0; --round) {
        total += kReplayEntryBytes + streams_[round].GetByteLength();
        if (total > kReplayImageMaxBytes) {
            *size = kReplayHeaderBytes;
            return false;
        }
    }
    *size = static_cast<uint32_t>(total);
    return true;
}

// A result of just kReplayHeaderBytes means either that there are no rounds or that they do not
// fit the limit. BuildImage tells the two apart through its error.
uint32_t ReplaySystem::GetImageSize() const {
    uint32_t size = 0;
    SelectRounds(&size);
    return size;
}

// The caller owns the returned image and releases it with FreeImage. On failure the result is null
// and the size 0; both output pointers may be null.
uint8_t* ReplaySystem::BuildImage(uint64_t fileTime, uint32_t* size, ReplayBuildError* error,
                                  float gameSpeed) const {
    auto fail = [&](ReplayBuildError reason) -> uint8_t* {
        if (error != nullptr) *error = reason;
        if (size != nullptr) *size = 0;
        return nullptr;
    };
    // An image without rounds could never be played back; say why instead of writing one.
    if (roundCount_ <= 0) return fail(ReplayBuildError::kNoRounds);
    if (truncated_) return fail(ReplayBuildError::kTruncated);
    uint32_t total = 0;
    if (!SelectRounds(&total)) return fail(ReplayBuildError::kTooLarge);
    auto* image = static_cast<uint8_t*>(Eva::EmHeap::GetInstance()->Alloc(total, "replay", -1));
    if (image == nullptr) return fail(ReplayBuildError::kNoMemory);
    std::memset(image, 0, total);

    ReplayHeader header = PackReplayHeader(setup_, gameSpeed);
    header.TimeLow = static_cast<uint32_t>(fileTime);
    header.TimeHigh = static_cast<uint32_t>(fileTime >> 32);
    header.RoundCount = roundCount_;
    header.RoundTableOffset = kReplayHeaderBytes;
    std::memcpy(image, &header, sizeof(header));

    // Stream data begins right behind the complete entry table and is packed without gaps, in
    // round order.
    uint32_t data = kReplayHeaderBytes + roundCount_ * kReplayEntryBytes;
    for (int32_t round = 0; round < roundCount_; ++round) {
        const uint32_t at = kReplayHeaderBytes + round * kReplayEntryBytes;
        ReplayRoundEntry entry = entries_[round];
        std::memset(entry.Zero0, 0, sizeof(entry.Zero0));
        std::memset(entry.Zero1, 0, sizeof(entry.Zero1));
        const uint32_t length = streams_[round].GetByteLength();
        entry.StreamLength = static_cast<int32_t>(length);
        // Relative to this entry, as LoadImage expects. With two rounds, the first offset is two
        // entry sizes, and the second is one entry size plus the first stream's length.
        entry.StreamOffset = static_cast<int32_t>(data - at);
        std::memcpy(image + at, &entry, sizeof(entry));
        if (length != 0) std::memcpy(image + data, streams_[round].GetData(), length);
        data += length;
    }
    if (size != nullptr) *size = total;
    if (error != nullptr) *error = ReplayBuildError::kNone;
    return image;
}

uint8_t* ReplaySystem::BuildImageNow(uint32_t* size, ReplayBuildError* error) const {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    return BuildImage(FileTimeFromUnix(seconds), size, error, HookGetGameSpeed());
}

void ReplaySystem::FreeImage(uint8_t* image) {
    // The image must go back to the heap that BuildImage took it from. Null is accepted, so a
    // failed build needs no special case.
    if (image != nullptr) Eva::EmHeap::GetInstance()->Free(image);
}

// Returns the number of bytes written, or 0 if the source is refused, in which case the
// destination is untouched. Images with legacy-size entries are refused too.
uint32_t ReplaySystem::CopyTrimmed(uint8_t* destination, const uint8_t* source, uint32_t sourceSize,
                                   uint32_t capacity) {
    if (destination == nullptr || source == nullptr || sourceSize < kReplayHeaderBytes ||
        capacity < kReplayHeaderBytes)
        return 0;
    ReplayHeader header;
    std::memcpy(&header, source, sizeof(header));
    if (!header.HasMagic() || header.EntryBytes() != kReplayEntryBytes || header.RoundCount < 0 ||
        header.RoundCount > kReplayMaxRounds)
        return 0;
    const int32_t rounds = header.RoundCount;
    if (kReplayHeaderBytes + static_cast<uint64_t>(rounds) * kReplayEntryBytes > sourceSize)
        return 0;
    ReplayRoundEntry entries[kReplayMaxRounds] = {};
    uint64_t starts[kReplayMaxRounds] = {};
    for (int32_t round = 0; round < rounds; ++round) {
        const uint64_t at = kReplayHeaderBytes + static_cast<uint64_t>(round) * kReplayEntryBytes;
        std::memcpy(&entries[round], source + at, kReplayEntryBytes);
        // Every stream position is resolved against the old table before any writing, since the
        // kept entries get new places and offsets.
        const int64_t start = static_cast<int64_t>(at) + entries[round].StreamOffset;
        if (entries[round].StreamLength < 0 || start < 0 ||
            static_cast<uint64_t>(start) + entries[round].StreamLength > sourceSize)
            return 0;
        starts[round] = static_cast<uint64_t>(start);
    }
    // Keep the newest rounds that fit.
    uint64_t total = kReplayHeaderBytes;
    int32_t first = rounds;
    // Goes backwards and stops at the first round that does not fit, so the kept rounds are
    // consecutive. With streams of 300, 600 and 300 bytes and room for 700 beyond header and
    // entries, only the last is kept, although the first would fit too.
    while (first > 0) {
        const uint64_t next = total + kReplayEntryBytes + entries[first - 1].StreamLength;
        if (next > capacity) break;
        total = next;
        --first;
    }
    const int32_t kept = rounds - first;
    header.RoundCount = kept;
    // If not even the newest round fits, a bare header with no table is still written, and its
    // size is returned.
    header.RoundTableOffset = kept > 0 ? static_cast<int32_t>(kReplayHeaderBytes) : 0;
    std::memcpy(destination, &header, sizeof(header));
    uint64_t data = kReplayHeaderBytes + static_cast<uint64_t>(kept) * kReplayEntryBytes;
    for (int32_t i = 0; i < kept; ++i) {
        ReplayRoundEntry entry = entries[first + i];
        const uint64_t at = kReplayHeaderBytes + static_cast<uint64_t>(i) * kReplayEntryBytes;
        // Kept rounds are renumbered from 0, so if rounds 1 and 2 of three remain they become 0
        // and 1. Their seeds and side states are carried over unchanged.
        entry.Round = i;
        entry.StreamOffset = static_cast<int32_t>(data - at);
        std::memcpy(destination + at, &entry, sizeof(entry));
        std::memmove(destination + data, source + starts[first + i], entry.StreamLength);
        data += entry.StreamLength;
    }
    return static_cast<uint32_t>(total);
}

}  // namespace Prelk::Game::Battle
