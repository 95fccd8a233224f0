// The signal system in a battle of two fighters: classes and banks, one random draw per entry,
// the owner gates, the request's parameter words, the system handlers and the variants, played
// into recording containers from tables compiled for the test.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_hit_test_support.h"
#include "battle/testing/world_battle_test_support.h"
#include "battle/world/vfx/vfx_bvs_compiler.h"
#include "battle/world/vfx/vfx_color_fade.h"
#include "battle/world/vfx/vfx_signal_system.h"
#include "battle/world/vfx/vfx_test_support.h"
#include "engine/em_random.h"
#include "render/core/em_camera.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

using Battle::Testing::WorldBattle;

const std::string kScript = Chara::Testing::FighterScriptWith("");

// A container that keeps what it is asked.
class RecordingContainer final : public IContainer {
public:
    explicit RecordingContainer(int32_t kind) : kind_(kind) {}
    struct Emitted {
        uint32_t id;
        SpawnRequest request;
        const EffectRecord* record;
    };
    struct Call {
        std::string what;
        uint32_t a = 0;
        int32_t b = 0;
        const void* owner = nullptr;
    };
    void Init(int32_t) override {}
    void SetBattleSetup(const BattleSetup*) override {}
    void Shutdown() override {}
    int32_t GetKind() const override { return kind_; }
    void SetVisibleByFlags(uint32_t mask, bool visible) override {
        calls.push_back({"visible", mask, visible ? 1 : 0});
    }
    void StopByOwner(uint32_t bits, const Action::Actor* owner, int32_t attachment) override {
        calls.push_back({"stop", bits, attachment, owner});
    }
    void ClearTransient() override { calls.push_back({"transient"}); }
    void ClearAll() override {}
    void UpdateAll(const Eva::EmCamera*) override {}
    void DrawAll(const Eva::EmCamera*) override {}
    int32_t Emit(uint32_t id, const SpawnRequest& request, const EffectRecord* record,
                 const Eva::EmCamera*) override {
        emitted.push_back({id, request, record});
        return static_cast<int32_t>(emitted.size()) - 1;
    }
    void KillByHandle(int32_t, int32_t) override {}
    void KillById(uint32_t id, int32_t player, int32_t flag) override {
        calls.push_back({"kill", id, player * 16 + flag});
    }
    Effect* Get(int32_t) override { return nullptr; }
    void SaveSnapshot(const GameMementoKey&) override {}
    void RestoreSnapshot(const GameMementoKey&) override {}

    std::vector<Emitted> emitted;
    std::vector<Call> calls;

private:
    int32_t kind_;
};

// A fighter whose effect queries a test sets.
class ScriptedFighter final : public Chara::Actor {
public:
    explicit ScriptedFighter(int32_t side) : Chara::Actor(side) {}
    int32_t GetOccupiedCount() const override { return occupied; }
    int32_t QueryEffectGate(int32_t) const override { return gate; }
    bool IsAlternateForm() const override { return alternate; }
    int32_t GetStanceIndex() const override { return stance; }
    int32_t occupied = 0;
    int32_t gate = 1;
    bool alternate = false;
    int32_t stance = 0;
};

// An effect actor as the signals see it.
class EffectOwner final : public Action::Actor {
public:
    int32_t GetActorType() const override { return kActorTypeEffect; }
    int32_t GetPlayerIndex() const override { return 0; }
};

// Rows: 0 a particle of the world (attach 0), 1 an object following a VFX object (attach 3), 2
// a particle at the owner's attachment point (attach 1); common objects 0x10100 and 0x10101
// with two records each.
const char* const kTables = R"(
row 0x01000000
record end 2
row 0x00000100
record attach 3 end 2
row 0x01000200
record attach 1 end 1
row 0x00010100
record end 2
record end 2 flags 0x40000
row 0x00010101
record end 2
record end 2 flags 0x2000000
signal 5
entry 0 chance 0.5
entry 0 chance 1.0
entry 0 chance 0.0
signal 6
entry 0
entry 1
signal 7 flags 1
entry 0
signal 8
entry 2 attach -1
fade id 1 priority 2
fadekey 4 1 1 1 1 1  1 1 1 1  1 1 1 1
signal 11
entry 0
signal 342
entry 0
signal 310
entry 0
variant 0
entry 0
variant 2
entry 2
variant 4
entry 0 attach 3
variant 6
entry 0
variant 9 followup 231
entry 0
)";

class VfxSignalSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        battle_.emplace(kScript, kScript);
        std::string error;
        ASSERT_TRUE(CompileBvs(kTables, &table_, &error)) << error;
        signals_.emplace(std::array<IContainer*, 3>{&objects_, &particles_, &traces_});
        signals_->SetTableLookup([this](int32_t c, int32_t owner) -> const BVS_HEADER* {
            lookups_.push_back({c, owner});
            return reinterpret_cast<const BVS_HEADER*>(table_.data());
        });
        signals_->SetCamera(&camera_);
    }
    Eva::EmRandom* Random() { return battle_->GetSystem()->GetRandom(); }
    BattleSetup* MutableSetup() { return const_cast<BattleSetup*>(battle_->GetSystem()->GetSetup()); }
    const SignalRecord* Record(int32_t signal) {
        return FindSignal(reinterpret_cast<const BVS_HEADER*>(table_.data()),
                          static_cast<uint16_t>(signal));
    }

    std::optional<WorldBattle> battle_;
    std::vector<uint8_t> table_;
    RecordingContainer objects_{0}, particles_{1}, traces_{2};
    std::optional<SignalSystem> signals_;
    Eva::EmCamera camera_;
    std::vector<std::pair<int32_t, int32_t>> lookups_;
};

TEST(VfxSignalClassTest, NumbersFallIntoTheirClasses) {
    const std::map<int32_t, int32_t> cases = {{0, 0},    {99, 0},   {100, 1}, {200, 1},
                                              {299, 1},  {300, 2},  {999, 2}, {1000, 15},
                                              {1010, 15}, {65535, 15}};
    for (const auto& [n, c] : cases) EXPECT_EQ(SignalSystem::Classify(n), c) << n;
}

// Each class finds its bank: common 0, the stage of the set-up, the actor's fighter; system
// numbers from 1010 up reach nothing.
TEST_F(VfxSignalSystemTest, DispatchLooksUpTheBankOfTheClass) {
    MutableSetup()->Players[1].Fighter = 7;
    Chara::Actor& fighter = battle_->Fighter(1);
    for (int32_t s : {99, 200, 300, 999}) signals_->Dispatch(s, &fighter, nullptr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 0}, {1, MutableSetup()->Block.Stage}, {2, 7}, {2, 7}};
    EXPECT_EQ(lookups_, expected);
    lookups_.clear();
    EXPECT_EQ(signals_->Dispatch(1010, &fighter, nullptr), nullptr);
    EXPECT_TRUE(lookups_.empty());
}

// Three entries of chance 0.5, 1.0 and 0.0 take three draws whatever plays: the second always
// plays, the third only on a draw of exactly 0.
TEST_F(VfxSignalSystemTest, EveryEntryTakesOneDrawPlayedOrNot) {
    for (uint32_t seed : {1u, 77u, 0x12345u}) {
        SCOPED_TRACE(seed);
        particles_.emitted.clear();
        Random()->SetSeed(seed);
        Eva::EmRandom copy(seed);
        const float first = copy.NextFloat();
        copy.NextFloat();
        copy.NextFloat();
        signals_->Play(Record(5), &battle_->Fighter(0), nullptr, &camera_);
        EXPECT_EQ(Random()->GetSeed(), copy.GetSeed());
        const std::size_t expected = first <= 0.5f ? 2u : 1u;
        EXPECT_EQ(particles_.emitted.size(), expected);
    }
}

