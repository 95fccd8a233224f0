/*
 * Drives item handling and projectile reflection through hosts that record what they are told. The
 * item tests use a real ItemCollection behind the host, so a throw ordered by the handling is
 * carried out only when the test updates the collection. Node states, sounds and events go into
 * one text log, which the tests compare as a whole and clear between steps. The reflection test
 * counts and sums calls instead.
 */
#include "battle/fighter/items/item_handling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::Game::Battle::Chara {
namespace {

constexpr int32_t kOne = 65536;

// Gives the items just enough of a model to run: each bone is found as 0, no node is found, and
// placements are thrown away. The tests over it can therefore check transitions but not where a
// bone ends up.
class NullModel : public IItemModel {
public:
    int32_t FindBone(const char*) const override { return 0; }
    int32_t FindNode(const char*) const override { return -1; }
    Eva::EmMatrix GetBindMatrix(int32_t) const override {
        Eva::EmMatrix m;
        return EmMatrixIdentity(m);
    }
    void SetBoneWorldMatrix(int32_t, const Eva::EmMatrix&) override {}
    void SetNodeSwitch(int32_t, int32_t) override {}
};

// Logs only the calls with an outward effect, in call order, so comparing the log also checks that
// the node changes before the sound plays. The public fields are set by a test before it calls the
// handling.
class Host : public IItemHandlingHost {
public:
    int32_t GetFighterId() const override { return fighter; }
    int32_t GetOpponentFighterId() const override { return opponent; }
    int32_t GetPlayerIndex() const override { return player; }
    int32_t GetRegulation() const override { return regulation; }
    int32_t GetRuleVariant() const override { return 0; }
    ItemCollection* GetItems() override { return &items; }
    void SetGimmickNodeState(int32_t node, int32_t state) override {
        log.push_back("node " + std::to_string(node) + " " + std::to_string(state));
    }
    // With rule variant 0, x = 1.0 puts the target of a throw at 1.0 - 1.5 = -0.5.
    Eva::EmVector4 GetPartPosition(int32_t) const override { return {1.0f, 1, 0, 1}; }
    Eva::EmMatrix GetPartNodeWorldMatrix(int32_t) const override {
        Eva::EmMatrix m;
        return EmMatrixIdentity(m);
    }
    void PlayFighterSound(int32_t id, int32_t, const float*) override {
        log.push_back("sound " + std::to_string(id));
    }
    void ReportEvent(int32_t, int32_t event) override {
        log.push_back("event " + std::to_string(event));
    }

    int32_t fighter = kItemFighterClaw;
    int32_t opponent = 0;
    int32_t player = 0;
    int32_t regulation = 0;
    ItemCollection items;
    std::vector<std::string> log;
};

struct Fixture {
    explicit Fixture(int32_t fighter) {
        host.fighter = fighter;
        // The claw fighter has the mask on side 0 and the claw on side 1; the knife fighter has a
        // knife on each side.
        const int32_t kinds[2] = {fighter == kItemFighterKnife ? kItemPexKnife : kItemSiv01Mask,
                                  fighter == kItemFighterKnife ? kItemPexKnife : kItemSiv01Claw};
        for (int32_t i = 0; i < 2; ++i) {
            auto& f = handling.Fields();
            // The handle returned by Add is what the handling later looks the item up with. Sides
            // 0 and 1 get handles 0 and 1.
            f.itemRefs[i] = host.items.Add({kinds[i], &model, nullptr, nullptr});
            f.itemStock[i] = 1;
            f.itemValue[i] = f.itemValue2[i] = 100 * kOne;
            f.itemValueMax[i] = 150 * kOne;
        }
    }
    // The order matters: the handling keeps a pointer to the host, and the items in the host point
    // at the model. Members are destroyed in reverse, so each goes before what it points at.
    NullModel model;
    Host host;
    ItemHandling handling{&host};
};

TEST(ItemHandlingTest, HardRegulationsWearAtLeastFive) {
    // A wear of 3.0 is raised to 5.0 under regulation 9, leaving 95.0, and stays 3.0 under
    // regulation 0, leaving 97.0. The second value repeats the fixed-point product so that the
    // rounding must match to the bit.
    const struct {
        int32_t regulation;
        int32_t value;
        int32_t value2;
    } cases[] = {
        {9, 95 * kOne, static_cast<int32_t>((int64_t{95 * kOne} * 68812) >> 16)},
        {0, 97 * kOne, static_cast<int32_t>((int64_t{97 * kOne} * 66191) >> 16)},
    };
    for (const auto& c : cases) {
        Fixture f(kItemFighterClaw);
        f.host.regulation = c.regulation;
        f.handling.WearItems(3 * kOne, 0);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(f.handling.Fields().itemValue[i], c.value) << c.regulation;
            EXPECT_EQ(f.handling.Fields().itemValue2[i], c.value2) << c.regulation;
        }
        EXPECT_EQ(f.handling.Fields().itemRegenDelay, 60 * kOne);
    }
    Fixture knife(kItemFighterKnife);
    knife.handling.WearItems(3 * kOne, 0x100);  // the knife fighter ignores such hits
    EXPECT_EQ(knife.handling.Fields().itemValue[0], 100 * kOne);
}

