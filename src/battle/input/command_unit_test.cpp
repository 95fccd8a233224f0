// The command unit's per-frame input path: pads through the network unit to the recognisers,
// blocked input, computer-controlled sides, training's swap and mirror around the replay
// system, replay playback, and halted frames that never reach the recognisers.
#include "battle/input/command_unit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "battle/base/flow_state.h"
#include "battle/base/message.h"
#include "battle/command/command_impl.h"
#include "battle/command/command_test_support.h"
#include "battle/command/input_history.h"
#include "battle/input/network_unit.h"
#include "battle/input/replay_system.h"
#include "battle/system/battle_system.h"

namespace Prelk::Game::Battle::Command {
namespace {

constexpr uint32_t kLeft = 0x4;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kLp = 0x10;
constexpr uint32_t kHk = 0x800;

struct Pads {
    std::map<int32_t, uint32_t> words;
    mutable int32_t reads = 0;
};

class View final : public Network::IBattleView {
public:
    BattleSetup setup = MakeDefaultBattleSetup();
    const BattleSetup* GetSetup() const override { return &setup; }
    int32_t GetRoundNumber() const override { return 0; }
    int32_t GetFlowState() const override { return 2; }
    bool IsMatchDecided() const override { return false; }
    void SetStopFlags(uint32_t) override {}
    void ClearStopFlags(uint32_t) override {}
    Eva::EmTaskList* GetTaskList(int32_t) const override { return nullptr; }
};

class Host final : public IInputHost {
public:
    BattleSetup setup = MakeDefaultBattleSetup();
    uint32_t stopFlags = 0;
    int32_t training = -1;
    int32_t facing[2] = {-1, -1};
    Network::Unit* network = nullptr;
    ReplaySystem* replay = nullptr;
    Pads* pads = nullptr;

    const BattlePlayerSetup* GetPlayerSetup(int32_t side) const override {
        return &setup.Players[side];
    }
    bool TestStopFlags(uint32_t flags) const override { return (stopFlags & flags) != 0; }
    bool GetPadWord(int32_t padIndex, uint32_t* word) const override {
        ++pads->reads;
        auto found = pads->words.find(padIndex);
        if (found == pads->words.end()) return false;
        *word = found->second;
        return true;
    }
    int32_t GetModeSetting(int32_t kind) const override { return kind == 0 ? training : -1; }
    int32_t GetDisplayFacing(int32_t side) const override { return facing[side]; }
    Network::Unit* GetNetwork() const override { return network; }
    ReplaySystem* GetReplay() const override { return replay; }
    Eva::EmTaskList* GetTaskList(int32_t) const override { return nullptr; }
};

class CommandUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(replay_.Init(), 0);
        for (int32_t side = 0; side < kSideCount; ++side) {
            host_.setup.Players[side].ControlKind = kControlLocal;
            host_.setup.Players[side].PadIndex = side;
        }
        host_.setup.Block.Rule.BattleKind = kBattleKindVersus;
        host_.network = &network_;
        host_.replay = &replay_;
        host_.pads = &pads_;
    }

    // Binds the units to the host's set-up and starts the round's tasks.
    void Start() {
        view_.setup = host_.setup;
        network_.BindResources(host_.setup);
        network_.RegisterTasks();
        unit_.Init(host_.setup);
        unit_.BindResources(host_.setup);
        unit_.RegisterTasks();
        replay_.Setup(host_.setup);
    }
    // One frame in task order: CMD PRE, NET MAIN, CMD POST.
    void Frame() {
        unit_.RunPre();
        network_.RunMain();
        unit_.RunPost();
    }

    Pads pads_;
    View view_;
    Host host_;
    ReplaySystem replay_;
    Network::Unit network_{&view_};
    Testing::TestHost recogniserHost_;
    Unit unit_{&host_, &recogniserHost_};
};

TEST_F(CommandUnitTest, PadWordsReachTheRecognisersAFrameLater) {
    Start();
    pads_.words = {{0, kLp}, {1, kRight}};
    Frame();
    EXPECT_EQ(unit_.GetFedWord(0), 0u) << "frame 0 delivers the pre-filled word";
    Frame();
    EXPECT_EQ(unit_.GetFedWord(0), kLp);
    EXPECT_EQ(unit_.GetFedWord(1), kRight);
    EXPECT_EQ(unit_.GetRecogniser(0)->GetHeld(), InputHistory::ToHistoryWord(kLp));
    EXPECT_EQ(unit_.GetCommand(1), unit_.GetRecogniser(1));
}

TEST_F(CommandUnitTest, BlockedInputPausedPadsAndComputerSidesGiveZero) {
    struct Case {
        const char* name;
        int32_t blocked;
        uint32_t stopFlags;
        int32_t control1;
        uint32_t fed0;
        uint32_t fed1;
        bool reads;
    };
    const Case cases[] = {
        {"blocked", 1, 0, kControlLocal, 0, 0, true},
        {"paused", 0, 0x2, kControlLocal, 0, 0, false},
        {"computer side", 0, 0, kControlComputer, kLp, 0, true},
    };
    for (const Case& c : cases) {
        host_.setup.Players[1].ControlKind = c.control1;
        host_.stopFlags = c.stopFlags;
        Start();
        unit_.SetInputBlocked(c.blocked);
        pads_.words = {{0, kLp}, {1, kHk}};
        pads_.reads = 0;
        for (int32_t frame = 0; frame < 3; ++frame) {
            unit_.RunPre();
            network_.RunMain();
            // The pause flag 2 does not halt the world, so the post task still runs.
            unit_.RunPost();
        }
        EXPECT_EQ(unit_.GetFedWord(0), c.fed0) << c.name;
        EXPECT_EQ(unit_.GetFedWord(1), c.fed1) << c.name;
        EXPECT_EQ(pads_.reads > 0, c.reads) << c.name;
        if (c.control1 == kControlComputer) {
            EXPECT_EQ(pads_.reads, 3) << "side 1's pad never read";
        }
    }
}

