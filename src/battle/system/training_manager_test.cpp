// The training manager: settings and their limits, the input display's history over real
// recognisers in a running battle, the record clock at normal and slow speed, the damage
// figures, and the snapshot that restores the display but not the settings.
#include "battle/system/training_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "battle/command/command.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/passes/render_services.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Training {
namespace {

using Command::CommandImpl;

// Raw input bits as the tests feed them to the recognisers. The history stores the recogniser's
// own bits instead, so expectations compare with the Command::kBit values and not with these.
constexpr uint32_t kLeft = 0x4;
constexpr uint32_t kRight = 0x8;
constexpr uint32_t kLp = 0x10;
constexpr uint32_t kMk = 0x80;

// The manager is one process-wide instance, so a setting or record state left by one test would
// reach the next. Resetting on both sides of a test also covers one that ends early on a failed
// assertion.
class TrainingSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { manager_->Reset(); }
    void TearDown() override { manager_->Reset(); }
    Manager* manager_ = Manager::GetInstance();
};

TEST_F(TrainingSettingsTest, DefaultsResetsAndIndicesOutsideTheTable) {
    // Three settings have a default other than zero: the starting vitality (5) is 8, the
    // computer's difficulty (10) is 3 and the damage level (11) is 1.
    const int32_t defaults[kSettingCount] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
    // 100 + i differs from each default and from its neighbours, so a reset that goes too far or
    // stops short shows up at the exact index.
    for (int32_t i = 0; i < kSettingCount; ++i) manager_->SetSetting(i, 100 + i);
    // The argument is the last index to reset, not a count: 0 resets one setting and returns 1,
    // and 5 below resets settings 0..5 and returns 6, leaving 106 in setting 6.
    EXPECT_EQ(manager_->ResetSettings(0), 1);
    EXPECT_EQ(manager_->GetSetting(0), 0);
    EXPECT_EQ(manager_->GetSetting(1), 101) << "only setting 0";
    EXPECT_EQ(manager_->ResetSettings(5), 6);
    EXPECT_EQ(manager_->GetSetting(5), 8);
    EXPECT_EQ(manager_->GetSetting(6), 106);
    EXPECT_EQ(manager_->ResetSettings(kResetAllSettings), kSettingCount);
    for (int32_t i = 0; i < kSettingCount; ++i)
        EXPECT_EQ(manager_->GetSetting(i), defaults[i]) << i;

    // Outside 0..12 (and 14 for the reset): nothing is written, reads answer 0.
    manager_->SetSetting(3, 2);
    // 13 is one past the last index. 14 means "all" to ResetSettings alone; as an index it is out
    // of range like the rest.
    for (int32_t index : {-1, 13, 14, 1000}) {
        manager_->SetSetting(index, 77);
        EXPECT_EQ(manager_->GetSetting(index), 0) << index;
    }
    // 13 lies between the last index and the reset-all value and must not be taken for either.
    // Setting 3, whose default is 0, still holding 2 shows that no reset happened.
    for (int32_t n : {-1, 13, 15}) EXPECT_EQ(manager_->ResetSettings(n), 0) << n;
    EXPECT_EQ(manager_->GetSetting(3), 2);
}

