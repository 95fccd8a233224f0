// The computer opponent inside the battle system: a benchmark battle between two computer
// players whose puppet fighters (the fighter unit's stand-in) act on the sequences of unit 10,
// from Setup to the result code with no input, repeating by seed and after a training restore.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "battle/com/com_puppet_world_test_support.h"
#include "battle/com/com_unit.h"
#include "battle/input/replay_system.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "engine/em_signature.h"
#include "render/passes/render_services.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Com {
namespace {

// A puppet fighter that is both the battle's actor and the computer opponent's view.
class BattlePuppet final : public Testing::PuppetFighter, public Chara::IActor {
public:
    bool knockedOut = false;
    // Fixed-point share of full vitality, kFixedOne when unhurt. Both fields are copies that
    // ComCharaUnit::Tick refreshes from the world, so they change once per fought frame, not at
    // the moment of a hit.
    int32_t vitalityRatio = kFixedOne;

    bool IsScriptedActionFinished() const override { return true; }
    void ResetTransientState() override {}
    // A knocked-out puppet reports kind 19 whatever stateKind holds, so the world's own stateKind
    // never has to change for a knock-out.
    int32_t GetStateKind() const override { return knockedOut ? 19 : stateKind; }
    bool IsKnockedOut() const override { return knockedOut; }
    int32_t GetVitalityRatio() const override { return vitalityRatio; }
    int32_t GetRecoverableVitalityRatio() const override { return vitalityRatio; }
};

using BattleWorld = Testing::PuppetWorld<BattlePuppet>;

Unit* ComUnit() {
    // Looked up anew on each call, because each Setup and Teardown may change the unit. The cast
    // gives null when there is no unit 10 or it is of another type.
    return dynamic_cast<Unit*>(System::GetInstance()->GetUnit(kUnitCom));
}

// The fighter unit's stand-in: runs the puppet world while the flow lets the fighters fight,
// and hands the computer opponent each side's files.
class ComCharaUnit final : public Chara::IUnit, public IFighterDataSource {
public:
    // Returns the slot by reference, so the fixture writes the files here before the battle
    // starts. Create takes no arguments, which leaves a static as the way to hand them over. The
    // side is an unchecked index, 0 or 1.
    static const Testing::FighterFiles*& Files(int32_t side) {
        static const Testing::FighterFiles* files[2] = {nullptr, nullptr};
        return files[side];
    }
    static Battle::IUnit* Create() { return new ComCharaUnit(); }

    ComCharaUnit() {
        // The files must be in the world before StartRound runs. A later change to Files() reaches
        // GetFighterData but not this world.
        for (int32_t side = 0; side < 2; ++side) world_.files[side] = Files(side);
        world_.StartRound();
    }

    Chara::IActor* GetActor(int32_t side) const override {
        // The getter is const but the battle needs an actor it can change, hence the const_cast.
        // The actor lives inside world_, so its address stays the same when a restore assigns the
        // world.
        return side == 0 || side == 1 ? const_cast<BattlePuppet*>(&world_.sides[side].view)
                                      : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t index, int32_t value) override {
        // Index 0 is the fight switch: 1 lets Tick run the puppets, and another value freezes
        // them. Other indices are ignored.
        if (index == 0) fighting_ = value == 1;
    }
    void Receive(const Message& message) override {
        if (message.GetKind() != kMessageFlow) return;
        // A new round resets the world but leaves fighting_ alone; the switch comes separately
        // through Command.
        if (static_cast<const FlowMessage&>(message).GetState() == kFlowNextRound)
            world_.StartRound();
    }
    FighterData GetFighterData(int32_t side) const override {
        const Testing::FighterFiles* files = Files(side);
        return files != nullptr ? FighterData{&files->actions, &files->commands} : FighterData{};
    }

    // The training snapshot keeps the world too.
    int32_t PushMemento(const GameMementoKey& key) override {
        // Copies the whole world into a single slot, so a second save replaces the first.
        // fightFrames_ is left out and therefore keeps counting across a restore.
        saved_ = Saved{world_, fighting_};
        return KeyedSnapshot::PushMemento(key);
    }
    int32_t PopMemento(const GameMementoKey& key) override {
        // The key is checked before anything is assigned, so a pop under a wrong key returns 0 and
        // leaves the running fight untouched.
        if (!HasMemento(key) || !saved_) return 0;
        world_ = saved_->world;
        fighting_ = saved_->fighting;
        return KeyedSnapshot::PopMemento(key);
    }