// An occupied fighter gets nothing from a row without flag bit 0 when parameter words are
// given; without words, or with the flag, it plays. P[0] = 4 asks the fighter's gate.
TEST_F(VfxSignalSystemTest, OwnerGatesRefuseOccupiedAndGatedFighters) {
    ScriptedFighter fighter(0);
    const int32_t words[kSignalParameterWords] = {};
    const int32_t gateWords[kSignalParameterWords] = {4};
    fighter.occupied = 1;
    signals_->Play(Record(6), &fighter, words, &camera_);
    EXPECT_TRUE(particles_.emitted.empty());
    signals_->Play(Record(6), &fighter, nullptr, &camera_);
    EXPECT_EQ(particles_.emitted.size(), 1u);  // entry 1 wants a VFX object owner
    signals_->Play(Record(7), &fighter, words, &camera_);
    EXPECT_EQ(particles_.emitted.size(), 2u);
    fighter.occupied = 0;
    fighter.gate = 0;
    signals_->Play(Record(7), &fighter, gateWords, &camera_);
    EXPECT_EQ(particles_.emitted.size(), 2u);
    fighter.gate = 1;
    signals_->Play(Record(7), &fighter, gateWords, &camera_);
    EXPECT_EQ(particles_.emitted.size(), 3u);
}

// An effect actor plays only entries whose records attach to a VFX object, and those only when
// it carries one.
TEST_F(VfxSignalSystemTest, AnEffectActorOwnerPlaysOnlyObjectEntries) {
    EffectOwner owner;
    const uint32_t before = Random()->GetSeed();
    signals_->Play(Record(6), &owner, nullptr, &camera_);
    EXPECT_TRUE(particles_.emitted.empty());
    EXPECT_TRUE(objects_.emitted.empty());  // no object carried
    EXPECT_NE(Random()->GetSeed(), before);  // both entries drew
}

// {3, 100, -50, 20}: 0.1 ahead (mirrored for side 1), 0.05 down, 0.02 deep; {1, n} picks the
// attachment and {2, n} the first word.
TEST_F(VfxSignalSystemTest, ParameterWordsPlaceAndPickTheRequest) {
    const SignalEntry* entry = GetEntries(Record(8));
    ASSERT_NE(entry, nullptr);
    struct Case {
        int32_t side;
        float x;
    };
    for (const Case& c : {Case{0, 0.1f}, Case{1, -0.1f}}) {
        SCOPED_TRACE(c.side);
        Chara::Actor& fighter = battle_->Fighter(c.side);
        fighter.SetFacing(c.side);
        const int32_t words[kSignalParameterWords] = {3, 100, -50, 20};
        SpawnRequest q;
        ASSERT_EQ(signals_->FillRequest(&q, *entry, &fighter, words), 1);
        EXPECT_FLOAT_EQ(q.position[0], c.x);
        EXPECT_FLOAT_EQ(q.position[1], -0.05f);
        EXPECT_FLOAT_EQ(q.position[2], 0.02f);
        EXPECT_EQ(q.owner, &fighter);
        EXPECT_EQ(q.ownerPlayer, c.side);
        EXPECT_EQ(q.ownerSide, c.side);
    }
    SpawnRequest q;
    const int32_t attach[kSignalParameterWords] = {1, 40};
    signals_->FillRequest(&q, *entry, &battle_->Fighter(0), attach);
    EXPECT_EQ(q.attachment, 40);
    const int32_t word[kSignalParameterWords] = {2, 0x12345};
    signals_->FillRequest(&q, *entry, &battle_->Fighter(0), word);
    EXPECT_EQ(q.word0, 0x2345);
}

// A played row with a colour-fade block tints its actor's player.
TEST_F(VfxSignalSystemTest, ARowsColourFadeTintsTheActorsPlayer) {
    ColorFadeUnit::GetInstance()->ClearAll();
    ASSERT_NE(signals_->Dispatch(8, &battle_->Fighter(1), nullptr), nullptr);
    ColorFadeOutput out;
    EXPECT_EQ(ColorFadeUnit::GetInstance()->Get(1)->GetCurrent(&out), 1);
    EXPECT_EQ(ColorFadeUnit::GetInstance()->Get(0)->GetCurrent(&out), 0);
}

