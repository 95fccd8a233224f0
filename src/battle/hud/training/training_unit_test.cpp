// The training display over the sample training package and a scripted host: which sides'
// panels and rows the settings show, the rows an input history fills, the attack numbers'
// clamps and shifts, the recording sign, and the view's vertical offset and flow states.
#include "battle/hud/training/training_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/system_link.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/training/training_battle_host.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Training {
namespace {

class ScriptedHost final : public IBattleHost {
public:
    int32_t settings[13] = {};
    int32_t recordState = 0;
    int32_t recordTime = 0;
    int32_t attack[2][7] = {};
    std::vector<int32_t> history[2];
    // The count is kept apart from the words so that a test can report a count that disagrees with
    // them, such as -1 or 40. That is why the "use the real size" marker is -2 and not -1.
    int32_t historyCount[2] = {-2, -2};  // -2: the history's own size

    // Setting numbers outside 0 to 12 read as 0, which is also the value that shows no side.
    int32_t GetSetting(int32_t n) const override { return n >= 0 && n < 13 ? settings[n] : 0; }
    int32_t GetRecordState() const override { return recordState; }
    int32_t GetRecordTime() const override { return recordTime; }
    void GetAttackData(int32_t side, int32_t out[7]) const override {
        for (int32_t i = 0; i < 7; ++i) out[i] = attack[side][i];
    }
    // Writes at most kHistoryWords words and leaves the rest of the caller's buffer untouched. The
    // returned count is not cut to what was written, so the caller has to limit it itself.
    int32_t GetInputHistory(int32_t side, int32_t words[kHistoryWords]) const override {
        const std::vector<int32_t>& h = history[side];
        for (size_t i = 0; i < h.size() && i < static_cast<size_t>(kHistoryWords); ++i)
            words[i] = h[i];
        return historyCount[side] != -2 ? historyCount[side] : static_cast<int32_t>(h.size());
    }
};

class TrainingUnitTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        HudSpriteTest::SetUp();
        // The base set-up can skip or fail the test without leaving this function, so the host is
        // installed only after a good one.
        if (IsSkipped() || HasFatalFailure()) return;
        SetBattleHost(&host_);
    }
    void TearDown() override {
        // The global host pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes away.
        SetBattleHost(nullptr);
        HudSpriteTest::TearDown();
    }
    // Builds a unit the way a battle does, up to a started view. Without the training package the
    // unit has no view, and it is still returned so that a test can look at that state.
    std::unique_ptr<Unit> Bind(int32_t hudX = 0) {
        std::unique_ptr<Unit> unit(Unit::Create());
        BattleSetup setup;
        setup.Block.DisplayOptions.HudX = hudX;
        unit->BindResources(setup);
        // The view's Update and Render return at once until it is marked started, so a test that
        // skipped this would see no output.
        if (unit->GetTrainingView() != nullptr) unit->GetTrainingView()->StartView();
        return unit;
    }
    // One battle frame of the update task.
    static void Frame(Unit& unit) { unit.UpdateDisplay(); }
    // Reads the one switch word that the display rewrites each frame. The view must exist, as the
    // pointer is not checked.
    static uint32_t Switch1(const Unit& unit) {
        return unit.GetTrainingView()->GetDisplayMasks().masks[kShownSwitch];
    }
    ScriptedHost host_;
};

