// The effect base: each time-line kind writes its words while it runs and restores them when it
// ends, a looping time line wraps, a kind-4 line of fewer than four keys writes nothing, the
// mirror of an owner on side 1, the snapshot, and a chain of effects whose time-0 events start
// themselves stops at the depth guard.
#include "battle/world/vfx/vfx_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/fighter/actor/afterimage.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/view/render_param.h"
#include "battle/world/vfx/vfx_bvs_writer.h"
#include "battle/world/vfx/vfx_screen.h"
#include "render/passes/render_services.h"

namespace Prelk::Game::Battle::Vfx {
namespace {

// Effect records read in place from a written signal-table file, one row per record.
class Records {
public:
    // Each record gets a row of its own, so the index passed to Get is the record's position in
    // this list. The file is checked once here, and a malformed one fails the test that built it.
    explicit Records(const std::vector<BvsRecordSource>& records) {
        BvsSource source;
        for (const BvsRecordSource& record : records) source.rows.push_back({0, {record}});
        const std::string bytes = WriteBvs(source);
        // Rounds up to whole words, so 10 bytes take 3 words. Storage in uint32_t gives the casts
        // to the header and the validator's input four-byte alignment, which a string's buffer
        // does not promise.
        words_.resize((bytes.size() + 3) / 4);
        std::memcpy(words_.data(), bytes.data(), bytes.size());
        EXPECT_TRUE(
            ValidateBvs(reinterpret_cast<const uint8_t*>(words_.data()), bytes.size(), nullptr));
    }
    // The pointer leads into words_, so this object must outlive the effects set up from it and
    // the snapshots that are restored later.
    const EffectRecord* Get(int32_t i) const {
        const auto* header = reinterpret_cast<const BVS_HEADER*>(words_.data());
        return GetRecord(GetEffectTable(header) + i, 0);
    }

private:
    std::vector<uint32_t> words_;
};

// Values not given stay 0 through the value initialisation, and values after the seventh are
// dropped.
TimelineKey MakeKey(float time, std::vector<float> values) {
    TimelineKey key{};
    key.Time = time;
    for (std::size_t i = 0; i < values.size() && i < 7; ++i) key.Values[i] = values[i];
    return key;
}

// The flags go in unchanged, so the looping bit is passed here; without it the line ends after its
// last key.
BvsRecordSource Timeline(int32_t kind, std::vector<TimelineKey> keys, uint32_t flags = 0) {
    BvsRecordSource source;
    source.record.Flags = flags;
    source.record.TimelineKind = static_cast<uint8_t>(kind);
    source.keys = std::move(keys);
    return source;
}

// Gives each test known starting words: a fog that differs from the keys' values, a reset screen
// state and a saved copy of the blur parameters. The expected blends and restored values below are
// computed from these numbers, so changing the fog here changes the fog test's results too.
class VfxEffectTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderPass::ResetRenderParams();
        RenderParam::SetFog(RenderParam::Fog{
            {0.7f, 0.6f, 0.5f, 1.0f}, {0.5f, 0.6f, 0.7f, 1.0f}, 1, 0, 10.0f, 200.0f});
        ResetScreenState();
        SaveScreenParams();
        // Read after the reset and before an effect runs, so it holds what an ended line must give
        // back.
        saved_ = RenderPass::GetMotionBlurParams();
    }
    // The screen state is shared between tests, so a line still running when a test stops must not
    // leak into the next one.
    void TearDown() override { ResetScreenState(); }

    RenderPass::MotionBlurParams saved_;
};

