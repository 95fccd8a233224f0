// The replay system: packed streams as the recorder writes them, the bits a recording keeps,
// record → image → load → playback, the golden image of a fixed battle, the size limit and
// truncated recordings, images of every sub-version and the images LoadImage refuses.
#include "battle/input/replay_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "battle/input/replay_system_test_support.h"

namespace Prelk::Game::Battle {
namespace {

// Bits of an input word as the game delivers it. A recording keeps bits 0 to 7, 10, 11 and 13,
// which makes the eleven bits per side.
constexpr uint32_t kUp = 0x1;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kLp = 0x10;
constexpr uint32_t kHp = 0x400;
constexpr uint32_t kHk = 0x800;
// Bit 12 is outside the eleven recorded bits, so it reads back as 0 after a recording. The
// playback test relies on this.
constexpr uint32_t kStart = 0x1000;
constexpr uint32_t kSelect = 0x2000;

// The two sides differ in fighter, colour, voice flag, control kind and user id, so a test that
// reads the wrong side's block gets a wrong value. ReplayMode 1 is what makes SyncRound and Step
// record.
BattleSetup RecordingSetup(int32_t battleKind = kBattleKindVersus) {
    BattleSetup setup = MakeDefaultBattleSetup();
    setup.Block.Rule.ReplayMode = 1;
    setup.Block.Rule.BattleKind = battleKind;
    setup.Block.Rule.RuleRegulation = 4;
    setup.Block.PlayerCount = 2;
    setup.Block.Stage = 3;
    setup.Block.BgmId = 7;
    setup.Block.RandomSeed = 1234;
    for (int32_t side = 0; side < kSideCount; ++side) {
        BattlePlayerSetup& player = setup.Players[side];
        player.Fighter = side == 0 ? 5 : 12;
        player.Costume = 1;
        player.Color = 2 + side;
        player.VoiceFlag = side;
        // The computer-controlled side is stored as Control 2 in the image and comes back as
        // kControlComputer after a load.
        player.ControlKind = side == 0 ? kControlLocal : kControlComputer;
        player.Regulation = 4;
        player.UserId = 0x1122334455667788ULL + side;
    }
    return setup;
}

// A recording of `rounds` rounds; round r gets words from `word(r, frame)` for `frames` frames
// and seed 100 + r.
template <class WordFn>
void Record(ReplaySystem& replay, int32_t rounds, int32_t frames, WordFn word) {
    // SyncRound has to come first, since it selects the round whose stream StartRecording clears
    // and Step then fills. Stop writes out the repeat count still pending; without it a held
    // word's last frames would be missing from the stream.
    for (int32_t round = 0; round < rounds; ++round) {
        RoundRecord record;
        for (int32_t side = 0; side < kSideCount; ++side)
            for (int32_t i = 0; i < kRoundSideWords; ++i)
                record.sides[side].words[i] = round * 100 + side * 20 + i;
        // The eleven words of a side span 11 values and the sides lie 20 apart, so no two words of
        // a battle match. Round 2, side 1, word 10 holds 200 + 20 + 10 = 230.
        record.round = round;
        // Passed by pointer because SyncRound may replace it in playback. In a recording it is
        // read and stored in the round's entry.
        int32_t seed = 100 + round;
        replay.SyncRound(record, round, &seed);
        replay.StartRecording(0x3);
        for (int32_t frame = 0; frame < frames; ++frame) {
            // The callable gets the side as a third argument, so the two sides can follow
            // different patterns.
            uint32_t words[2] = {word(round, frame, 0), word(round, frame, 1)};
            replay.Step(words);
        }
        replay.Stop();
    }
}

// Each test gets a new fixture and so a fresh ReplaySystem. Init must succeed before a stream is
// used; the fatal assertion in SetUp keeps the test body from running when it fails.
class ReplaySystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(replay_.Init(), 0); }
    ReplaySystem replay_;
};

