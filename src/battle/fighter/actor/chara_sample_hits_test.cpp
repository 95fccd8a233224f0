// The sample fighter ZEB's attacks land with its own hit reaction tables: a box record of each
// move, recorded on the opponent as the collision pass records it, is applied in the
// opponent's next frame. Damage comes off the vitality and the reaction the entry names plays:
// a ground hit, a launch, the air knock-out, or the throw's hold, follow-up and fall.
#include <gtest/gtest.h>

#include <string>

#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Testing::HitBattle;

// The first box record of `action` that can hit.
Action::BoxRecord AttackOf(const Action::ActionFile& file, int32_t table, int32_t action) {
    const Action::CommandTables tables =
        Action::GetCommandTables(file.GetActionScript(table, action));
    for (uint32_t t = 0; t < tables.count; ++t) {
        const Action::CommandList list = Action::GetCommandList(tables.At(t));
        if (list.type != Action::kCommandBox) continue;
        for (uint32_t k = 0; k < list.count; ++k) {
            const auto record = Action::ReadRecord<Action::BoxRecord>(list.Record(k));
            if (record.hitKind != 0) return record;
        }
    }
    ADD_FAILURE() << "action " << action << " has no attack box";
    return {};
}

TEST(CharaSampleHitsTest, EachAttackDealsItsDamageAndPlaysItsReaction) {
    const auto path = Command::Testing::SourcePath("data-src/fighters/ZEB.bac.txt");
    if (path.empty()) GTEST_SKIP() << "the sample fighter's source is not found (PRELK_SOURCE_DIR)";
    const std::string text = Command::Testing::ReadFile(path);
    const struct {
        const char* name;
        int32_t action;  // the attacker's move
        int32_t damage;
        StateKind kind;  // the receiver's reaction
        int32_t firstAction, lastAction;
    } cases[] = {
        {"jab", 200, 30, StateKind::HitStun, 128, 136},
        {"straight", 202, 70, StateKind::HitStun, 130, 136},
        {"low kick", 204, 35, StateKind::HitStun, 128, 136},
        {"launcher", 205, 55, StateKind::AirHit, 143, 143},
        {"rising punch", 210, 90, StateKind::AirHit, 192, 192},
        {"throw", 207, 100, StateKind::Stand, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HitBattle battle(text, text);
        Actor& attacker = battle.Fighter(0);
        Actor& receiver = battle.Fighter(1);
        Testing::RunFighterFrames(receiver, 2);
        ASSERT_EQ(receiver.Fields().stateKind, static_cast<int32_t>(StateKind::Stand));
        attacker.ChangeState(static_cast<int32_t>(StateKind::Move), 0, c.action, nullptr);
        const Action::ActionFile* file = attacker.GetEngine()->GetActionFile();
        const Action::BoxRecord record = AttackOf(*file, 0, c.action);
        const int32_t kind = record.hitKind == 2 ? 2 : 3;
        Testing::SetHurtQuad(receiver, kind, 0.5f, 1.0f);
        CollisionPool pool(4, BoxData{});
        BoxEntry* box = Testing::AddAttackBox(&pool, &attacker, record, 0.3f, 1.0f);
        RecordHit(&receiver, box, 1, kind);
        int32_t before = 0;
        receiver.GetVitality(&before);
        Testing::RunFighterFrame(receiver);
        int32_t after = 0;
        receiver.GetVitality(&after);
        EXPECT_EQ((before - after) >> 16, c.damage);
        if (record.hitKind == 2) {
            // The throw's entries name no reaction: the attacker holds the receiver, whose hit
            // stop lasts until the throw's follow-up (216) puts it into its thrown action
            // (144, played from the thrower's script), releases it, and it falls down.
            EXPECT_TRUE(attacker.IsHoldingThrow());
            bool thrown = false;
            bool down = false;
            for (int32_t frame = 0; frame < 90 && !down; ++frame) {
                Testing::RunFighterFrame(attacker);
                Action::DispatchActionEvents(&attacker);
                Testing::RunFighterFrame(receiver);
                Action::DispatchActionEvents(&receiver);
                thrown = thrown ||
                         (receiver.IsHeldInThrow() && receiver.GetEngine()->GetAction() == 144);
                down = receiver.Fields().stateKind == static_cast<int32_t>(StateKind::Down);
            }
            EXPECT_TRUE(thrown) << "attacker in action " << attacker.GetEngine()->GetAction();
            EXPECT_TRUE(down) << "receiver in kind " << receiver.Fields().stateKind;
            continue;
        }
        EXPECT_EQ(receiver.Fields().stateKind, static_cast<int32_t>(c.kind));
        const int32_t reaction = receiver.GetEngine()->GetAction();
        EXPECT_GE(reaction, c.firstAction);
        EXPECT_LE(reaction, c.lastAction);
    }
}

// Guards by height and the armored rush: the receiver's recogniser answers the guard it holds
// (9 standing, 10 crouching), or the receiver plays the armored rush whose first frames carry
// the armor.
TEST(CharaSampleHitsTest, GuardsFollowTheHeightAndTheArmorAbsorbsAtHalfDamage) {
    const auto path = Command::Testing::SourcePath("data-src/fighters/ZEB.bac.txt");
    if (path.empty()) GTEST_SKIP() << "the sample fighter's source is not found (PRELK_SOURCE_DIR)";
    const std::string text = Command::Testing::ReadFile(path);
    const struct {
        const char* name;
        int32_t action;  // the attacker's move
        int32_t guard;   // the guard the receiver holds, -1 none
        int32_t move;    // the receiver's own move, -1 none
        int32_t entry;   // the hit reaction entry applied
        int32_t damage;
        StateKind kind;
        int32_t reaction;  // the receiver's action afterwards
    } cases[] = {
        {"jab against a standing guard", 200, 9, -1, 3, 0, StateKind::GuardStun, 22},
        {"jab against a crouching guard", 200, 10, -1, 4, 0, StateKind::GuardStun, 23},
        {"low kick against a standing guard", 204, 9, -1, 0, 35, StateKind::HitStun, 131},
        // The hits land at the middle height; the receiver of entry 1 still stands, so that
        // height, not the crouch, picks the reaction.
        {"overhead against a crouching guard", 203, 10, -1, 1, 60, StateKind::HitStun, 132},
        {"jab against the armored rush", 200, -1, 212, 3, 15, StateKind::Move, 212},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HitBattle battle(text, text);
        Actor& attacker = battle.Fighter(0);
        Actor& receiver = battle.Fighter(1);
        Testing::FakeRecognizer recognizer;
        if (c.guard >= 0) {
            recognizer.AnswerKind(c.guard);
            receiver.Fields().commandRecognizer = &recognizer;
        }
        Testing::RunFighterFrames(receiver, 2);
        if (c.move >= 0) {
            receiver.ChangeState(static_cast<int32_t>(StateKind::Move), 0, c.move, nullptr);
            Testing::RunFighterFrames(receiver, 2);
        }
        attacker.ChangeState(static_cast<int32_t>(StateKind::Move), 0, c.action, nullptr);
        const Action::BoxRecord record =
            AttackOf(*attacker.GetEngine()->GetActionFile(), 0, c.action);
        Testing::SetHurtQuad(receiver, 3, 0.5f, 1.0f);
        CollisionPool pool(4, BoxData{});
        RecordHit(&receiver, Testing::AddAttackBox(&pool, &attacker, record, 0.3f, 1.0f), 1, 3);
        int32_t before = 0;
        receiver.GetVitality(&before);
        Testing::RunFighterFrame(receiver);
        int32_t after = 0;
        receiver.GetVitality(&after);
        EXPECT_EQ(receiver.Fields().state.hitEntryIndex, c.entry);
        EXPECT_EQ((before - after) >> 16, c.damage);
        EXPECT_EQ(receiver.Fields().stateKind, static_cast<int32_t>(c.kind));
        EXPECT_EQ(receiver.GetEngine()->GetAction(), c.reaction);
        receiver.Fields().commandRecognizer = nullptr;
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