    // One frame of the fighters, before the battle's update.
    void Tick() {
        Unit* com = ComUnit();
        if (!fighting_ || com == nullptr) return;
        // Counts fought frames alone: frames outside the fight return above, which lets a test
        // wait for a given amount of real fighting.
        ++fightFrames_;
        for (int32_t side = 0; side < 2; ++side)
            if (Sequence* sequence = com->GetComSequence(side)) world_.Act(side, *sequence);
        // Movement comes after both sides have acted, so neither side acts on a position the other
        // has already moved to in this frame.
        world_.Move();
        for (int32_t side = 0; side < 2; ++side) {
            BattlePuppet& view = world_.sides[side].view;
            // A last blow may push vitality below zero; the clamp keeps the ratio from going
            // negative. Half of kPuppetVitality gives half of kFixedOne.
            const int32_t vitality = std::max(world_.sides[side].vitality, 0);
            view.knockedOut = world_.IsKnockedOut(side);
            view.vitalityRatio = vitality * kFixedOne / Testing::kPuppetVitality;
        }
        world_.RefreshViews();
    }

    const BattleWorld& GetWorld() const { return world_; }
    int32_t GetFightFrames() const { return fightFrames_; }

private:
    struct Saved {
        BattleWorld world;
        bool fighting;
    };
    BattleWorld world_;
    std::optional<Saved> saved_;
    bool fighting_ = false;
    int32_t fightFrames_ = 0;
};

// The effect unit's stand-in: the world's projectiles as effect actors.
class ComEffectUnit final : public Battle::IUnit, public KeyedSnapshot, public IEffectActorSource {
public:
    static Battle::IUnit* Create() { return new ComEffectUnit(); }
    int32_t GetEffectActors(int32_t side, EffectActorState* out, int32_t capacity) const override {
        const auto* chara =
            dynamic_cast<const ComCharaUnit*>(System::GetInstance()->GetUnit(kUnitChara));
        return chara != nullptr ? chara->GetWorld().GetEffectActors(side, out, capacity) : 0;
    }
};

class ComBattleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Loaded once for the whole suite and shared by its tests. The raw pointers own the files
        // until TearDownTestSuite deletes them.
        zeb_ = Testing::LoadMiniFighter("ZEB").release();
        vaq_ = Testing::LoadMiniFighter("VAQ").release();
    }
    static void TearDownTestSuite() {
        // The slots are cleared before the files are deleted, so that no later fighter unit picks
        // up a dangling pointer.
        ComCharaUnit::Files(0) = ComCharaUnit::Files(1) = nullptr;
        delete zeb_;
        delete vaq_;
    }

    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        RenderPass::ResetForTesting();
        // The training manager, the puppets' log and their flags are shared by the whole process,
        // so each test puts them back to a known start.
        Training::Manager::GetInstance()->Reset();
        Puppets::Log().clear();
        Puppets::PuppetHudUnit::Ready() = true;
        Puppets::PuppetPauseUnit::Result() = Pause::kResultNone;
        ComCharaUnit::Files(0) = zeb_;
        ComCharaUnit::Files(1) = vaq_;
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        System::SetUnitCreator(kUnitChara, &ComCharaUnit::Create);
        System::SetUnitCreator(kUnitEffect, &ComEffectUnit::Create);
        System::SetUnitCreator(kUnitHud, &Puppets::PuppetHudUnit::Create);
        System::SetUnitCreator(kUnitSound, &Puppets::PuppetSoundUnit::Create);
        System::SetUnitCreator(kUnitPause, &Puppets::PuppetPauseUnit::Create);
        system_->SetPadSystem(&pads_);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        system_->SetFrameStep(kFixedOne);
    }
    void TearDown() override {
        system_->Stop();
        system_->Teardown();
        system_->Shutdown();
        // Creators are static and would outlive this fixture, so each of the kUnitCount entries is
        // cleared, whether SetUp set it or not.
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, nullptr);
        system_->SetPadSystem(nullptr);
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
    }

    // Both sides steered by the computer at level 4, as the benchmark sets them up. The
    // benchmark kind itself never judges a round (it runs until stopped), so whole matches are
    // played under the versus rule.
    void Begin(int32_t seed, int32_t kind = kBattleKindVersus, int32_t replayMode = 0) {
        request_->SetBattleKind(kind);
        request_->SetReplayMode(replayMode);
        request_->SetControlKind(0, kControlComputer);
        request_->SetControlKind(1, kControlComputer);
        request_->SetComDifficulty(4);
        for (int32_t side = 0; side < kSideCount; ++side) {
            // The side number doubles as fighter and colour: side 0 is fighter 0 in colour 0, side
            // 1 is fighter 1 in colour 1.
            request_->SetFighter(side, side);
            request_->SetCostume(side, 1);
            request_->SetColor(side, side);
        }
        request_->SetStage(3);
        request_->SetSpecialFlag(0, 0);
        request_->SetSpecialFlag(1, 0);
        request_->SetRoundCount(3);
        request_->SetRandomSeed(seed);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        // Loading is polled and may take several calls; ten without success fail the test instead
        // of hanging it.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        system_->Start();
    }

    ComCharaUnit* Chara() const {
        return dynamic_cast<ComCharaUnit*>(system_->GetUnit(kUnitChara));
    }

    // One battle frame with no input: the fighters, then the battle's update and render.
    void Frame() {
        pads_.Clear();
        // The fighters act before Update, so they follow the sequences as the frame before left
        // them.
        if (ComCharaUnit* chara = Chara()) chara->Tick();
        system_->Update();
        system_->Render();
    }

    uint64_t Hash() const {
        uint64_t hash = 1469598103934665603ull;
        const Unit* com = ComUnit();
        for (int32_t side = 0; side < 2; ++side) {
            const SequenceState state = com->GetComSequence(side)->GetState();
            // Folds in the state's raw bytes, xor then multiply, so a difference in one field or
            // in its order changes the result. Such hashes are for comparing runs within one
            // process, not for storing.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
            for (std::size_t i = 0; i < sizeof(state); ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
        Chara()->GetWorld().Mix(&hash);
        return hash;
    }

    // Frames until the battle has finished (at most `cap`), with each frame's hash.
    std::vector<uint64_t> RunToEnd(int32_t cap) {
        std::vector<uint64_t> hashes;
        // One hash per frame, so the vector's size is the battle's length in frames. On reaching
        // the cap it returns without an error; callers check IsFinished themselves.
        for (int32_t i = 0; i < cap && !system_->IsFinished(); ++i) {
            Frame();
            hashes.push_back(Hash());
        }
        return hashes;
    }

    static Testing::FighterFiles* zeb_;
    static Testing::FighterFiles* vaq_;
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    Puppets::ScriptedPadSystem pads_;
};
Testing::FighterFiles* ComBattleTest::zeb_ = nullptr;
Testing::FighterFiles* ComBattleTest::vaq_ = nullptr;

// A bound for a match that never ends, about eleven minutes at 60 frames a second.
constexpr int32_t kFrameCap = 40000;

TEST_F(ComBattleTest, TheBenchmarkBattleFightsAtLevelFourWithNoInput) {
    Begin(9, kBattleKindBenchmark);
    for (int32_t i = 0; i < 3000; ++i) Frame();
    EXPECT_FALSE(system_->IsFinished());
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_EQ(ComUnit()->GetComSequence(side)->GetState().level, 4) << side;
        EXPECT_LT(Chara()->GetWorld().sides[side].vitality, Testing::kPuppetVitality) << side;
    }
}