TEST(ItemHandlingTest, AnItemWornToZeroIsThrownWithItsSound) {
    Fixture f(kItemFighterClaw);
    // Worn by its whole value, the slot reaches exactly 0, which already counts as used up. Side 0
    // drops only to 97.0 and stays held.
    f.handling.Fields().itemValue[1] = 3 * kOne;
    f.handling.WearItems(3 * kOne, 0);
    EXPECT_EQ(f.handling.GetItemStock(1), 0);
    EXPECT_EQ(f.handling.GetItemStock(0), 1);
    // Node 5 is side 1 plus 4, and 63 is the claw fighter's throw sound for that side.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"node 5 -1", "sound 63"}));
    // The throw command is only picked up here; before this step the item is still in its old
    // transition.
    f.host.items.Update(kOne);
    EXPECT_EQ(f.host.items.GetItem(1)->GetTransition(), 1);  // thrown

    // Dropping what is not held changes only the values and the node.
    f.host.log.clear();
    f.handling.DropItem(1, true);
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"node 5 -1"}));
    f.handling.DropItem(2, true);  // no such side
    f.handling.DropItem(-1, true);
    // The one entry is from the drop before: sides 2 and -1 return before the node is set.
    EXPECT_EQ(f.host.log.size(), 1u);
    EXPECT_EQ(f.handling.GetItemStock(2), 0);
}

TEST(ItemHandlingTest, KnifeFighterLeavesItsItemActionsAndRetakes) {
    Fixture f(kItemFighterKnife);
    // The fixture leaves both at 0, so they are raised first; otherwise the checks for 0 would
    // hold without the drop doing anything.
    f.handling.Fields().actionVariantSet = f.handling.Fields().actionVariantSetDefault = 1;
    f.handling.DropItem(0, true);
    EXPECT_EQ(f.handling.Fields().actionVariantSet, 0);
    EXPECT_EQ(f.handling.Fields().actionVariantSetDefault, 0);
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"node 0 -1", "sound 61"}));

    f.host.log.clear();
    // The drop above emptied the slot, so this sends the take-back command and sets the variant
    // again. The value goes to the maximum of 150.0, not back to the 100.0 it had.
    f.handling.RetakeItem(0, true, true);
    EXPECT_EQ(f.handling.Fields().actionVariantSet, 1);
    EXPECT_EQ(f.handling.Fields().itemValue[0], 150 * kOne);
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"node 0 0", "sound 60", "event 5"}));

    // Side 0 was just retaken and side 1 has been held since the fixture, so both slots have
    // something to lose here.
    f.handling.ResetItems();  // the knife fighter starts a round without its items
    EXPECT_EQ(f.handling.GetItemStock(0), 0);
    EXPECT_EQ(f.handling.GetItemStock(1), 0);
}