TEST_F(TrainingSettingsTest, TheRecordClockCountsBattleTime) {
    System* system = System::GetInstance();
    // Runs one recording from its start until the state leaves kRecording, and returns how many
    // updates that took at the given frame step.
    const auto framesUntilTimeUp = [&](int32_t step) {
        system->SetFrameStep(step);
        // Entering the recording state refills the clock. The second run relies on this, since the
        // first leaves the state at time up with nothing remaining.
        manager_->SetRecordState(kRecording);
        int32_t remaining = 0;
        manager_->GetRecordTime(&remaining);
        EXPECT_EQ(remaining, 10 * kFixedOne);
        int32_t frames = 0;
        // The 5000 limit turns a clock that never runs out into a failed count instead of an
        // endless loop; the longest run expected here takes 1200 updates.
        while (manager_->GetRecordState() == kRecording && frames < 5000) {
            manager_->Update();
            ++frames;
            manager_->GetRecordTime(&remaining);
            // At normal speed the display reads 10 for the first frame, 9 after 60 frames.
            const int32_t shown[] = {0, 10, 9, 1};
            // Slot 0 is filler, as the loop starts at 1. Seconds round up: after 1 frame 9.98 are
            // left and read 10, after 60 exactly 9 are left, and after 599 the last sixtieth of a
            // second still reads 1.
            const int32_t at[] = {0, 1, 60, 599};
            for (int k = 1; k < 4; ++k) {
                // The table holds for normal speed only: at half speed, 60 updates are 30 battle
                // frames, leaving 9.5 seconds, which would read 10.
                if (step == kFixedOne && frames == at[k]) {
                    EXPECT_EQ(remaining, shown[k] * kFixedOne) << frames;
                }
            }
        }
        EXPECT_EQ(remaining, 0);
        return frames;
    };
    // Ten seconds at 60 frames a second are 600 updates of one frame each; with half a frame per
    // update the same time takes 1200.
    EXPECT_EQ(framesUntilTimeUp(kFixedOne), 600);
    EXPECT_EQ(manager_->GetRecordState(), kRecordTimeUp);
    EXPECT_EQ(framesUntilTimeUp(kFixedOne / 2), 1200) << "slow motion stretches it";
    // The step belongs to the shared battle system, so it goes back to normal for the loops below
    // and for later tests.
    system->SetFrameStep(kFixedOne);

    // Entering recording again restarts the clock; other states leave it alone.
    manager_->SetRecordState(kRecording);
    // 100 frames leave about 8.3 seconds, which would read 9, so the 10 read after entering
    // recording again proves the restart.
    for (int i = 0; i < 100; ++i) manager_->Update();
    manager_->SetRecordState(kRecording);
    int32_t remaining = 0;
    manager_->GetRecordTime(&remaining);
    EXPECT_EQ(remaining, 10 * kFixedOne);
    manager_->SetRecordState(kPlaybackRequested);
    // 700 frames exceed the 600 of a full recording. If the clock also ran in this state, the
    // state would have changed to time up.
    for (int i = 0; i < 700; ++i) manager_->Update();
    EXPECT_EQ(manager_->GetRecordState(), kPlaybackRequested);
    manager_->ResetRecordState();
    EXPECT_EQ(manager_->GetRecordState(), kRecordIdle);
}

// A command unit that owns real recognisers fed by the test.
class TestCommandUnit final : public IUnit, public Command::ICommandSource {
public:
    // The recognisers reach the fighters through the host, so each puppet fighter is hooked into
    // it under its side.
    TestCommandUnit() {
        for (int side = 0; side < 2; ++side) {
            commands_[side] = std::make_unique<CommandImpl>(side, &host_);
            host_.fighters[side] = &fighters_[side];
        }
    }
    Command::ICommand* GetCommand(int32_t side) const override {
        return side == 0 || side == 1 ? commands_[side].get() : nullptr;
    }
    CommandImpl& Get(int side) { return *commands_[side]; }
    // The unit made most recently, without ownership. The battle system calls the creator itself,
    // so this pointer is how the fixture gets at the recognisers.
    static TestCommandUnit* last;

private:
    // Members are destroyed in reverse order, so the recognisers go before the host they were
    // given a pointer to. Keep commands_ last.
    Command::Testing::TestHost host_;
    Command::Testing::PuppetFighter fighters_[2];
    std::unique_ptr<CommandImpl> commands_[2];
};
TestCommandUnit* TestCommandUnit::last = nullptr;

IUnit* CreateTestCommandUnit() {
    TestCommandUnit::last = new TestCommandUnit();
    return TestCommandUnit::last;
}