TEST_F(ComBattleTest, TwoComputerPlayersFinishAMatchAndRepeatItBySeed) {
    struct Run {
        std::vector<uint64_t> hashes;
        int32_t winner = -1;
        int32_t wins[2] = {0, 0};
    };
    const auto play = [&](int32_t seed) {
        Run run;
        Begin(seed);
        Unit* com = ComUnit();
        // EXPECT is used throughout this lambda because the fatal ASSERT forms need a function
        // returning void, and this one returns a Run.
        EXPECT_NE(com, nullptr);
        run.hashes = RunToEnd(kFrameCap);
        EXPECT_TRUE(system_->IsFinished()) << "seed " << seed;
        EXPECT_EQ(system_->GetResultCode(), 0);
        EXPECT_EQ(com->GetComSequence(0)->GetState().level, 4);
        // The winner and wins are copied into run before Teardown below, since the result belongs
        // to the battle system.
        const BattleResult* result = system_->GetResult();
        run.winner = result->matchWinner;
        for (int32_t side = 0; side < 2; ++side) {
            run.wins[side] = result->sides[side].words[kResultWins];
            const Testing::Behaviour& b = Chara()->GetWorld().behaviour[side];
            EXPECT_TRUE(b.guarded) << side;
        }
        system_->Stop();
        system_->Teardown();
        return run;
    };
    const Run first = play(2026);
    const Run second = play(2026);
    const Run other = play(2027);
    EXPECT_TRUE(first.winner == 0 || first.winner == 1);
    // Of the three rounds Begin asks for, two wins decide the match.
    EXPECT_EQ(first.wins[first.winner], 2);
    // Lengths are compared first, which keeps the loop within both vectors. The loop then stops at
    // the first frame where the runs part and names it.
    ASSERT_EQ(first.hashes.size(), second.hashes.size());
    for (std::size_t i = 0; i < first.hashes.size(); ++i)
        ASSERT_EQ(first.hashes[i], second.hashes[i]) << "frame " << i;
    EXPECT_EQ(first.winner, second.winner);
    // Another seed must give another fight; otherwise equal hashes above could merely mean that
    // the seed has no effect.
    EXPECT_NE(first.hashes, other.hashes);
}