TEST(ItemHandlingTest, LandingSoundPlaysOnceInAKnifeMirrorMatch) {
    for (int32_t player : {0, 1}) {
        Fixture f(kItemFighterKnife);
        f.host.opponent = kItemFighterKnife;
        f.host.player = player;
        f.handling.DropItem(0, true);
        // A step of 30.0 is half a second. The first step only starts the throw, the second brings
        // the flight to 0.5 s, and the third to 1.0 s, past the roughly 0.9 s that an arc 1.0 high
        // takes under gravity 9.8.
        f.host.items.Update(30 * kOne);  // thrown
        f.host.items.Update(30 * kOne);
        f.host.items.Update(30 * kOne);  // landed
        ASSERT_EQ(f.host.items.GetItem(0)->GetTransition(), 3);
        // Removes the node and throw sound entries of the drop, so that only a landing sound can
        // be counted.
        f.host.log.clear();
        f.handling.UpdateItemSounds();
        EXPECT_EQ(f.host.log.size(), player == 0 ? 1u : 0u) << player;
    }
}

// Attack id 7 alone has a reaction. Gauge and score add up over calls, the stop time keeps the
// last value, and `flags` counts the calls rather than collecting the bits.
class ReflectHost : public IReflectHost {
public:
    void SetStateFlagBits(int32_t, uint32_t) override { ++flags; }
    bool GetStandingHitReaction(int32_t id, StandingHitReaction* out) const override {
        if (id != 7) return false;
        *out = StandingHitReaction{30, 100, 8};
        return true;
    }
    void AddSuperGauge(int32_t amount, int32_t) override { gauge += amount; }
    void AddScore(int32_t, int32_t s, int32_t) override { score += s; }
    void StartStopTimer(int32_t frames) override { stop = frames; }
    int32_t GetPlayerIndex() const override { return 0; }
    int32_t GetProjectileFacing() const override { return 1; }
    const float* GetProjectilePosition() const override { return position; }
    void SignalEffect(int32_t s, const float*) override { signal = s; }
    void PlayCommonSound(int32_t id, int32_t, const float*) override { sound = id; }
    bool CreateReflectedProjectile(const ReflectRequest& r) override {
        reflected.push_back(r);
        return true;
    }
    int32_t flags = 0, gauge = 0, score = 0, stop = 0, signal = 0, sound = 0;
    float position[4] = {};
    std::vector<ReflectRequest> reflected;
};

TEST(ReflectProjectileTest, AbsorbReflectAndRefuse) {
    ReflectHost host;
    int32_t boost = 0;
    const CancelBoxAttributes absorb{2, 0, 7};
    const CancelBoxAttributes projectile{2, 0, 0};
    // Levels are equal at 2, which is enough to cancel. The boost reaches 7 on the seventh call,
    // and the eighth still returns 1 but leaves it there.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ReflectProjectile(absorb, projectile, &boost, &host), 1);
    EXPECT_EQ(boost, 7);
    EXPECT_EQ(host.gauge, 8 * 30);
    EXPECT_EQ(host.stop, 8);
    EXPECT_EQ(host.signal, 310);
    EXPECT_EQ(host.sound, 195);
    // Three state flag words are written per cancel, so eight cancels make 24 calls.
    EXPECT_EQ(host.flags, 8 * 3);

    // A new host starts from zero, so any call made despite the lower level would show in the sum.
    ReflectHost lower;
    EXPECT_EQ(ReflectProjectile({1, 0, 7}, projectile, &boost, &lower), 0);
    EXPECT_EQ(lower.flags + lower.gauge + lower.sound, 0);

    for (int8_t mode : {1, 2, 3}) {
        ReflectHost h;
        // The level is higher here, 3 against 2, and the missing reaction for id 99 must not stop
        // the reflection.
        EXPECT_EQ(ReflectProjectile({3, mode, 99}, projectile, &boost, &h), 1);
        ASSERT_EQ(h.reflected.size(), 1u);
        EXPECT_EQ(h.reflected[0].facing, 0);  // flies back
        EXPECT_EQ(h.reflected[0].kind, mode == 2 ? 2 : 1);
        EXPECT_FLOAT_EQ(h.reflected[0].scaleBoost, mode == 3 ? 0.1f : 0.0f);
        EXPECT_EQ(h.signal, 311);
        EXPECT_EQ(h.sound, 194);
        EXPECT_EQ(h.gauge + h.score + h.stop, 0);  // id 99 names no reaction table
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