// A stream is a row of three-byte little-endian records. Bit 22, seen as 0x40 in the third byte,
// marks a repeat whose count is in the low bits: 0x57 0x02 is 0x257 = 599. Value 0 is assumed
// before the first frame, so a leading run of zeros needs no value record.
TEST_F(ReplaySystemTest, StreamsWriteOneValueAndOneRepeatForAHeldWord) {
    struct Case {
        uint32_t word;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        // LP held: a value record, then at the flush a repeat of 599.
        {kLp, {0x10, 0x00, 0x00, 0x57, 0x02, 0x40}},
        // Nothing held: the value is already 0, so one repeat of 600.
        {0, {0x58, 0x02, 0x40}},
    };
    for (const Case& c : cases) {
        replay_.Setup(RecordingSetup());
        Record(replay_, 1, 600,
               [&](int32_t, int32_t, int32_t side) { return side == 0 ? c.word : 0; });
        EXPECT_EQ(replay_.GetRoundFrames(0), 600);
        uint32_t size = 0;
        uint8_t* image = replay_.BuildImage(0, &size);
        ASSERT_NE(image, nullptr);
        ReplayRoundEntry entry;
        std::memcpy(&entry, image + kReplayHeaderBytes, sizeof(entry));
        ASSERT_EQ(entry.StreamLength, static_cast<int32_t>(c.bytes.size()));
        // StreamOffset counts from the entry's own first byte. The first entry starts right after
        // the header, so here the header size plus the offset gives the position in the image.
        const uint8_t* stream = image + kReplayHeaderBytes + entry.StreamOffset;
        EXPECT_EQ(std::vector<uint8_t>(stream, stream + entry.StreamLength), c.bytes);
        ReplaySystem::FreeImage(image);
    }
}

TEST_F(ReplaySystemTest, OnlyElevenBitsPerSideSurviveARecording) {
    struct Case {
        uint32_t word;
        uint32_t kept;
    };
    const Case cases[] = {
        {0xFF, 0xFF},
        {kHp | kHk | kSelect, kHp | kHk | kSelect},
        {kStart, 0},
        {0x100 | 0x200, 0},       // bits 8 and 9
        {0xFFFFC000 | kUp, kUp},  // bits 14 and above
        {0xFFFFFFFF, 0xFF | kHp | kHk | kSelect},
    };
    for (const Case& c : cases) {
        const uint32_t value = PackReplayValue(c.word, c.word);
        EXPECT_EQ(UnpackReplayWord(value, 0), c.kept) << std::hex << c.word;
        EXPECT_EQ(UnpackReplayWord(value, 1), c.kept) << std::hex << c.word;
        // Two sides of eleven bits take 22 bits, which leaves bit 22 of a stream record free for
        // the repeat mark.
        EXPECT_LT(value, 1u << 22);
    }
}

TEST_F(ReplaySystemTest, RecordBuildLoadPlaybackGivesTheSameWordsAndSeeds) {
    auto word = [](int32_t round, int32_t frame, int32_t side) -> uint32_t {
        // The divisor differs by side and round, so the sides change words at different frames. In
        // round 0, side 0 changes every 3 frames and side 1 every 4; frame 7 gives side 0 index 7
        // / 3 = 2, kRight | kLp. kStart comes in at frames 0, 97, 194, 291 and 388 to show that it
        // is dropped.
        const uint32_t buttons[] = {0, kLp, kRight | kLp, kHp, kUp | kHk, kSelect};
        return buttons[(frame / (3 + side + round)) % 6] | (frame % 97 == 0 ? kStart : 0);
    };
    BattleSetup setup = RecordingSetup();
    replay_.Setup(setup);
    Record(replay_, 3, 400, word);
    ASSERT_EQ(replay_.GetRoundCount(), 3);
    uint32_t size = 0;
    // The 1.5 is stored as the header's GameSpeed and must come back as the rule's ReplaySpeed.
    uint8_t* image = replay_.BuildImage(FileTimeFromUnix(1700000000), &size, nullptr, 1.5f);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(size, replay_.GetImageSize());

    // A second instance has nothing from the recording, so whatever it plays back must have come
    // through the image.
    ReplaySystem player;
    ASSERT_EQ(player.Init(), 0);
    ASSERT_TRUE(player.LoadImage(image, size));
    // Freed before a single round is played: the player must hold its own copy of the streams,
    // entries and set-up by now.
    ReplaySystem::FreeImage(image);
    // The header has no field for ReplayMode. Loading sets it to playback, although the battle was
    // recorded with 1.
    EXPECT_EQ(player.GetSetup().Block.Rule.ReplayMode, 2);
    EXPECT_EQ(player.GetSetup().Block.Rule.ReplaySpeed, 1.5f);
    EXPECT_EQ(player.GetSetup().Players[1].ControlKind, kControlComputer);
    // The total is more than the sum of the streams: 1200 recorded frames, 70 more per round and
    // 1175 once, 2585 in all.
    EXPECT_EQ(player.GetTotalFrames(), 3 * 400 + 3 * 70 + 1175);
    // A battle start passes its set-up in here. With ReplayMode 2 the call must leave the loaded
    // rounds in place, or the loop below would have nothing to play.
    player.Setup(player.GetSetup());
    for (int32_t round = 0; round < 3; ++round) {
        RoundRecord record;
        // Starts at 0, a value no round was recorded with, so the expected seed can only come from
        // the loaded entry.
        int32_t seed = 0;
        player.SyncRound(record, round, &seed);
        EXPECT_EQ(seed, 100 + round);
        EXPECT_EQ(record.sides[1].words[10], round * 100 + 20 + 10);
        EXPECT_EQ(player.GetRoundFrames(round), 400);
        player.StartPlayback(0x3);
        for (int32_t frame = 0; frame < 400; ++frame) {
            // Filled with ones to show that playback overwrites the live words of both sides;
            // merging them with the stored ones would leave extra bits set.
            uint32_t words[2] = {0xFFFF, 0xFFFF};
            player.Step(words);
            // The comparison masks kStart out, as the recording could not keep it.
            for (int32_t side = 0; side < 2; ++side)
                ASSERT_EQ(words[side], word(round, frame, side) & ~kStart)
                    << "round " << round << " frame " << frame;
        }
        // Past the last frame: 0 words, no loop in a versus battle.
        uint32_t after[2] = {1, 1};
        player.Step(after);
        EXPECT_EQ(after[0] | after[1], 0u);
        player.Stop();
    }
}