// Runs each line at time 5 of 10, where a linear blend gives the mean of both keys, then past its
// end. Kind 1 goes from {0, 2, 10} to {1, 4, 30}, so it must show 0.5, 3 and 20. The position
// comes from the request, not from the keys.
TEST_F(VfxEffectTimelineTest, EachKindWritesItsWordsAndRestoresThemAtItsEnd) {
    const Records records({
        Timeline(1, {MakeKey(0, {0, 2, 10}), MakeKey(10, {1, 4, 30})}),
        Timeline(2, {MakeKey(0, {0, 0, 0, 0, 0, 0}), MakeKey(10, {2, 4, 6, 8, 10, 12})}),
        Timeline(3, {MakeKey(0, {0, 0, 0, 0}), MakeKey(10, {2, 4, 6, 8})}),
        Timeline(5, {MakeKey(0, {0, 0, 0}), MakeKey(10, {0.2f, 0.4f, 0.6f})}),
    });
    SpawnRequest request;
    request.position[0] = 1.5f;
    request.position[1] = 2.5f;
    request.position[2] = -3.5f;
    // Selects player 1's half of the vectors in kind 2, which is why index 0 must stay as saved
    // while index 4 changes.
    request.ownerPlayer = 1;
    // The checks are plain function pointers, so their lambdas cannot capture; the saved
    // parameters are handed in as an argument instead.
    struct Case {
        int32_t kind;
        void (*running)(const RenderPass::MotionBlurParams& saved);
        void (*ended)(const RenderPass::MotionBlurParams& saved);
    };
    const Case cases[] = {
        {1,
         [](const RenderPass::MotionBlurParams&) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_EQ(b.enable, 0);
             EXPECT_EQ(b.radialSwitch, 1);
             EXPECT_FLOAT_EQ(b.radial[0], 1.5f);
             EXPECT_FLOAT_EQ(b.radial[2], -3.5f);
             EXPECT_FLOAT_EQ(b.radial[3], 0.5f);
             EXPECT_FLOAT_EQ(b.weights[0], 3.0f);
             EXPECT_FLOAT_EQ(b.weights[1], 20.0f);
         },
         [](const RenderPass::MotionBlurParams& saved) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_EQ(b.enable, 0);
             EXPECT_EQ(b.radialSwitch, 0);
             EXPECT_FLOAT_EQ(b.radial[0], saved.radial[0]);
             EXPECT_FLOAT_EQ(b.weights[1], saved.weights[1]);
         }},
        {2,
         [](const RenderPass::MotionBlurParams& saved) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_FLOAT_EQ(b.vectors[0], saved.vectors[0]);  // player 0's untouched
             // Halfway, the six values are 1 to 6: the first four fill vectors 4 to 7 and the last
             // two become the weights.
             EXPECT_FLOAT_EQ(b.vectors[4], 1.0f);
             EXPECT_FLOAT_EQ(b.vectors[7], 4.0f);
             EXPECT_FLOAT_EQ(b.weights[0], 5.0f);
             EXPECT_FLOAT_EQ(b.weights[1], 6.0f);
         },
         [](const RenderPass::MotionBlurParams& saved) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_FLOAT_EQ(b.vectors[7], saved.vectors[7]);
             EXPECT_FLOAT_EQ(b.weights[0], saved.weights[0]);
         }},
        {3,
         [](const RenderPass::MotionBlurParams&) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_FLOAT_EQ(b.scales[0], 1.0f);
             EXPECT_FLOAT_EQ(b.scales[1], 2.0f);
             // The fourth value, halfway from 0 to 8.
             EXPECT_FLOAT_EQ(b.weights[1], 4.0f);
         },
         [](const RenderPass::MotionBlurParams& saved) {
             const RenderPass::MotionBlurParams b = RenderPass::GetMotionBlurParams();
             EXPECT_FLOAT_EQ(b.scales[1], saved.scales[1]);
             EXPECT_FLOAT_EQ(b.weights[1], saved.weights[1]);
         }},
        {5,
         [](const RenderPass::MotionBlurParams&) {
             const RenderPass::Color c = RenderParam::GetSelfShadowColor();
             EXPECT_FLOAT_EQ(c.rgba[0], 0.1f);
             EXPECT_FLOAT_EQ(c.rgba[2], 0.3f);
         },
         [](const RenderPass::MotionBlurParams&) {
             const RenderPass::Color c = RenderParam::GetSelfShadowColor();
             // The self-shadow colour is not part of the blur parameters, so the end is compared
             // with the colour kept in the screen state rather than with the saved argument.
             EXPECT_FLOAT_EQ(c.rgba[0], GetScreenState().selfShadow.rgba[0]);
             EXPECT_FLOAT_EQ(c.rgba[3], GetScreenState().selfShadow.rgba[3]);
         }},
    };
    // Index i picks both the case and its record, so the two lists must keep the same order, and a
    // new case needs this bound raised.
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].kind);
        Effect effect;
        effect.Setup(request, records.Get(i));
        ASSERT_EQ(effect.GetTimelineKind(), cases[i].kind);
        effect.UpdateTimeline(5.0f);
        cases[i].running(saved_);
        effect.UpdateTimeline(10.5f);  // past the last key without looping
        EXPECT_EQ(effect.GetTimelineKind(), 0);
        cases[i].ended(saved_);
        // Time 5 lies inside the keys again, so this would write the halfway values if the end
        // only depended on the time and not on the cleared kind.
        effect.UpdateTimeline(5.0f);  // an ended line writes nothing more
        cases[i].ended(saved_);
    }
}