// A fighter that reports damage figures.
class DamageActor final : public Chara::IActor, public IDamageSource {
public:
    bool IsScriptedActionFinished() const override { return true; }
    void ResetTransientState() override {}
    // Three figures carry a fraction (120.75, 450.5 and 80.9) so that the test can tell dropping
    // the fraction from rounding, which would give 121 and 81.
    DamageFigures GetDamageFigures() const override {
        DamageFigures figures;
        figures.lastDamage = Fixed16::FromFloat(120.75f);
        figures.lastDamagePercent = Fixed16::FromInt(12);
        figures.comboDamage = Fixed16::FromInt(300);
        figures.maxComboDamage = Fixed16::FromFloat(450.5f);
        figures.maxComboHits = 7;
        figures.stun = Fixed16::FromFloat(80.9f);
        figures.stunMax = Fixed16::FromInt(1000);
        return figures;
    }
};

class DamageCharaUnit final : public Chara::IUnit {
public:
    Chara::IActor* GetActor(int32_t side) const override {
        // Side 0 stays empty on purpose, to exercise the case of a side without a fighter.
        return side == 1 ? const_cast<DamageActor*>(&actor_) : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}

private:
    DamageActor actor_;
};

IUnit* CreateDamageCharaUnit() {
    return new DamageCharaUnit();
}

// A training battle whose command unit holds two recognisers.
class TrainingBattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        Eva::EmAssetSignList::SetForTesting({});
        RenderPass::ResetForTesting();
        manager_->Reset();
        system_ = System::GetInstance();
        ASSERT_EQ(system_->Initialize(), 0);
        // The creators go in before Setup and Load, during which the battle makes its units.
        System::SetUnitCreator(kUnitCommand, &CreateTestCommandUnit);
        System::SetUnitCreator(kUnitChara, &CreateDamageCharaUnit);
        request_ = Request::Create(nullptr, -1);
        ASSERT_NE(request_, nullptr);
        request_->SetBattleKind(kBattleKindTraining);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
        system_->SetFrameStep(kFixedOne);
        ASSERT_NE(system_->Setup(request_), nullptr);
        bool loaded = false;
        // Loading proceeds over several calls, and the limit of ten makes a load that never
        // finishes fail the test instead of hanging it.
        for (int i = 0; i < 10 && !loaded; ++i) loaded = system_->Load();
        ASSERT_TRUE(loaded);
        ASSERT_NE(TestCommandUnit::last, nullptr);
        units_ = TestCommandUnit::last;
        // Comes last so that the tests count entries and frames from here, whatever happened
        // during setup.
        manager_->ClearInputHistory();
    }
    void TearDown() override {
        // The battle shuts down first, while its request, loaders and working folder still exist;
        // the pointer to its command unit is dropped afterwards.
        system_->Shutdown();
        System::SetUnitCreator(kUnitCommand, nullptr);
        System::SetUnitCreator(kUnitChara, nullptr);
        TestCommandUnit::last = nullptr;
        request_->Destroy();
        LoaderTraverser::SetLoaders({});
        Eva::EmAssetSignList::ResetForTesting();
        workingFolder_.reset();
        manager_->Reset();
    }

    // One frame for both sides, then the manager's step.
    void Frame(uint32_t side0, uint32_t side1 = 0) {
        // Both recognisers take their input before the manager's update, which reads them. The
        // other way round, the history would record the frame before.
        units_->Get(0).Feed(side0);
        units_->Get(1).Feed(side1);
        manager_->Update();
    }
    InputHistoryRecord History(int32_t side) {
        InputHistoryRecord record{};
        manager_->GetInputHistory(side, &record);
        return record;
    }

    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
    System* system_ = nullptr;
    Request* request_ = nullptr;
    TestCommandUnit* units_ = nullptr;
    Manager* manager_ = Manager::GetInstance();
};