TEST_F(ReplaySystemTest, TrainingPlaybackLoopsAndSideModesFollowTheMask) {
    replay_.Setup(RecordingSetup(kBattleKindTraining));
    // Three different words, 0x10, 0x20 and 0x40, let each frame of the loop be told apart.
    Record(replay_, 1, 3, [](int32_t, int32_t frame, int32_t) { return kLp << frame; });
    // Mask bit n stands for side n, so 0x2 takes in side 1 alone. The system as a whole is
    // recording here, yet side 0 must report idle.
    replay_.StartRecording(0x2);
    EXPECT_EQ(replay_.GetSideMode(0), kReplayIdle) << "outside the mask, even while recording";
    EXPECT_TRUE(replay_.IsRecorded(1));
    replay_.Stop();
    // The recording above was cleared by the second StartRecording; record again.
    Record(replay_, 1, 3, [](int32_t, int32_t frame, int32_t) { return kLp << frame; });
    // No SyncRound is needed in between, as Record left round 0 as the current one.
    replay_.StartPlayback(0x1);
    EXPECT_TRUE(replay_.IsPlayedBack(0));
    EXPECT_FALSE(replay_.IsReplayed(1));
    // Seven steps over a three-frame recording run through it twice and start a third pass: frame
    // 3 gives 0x10 again, and so does frame 6.
    for (int32_t frame = 0; frame < 7; ++frame) {
        uint32_t words[2] = {};
        replay_.Step(words);
        EXPECT_EQ(words[0], kLp << (frame % 3)) << frame;
    }
}

// The valid rounds are 0 to 6. The round count follows the highest round seen as index + 1, so
// syncing round 2 first gives 3 even though rounds 0 and 1 were never synced.
TEST_F(ReplaySystemTest, SyncRoundRules) {
    replay_.Setup(RecordingSetup());
    RoundRecord record;
    record.round = 2;
    int32_t seed = 55;
    replay_.SyncRound(record, 2, &seed);
    EXPECT_EQ(replay_.GetCurrentRound(), 2);
    EXPECT_EQ(replay_.GetRoundCount(), 3);
    // Round 7 lies outside the table: nothing changes, not even the current round.
    replay_.SyncRound(record, 7, &seed);
    EXPECT_EQ(replay_.GetCurrentRound(), 2);
    EXPECT_EQ(replay_.GetRoundCount(), 3);
    // Without a replay mode only the current round follows, within the table.
    BattleSetup plain = RecordingSetup();
    plain.Block.Rule.ReplayMode = 0;
    replay_.Setup(plain);
    replay_.SyncRound(record, 5, &seed);
    EXPECT_EQ(replay_.GetCurrentRound(), 5);
    replay_.SyncRound(record, -1, &seed);
    EXPECT_EQ(replay_.GetCurrentRound(), 5);
    // The seed has gone through every call above unchanged: recording only reads it, and the calls
    // that are out of range or have no replay mode leave it alone.
    EXPECT_EQ(seed, 55);
}