// Fog keys pack bytes and an integer among their floats. The first key is an explicit red fog from
// 20 to 100, the second asks for the stage's fog, and the blend between them is checked at time 5.
TEST_F(VfxEffectTimelineTest, TheFogLineBlendsTowardTheStagesFogAndGivesItBack) {
    TimelineKey colour = MakeKey(0, {});
    const uint8_t bytes[] = {0, 0, 255};  // blue, green, red: pure red
    // Copied as raw bytes at offsets from the key's start, because assigning through the float
    // values would convert the numbers instead of keeping their bits.
    std::memcpy(reinterpret_cast<uint8_t*>(&colour) + 4, bytes, 3);
    std::memcpy(reinterpret_cast<uint8_t*>(&colour) + 8, bytes, 3);
    const float range[2] = {20.0f, 100.0f};
    std::memcpy(reinterpret_cast<uint8_t*>(&colour) + 12, range, 8);
    TimelineKey stage = MakeKey(10, {});
    const int32_t stageFog = 1;
    // An integer 1 at offset 20 marks the key as stage fog, so its colours and range can stay 0.
    std::memcpy(reinterpret_cast<uint8_t*>(&stage) + 20, &stageFog, 4);
    const Records records({Timeline(6, {colour, stage}), Timeline(6, {stage, stage})});
    Effect effect;
    effect.Setup(SpawnRequest{}, records.Get(0));
    effect.UpdateTimeline(5.0f);
    RenderParam::Fog fog{};
    RenderParam::GetFog(&fog);
    EXPECT_EQ(fog.Enable, 1);
    EXPECT_EQ(fog.Reserved, 1);
    // Red is the mean of 1.0 and the stage's 0.7, so 0.85; blue is the mean of 0 and 0.5. Alpha
    // falls from 1 to 0, because a stage-fog key counts as alpha 0, and gives 0.5.
    EXPECT_FLOAT_EQ(fog.ColorA[0], (1.0f + 0.7f) / 2);
    EXPECT_FLOAT_EQ(fog.ColorA[2], 0.5f / 2);
    EXPECT_FLOAT_EQ(fog.ColorA[3], 0.5f);
    // The means of 20 and 10, and of 100 and 200.
    EXPECT_FLOAT_EQ(fog.Near, 15.0f);
    EXPECT_FLOAT_EQ(fog.Far, 150.0f);
    // The last key is at 10, so this ends the line, and the fog set by the fixture comes back with
    // its near distance of 10.
    effect.UpdateTimeline(11.0f);
    RenderParam::GetFog(&fog);
    EXPECT_EQ(fog.Reserved, 0);
    EXPECT_FLOAT_EQ(fog.Near, 10.0f);
    // All stage-fog keys: the stage's own fog with alpha 0, marked as held.
    Effect stageOnly;
    stageOnly.Setup(SpawnRequest{}, records.Get(1));
    stageOnly.UpdateTimeline(3.0f);
    RenderParam::GetFog(&fog);
    EXPECT_EQ(fog.Reserved, 1);
    EXPECT_FLOAT_EQ(fog.ColorB[2], 0.7f);
    EXPECT_FLOAT_EQ(fog.ColorB[3], 0.0f);
    EXPECT_FLOAT_EQ(fog.Far, 200.0f);
    // Resetting the effect at time 3, before its last key, must also release the fog, not just
    // reaching the end of the line.
    stageOnly.Reset(0);
    RenderParam::GetFog(&fog);
    EXPECT_EQ(fog.Reserved, 0);
}

