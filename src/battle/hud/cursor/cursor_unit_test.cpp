// The cursor sub-unit over the sample packages and a battle of the test's own: the player
// cursors the referee shows and the label frames keep, the item cursors the items' states ask
// for, the knife holder's markers, the projection onto the screen, and the two passes and the
// display masks in recorded frames.
#include "battle/hud/cursor/cursor_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/base/battle_setup.h"
#include "battle/base/message.h"
#include "battle/hud/base/hud_messages.h"
#include "battle/hud/base/hud_test_support.h"
#include "battle/hud/cursor/cursor_placement.h"
#include "render/core/em_camera.h"
#include "render/core/em_render_state.h"
#include "ui/sprite/sprite_node.h"

namespace Prelk::Game::Battle::Hud::Cursor {
namespace {

// The sample package: the player marker's quad spans x -12..12 and y -40..-16 around its
// point, the label's -20..20 and -60..-44, the weapon marker's -8..8 and -28..-12 (its motion
// lifts it by up to 4), the knife's -6..6 and -24..-12.
struct Box {
    float left, top, right, bottom;
};
constexpr Box kPlayerBox = {-12.0f, -40.0f, 12.0f, -16.0f};
constexpr Box kLabelBox = {-20.0f, -60.0f, 20.0f, -44.0f};
constexpr Box kKnifeBox = {-6.0f, -24.0f, 6.0f, -12.0f};

// A battle of two fighters before a camera looking down +z from (0, 1, -5).
class FakeBattle final : public IBattleSource {
public:
    FakeBattle() {
        camera.SetEye({0.0f, 1.0f, -5.0f, 1.0f});
        camera.SetTarget({0.0f, 1.0f, 0.0f, 1.0f});
        camera.SetAspect(16.0f / 9.0f);
    }
    Eva::EmCamera* GetCamera() override { return &camera; }
    bool IsItemCursorShown() override { return fightShown; }
    bool HasFighter(int32_t p) override { return fighters[p]; }
    bool GetPartPosition(int32_t p, int32_t part, float out[3]) override {
        lastPart = part;
        for (int32_t i = 0; i < 3; ++i) out[i] = parts[p][i];
        return fighters[p];
    }
    bool GetItem(int32_t p, int32_t slot, ItemInfo* out) override {
        if (!hasItem[p][slot]) return false;
        *out = items[p][slot];
        return true;
    }
    int32_t GetPlayerKind(int32_t p) override { return kinds[p]; }
    int32_t GetFighterId(int32_t p) override { return fighterIds[p]; }

    Eva::EmCamera camera;
    bool fightShown = true;
    bool fighters[2] = {true, true};
    float parts[2][3] = {{-1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    bool hasItem[2][2] = {};
    ItemInfo items[2][2];
    int32_t kinds[2] = {0, 2};
    int32_t fighterIds[2] = {3, 5};
    int32_t lastPart = -1;
};

class CursorUnitTest : public Testing::HudSpriteTest {
protected:
    void SetUp() override {
        Testing::HudSpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        unit_.reset(Unit::Create());
        unit_->SetBattleSource(&battle_);
        unit_->BindResources(BattleSetup{});
        view_ = unit_->GetCursorView();
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(view_->StartView());
    }
    void TearDown() override {
        unit_.reset();
        Testing::HudSpriteTest::TearDown();
    }
    void Send(int32_t type, int32_t player, int32_t itemPlayer = 0, int32_t slot = 0) {
        const int32_t words[3] = {player, itemPlayer, slot};
        unit_->Receive(CursorMessage(type, words, 3));
    }
    // One frame of the update task: following the battle, then the view.
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) view_->UpdateView();
    }
    void PutItem(int32_t p, int32_t slot, int32_t kind, int32_t state, float x) {
        battle_.hasItem[p][slot] = true;
        battle_.items[p][slot] = ItemInfo{kind, state, {x, 0.5f, 0.0f}};
    }
    std::vector<Eva::Testing::Quad> Drawn() {
        ClearArena();
        view_->Render();
        return Eva::Testing::ArenaQuads(arena_, true);
    }
    // The screen point of a world point, as the cursors place it.
    static void Screen(const float point[3], Eva::EmCamera* camera, float* px, float* py) {
        const Projected p = Project(camera, point);
        *px = (p.x + 1.0f) * 0.5f * 1280.0f;
        *py = (0.5f - 0.5f * p.y) * 720.0f;
    }
    // With u at or above 0, the quad's left texture edge too.
    static bool HasBox(const std::vector<Eva::Testing::Quad>& quads, float px, float py,
                       const Box& box, float u = -1.0f) {
        return std::any_of(quads.begin(), quads.end(), [&](const Eva::Testing::Quad& q) {
            return (u < 0.0f || std::fabs(q[0].u - u) < 1e-4f) &&
                   std::fabs(q[0].x - (px + box.left)) < 0.5f &&
                   std::fabs(q[0].y - (py + box.top)) < 0.5f &&
                   std::fabs(q[3].x - (px + box.right)) < 0.5f &&
                   std::fabs(q[3].y - (py + box.bottom)) < 0.5f;
        });
    }