// The 64-bit FNV-1a hash: xor the byte in, then multiply. The order matters for the result, and
// the unsigned product wraps modulo 2^64 by design.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
    return hash;
}

// Copies with memcpy because an offset in a byte buffer need not be aligned for T. The value is
// read in the host's byte order, which matches the image on a little-endian machine.
template <class T>
T At(const uint8_t* image, size_t offset) {
    T value;
    std::memcpy(&value, image + offset, sizeof(value));
    return value;
}

// Pins the exact bytes of the format, first field by field so that a failure points to its place,
// then by one hash over the whole image. The time, seeds and words are fixed, as any variation
// would change the hash.
TEST_F(ReplaySystemTest, AFixedBattleBuildsTheGoldenImage) {
    replay_.Setup(RecordingSetup());
    Record(replay_, 2, 5, [](int32_t round, int32_t frame, int32_t side) -> uint32_t {
        return side == 0 ? (frame < 2 ? kLp : kRight) : static_cast<uint32_t>(round) * kHp;
    });
    uint32_t size = 0;
    // The halves differ, so swapped words would show: 0x03040506 belongs at offset 16 and
    // 0x01DA0102 at offset 20.
    const uint64_t time = 0x01DA010203040506ULL;
    uint8_t* image = replay_.BuildImage(time, &size, nullptr, 1.0f);
    ASSERT_NE(image, nullptr);
    // Round 0: LP value, repeat 1, RIGHT value, repeat 2 (side 1 holds 0) = 12 bytes; round 1:
    // LP|HP<<11... the same four records.
    ASSERT_EQ(size, 800u + 2 * 136 + 12 + 12);
    EXPECT_EQ(std::memcmp(image, "#BRP", 4), 0);
    // The mark 0xFFFE in little-endian order puts FE before FF.
    EXPECT_EQ(image[4], 0xFE);
    EXPECT_EQ(image[5], 0xFF);
    EXPECT_EQ(At<uint16_t>(image, 6), 800);
    EXPECT_EQ(At<uint16_t>(image, 8), 1);
    EXPECT_EQ(At<uint16_t>(image, 10), 8);
    EXPECT_EQ(At<uint32_t>(image, 16), static_cast<uint32_t>(time));
    EXPECT_EQ(At<uint32_t>(image, 20), static_cast<uint32_t>(time >> 32));
    EXPECT_EQ(At<int32_t>(image, 24), 2);
    EXPECT_EQ(At<int32_t>(image, 28), 800);
    EXPECT_EQ(At<int32_t>(image, 32), 5) << "side 0's fighter";
    // Side 1's block starts at 32 + 336 = 368.
    EXPECT_EQ(At<int32_t>(image, 368), 12) << "side 1's fighter";
    EXPECT_EQ(At<int32_t>(image, 368 + 24), 2) << "computer control";
    EXPECT_EQ(At<int32_t>(image, 368 + 28), 1) << "side index";
    EXPECT_EQ(At<uint64_t>(image, 32 + 136), 0x1122334455667788ULL);
    EXPECT_EQ(At<float>(image, 748), 1.0f);
    EXPECT_EQ(At<int32_t>(image, 776), 1234);
    EXPECT_EQ(At<int32_t>(image, 800 + 120), 0);
    EXPECT_EQ(At<int32_t>(image, 800 + 124), 12);
    // The first stream follows both entries: 2 * 136 = 272 bytes from the start of entry 0, which
    // is image offset 1072.
    EXPECT_EQ(At<int32_t>(image, 800 + 128), 272);
    EXPECT_EQ(At<int32_t>(image, 800 + 132), 100);
    // Entry 1 starts at 800 + 136 = 936, so its stream is one entry plus the first stream's 12
    // bytes away: 936 + 148 = 1084.
    EXPECT_EQ(At<int32_t>(image, 936 + 128), 136 + 12);
    EXPECT_EQ(At<int32_t>(image, 936 + 132), 101);
    const uint8_t stream0[12] = {0x10, 0, 0, 0x01, 0, 0x40, 0x08, 0, 0, 0x02, 0, 0x40};
    EXPECT_EQ(std::memcmp(image + 1072, stream0, 12), 0);
    // Covers the reserved and zero bytes too, which the checks above leave out. Images already
    // saved depend on this layout, so a changed hash means a changed format; the message prints
    // the new value.
    EXPECT_EQ(Fnv1a(image, size), 0x719f45c2e18f61bfULL) << std::hex << Fnv1a(image, size);
    ReplaySystem::FreeImage(image);
}