// Fighter 36 on stage 22 never plays 342 to 345; on another stage it does.
TEST_F(VfxSignalSystemTest, Fighter36OnStage22SkipsItsStageSignals) {
    MutableSetup()->Players[0].Fighter = 36;
    MutableSetup()->Block.Stage = 22;
    EXPECT_EQ(signals_->Dispatch(342, &battle_->Fighter(0), nullptr), nullptr);
    EXPECT_TRUE(particles_.emitted.empty());
    MutableSetup()->Block.Stage = 21;
    EXPECT_NE(signals_->Dispatch(342, &battle_->Fighter(0), nullptr), nullptr);
    EXPECT_EQ(particles_.emitted.size(), 1u);
}

// System signals: 1000 stops the owner's attachment in every container; 1004 with value 3 does
// nothing, with 1 it starts common object 0x10101 with its row's second record; 1005 ends the
// three common objects; 1007 sets visibility by its words.
TEST_F(VfxSignalSystemTest, SystemSignalsReachTheirHandlers) {
    Chara::Actor& fighter = battle_->Fighter(0);
    const int32_t stop[kSignalParameterWords] = {1, 6};
    EXPECT_EQ(signals_->Dispatch(1000, &fighter, stop), nullptr);
    for (RecordingContainer* c : {&objects_, &particles_, &traces_}) {
        ASSERT_EQ(c->calls.size(), 1u);
        EXPECT_EQ(c->calls[0].what, "stop");
        EXPECT_EQ(c->calls[0].a, 3u);
        EXPECT_EQ(c->calls[0].b, 6);
        EXPECT_EQ(c->calls[0].owner, &fighter);
    }
    const int32_t three[kSignalParameterWords] = {3};
    signals_->Dispatch(1004, &fighter, three);
    EXPECT_TRUE(objects_.emitted.empty());
    const int32_t one[kSignalParameterWords] = {1};
    signals_->Dispatch(1004, &fighter, one);
    ASSERT_EQ(objects_.emitted.size(), 1u);
    EXPECT_EQ(objects_.emitted[0].id, 0x10101u);
    EXPECT_EQ(objects_.emitted[0].record->Flags, 0x2000000u);
    objects_.calls.clear();
    signals_->Dispatch(1005, &fighter, nullptr);
    ASSERT_EQ(objects_.calls.size(), 3u);
    EXPECT_EQ(objects_.calls[2].a, 0x10102u);
    const int32_t show[kSignalParameterWords] = {1, 2};
    particles_.calls.clear();
    signals_->Dispatch(1007, &fighter, show);
    ASSERT_EQ(particles_.calls.size(), 1u);
    EXPECT_EQ(particles_.calls[0].a, 0x2000000u);
    EXPECT_EQ(particles_.calls[0].b, 1);
}

// The owner stops release the holds of the owner player's colour fades: 1000 those of the
// transient fades, 1006 those of the persistent ones; the other kind keeps its hold.
TEST_F(VfxSignalSystemTest, TheOwnerStopsReleaseTheirKindOfFadeHolds) {
    struct Case {
        int32_t signal;
        bool transientHeld;
        bool persistentHeld;
    };
    const Testing::FadeBlock transient(
        1, 1, 0, {Testing::CountingKey(10.0f, 0.1f, kFadeKeyHold | kFadeKeyOutputA)});
    const Testing::FadeBlock persistent(
        2, 2, kFadePersistent, {Testing::CountingKey(10.0f, 0.2f, kFadeKeyHold | kFadeKeyOutputA)});
    Chara::Actor& fighter = battle_->Fighter(0);
    for (const Case& c : {Case{1000, false, true}, Case{1006, true, false}}) {
        SCOPED_TRACE(c.signal);
        ColorFadeUnit::GetInstance()->ClearAll();
        ColorFade* fade = ColorFadeUnit::GetInstance()->Get(0);
        ASSERT_NE(fade, nullptr);
        fade->Request(transient.Get());
        fade->Request(persistent.Get());
        signals_->Dispatch(c.signal, &fighter, nullptr);
        const auto held = [&](const Testing::FadeBlock& block) {
            for (const ColorFadeEntry& entry : fade->GetEntries())
                if (entry.block == block.Get()) return (entry.flags & kFadeHold) != 0;
            ADD_FAILURE() << "the fade is gone";
            return false;
        };
        EXPECT_EQ(held(transient), c.transientHeld);
        EXPECT_EQ(held(persistent), c.persistentHeld);
    }
    ColorFadeUnit::GetInstance()->ClearAll();
}