TEST_F(CommandUnitTest, AHaltedFrameNeverReachesTheRecognisers) {
    Start();
    pads_.words = {{0, kLp}};
    Frame();
    Frame();
    const uint32_t frames = unit_.GetPostFrames();
    for (uint32_t flag : {kStopPaused, kStopNetworkWait, kStopHalfSpeedSkip}) {
        host_.stopFlags = flag;
        unit_.RunPost();
        EXPECT_EQ(unit_.GetPostFrames(), frames) << flag;
    }
    host_.stopFlags = 0;
    unit_.RunPost();
    EXPECT_EQ(unit_.GetPostFrames(), frames + 1);
}

TEST_F(CommandUnitTest, TrainingRecordsTheDummyMirroredAndPlaysItBackByItsFacing) {
    host_.setup.Block.Rule.BattleKind = kBattleKindTraining;
    host_.setup.Block.Rule.ReplayMode = 1;
    Start();
    RoundRecord record;
    int32_t seed = 0;
    replay_.SyncRound(record, 0, &seed);
    // The dummy (side 1) is recorded while it faces left; the player presses RIGHT on pad 0.
    host_.training = kTrainingRecording;
    host_.facing[1] = 1;
    replay_.StartRecording(0x2);
    pads_.words = {{0, kRight | kLp}, {1, kHk}};
    Frame();
    for (int32_t frame = 0; frame < 4; ++frame) {
        Frame();
        EXPECT_EQ(unit_.GetFedWord(1), kRight | kLp) << "side 0's pad drives side 1";
        EXPECT_EQ(unit_.GetFedWord(0), 0u) << "side 0 is not recorded";
    }
    replay_.Stop();

    // Played back while the dummy faces left again: stored as LEFT, fed as RIGHT.
    host_.training = kTrainingPlayback;
    replay_.StartPlayback(0x2);
    pads_.words = {{0, 0}, {1, 0}};
    Frame();  // the recording's first frame held the pre-filled 0
    Frame();
    EXPECT_EQ(unit_.GetFedWord(1), kRight | kLp);
    // Facing right, the same recording plays as stored: LEFT.
    host_.facing[1] = 0;
    Frame();
    EXPECT_EQ(unit_.GetFedWord(1), kLeft | kLp);
}

TEST_F(CommandUnitTest, ReplayPlaybackFeedsTheStoredWordsNeverThePads) {
    host_.setup.Block.Rule.ReplayMode = 1;
    Start();
    RoundRecord record;
    int32_t seed = 0;
    replay_.SyncRound(record, 0, &seed);
    replay_.StartRecording(0x3);
    const uint32_t script[] = {kLp, kRight, kRight | kHk, 0, kLeft};
    for (uint32_t word : script) {
        pads_.words = {{0, word}, {1, word ^ kLp}};
        Frame();
    }
    replay_.Stop();
    std::vector<uint32_t> recorded;
    replay_.StartPlayback(0x3);
    pads_.words = {{0, 0xFF}, {1, 0xFF}};
    for (size_t frame = 0; frame < std::size(script); ++frame) {
        Frame();
        recorded.push_back(unit_.GetFedWord(0));
        EXPECT_EQ(unit_.GetFedWord(1), frame == 0 ? 0u : script[frame - 1] ^ kLp) << frame;
    }
    // The first recorded frame held the pre-filled 0, then the script a frame late.
    EXPECT_EQ(recorded, (std::vector<uint32_t>{0, kLp, kRight, kRight | kHk, 0}));
}

TEST_F(CommandUnitTest, OutsideItsReplayAPlayedBackBattleFeedsThePadsAsTheRecordingDid) {
    // The same pads, with the replay idle (before a round's call, after its finish), reach the
    // recognisers of a recording battle and of a played-back one on the same frames.
    const uint32_t script[] = {kLp, kRight, kRight | kHk, 0, kLeft, kLeft | kLp};
    std::vector<uint32_t> fed[2];
    const int32_t modes[2] = {kReplayModeRecord, kReplayModePlayback};
    for (int32_t run = 0; run < 2; ++run) {
        host_.setup.Block.Rule.ReplayMode = modes[run];
        Start();
        for (uint32_t word : script) {
            pads_.words = {{0, word}, {1, word ^ kHk}};
            Frame();
            fed[run].push_back(unit_.GetFedWord(0));
        }
    }
    EXPECT_EQ(fed[0], (std::vector<uint32_t>{0, kLp, kRight, kRight | kHk, 0, kLeft}));
    EXPECT_EQ(fed[1], fed[0]);

    // A new round starts the network unit's rings again, and nothing is held across it.
    network_.Receive(FlowMessage(kFlowNextRound));
    unit_.Receive(FlowMessage(kFlowNextRound));
    pads_.words = {{0, kRight}, {1, 0}};
    Frame();
    EXPECT_EQ(unit_.GetFedWord(0), 0u);
    Frame();
    EXPECT_EQ(unit_.GetFedWord(0), kRight);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Command