TEST_F(VfxEffectTimelineTest, ALoopingLineWrapsAndTheExtraTouchLineBlendsItsPairs) {
    const Records records({
        Timeline(5, {MakeKey(0, {0}), MakeKey(30, {30})}, kEffectTimelineLoops),
        Timeline(4,
                 {MakeKey(0, {1, 2, 3, 4, 5}), MakeKey(0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1}),
                  MakeKey(10, {11, 12, 13, 14, 15}),
                  MakeKey(10, {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1})}),
        Timeline(
            4, {MakeKey(0, {1, 2, 3, 4, 5}), MakeKey(0, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1})}),
    });
    Effect loop;
    loop.Setup(SpawnRequest{}, records.Get(0));
    // The line lasts 30, so 75 wraps twice to 15, and the keys 0 and 30 blend to 15 there. The
    // kind stays 5 because a looping line does not end.
    loop.UpdateTimeline(75.0f);
    EXPECT_FLOAT_EQ(RenderParam::GetSelfShadowColor().rgba[0], 15.0f);
    EXPECT_EQ(loop.GetTimelineKind(), 5);

    SpawnRequest player1;
    player1.ownerPlayer = 1;
    Effect touch;
    // Kind 4 reads its keys in pairs that share a time: the first key of a pair feeds the
    // parameter block, the second the colours. Time 5 is halfway between the pairs at 0 and 10.
    touch.Setup(player1, records.Get(1));
    touch.UpdateTimeline(5.0f);
    float colour[8];
    float block[12];
    EXPECT_EQ(GetSideScreenParams(block, 1), 1);
    // Blends 1 with 11; the fifth value, 5 with 15, lands at index 8.
    EXPECT_FLOAT_EQ(block[4], 6.0f);
    EXPECT_FLOAT_EQ(block[8], 10.0f);
    EXPECT_EQ(GetSideScreenState(colour, 1), 1);
    EXPECT_FLOAT_EQ(colour[0], 0.2f);
    // The sixth value, halfway from 0.6 to 0.8, arrives at index 6 and not 5, so key and output
    // indices differ.
    EXPECT_FLOAT_EQ(colour[6], 0.7f);
    // Only the owner player's side is written. Side 2 does not exist and must answer 0 as well.
    EXPECT_EQ(GetSideScreenState(colour, 0), 0);
    EXPECT_EQ(GetSideScreenState(colour, 2), 0);
    touch.EndTimeline();
    EXPECT_EQ(GetSideScreenParams(block, 1), 0);
    EXPECT_EQ(GetSideScreenState(colour, 1), 0);

    // One pair has nothing before it to blend from: nothing is written.
    Effect short_;
    short_.Setup(SpawnRequest{}, records.Get(2));
    short_.UpdateTimeline(0.0f);
    EXPECT_EQ(GetSideScreenParams(block, 0), 0);
    EXPECT_EQ(GetSideScreenState(colour, 0), 0);
}