TEST_F(ReplaySystemTest, TheSizeLimitAndTruncatedRecordingsFailTheBuild) {
    // One round of alternating values: one record per frame. 16,755 records make an image of
    // 800 + 136 + 50,265 = 51,201 bytes; one record fewer fits.
    struct Case {
        int32_t frames;
        uint32_t expectedSize;
        ReplayBuildError error;
    };
    // When the single round does not fit, GetImageSize counts no rounds and gives the bare
    // header's 800. The 50,265 bytes still fit in the stream itself, so the reason is kTooLarge
    // and not kTruncated.
    const Case cases[] = {{16754, 51198, ReplayBuildError::kNone},
                          {16755, 800, ReplayBuildError::kTooLarge}};
    for (const Case& c : cases) {
        replay_.Setup(RecordingSetup());
        Record(replay_, 1, c.frames,
               [](int32_t, int32_t frame, int32_t) { return frame % 2 == 0 ? kLp : kUp; });
        EXPECT_EQ(replay_.GetImageSize(), c.expectedSize);
        uint32_t size = 0;
        // Starts as a reason neither case expects, so BuildImage must write the result on success
        // as well.
        ReplayBuildError error = ReplayBuildError::kNoMemory;
        uint8_t* image = replay_.BuildImage(0, &size, &error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(image != nullptr, c.error == ReplayBuildError::kNone);
        // In the failing case this passes null, which FreeImage has to accept.
        ReplaySystem::FreeImage(image);
    }
    // A recording that ran its stream full lost frames: it is never built.
    replay_.Setup(RecordingSetup());
    // A stream holds 61,440 bytes, or 20,480 records of three bytes. Alternating words need one
    // record per frame, so frame 20,481 is the first that finds no room.
    Record(replay_, 1, 20481,
           [](int32_t, int32_t frame, int32_t) { return frame % 2 == 0 ? kLp : kUp; });
    EXPECT_TRUE(replay_.IsTruncated());
    ReplayBuildError error = ReplayBuildError::kNone;
    // The size pointer may be null, here on the failing path.
    EXPECT_EQ(replay_.BuildImage(0, nullptr, &error), nullptr);
    EXPECT_EQ(error, ReplayBuildError::kTruncated);
}

TEST_F(ReplaySystemTest, CopyTrimmedKeepsTheNewestRoundsThatFit) {
    replay_.Setup(RecordingSetup());
    // The stream of round r is a repeat of 5, the value kLp << r and a repeat of 4.
    Record(replay_, 3, 10, [](int32_t round, int32_t frame, int32_t) -> uint32_t {
        return frame < 5 ? 0 : kLp << round;  // each round: repeat, value, repeat = 9 bytes
    });
    uint32_t size = 0;
    uint8_t* image = replay_.BuildImage(0, &size);
    ASSERT_EQ(size, 800u + 3 * (136 + 9));
    std::vector<uint8_t> copy(size);
    // Two rounds need 800 + 290 = 1090 bytes and the capacity is 1100. The 10 spare bytes cannot
    // take a third round of 145, so the oldest is dropped whole.
    const uint32_t capacity = 800 + 2 * (136 + 9) + 10;
    const uint32_t copied = ReplaySystem::CopyTrimmed(copy.data(), image, size, capacity);
    ASSERT_EQ(copied, 800u + 2 * (136 + 9));
    ReplaySystem loaded;
    ASSERT_EQ(loaded.Init(), 0);
    ASSERT_TRUE(loaded.LoadImage(copy.data(), copied));
    EXPECT_EQ(loaded.GetRoundCount(), 2);
    EXPECT_EQ(loaded.GetRoundEntry(0).Round, 0) << "renumbered";
    EXPECT_EQ(loaded.GetRoundEntry(0).Seed, 101) << "the old round 1";
    EXPECT_EQ(loaded.GetRoundEntry(1).Seed, 102);
    // Nothing fits: a header with no rounds.
    EXPECT_EQ(ReplaySystem::CopyTrimmed(copy.data(), image, size, 900), 800u);
    EXPECT_EQ(At<int32_t>(copy.data(), 24), 0);
    ReplaySystem::FreeImage(image);
}

// ---------------------------------------------------------------------------------------------
// Images of every sub-version

ReplayFixture::Image LegacyImage(uint16_t version, uint16_t subVersion) {
    // Every field that came in with a later sub-version gets a value of its own that is not 0. The
    // table below can then tell a field that was read from one that was ignored or replaced.
    BattleSetup setup = RecordingSetup();
    setup.Players[0].Selection4 = 35;
    setup.Players[1].Selection4 = 39;
    setup.Players[0].SideParam32 = 32;
    setup.Players[0].ExtraWords[kReplayExtraWordIndex] = 18;
    setup.Players[0].Regulation = 7;
    setup.Block.Rule.RuleRegulation = 3;
    setup.Block.ArcadeStageNumber = 4;
    setup.Block.LimitComDifficulty = 5;
    setup.Block.MainPlayer = 1;
    ReplayFixture::Image image(setup);
    image.SetVersion(version, subVersion);
    ReplayFixture::Round round;
    // Four frames: one of 0, two of 0x10 and one of 0x8. The load test checks this count for each
    // sub-version.
    round.stream = ReplayFixture::PackStream({0, 0x10, 0x10, 0x8});
    round.seed = 77;
    image.rounds.push_back(round);
    return image;
}

// Shows from which sub-version each field counts: SideParam32 from 3, the seed from 5, ExtraWord18
// and the arcade stage from 6, the player's own regulation from 7 and MainPlayer from 8. Before
// that a field loads as 0, except the player's regulation, which takes the rule's value in
// sub-versions 1 to 6.
TEST_F(ReplaySystemTest, EveryLegacySubVersionLoadsAsTabled) {
    struct Case {
        uint16_t version;
        uint16_t subVersion;
        int32_t seed;
        int32_t selection4[2];
        int32_t sideParam32;
        int32_t extraWord18;
        int32_t regulation;
        int32_t ruleRegulation;
        int32_t arcadeStage;
        int32_t mainPlayer;
    };
    // Selection4 was renumbered twice. Sub-versions 0 to 2 turn 35 into 44 and 39 into 48;
    // sub-version 3 keeps 35 but turns 39 into 44; from 4 on both stay. Version 3.3 must give the
    // same row as 1.3.
    const Case cases[] = {
        {1, 0, 0, {44, 48}, 0, 0, 0, 0, 0, 0},    {1, 1, 0, {44, 48}, 0, 0, 3, 3, 0, 0},
        {1, 2, 0, {44, 48}, 0, 0, 3, 3, 0, 0},    {1, 3, 0, {35, 44}, 32, 0, 3, 3, 0, 0},
        {3, 3, 0, {35, 44}, 32, 0, 3, 3, 0, 0},   {1, 4, 0, {35, 39}, 32, 0, 3, 3, 0, 0},
        {1, 5, 77, {35, 39}, 32, 0, 3, 3, 0, 0},  {1, 6, 77, {35, 39}, 32, 18, 3, 3, 4, 0},
        {1, 7, 77, {35, 39}, 32, 18, 7, 3, 4, 0}, {1, 8, 77, {35, 39}, 32, 18, 7, 3, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "." << c.subVersion);
        const std::vector<uint8_t> bytes = LegacyImage(c.version, c.subVersion).Build();
        ASSERT_TRUE(replay_.LoadImage(bytes.data(), static_cast<uint32_t>(bytes.size())));
        const BattleSetup& setup = replay_.GetSetup();
        EXPECT_EQ(replay_.GetRoundEntry(0).Seed, c.seed);
        EXPECT_EQ(setup.Players[0].Selection4, c.selection4[0]);
        EXPECT_EQ(setup.Players[1].Selection4, c.selection4[1]);
        EXPECT_EQ(setup.Players[0].SideParam32, c.sideParam32);
        EXPECT_EQ(setup.Players[0].ExtraWords[kReplayExtraWordIndex], c.extraWord18);
        EXPECT_EQ(setup.Players[0].Regulation, c.regulation);
        EXPECT_EQ(setup.Block.Rule.RuleRegulation, c.ruleRegulation);
        EXPECT_EQ(setup.Block.ArcadeStageNumber, c.arcadeStage);
        EXPECT_EQ(setup.Block.MainPlayer, c.mainPlayer);
        EXPECT_EQ(setup.Players[0].PadIndex, 0);
        EXPECT_EQ(setup.Players[1].PadIndex, 1);
        // The packed set-up has no player name, so the name must load as empty.
        EXPECT_EQ(setup.Players[0].PlayerName[0], u'\0');
        // Entries take 132 bytes up to sub-version 4 and 136 after that. A wrong entry size would
        // make the loader look for the stream in the wrong place.
        EXPECT_EQ(replay_.GetRoundFrames(0), 4);
    }
    // A stored value beyond any renumbered one stays as it is.
    ReplayFixture::Image far = LegacyImage(1, 2);
    // Adding the renumbering step of 9 to this value would overflow a signed 32-bit integer.
    far.header.Players[0].Selection4 = INT32_MAX - 3;
    const std::vector<uint8_t> farBytes = far.Build();
    ASSERT_TRUE(replay_.LoadImage(farBytes.data(), static_cast<uint32_t>(farBytes.size())));
    EXPECT_EQ(replay_.GetSetup().Players[0].Selection4, INT32_MAX - 3);
    // Sub-version 0 loads whatever regulation it stored.
    ReplayFixture::Image first = LegacyImage(1, 0);
    // Far above the highest regulation, 14. Sub-version 0 ignores the field and loads 0, while the
    // next test has 1.1 refuse a 15.
    first.header.RuleRegulation = 200;
    const std::vector<uint8_t> bytes = first.Build();
    ASSERT_TRUE(replay_.LoadImage(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(replay_.GetSetup().Block.Rule.RuleRegulation, 0);
}

// Loads a good image first, then tries one broken image after another, and at the end checks that
// the good replay is still in place. LoadImage must therefore check everything before it writes to
// its state.
TEST_F(ReplaySystemTest, RefusedImagesChangeNothing) {
    const std::vector<uint8_t> good = LegacyImage(1, 8).Build();
    ASSERT_TRUE(replay_.LoadImage(good.data(), static_cast<uint32_t>(good.size())));
    const int32_t totalFrames = replay_.GetTotalFrames();

    using Patch = void (*)(ReplayFixture::Image&);
    struct Case {
        const char* name;
        Patch patch;
    };
    // Each case breaks one rule of an otherwise valid 1.8 image, so a refusal can be traced to
    // that rule. The 61,443 zero bytes are 20,481 whole records, which means the length limit has
    // to refuse them and not the whole-record check. RuleWords[6] is RivalNumber and RuleWords[8]
    // is RoundCount.
    const Case cases[] = {
        {"version 2", [](ReplayFixture::Image& i) { i.SetVersion(2, 3); }},
        {"version 3.2", [](ReplayFixture::Image& i) { i.SetVersion(3, 2); }},
        {"sub-version 9", [](ReplayFixture::Image& i) { i.SetVersion(1, 9); }},
        {"header size 799", [](ReplayFixture::Image& i) { i.header.HeaderSize = 799; }},
        {"byte order FEFF", [](ReplayFixture::Image& i) { i.header.ByteOrder = 0xFEFF; }},
        {"magic", [](ReplayFixture::Image& i) { i.header.Magic[3] = 'X'; }},
        {"no rounds", [](ReplayFixture::Image& i) { i.rounds.clear(); }},
        {"eight rounds", [](ReplayFixture::Image& i) { i.rounds.resize(8); }},
        {"1.1 regulation 15",
         [](ReplayFixture::Image& i) {
             // Both changes are needed: sub-version 0 would take any stored regulation, while from
             // 1 on it is checked.
             i.SetVersion(1, 1);
             i.header.RuleRegulation = 15;
         }},
        {"rule regulation -1", [](ReplayFixture::Image& i) { i.header.RuleRegulation = -1; }},
        {"fighter 44", [](ReplayFixture::Image& i) { i.header.Players[0].Fighter = 44; }},
        {"fighter -2", [](ReplayFixture::Image& i) { i.header.Players[1].Fighter = -2; }},
        {"costume 8", [](ReplayFixture::Image& i) { i.header.Players[0].Costume = 8; }},
        {"colour 12", [](ReplayFixture::Image& i) { i.header.Players[1].Color = 12; }},
        {"voice 2", [](ReplayFixture::Image& i) { i.header.Players[0].VoiceFlag = 2; }},
        {"regulation 15", [](ReplayFixture::Image& i) { i.header.Players[0].Regulation = 15; }},
        {"player count 3", [](ReplayFixture::Image& i) { i.header.PlayerCount = 3; }},
        {"rival 2", [](ReplayFixture::Image& i) { i.header.RuleWords[6] = 2; }},
        {"stage 30", [](ReplayFixture::Image& i) { i.header.Stage = 30; }},
        {"bgm 125", [](ReplayFixture::Image& i) { i.header.BgmId = 125; }},
        {"round count 8", [](ReplayFixture::Image& i) { i.header.RuleWords[8] = 8; }},
        {"stream not whole records",
         [](ReplayFixture::Image& i) { i.rounds[0].stream.push_back(0); }},
        {"record bit 23", [](ReplayFixture::Image& i) { i.rounds[0].stream[2] |= 0x80; }},
        {"stream above 61,440 bytes",
         [](ReplayFixture::Image& i) { i.rounds[0].stream.assign(61443, 0); }},
    };
    for (const Case& c : cases) {
        // Built anew for every case, so the patches do not add up.
        ReplayFixture::Image image = LegacyImage(1, 8);
        c.patch(image);
        const std::vector<uint8_t> bytes = image.Build();
        EXPECT_FALSE(replay_.LoadImage(bytes.data(), static_cast<uint32_t>(bytes.size())))
            << c.name;
    }
    // A fighterless side may keep any costume; a regulation of 16 is allowed.
    ReplayFixture::Image loose = LegacyImage(1, 8);
    // The costume limit applies to a side that has a fighter; -1 means none, so the 99 passes. -2
    // is refused above.
    loose.header.Players[1].Fighter = -1;
    loose.header.Players[1].Costume = 99;
    loose.header.Players[0].Regulation = 16;
    const std::vector<uint8_t> looseBytes = loose.Build();
    EXPECT_TRUE(replay_.LoadImage(looseBytes.data(), static_cast<uint32_t>(looseBytes.size())));
    // The loose image was accepted and replaced the loaded replay, so the good one is loaded again
    // for the final checks.
    ASSERT_TRUE(replay_.LoadImage(good.data(), static_cast<uint32_t>(good.size())));

    // Offsets and lengths that leave the image.
    auto patched = [&](size_t offset, int32_t value, uint32_t size) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
        // The size is passed apart from the buffer, so an image can be declared shorter than its
        // bytes.
        return replay_.LoadImage(bytes.data(), size);
    };
    EXPECT_FALSE(patched(800 + 128, 100000, static_cast<uint32_t>(good.size())));
    // Counted from the entry at 800, an offset of -801 lands one byte before the image.
    EXPECT_FALSE(patched(800 + 128, -801, static_cast<uint32_t>(good.size())));
    // 300 and -3 are both multiples of three, so they pass as whole records and must fail on the
    // range instead: 300 runs past the end, and a negative length must not be taken as a huge
    // unsigned one.
    EXPECT_FALSE(patched(800 + 124, 300, static_cast<uint32_t>(good.size())));
    EXPECT_FALSE(patched(800 + 124, -3, static_cast<uint32_t>(good.size())));
    // Writes the round count 1 that is already there; the shortened size is the one thing that
    // differs.
    EXPECT_FALSE(patched(24, 1, static_cast<uint32_t>(good.size()) - 1)) << "stream cut";
    // One entry ends at 936, so 900 bytes cut the round table.
    EXPECT_FALSE(patched(24, 1, 900)) << "table cut";
    EXPECT_FALSE(replay_.LoadImage(good.data(), 799));
    EXPECT_FALSE(replay_.LoadImage(nullptr, 1000));

    // The loaded replay is still the good one.
    EXPECT_EQ(replay_.GetTotalFrames(), totalFrames);
    EXPECT_EQ(replay_.GetRoundCount(), 1);
    EXPECT_EQ(replay_.GetSetup().Players[0].Fighter, 5);
    EXPECT_EQ(replay_.GetRoundEntry(0).Seed, 77);
}

}  // namespace
}  // namespace Prelk::Game::Battle