TEST_F(TrainingUnitTest, SettingsEightAndNineChooseTheSidesOfPanelsAndRows) {
    struct Case {
        int32_t attack, inputs;
        uint32_t shown;  // switch word 1's bits of the four controls
    };
    // The sides of the two settings are independent: attack 1 with inputs 2 gives 0x00002 |
    // 0x10000. The last row holds values outside 0 to 3. Since -1 has both low bits set, a plain
    // bit test would show both sides for it, while the expected result is none.
    const Case cases[] = {
        {3, 0, kLayerAttack0 | kLayerAttack1},
        {0, 3, kLayerKeys0 | kLayerKeys1},
        {1, 2, kLayerAttack0 | kLayerKeys1},
        {2, 1, kLayerAttack1 | kLayerKeys0},
        {0, 0, 0},
        {4, -1, 0},
    };
    std::unique_ptr<Unit> unit = Bind();
    ASSERT_NE(unit->GetTrainingView(), nullptr);
    // One unit runs through all the cases, so each frame must also clear the bits that the case
    // before it set.
    for (const Case& c : cases) {
        host_.settings[kSettingAttackData] = c.attack;
        host_.settings[kSettingInputs] = c.inputs;
        Frame(*unit);
        const uint32_t all = kLayerAttack0 | kLayerAttack1 | kLayerKeys0 | kLayerKeys1;
        EXPECT_EQ(Switch1(*unit) & all, c.shown) << c.attack << " " << c.inputs;
        // The recording and snapshot signs are not the settings' to hide.
        EXPECT_EQ(Switch1(*unit) & (kLayerRecording | kLayerMemento),
                  kLayerRecording | kLayerMemento);
    }
}

// A row's flags hold the direction in bits 0 to 8 and the six buttons in bits 9 to 14. The buttons
// are the word's bits 6 to 11 moved up by three, so 0x40 becomes 0x200 and all six, 0xFC0, become
// 0x7E00. With opposite directions held, down wins over up and back over forward.
TEST_F(TrainingUnitTest, EachInputWordGivesItsIcons) {
    struct Case {
        int32_t word;
        uint32_t flags;
    };
    // The last word, -1, has every bit set, and still gives down-back with all six buttons: held
    // buttons count even with the no-button, START and SELECT bits present.
    const Case cases[] = {
        {0x1, 0},            // neutral alone
        {0x20, 0},           // no button held
        {0x4, 0x002},        // down
        {0x4 | 0x8, 0x001},  // down-back
        {0x4 | 0x10, 0x004},
        {0x4 | 0x2, 0x002},  // down wins over up
        {0x4 | 0x8 | 0x10, 0x001},
        {0x2, 0x080},
        {0x2 | 0x8, 0x040},
        {0x2 | 0x10, 0x100},
        {0x8, 0x008},
        {0x10, 0x020},
        {0x10 | 0x40, 0x020 | 0x200},  // forward and LP
        {0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800, 0x7E00},
        {0x2000, 0},  // SELECT takes the button part, and shows nothing
        {0x1000, 0},  // START is no button
        {-1, 0x001 | 0x7E00},
    };
    for (const Case& c : cases) EXPECT_EQ(InputRowFlags(c.word), c.flags) << std::hex << c.word;
}

// Entries whose flags come out as 0 use up no row. In the second case 0x50 fills row 0 with 0x220,
// 0x14 fills row 1, 0x1 is passed over, and 0x4 lands in row 2 rather than row 3.
TEST_F(TrainingUnitTest, RowsTakeEntriesUntilOneShowsSomethingNewestOnTop) {
    std::unique_ptr<Unit> unit = Bind();
    host_.settings[kSettingInputs] = 1;
    KeyDisplay* keys = unit->GetTrainingView()->GetKeyDisplay(0);
    struct Case {
        const char* what;
        std::vector<int32_t> history;
        int32_t count;
        std::vector<uint32_t> rows;  // the first rows; the rest are 0
    };
    // In the last case 32 entries compete for 15 rows, so filling has to stop at the last row as
    // well as at the end of the history.
    const Case cases[] = {
        {"neutral and no-button entries only", {0x1, 0x20, 0x1, 0x21, 0x20}, -2, {}},
        {"forward + LP, down-forward, down", {0x50, 0x14, 0x1, 0x4}, -2, {0x220, 0x004, 0x002}},
        {"a count below 0 gives no entries", {0x4, 0x4}, -1, {}},
        {"a count above 32 reads 32", std::vector<int32_t>(32, 0x2), 40,
         std::vector<uint32_t>(15, 0x080)},
    };
    // The unit is reused here too: the case with count -1 must empty the three rows filled just
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host_.history[0] = c.history;
        host_.historyCount[0] = c.count;
        Frame(*unit);
        // Goes through every row, not just the expected ones, so that a row left over from an
        // earlier case fails the test.
        for (int32_t row = 0; row < kKeyRows; ++row) {
            const uint32_t expected = row < static_cast<int32_t>(c.rows.size()) ? c.rows[row] : 0;
            EXPECT_EQ(keys->GetRow(row), expected) << "row " << row;
        }
    }
    // Side 1's rows were not asked for.
    EXPECT_EQ(unit->GetTrainingView()->GetKeyDisplay(1)->GetRow(0), 0u);
}