TEST_F(TrainingBattleTest, HeldDirectionsAndEachNewPressMakeEntries) {
    for (int frame = 0; frame < 30; ++frame) Frame(kRight);
    for (int frame = 30; frame < 45; ++frame) Frame(kRight | kLp);
    Frame(0);
    const InputHistoryRecord record = History(0);
    // Newest first: the return to neutral 15 frames after the press, the LP press at frame 30 with
    // right held, then right itself.
    ASSERT_EQ(record.count, 3);
    EXPECT_EQ(record.words[0], 0);
    EXPECT_EQ(record.frames[0], 15);
    EXPECT_EQ(record.words[1], Command::kBitRight | Command::kBitLp);
    EXPECT_EQ(record.frames[1], 30);
    EXPECT_EQ(record.words[2], Command::kBitRight);
    EXPECT_EQ(record.frames[2], 0) << "counted from the clearing";
    EXPECT_EQ(History(1).count, 0) << "side 1 stayed neutral";
    EXPECT_EQ(History(2).count, 0);

    // LP tapped twice is two entries; holding it, or letting go of it, adds none. A press
    // merged into the next frame's press counts again.
    manager_->ClearInputHistory();
    Frame(kLp);
    Frame(0);
    Frame(kLp);
    for (int i = 0; i < 10; ++i) Frame(kLp);
    EXPECT_EQ(History(0).count, 2);
    Frame(0);
    Frame(kLp);
    // MK arrives one frame after LP, and the recogniser reports both as new, so LP appears in two
    // entries in a row.
    Frame(kLp | kMk);
    const InputHistoryRecord merged = History(0);
    ASSERT_EQ(merged.count, 4);
    EXPECT_EQ(merged.words[0], Command::kBitLp | Command::kBitMk);
    EXPECT_EQ(merged.words[1], Command::kBitLp);
    // Since the second tap: ten held frames, one released and the new press make 12.
    EXPECT_EQ(merged.frames[1], 12);
}

TEST_F(TrainingBattleTest, OnlyTheNewest31EntriesAreKept) {
    // Each frame changes the direction and so makes an entry: 40 in all, of which the nine oldest
    // are overwritten.
    for (int i = 0; i < 40; ++i) Frame(i % 2 == 0 ? kLeft : kRight);
    const InputHistoryRecord record = History(0);
    ASSERT_EQ(record.count, 31);
    // Entry i comes from frame 39 - i: entry 0 is frame 39, odd and so right, and entry 30 is
    // frame 9.
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(record.words[i], (39 - i) % 2 == 0 ? Command::kBitLeft : Command::kBitRight) << i;
    EXPECT_EQ(record.frames[0], 1);
}

TEST_F(TrainingBattleTest, ASnapshotRestoresTheDisplayButNotTheSettings) {
    Frame(kRight);
    Frame(kRight | kLp);
    const InputHistoryRecord before = History(0);
    manager_->SetSetting(kSettingDummyGuard, 2);
    ASSERT_EQ(manager_->SaveMemento(kTrainingMementoKey), 1);

    // Side 1 holds MK here and so gains an entry after the snapshot; its count of 0 after the
    // restore shows that both sides' histories come back.
    for (int i = 0; i < 12; ++i) Frame(i % 2 == 0 ? kLeft : 0, kMk);
    manager_->SetSetting(kSettingDummyGuard, 3);
    manager_->SetRecordState(kRecordExists);
    ASSERT_EQ(manager_->RestoreMemento(kTrainingMementoKey), 1);

    const InputHistoryRecord after = History(0);
    ASSERT_EQ(after.count, before.count);
    for (int i = 0; i < before.count; ++i) {
        EXPECT_EQ(after.words[i], before.words[i]);
        EXPECT_EQ(after.frames[i], before.frames[i]);
    }
    EXPECT_EQ(History(1).count, 0);
    EXPECT_EQ(manager_->GetSetting(kSettingDummyGuard), 3);
    EXPECT_EQ(manager_->GetRecordState(), kRecordExists);
    // Nothing was saved under this key, so the restore reports 0.
    EXPECT_EQ(manager_->RestoreMemento(GameMementoKey{4, 4}), 0);
}

TEST_F(TrainingBattleTest, DamageFiguresComeFromTheFighter) {
    // The -1 values are markers: a write to the array for the empty side would replace them.
    int32_t out[7] = {-1, -1, -1, -1, -1, -1, -1};
    manager_->GetDamageInfo(0, out);
    EXPECT_EQ(out[0], -1) << "no fighter on side 0: untouched";
    manager_->GetDamageInfo(1, out);
    const int32_t expected[7] = {120, 12, 300, 450, 7, 80, 1000};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

}  // namespace
}  // namespace Prelk::Game::Battle::Training