// 1008 stops this side's effects of the named signal.
TEST_F(VfxSignalSystemTest, StopSignalKillsTheRecordsEffectsForOneSide) {
    const int32_t words[kSignalParameterWords] = {310};
    signals_->Dispatch(1008, &battle_->Fighter(1), words);
    ASSERT_EQ(particles_.calls.size(), 1u);
    EXPECT_EQ(particles_.calls[0].what, "kill");
    EXPECT_EQ(particles_.calls[0].a, 0x01000000u);
    EXPECT_EQ(particles_.calls[0].b, 1 * 16);
}

// Variant 1000 plays one of the common variants 0, 2, 4 and 6 by one battle draw; afterimage
// owners take remapped numbers; a follow-up base dispatches b + 79 for the owner fighter.
TEST_F(VfxSignalSystemTest, VariantsPickRemapAndFollowUp) {
    SpawnRequest q;
    q.owner = &battle_->Fighter(0);
    for (uint32_t seed : {3u, 1000u, 99999u}) {
        Random()->SetSeed(seed);
        Eva::EmRandom copy(seed);
        const int32_t expected = static_cast<int32_t>((copy.Next() >> 16) & 3u) * 2;
        const VariantRecord* played = signals_->PlayVariantSignal(1000, q);
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->Variant, expected);
    }
    EXPECT_EQ(signals_->PlayVariantSignal(1003, q), nullptr);
    EXPECT_EQ(signals_->PlayVariantSignal(0x8000, q), nullptr);
    EXPECT_EQ(SignalSystem::RemapAfterimageSignal(7), 5);
    EXPECT_EQ(SignalSystem::RemapAfterimageSignal(21), 20);
    EXPECT_EQ(SignalSystem::RemapAfterimageSignal(18), 18);
    // Variant 4's entry keeps the request's world place and takes its own attachment.
    particles_.emitted.clear();
    q.position[0] = 2.5f;
    ASSERT_NE(signals_->PlayVariantSignal(4, q), nullptr);
    ASSERT_EQ(particles_.emitted.size(), 1u);
    EXPECT_EQ(particles_.emitted[0].request.attachment, 3);
    EXPECT_FLOAT_EQ(particles_.emitted[0].request.position[0], 2.5f);
    // Follow-up 231 + 79 = 310, for the owner fighter.
    const uint32_t count = signals_->GetCount();
    q.ownerFighter = 1;
    signals_->PlayVariantSignal(9, q);
    ASSERT_EQ(signals_->GetCount(), count + 2);
    EXPECT_EQ(signals_->Get(0)->signal, 310);
    EXPECT_EQ(signals_->Get(0)->actor, &battle_->Fighter(1));
}

// Fighters 37 and 38 choose their stance signal; a computer-steered side in a computer battle
// takes 636.
TEST_F(VfxSignalSystemTest, StanceSignalsFollowTheFighter) {
    ScriptedFighter fighter(0);
    fighter.AttachPlayerSetup(MutableSetup()->Players);
    fighter.Fields().charaId = 38;
    struct Case {
        int32_t stance;
        bool alternate;
        int32_t signal;
    };
    for (const Case& c : {Case{0, false, 630}, Case{1, false, 631}, Case{2, false, 632},
                          Case{2, true, 635}, Case{3, false, 630}}) {
        fighter.stance = c.stance;
        fighter.alternate = c.alternate;
        EXPECT_EQ(signals_->SelectStanceSignal(&fighter), c.signal) << c.stance;
    }
    fighter.Fields().charaId = 37;
    fighter.stance = 2;
    EXPECT_EQ(signals_->SelectStanceSignal(&fighter), 630);
    MutableSetup()->Block.Rule.BattleKind = 2;
    MutableSetup()->Players[0].ControlKind = kControlComputer;
    EXPECT_EQ(signals_->SelectStanceSignal(&fighter), 636);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