TEST_F(ComBattleTest, ARecordedComputerMatchPlaysBackFrameByFrameFromItsImage) {
    Begin(8080, kBattleKindVersus, 1);
    const std::vector<uint64_t> recorded = RunToEnd(kFrameCap);
    ASSERT_TRUE(system_->IsFinished());
    const int32_t winner = system_->GetResult()->matchWinner;
    system_->Stop();
    system_->Teardown();
    ReplaySystem* replay = ReplaySystem::GetInstance();
    // A match won by two rounds leaves at least two recorded rounds.
    ASSERT_GE(replay->GetRoundCount(), 2);
    uint32_t size = 0;
    ReplayBuildError error = ReplayBuildError::kNone;
    uint8_t* image = replay->BuildImage(0, &size, &error);
    ASSERT_NE(image, nullptr) << static_cast<int>(error);
    // The copy outlives the image, which is freed on the next line, and is what gets loaded after
    // the replay system restarts.
    const std::vector<uint8_t> bytes(image, image + size);
    ReplaySystem::FreeImage(image);

    // Everything is forgotten; the playback's own seed differs, each round takes the image's.
    replay->Shutdown();
    ASSERT_EQ(replay->Init(), 0);
    ASSERT_TRUE(replay->LoadImage(bytes.data(), size));
    request_->Reset();
    // Mode 2 plays back where mode 1 recorded. Seed 1 instead of 8080 shows that the fight follows
    // the image and not the request.
    Begin(1, kBattleKindVersus, 2);
    const std::vector<uint64_t> played = RunToEnd(kFrameCap);
    ASSERT_EQ(played.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(played[i], recorded[i]) << "frame " << i;
    EXPECT_EQ(system_->GetResult()->matchWinner, winner);
}

TEST_F(ComBattleTest, ATrainingRestoreLeavesTheComputersGeneratorRunning) {
    // The computer opponent keeps no snapshot: a restore puts the fight back, and the computer
    // goes on drawing from where its generator stands.
    Begin(555);
    // Waits for 300 fought frames, since the frames before the fight do not count; 2000 frames in
    // total bound the wait.
    for (int32_t i = 0; i < 2000 && Chara()->GetFightFrames() < 300; ++i) Frame();
    ASSERT_GE(Chara()->GetFightFrames(), 300);
    const int32_t seed = ComUnit()->GetRandomSeed();
    ASSERT_TRUE(system_->SaveState());
    for (int32_t i = 0; i < 200; ++i) Frame();
    const int32_t running = ComUnit()->GetRandomSeed();
    // The generator must have moved since the save, or the last check could not tell a rewound
    // seed from a running one.
    ASSERT_NE(running, seed);
    ASSERT_TRUE(system_->RestoreState());
    EXPECT_EQ(ComUnit()->GetRandomSeed(), running);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Com