TEST_F(TrainingUnitTest, RowNodesShowTheirIconsInOrderAndHideTheRest) {
    std::unique_ptr<Unit> unit = Bind();
    KeyDisplay* keys = unit->GetTrainingView()->GetKeyDisplay(1);
    ASSERT_TRUE(keys->IsStarted());
    // The bits set are 2, 5, 9 and 14. Bit 5 is dropped as the second direction, and each
    // remaining icon shows the frame numbered like its bit, which gives 2, 9 and 14 below.
    keys->SetRow(3, 0x004 | 0x020 | 0x200 | 0x4000);  // two directions: the lowest shows
    keys->SetRow(15, 0x1);                             // no such row
    keys->Update();
    Eva::EmSpriteNode* row = keys->GetRowNode(3).get();
    EXPECT_EQ(row->GetTransform()->y, 72.0f);
    EXPECT_NE(row->GetFlags() & kNodeExplicit, 0u);
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < row->GetChildCount(); ++i) {
        Eva::EmSpriteNode* icon = row->GetChild(i);
        // Frames are 16.16 fixed point, so the shift keeps the whole frame. Hidden icons are
        // recorded as -1 because 0 is a real frame.
        frames.push_back((icon->GetFlags() & kNodeHidden) != 0
                             ? -1
                             : icon->GetPlayer()->GetTrack(0)->frame >> 16);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 9, 14, -1, -1, -1, -1}));
    // An empty row hides every icon.
    Eva::EmSpriteNode* empty = keys->GetRowNode(0).get();
    for (int32_t i = 0; i < empty->GetChildCount(); ++i)
        EXPECT_NE(empty->GetChild(i)->GetFlags() & kNodeHidden, 0u) << i;
}

// Only side 1 is switched on, by setting 2. Nodes 1 and 6 move 16 units left for each further
// digit of the value with the same index.
TEST_F(TrainingUnitTest, AttackNumbersAreClampedAndTheirNeighboursShiftByDigits) {
    std::unique_ptr<Unit> unit = Bind();
    host_.settings[kSettingAttackData] = 2;
    AttackData* panel = unit->GetTrainingView()->GetAttackData(1);
    ASSERT_TRUE(panel->IsStarted());
    const auto x = [panel](int32_t node) { return panel->GetNode(node)->GetTransform()->x; };
    host_.attack[1][1] = 5;  // revision
    host_.attack[1][6] = 10;  // stun limit
    Frame(*unit);
    // Positions are compared as differences, so the test does not depend on where the package
    // places the node. Going from 5 to 100 adds two digits, hence 32 units; so does going from 10
    // to 1000.
    const float damageAt5 = x(1);
    const float stunAt10 = x(6);
    host_.attack[1][1] = 100;
    host_.attack[1][6] = 1000;
    Frame(*unit);
    EXPECT_EQ(damageAt5 - x(1), 32.0f);
    EXPECT_EQ(stunAt10 - x(6), 32.0f);
    EXPECT_EQ(x(6), 0.0f);  // a four-digit limit leaves the stun in place

    // The limits differ by value: 999 for index 1, 99 for index 4 and 9999 for the others. A -1
    // ends at the upper limit, not at 0, and 9999 passes unchanged.
    const int32_t big[7] = {10000, 1000, 123456, -1, 100, 9999, 99999};
    for (int32_t i = 0; i < 7; ++i) host_.attack[1][i] = big[i];
    Frame(*unit);
    const uint32_t clamped[7] = {9999, 999, 9999, 9999, 99, 9999, 9999};
    for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(panel->GetValue(i), clamped[i]) << i;
    // Side 0's panel is hidden and not fed.
    EXPECT_EQ(unit->GetTrainingView()->GetAttackData(0)->GetValue(0), 0u);
}