    FakeBattle battle_;
    std::unique_ptr<Unit> unit_;
    Cursor::View* view_ = nullptr;
};

TEST_F(CursorUnitTest, OnlyTheControllersCursorStaysAndFollowsPart36) {
    // Player 0 at the controls against the computer: label frames 4 and 2.
    Send(kShowChara, 0);
    Send(kShowChara, 1);
    EXPECT_TRUE(view_->IsCharaShown(0));
    EXPECT_TRUE(view_->IsCharaShown(1));
    Frames(1);
    EXPECT_TRUE(view_->IsCharaShown(0));
    EXPECT_FALSE(view_->IsCharaShown(1));
    EXPECT_EQ(battle_.lastPart, kFollowedPart);
    EXPECT_EQ(view_->GetChara(0)->GetLabelFrame(), 4);

    float px = 0.0f, py = 0.0f;
    Screen(battle_.parts[0], &battle_.camera, &px, &py);
    EXPECT_LT(px, 640.0f);  // left of the centre, at the camera's height
    EXPECT_NEAR(py, 360.0f, 1e-3f);
    std::vector<Eva::Testing::Quad> quads = Drawn();
    // The marker and the label show label frame 4: the cell from 160/255 across.
    EXPECT_TRUE(HasBox(quads, px, py, kPlayerBox, 160.0f / 255.0f));
    EXPECT_TRUE(HasBox(quads, px, py, kLabelBox, 160.0f / 255.0f));
    EXPECT_EQ(view_->GetChara(0)->GetNode()->GetFlags() & Eva::kEmSpriteExplicitTransform,
              Eva::kEmSpriteExplicitTransform);

    // The fighter moves; the cursor goes with it.
    battle_.parts[0][0] = 0.5f;
    battle_.parts[0][1] = 2.0f;
    Frames(1);
    Screen(battle_.parts[0], &battle_.camera, &px, &py);
    EXPECT_TRUE(HasBox(Drawn(), px, py, kPlayerBox));

    // Hiding messages: one player, then both.
    Send(kHideChara, 0);
    EXPECT_FALSE(view_->IsCharaShown(0));
    Send(kShowChara, 0);
    Send(kHideBothCharas, 0);
    EXPECT_FALSE(view_->IsCharaShown(0));
    Frames(1);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(CursorUnitTest, TwoPlayersAtTheControlsLoseTheirCursorsAtTheNextUpdate) {
    for (const auto& kinds : {std::array<int32_t, 2>{0, 0}, std::array<int32_t, 2>{0, 3}}) {
        battle_.kinds[0] = kinds[0];
        battle_.kinds[1] = kinds[1];
        Send(kShowChara, 0);
        Send(kShowChara, 1);
        Frames(1);
        EXPECT_FALSE(view_->IsCharaShown(0)) << kinds[1];
        EXPECT_FALSE(view_->IsCharaShown(1)) << kinds[1];
    }
    // Without a fighter the player is skipped, cursor and all.
    battle_.kinds[1] = 2;
    battle_.fighters[0] = false;
    Send(kShowChara, 0);
    Frames(1);
    EXPECT_TRUE(view_->IsCharaShown(0));
}

TEST_F(CursorUnitTest, AnItemOnTheFloorGetsItsCursorWhileTheFightIsShown) {
    PutItem(0, 1, 2, kItemCursorState, 1.0f);
    battle_.fightShown = false;
    Frames(1);
    EXPECT_FALSE(view_->IsItemShown(0, 1));
    battle_.fightShown = true;
    Frames(1);
    EXPECT_TRUE(view_->IsItemShown(0, 1));
    EXPECT_EQ(view_->GetItem(0, 1)->GetKind(), kWeaponMarker);
    EXPECT_EQ(view_->GetItem(0, 1)->GetLabelFrame(), 4);
    // The item's layer: slot 1 of player 0.
    EXPECT_EQ(view_->GetItem(0, 1)->GetLayer(), 0x4u);
    EXPECT_EQ(view_->GetItem(1, 0)->GetLayer(), 0x20000u);
    EXPECT_EQ(view_->GetChara(1)->GetLayer(), 0x10000u);

    // Placed 0.15 above the item.
    const float lifted[3] = {1.0f, 0.65f, 0.0f};
    const Projected p = Project(&battle_.camera, lifted);
    EXPECT_FLOAT_EQ(view_->GetItem(0, 1)->GetX(), p.x);
    EXPECT_FLOAT_EQ(view_->GetItem(0, 1)->GetY(), p.y);

    // Any other state, or an unknown kind, takes the cursor away; a message cannot keep it.
    struct Case {
        int32_t kind, state;
        bool shown;
    } cases[] = {{2, 1, false}, {4, 2, true}, {0, 2, true}, {5, 2, false}, {-1, 2, false}};
    for (const Case& c : cases) {
        PutItem(0, 1, c.kind, c.state, 1.0f);
        Send(kShowItem, 0, 0, 1);
        Frames(1);
        EXPECT_EQ(view_->IsItemShown(0, 1), c.shown) << c.kind << " " << c.state;
    }
    // Between two frames the messages switch item cursors; slots and players past 1 do nothing.
    Send(kHideItem, 0, 0, 1);
    EXPECT_FALSE(view_->IsItemShown(0, 1));
    Send(kShowItem, 0, 1, 0);
    EXPECT_TRUE(view_->IsItemShown(1, 0));
    Send(kShowItem, 0, 1, 2);
    Send(kShowItem, 0, 2, 0);
    Send(kShowChara, 5);
    Send(kHideAllItems, 0);
    EXPECT_FALSE(view_->IsItemShown(1, 0));
    EXPECT_FALSE(view_->IsItemShown(1, 2));
    EXPECT_EQ(view_->GetItem(2, 0), nullptr);
    EXPECT_FALSE(view_->IsCharaShown(5));
}

TEST_F(CursorUnitTest, PlayersAndItemSlotsOutsideZeroAndOneAreIgnored) {
    // Which cursors are shown: both players', then the four item cursors.
    const auto shown = [&] {
        std::string out;
        for (int32_t p = 0; p < 2; ++p) out += view_->IsCharaShown(p) ? 'c' : '-';
        for (int32_t p = 0; p < 2; ++p)
            for (uint32_t slot = 0; slot < 2; ++slot)
                out += view_->IsItemShown(p, slot) ? 'i' : '-';
        return out;
    };
    struct Case {
        int32_t type, player, itemPlayer, slot;
    };
    constexpr int32_t kBig = 0x7FFFFFFF;
    // Hiding a cursor that does not exist hides none of the others.
    Send(kShowChara, 0);
    Send(kShowChara, 1);
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t slot = 0; slot < 2; ++slot) Send(kShowItem, 0, p, slot);
    ASSERT_EQ(shown(), "cciiii");
    const Case hides[] = {{kHideChara, 2, 0, 0},  {kHideChara, -1, 0, 0}, {kHideChara, kBig, 0, 0},
                          {kHideItem, 0, 2, 0},   {kHideItem, 0, -1, 1},  {kHideItem, 0, 0, 2},
                          {kHideItem, 0, 1, -1},  {kHideItem, 0, 1, kBig}};
    for (const Case& c : hides) {
        Send(c.type, c.player, c.itemPlayer, c.slot);
        EXPECT_EQ(shown(), "cciiii") << c.type << " " << c.player << " " << c.itemPlayer << " "
                                     << c.slot;
    }
    // Showing one shows none of the others, and nothing is drawn.
    Send(kHideBothCharas, 0);
    Send(kHideAllItems, 0);
    ASSERT_EQ(shown(), "------");
    const Case shows[] = {{kShowChara, 2, 0, 0}, {kShowChara, -1, 0, 0}, {kShowChara, kBig, 0, 0},
                          {kShowItem, 0, 2, 0},  {kShowItem, 0, -1, 1},  {kShowItem, 0, 0, 2},
                          {kShowItem, 0, 1, -1}, {kShowItem, 0, 1, kBig}};
    for (const Case& c : shows) {
        Send(c.type, c.player, c.itemPlayer, c.slot);
        Frames(1);
        EXPECT_EQ(shown(), "------") << c.type << " " << c.player << " " << c.itemPlayer << " "
                                     << c.slot;
        EXPECT_TRUE(Drawn().empty()) << c.type << " " << c.player << " " << c.itemPlayer;
    }
}

TEST_F(CursorUnitTest, TheKnifeHolderGetsKnifeMarkersWithoutLabels) {
    battle_.fighterIds[1] = kKnifeFighter;
    PutItem(1, 0, 4, kItemCursorState, 1.0f);
    PutItem(0, 0, 1, kItemCursorState, -1.0f);
    Frames(2);
    ASSERT_TRUE(view_->IsItemShown(1, 0));
    ASSERT_TRUE(view_->IsItemShown(0, 0));
    EXPECT_EQ(view_->GetItem(1, 0)->GetKind(), kKnifeMarker);
    EXPECT_EQ(view_->GetItem(0, 0)->GetKind(), kWeaponMarker);
    // The computer's knife: no label drawn, the marker on the lifted point (its motion starts
    // at rest).
    const float knifePoint[3] = {1.0f, 0.65f, 0.0f};
    float px = 0.0f, py = 0.0f;
    Screen(knifePoint, &battle_.camera, &px, &py);
    view_->GetItem(1, 0)->Stop();
    ASSERT_EQ(view_->GetItem(1, 0)->Start(), 1u);
    view_->Update();
    const std::vector<Eva::Testing::Quad> quads = Drawn();
    EXPECT_TRUE(HasBox(quads, px, py, kKnifeBox));
    EXPECT_FALSE(HasBox(quads, px, py, kLabelBox));
    // The weapon's label shows its player's frame (4), the knife's label is hidden.
    const Eva::EmSpriteNode* weaponLabel = view_->GetItem(0, 0)->GetLabel()->GetNode().get();
    const Eva::EmSpriteNode* knifeLabel = view_->GetItem(1, 0)->GetLabel()->GetNode().get();
    EXPECT_EQ(weaponLabel->GetFlags() & Eva::kEmSpriteHidden, 0u);
    EXPECT_NE(knifeLabel->GetFlags() & Eva::kEmSpriteHidden, 0u);
    // A holder that changes turns a running weapon cursor into a knife marker at once.
    view_->ShowItem(0, 0, true, 4);
    EXPECT_EQ(view_->GetItem(0, 0)->GetKind(), kKnifeMarker);
    EXPECT_TRUE(view_->IsItemShown(0, 0));
    EXPECT_TRUE(view_->GetDrawList()->Contains(view_->GetItem(0, 0)->GetKnifeNode()));
    EXPECT_FALSE(view_->GetDrawList()->Contains(view_->GetItem(0, 0)->GetWeaponNode()));
}

TEST_F(CursorUnitTest, PassesMasksAndPointsBehindTheCamera) {
    PutItem(0, 0, 0, kItemCursorState, 1.0f);
    PutItem(1, 1, 0, kItemCursorState, -1.0f);
    Send(kShowChara, 0);
    Frames(2);
    const size_t all = Drawn().size();
    // Player cursor and label, two weapon markers and their labels.
    EXPECT_EQ(all, 6u);
    // Items first at order 0, the player cursors over them at order 1.
    std::vector<uint32_t> keys;
    for (const Afx::CommandListEntry* e = arena_.GetListBegin(); e != arena_.GetListEnd(); ++e)
        keys.push_back(e->sortKey);
    const auto items = std::find(keys.begin(), keys.end(), Eva::EmPackSortKey({3, 33, 12, 0}));
    const auto charas = std::find(keys.begin(), keys.end(), Eva::EmPackSortKey({3, 33, 12, 1}));
    ASSERT_NE(items, keys.end());
    ASSERT_NE(charas, keys.end());
    EXPECT_LT(items - keys.begin(), charas - keys.begin());

    // Mask 0 through bit 0x08 hides all six; they keep following and come back with it.
    unit_->Receive(DisplayMessage(kDisplayCursor, 0, kMaskFlow));
    EXPECT_TRUE(Drawn().empty());
    unit_->Receive(DisplayMessage(0x10, 1, kMaskFlow));
    EXPECT_TRUE(Drawn().empty());
    battle_.parts[0][0] = 0.0f;
    Frames(1);
    EXPECT_NEAR(view_->GetChara(0)->GetX(), 0.0f, 1e-6f);
    unit_->Receive(DisplayMessage(-1, 1, kMaskFlow));
    EXPECT_EQ(Drawn().size(), all);

    // The fighter's point behind the camera: its cursor stays shown but is not drawn until the
    // point is in front again.
    battle_.parts[0][2] = -9.0f;
    Frames(1);
    EXPECT_TRUE(view_->IsCharaShown(0));
    EXPECT_FALSE(view_->GetChara(0)->IsInView());
    EXPECT_EQ(Drawn().size(), all - 2);
    battle_.parts[0][2] = 0.0f;
    Frames(1);
    EXPECT_EQ(Drawn().size(), all);

    // Stopped with the battle: nothing runs or draws until shown again.
    unit_->UnregisterTasks();
    EXPECT_FALSE(view_->IsCharaShown(0));
    EXPECT_FALSE(view_->IsItemShown(0, 0));
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(CursorUnitTest, NoViewWithoutBothPackages) {
    for (int32_t missing : {kPackageCursor, kPackageCursorText}) {
        auto kept = packages_.factories[missing];
        packages_.factories[missing].reset();
        std::unique_ptr<Unit> unit(Unit::Create());
        unit->BindResources(BattleSetup{});
        EXPECT_EQ(unit->GetCursorView(), nullptr) << missing;
        packages_.factories[missing] = kept;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud::Cursor