// Three records share one request from side 1. The owner-attached one swaps its attachment for the
// mirrored bone, the persistent one keeps attachment 4, and the world-attached one keeps it too
// but has its x scale negated by the mirrored flag.
TEST(VfxEffectTest, AnOwnerOnSide1MirrorsTheAttachmentAndItsAxes) {
    BvsRecordSource source;
    source.record.AttachKind = kAttachOwner;
    source.record.OrientationMode = 3;
    BvsRecordSource mirrored = source;
    mirrored.record.Flags = kEffectMirrored;
    mirrored.record.AttachKind = kAttachWorld;
    BvsRecordSource persistent = source;
    persistent.record.Flags = kEffectPersistent;
    const Records records({source, mirrored, persistent});
    SpawnRequest request;
    request.ownerSide = 1;
    request.attachment = 4;
    Effect effect;
    effect.Setup(request, records.Get(0));
    const int32_t mirror = Chara::GetMirroredBoneIndex(4);
    EXPECT_EQ(effect.GetRequest().attachment, mirror);
    // The mask is taken for the swapped attachment, not for 4. Bit 0 stands for x, bit 1 for y and
    // bit 2 for z, so a mask of 4 negates z alone.
    const uint32_t mask = GetAttachmentMirrorMask(mirror);
    for (int32_t axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(effect.GetScale()[axis], (mask & (1u << axis)) != 0 ? -1.0f : 1.0f);
    EXPECT_EQ(GetAttachmentMirrorMask(4), 4u);
    Effect world;
    world.Setup(request, records.Get(1));
    EXPECT_EQ(world.GetRequest().attachment, 4);
    EXPECT_FLOAT_EQ(world.GetScale()[0], -1.0f);
    Effect kept;
    kept.Setup(request, records.Get(2));
    EXPECT_EQ(kept.GetRequest().attachment, 4);
    // Owner side 0 mirrors nothing.
    request.ownerSide = 0;
    Effect plain;
    plain.Setup(request, records.Get(0));
    EXPECT_EQ(plain.GetRequest().attachment, 4);
    EXPECT_FLOAT_EQ(plain.GetScale()[2], 1.0f);
}

// Saves an effect, frees it and restores it into the same object, checking that position, matrix,
// flags and record all return. The values are tested after the reset as well, so a reset that left
// them alone could not pass as a restore.
TEST(VfxEffectTest, TheSnapshotBringsBackTheEffectAndResetFreesIt) {
    BvsRecordSource source;
    source.record.Flags = kEffectFollowPosition;
    const Records records({source});
    SpawnRequest request;
    request.position[0] = 4.0f;
    Effect effect;
    effect.Setup(request, records.Get(0));
    Eva::EmMatrix m;
    m.SetIdentity();
    m.m[3][0] = 2.0f;
    effect.SetMatrix(m);
    EXPECT_FLOAT_EQ(effect.GetPreviousMatrix().m[3][0], 2.0f);  // first frame: both the new one
    Effect::Memento memento{};
    effect.SaveMemento(&memento);
    effect.Reset(0);
    EXPECT_TRUE(effect.IsFree());
    EXPECT_FLOAT_EQ(effect.GetPosition()[0], 0.0f);
    // The cleared position is a point, so its fourth component goes to 1, not 0.
    EXPECT_FLOAT_EQ(effect.GetPosition()[3], 1.0f);
    effect.RestoreMemento(&memento);
    // Compares addresses: the restored effect reads the same record in place, so the record's
    // buffer must still exist at that moment.
    EXPECT_EQ(effect.GetRecord(), records.Get(0));
    EXPECT_FLOAT_EQ(effect.GetPosition()[0], 4.0f);
    EXPECT_FLOAT_EQ(effect.GetMatrix().m[3][0], 2.0f);
    EXPECT_EQ(effect.GetFlags(), kEffectFollowPosition);
}

// Unit 2 whose starts set up a new effect of the same record and fire its time-0 events: a record
// whose time-0 event starts itself.
class ChainHost final : public Battle::IUnit, public IEffectHost {
public:
    // Recurses through the effect's events: firing the new effect's time-0 event calls back into
    // this method before the outer call returns. The count is raised first, so it includes starts
    // whose nested calls are still running.
    int32_t StartEffect(uint32_t, const SpawnRequest& request) override {
        ++starts;
        // The vector may reallocate while outer effects are still firing. Holding them by pointer
        // keeps each effect at its address.
        chain.push_back(std::make_unique<Effect>());
        chain.back()->Setup(request, record);
        chain.back()->FireEvents(0.0f, nullptr);
        return -1;
    }
    void SendSignal(int32_t, const Action::Actor*, const int32_t*) override {}
    void PlayVariantSignal(int32_t, const SpawnRequest&) override {}
    IContainer* GetContainer(uint32_t) override { return nullptr; }

    // Setting this to null gives the next started effect no events, which breaks the chain after
    // one start.
    const EffectRecord* record = nullptr;
    int32_t starts = 0;
    std::vector<std::unique_ptr<Effect>> chain;
};

Battle::IUnit* CreateChainHost() {
    return new ChainHost();
}
// Fills the unit slots the chain test does not need, so that battle loads without their real
// units.
class PlainUnit final : public Battle::IUnit {};
Battle::IUnit* CreatePlain() {
    return new PlainUnit();
}

class VfxEffectChainTest : public Battle::Testing::BattleSystemTestBase {};

// Each start fires another start, so only the depth guard ends the recursion. The creators have to
// be in place before the load, which builds the units from them, and the chain host is registered
// last to replace the plain unit in its slot.
TEST_F(VfxEffectChainTest, ASelfStartingEventChainStopsAtTheDepthGuard) {
    for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, &CreatePlain);
    System::SetUnitCreator(kUnitVfx, &CreateChainHost);
    ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 1));
    auto* host = dynamic_cast<ChainHost*>(system_->GetUnit(kUnitVfx));
    ASSERT_NE(host, nullptr);
    // Events reach whatever host this lookup finds, so the counts below mean nothing unless it is
    // this one.
    ASSERT_EQ(Effect::FindHost(), host);
    BvsRecordSource source;
    source.events = {EffectEvent{0.0f, 0x01000000u, kEventStartEffect, {}},
                   EffectEvent{3.0f, 0x01000000u, kEventStartEffect, {}}};
    const Records records({source});
    host->record = records.Get(0);
    // The counter is static and keeps cuts from earlier effects, so only its increase can be
    // checked.
    const uint32_t cutBefore = Effect::GetCutEventCount();
    Effect first;
    first.Setup(SpawnRequest{}, host->record);
    // The speed is still 0: the window is (-0.1, 0], so only the time-0 event fires.
    first.FireEvents(0.0f, nullptr);
    // The first effect's event makes start 1, that effect's event start 2, and so on. The effect
    // from the last allowed start still fires its event, which is refused and counted, hence
    // exactly one cut.
    EXPECT_EQ(host->starts, kEventDepthLimit);
    EXPECT_EQ(Effect::GetCutEventCount(), cutBefore + 1);
    // Outside any chain the next start goes through again.
    host->starts = 0;
    // With no record the started effect has nothing to fire, so a count of 1 shows that the depth
    // went back down after the cut chain.
    host->record = nullptr;
    first.FireEvents(3.0f, nullptr);  // (2.9, 3]: the second event only
    EXPECT_EQ(host->starts, 1);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Vfx