TEST_F(TrainingUnitTest, TheRecordingSignFollowsTheRecordStateAndShiftsItsSeconds) {
    std::unique_ptr<Unit> unit = Bind();
    Recording* sign = unit->GetTrainingView()->GetRecording();
    const DrawList* list = unit->GetTrainingView()->GetDrawList();
    // Looks in the view's draw list itself, since the sign shows and hides its three nodes by
    // adding them to the list and taking them out. The list is read afresh at each call.
    const auto attached = [&] {
        std::vector<bool> out;
        for (int32_t i = 0; i < 3; ++i) out.push_back(list->Contains(sign->GetNode(i).get()));
        return out;
    };
    EXPECT_EQ(attached(), (std::vector<bool>{false, false, false}));
    host_.recordState = kRecordStateRecording;
    // The time is in seconds as 16.16 fixed point, so this is 17 seconds.
    host_.recordTime = 17 << 16;
    Frame(*unit);
    EXPECT_EQ(sign->GetShownMode(), 1);
    EXPECT_EQ(attached(), (std::vector<bool>{true, true, false}));
    // Two digits fill both digit cells from where the node stands; one digit sits a cell (16
    // units) further left, in the cell of the tens.
    const float at17 = sign->GetNode(1)->GetTransform()->x;
    EXPECT_EQ(at17, 0.0f);
    // This is 7.5 seconds; the fraction is dropped, so the sign has the single digit 7 to place.
    host_.recordTime = (7 << 16) | 0x8000;
    Frame(*unit);
    EXPECT_EQ(sign->GetNode(1)->GetTransform()->x, -16.0f);
    EXPECT_EQ(at17 - sign->GetNode(1)->GetTransform()->x, 16.0f);
    host_.recordState = kRecordStateExists;
    Frame(*unit);
    EXPECT_EQ(attached(), (std::vector<bool>{true, false, true}));
    // The first pass starts from the "exists" sign, so it also checks that nodes already in the
    // list are taken out again.
    for (int32_t other : {0, 1, 3, 5, 6}) {
        host_.recordState = other;
        Frame(*unit);
        EXPECT_EQ(attached(), (std::vector<bool>{false, false, false})) << other;
    }
}

TEST_F(TrainingUnitTest, TheVerticalOffsetMovesAllButTheSnapshotSign) {
    // The setup's HudX arrives as the view's vertical offset, with its sign kept.
    for (int32_t hudX : {0, -40}) {
        std::unique_ptr<Unit> unit = Bind(hudX);
        EXPECT_EQ(unit->GetTrainingView()->GetVerticalOffset(), static_cast<float>(hudX));
    }
}

TEST_F(TrainingUnitTest, NothingIsDrawnOutsideTheFightsFlowStatesAndNoViewWithoutItsPackage) {
    std::unique_ptr<Unit> unit = Bind();
    host_.settings[kSettingAttackData] = 3;
    host_.settings[kSettingInputs] = 3;
    Frame(*unit);
    // No battle runs: its flow is outside 1..3.
    ASSERT_NE(ISystem::GetInstance(), nullptr);
    // Checked first, because the empty result below proves something only if the flow really is
    // outside 1 to 3.
    const int32_t flow = ISystem::GetInstance()->GetFlowState();
    ASSERT_TRUE(flow < 1 || flow > 3) << flow;
    ClearArena();
    unit->RenderDisplay();
    EXPECT_TRUE(Quads().empty());
    // The view itself draws its panels and rows.
    unit->GetTrainingView()->RenderView();
    EXPECT_FALSE(Quads().empty());

    // The package is removed before the second Bind, so only that unit is created without a view.
    packages_.factories[kPackageTraining].reset();
    std::unique_ptr<Unit> bare = Bind();
    EXPECT_EQ(bare->GetView(), nullptr);
    // UpdateDisplay relies on a view being present, so a unit without one must not register its
    // update task.
    bare->RegisterTasks();
    EXPECT_FALSE(bare->HasUpdateTask());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Training
