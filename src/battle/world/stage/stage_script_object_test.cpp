// The `Object` and `Reaction` script libraries over a stage unit with the prop in its pack:
// creation and resources (refused files leave the object without them), the flag family, the
// clamped setters, null and stale handles, the pending transform, nodes and numbered bones and
// meshes out of range, layers and the reaction slots.
#include "battle/world/stage/stage_script_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_object_test_support.h"
#include "battle/world/stage/stage_reaction.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_pose.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage {
namespace {

using Testing::LuaRunner;
using Testing::StandaloneStage;

// Every test starts from a new fixture: a stage whose pack holds the prop and a Lua state in which
// the global `o` names an object made under the name "Crowd". A test changes the object through
// script text and then checks the C++ side through object_, or reads a value back as text and
// compares that. Globals last from one script run to the next within a test, so later snippets can
// go on using `o` and whatever else was made.
class StageObjectLibraryTest : public ::testing::Test {
protected:
    // The pack is bound before the script runs, because SetResource names files that are looked up
    // in it.
    void SetUp() override {
        pack_ = Testing::PropPack();
        stage_->SetStagePack(reinterpret_cast<const uint8_t*>(pack_.data()), pack_.size());
        ASSERT_EQ(lua_.Run(R"(
            o = Object.NewObject("Crowd")
            Object.SetResource(o, "PROP.emo", "PROP.emm", 0, "PROP.ema")
            Object.Create(o)
        )"),
                  "");
        // The object was made as "Crowd" and is found as "crowd": names match in any case.
        object_ = stage_->GetObjectManager()->Find("crowd");
        ASSERT_NE(object_, nullptr);
    }
    // The results come back as one string with a space between them, so two numbers read "1 -1",
    // nil reads "nil" and a call that returns nothing reads "".
    std::string Eval(const std::string& e) { return lua_.Eval(e); }
    // A failing ASSERT leaves only the function it stands in. After a script error here the
    // calling test goes on with its next line.
    void Run(const std::string& code) { ASSERT_EQ(lua_.Run(code), "") << code; }

    // Members are destroyed in reverse order, so the Lua state goes first, then the stage, and the
    // pack's bytes last. The stage reads the pack in place, so pack_ must stay declared above it.
    std::string pack_;
    StandaloneStage stage_;
    LuaRunner lua_;
    // Borrowed from the stage's object manager. It must not be read again once a test has ended
    // the object.
    Object* object_ = nullptr;
};

TEST_F(StageObjectLibraryTest, ResourcesFromThePackBuildTheObject) {
    ASSERT_NE(object_->GetModel(), nullptr);
    ASSERT_NE(object_->GetMotionPlayer(), nullptr);
    // BLOW is motion 1 of the prop; a name it lacks gives -1.
    EXPECT_EQ(Eval("Object.SearchMotion(o, 'BLOW'), Object.SearchMotion(o, 'NONE')"), "1 -1");
    EXPECT_EQ(Eval("Object.GetNodeId(o, 'head') == Object.GetNodeId(o, 'HEAD'), "
                   "Object.GetNodeId(o, 'NOBODY')"),
              "true -1");
    // A file the pack lacks leaves the object without it.
    Run("p = Object.NewObject('Empty') Object.SetResource(p, 'MISSING.emo', 3, 0) Object.Create(p)");
    // The object itself still exists and can be found; just its model is null.
    EXPECT_EQ(stage_->GetObjectManager()->Find("EMPTY")->GetModel(), nullptr);
    // Without motions the longest frame is 0 and the current motion is -1, so a script can ask
    // without checking first.
    EXPECT_EQ(Eval("Object.GetMotionFrameMax(p), Object.GetMotion(p)"), "0 -1");
    // Search hands out a handle that compares equal to the one NewObject returned, and nil for an
    // unknown name.
    EXPECT_EQ(Eval("Object.Search('crowd') == o, Object.Search('nobody')"), "true nil");
}

// The readers refuse a damaged model or motion: the object goes without that file and keeps
// the other.
TEST_F(StageObjectLibraryTest, RefusedFilesLeaveTheObjectWithoutThem) {
    const StagePropFiles& f = Testing::PropFiles();
    // Keeps the first third: the file begins correctly and ends too early.
    const auto cut = [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 3); };
    // Overwrites at most the first 16 bytes and keeps the length, so this file has to be refused
    // for its content and not for its size.
    const auto garbled = [](std::string bytes) {
        for (size_t i = 0; i < bytes.size() && i < 16; ++i) bytes[i] = static_cast<char>(0xA5);
        return bytes;
    };
    // Each row damages at most one of the two files, so it also shows that the other one still
    // loads. The first row is the control with both whole.
    const struct {
        const char* what;
        std::string model, motions;
        bool hasModel, hasMotions;  // what the object is left with
    } cases[] = {
        {"both whole", f.model, f.motions, true, true},
        {"model cut short", cut(f.model), f.motions, false, true},
        {"model garbled", garbled(f.model), f.motions, false, true},
        {"motions cut short", f.model, cut(f.motions), true, false},
        {"motions garbled", f.model, garbled(f.motions), true, false},
        {"motions empty", f.model, "", true, false},
    };
    // The stage reads its pack in place: every pack lives to the end of the test.
    std::vector<std::string> packs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference is good for this pass only, since the vector may move its strings when it
        // grows.
        const std::string& pack =
            packs.emplace_back(Eva::EmWriteBundle({{"M.emo", c.model}, {"M.ema", c.motions}}));
        stage_->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
        // A runner of its own for each case, so no global `p` is left over from the case before.
        LuaRunner lua;
        // The motion is set and calculated even when the model or the motions were refused; an
        // empty result means neither call raised a script error.
        ASSERT_EQ(lua.Run("p = Object.NewObject('P') "
                          "Object.SetResource(p, 'M.emo', -1, 0, 'M.ema') Object.Create(p) "
                          "Object.SetMotion(p, 'IDLE') Object.CalculateMotion(p)"),
                  "");
        Object* p = stage_->GetObjectManager()->Find("P");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetModel() != nullptr, c.hasModel);
        EXPECT_EQ(p->GetMotionPlayer() != nullptr, c.hasMotions);
        // A length above 0 shows that IDLE was really started, not merely that a player exists.
        EXPECT_EQ(lua.Eval("Object.GetMotionFrameMax(p) > 0"), c.hasMotions ? "true" : "false");
        // Removed so that the next case's search for "P" cannot find this object.
        stage_->GetObjectManager()->DestroyObject(p);
    }
}

// Props read their pack in place: the pack of a new build ends them even when it was read into
// the old pack's memory, while the battle binding the same pack again keeps them.
TEST_F(StageObjectLibraryTest, AFreshPackAtTheSameAddressEndsTheOldProps) {
    const auto* data = reinterpret_cast<const uint8_t*>(pack_.data());
    // Same address and size as in SetUp and no third argument: this counts as the same pack, and
    // the very same object must still be there.
    stage_->SetStagePack(data, pack_.size());
    EXPECT_EQ(stage_->GetObjectManager()->Find("crowd"), object_);
    // Address and size are unchanged again, so the third argument alone tells the stage that the
    // contents are new.
    stage_->SetStagePack(data, pack_.size(), true);
    EXPECT_EQ(stage_->GetObjectManager()->Find("crowd"), nullptr);
    EXPECT_EQ(stage_->GetObjectManager()->GetCount(), 0);
    // The object has ended with its pack, so the pointer is dropped.
    object_ = nullptr;
}

// Bones and meshes given by number are range-checked: one outside the model reads zeros and
// writes nothing.
TEST_F(StageObjectLibraryTest, NumberedBonesAndMeshesOutsideTheModelDoNothing) {
    // Moving the object to x = 2 puts HIPS at 2 1 0, so the zeros expected for a wrong index
    // cannot be mistaken for a real bone's position. The motion is calculated so that the bones
    // take up the new position.
    Run("Object.SetPosition(o, 2, 0, 0) Object.CalculateMotion(o)");
    const int32_t bones = object_->GetModel()->GetBoneCount();
    const int32_t meshes = object_->GetModel()->GetMeshCount();
    // With no mesh, words[0] would not exist and the loop over the meshes below would check
    // nothing.
    ASSERT_GT(meshes, 0);
    const std::string hips = Eval("Object.GetNodePos(o, 'HIPS')");
    // One below the first bone, one past the last, and two far values that still fit in 32 bits
    // but would land far outside the bone array if used unchecked.
    for (const std::string& index :
         {std::string("-1"), std::to_string(bones), std::string("1e9"), std::string("-1e9")}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Eval("Object.GetNodePos(o, " + index + ")"), "0 0 0");
        EXPECT_EQ(Eval("Object.GetNodeRotate(o, " + index + ")"), "0 0 0");
        // The last argument carries the children along, so a stray write to HIPS or to a bone
        // above it would show in the comparison below.
        Run("Object.SetNodePos(o, " + index + ", 9, 9, 9, true)");
        Run("Object.SetNodeRotate(o, " + index + ", 9, 9, 9, true)");
        Run("Object.SetNodeMatrix(o, " + index + ", 9, 9, 9, 0, 0, 0, true)");
        EXPECT_EQ(Eval("Object.GetNodePos(o, 'HIPS')"), hips) << "no bone moved";
    }
    // Meshes: a number inside the model sets its variant word; outside, nothing.
    Run("Object.SetModelId(o, 0, 1)");
    // The pointer is taken once and read again after every later call, so it shows the words as
    // those calls left them.
    const int32_t* words = object_->GetModel()->GetCurrentPose()->GetMeshWords();
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 1);
    for (const std::string& index :
         {std::string("-1"), std::to_string(meshes), std::string("1e9")}) {
        SCOPED_TRACE(index);
        Run("Object.SetModelId(o, " + index + ", 7)");
        Run("Object.SetModelIdFromNodeGroup(o, " + index + ", 7)");
        // 7 is used nowhere else in the test, so finding it in any word would mean that a refused
        // call had written there.
        for (int32_t m = 0; m < meshes; ++m) EXPECT_NE(words[m], 7) << m;
    }
}

TEST_F(StageObjectLibraryTest, TheFlagFamilySetsAndClearsItsBits) {
    // A script function that takes an on/off value and the flag bit it must change.
    struct Case {
        const char* call;
        uint32_t bit;
    };
    const Case cases[] = {{"SetLoop", kObjectLoop},          {"SetUpdate", kObjectUpdate},
                          {"SetMerge", kObjectMerge},        {"SetBillboard", kObjectBillboard},
                          {"SetRotateTrace", kObjectRotateTrace},
                          {"SetLighting", kObjectLighting},  {"SetCastShadow", kObjectCastShadow},
                          {"SetReflect", kObjectReflect},    {"SetRefract", kObjectRefract},
                          {"SetRenderVel", kObjectRenderVel},
                          {"SetThroughRender", kObjectThroughRender},
                          {"SetSkinning", kObjectSkinning},  {"SetInvisible", kObjectInvisible},
                          {"MergeLightEnable", kObjectMergeLight},
                          {"SetColorOffsetFlag", kObjectColorOffset},
                          {"SetIntervalLOD", kObjectInterval}};
    // Setting comes before clearing, so the second check cannot pass just because the bit was
    // never on. The object's starting flags do not matter.
    for (const Case& c : cases) {
        Run(std::string("Object.") + c.call + "(o, 1)");
        EXPECT_NE(object_->GetFlags() & c.bit, 0u) << c.call;
        Run(std::string("Object.") + c.call + "(o, 0)");
        EXPECT_EQ(object_->GetFlags() & c.bit, 0u) << c.call;
    }
    // The interval switch is a flag: a boolean as it is.
    Run("Object.SetIntervalLOD(o, true)");
    EXPECT_NE(object_->GetFlags() & kObjectInterval, 0u);
    // The script says what is on, while the flags say what is off: depth test 1 leaves NoZTest
    // clear and depth write 0 sets NoZWrite.
    Run("Object.SetZState(o, 1, 0)");
    EXPECT_EQ(object_->GetFlags() & kObjectNoZTest, 0u);
    EXPECT_NE(object_->GetFlags() & kObjectNoZWrite, 0u);
    // One switch drives two bits together, 0x18 = 0x10 + 0x08. A side of 5 is stored as -1, a side
    // of 1 as 1.
    Run("Object.SetLookAtEnable(o, 1, 5)");
    EXPECT_EQ(object_->GetFlags() & 0x18u, 0x18u);
    EXPECT_EQ(object_->GetLookAtSide(), -1);
    // Switching off clears both bits but still stores the side.
    Run("Object.SetLookAtEnable(o, 0, 1)");
    EXPECT_EQ(object_->GetFlags() & 0x18u, 0u);
    EXPECT_EQ(object_->GetLookAtSide(), 1);
}

TEST_F(StageObjectLibraryTest, ClampedAndRefusedSetterValues) {
    // The interval is at least 1 and the phase stays below it: 0 becomes 1, which leaves 0 as the
    // only phase.
    Run("Object.SetInterval(o, 0, 5)");
    EXPECT_EQ(object_->GetInterval(), 1);
    EXPECT_EQ(object_->GetIntervalPhase(), 0);
    // Phase 9 of interval 4 becomes 3. It is clamped to the last phase, not wrapped, which would
    // give 1.
    Run("Object.SetInterval(o, 4, 9)");
    EXPECT_EQ(object_->GetInterval(), 4);
    EXPECT_EQ(object_->GetIntervalPhase(), 3);
    // A scale of zero or less is refused, not clamped, so the 1.5 set before it stays.
    Run("Object.SetScale(o, 1.5) Object.SetScale(o, 0) Object.SetScale(o, -1)");
    EXPECT_FLOAT_EQ(object_->GetScale(), 1.5f);
    // Group names match in any case. The three names give 12 = 8 + 4, two bits in all.
    Run("Object.SetGroup(o, 'object', 'Effect', 'CROWD')");
    EXPECT_EQ(object_->GetLayerMask(), 12u);
    // Neither number is a motion of the prop, so the object stays without one.
    Run("Object.SetMotion(o, 99) Object.SetMotion(o, -7)");
    EXPECT_EQ(object_->GetMotion(), -1);
    // KO is motion 4 and ends at frame 90, so frame 500 is held at 90.
    Run("Object.SetMotion(o, 'KO') Object.SetMotionFrame(o, 500)");
    EXPECT_EQ(Eval("Object.GetMotion(o), Object.GetMotionFrame(o), Object.GetMotionFrameMax(o)"),
              "4 90 90");
    Run("Object.SetRotate(o, 90, 0, 0)");
    // Inside the sum only the first of the three returned angles counts. Rounding hides the small
    // error of turning degrees into radians and back.
    EXPECT_EQ(Eval("math.floor(Object.GetRotate(o) + 0.5)"), "90");
    // The second call differs in its last argument, 2 in place of 1, and must not replace the 0.25
    // with its 9.
    Run("Object.SetTexOffset(o, 1, 0.25, 0.5, 1) Object.SetTexOffset(o, 1, 9, 9, 2)");
    EXPECT_FLOAT_EQ(object_->GetTexOffset(1)[0], 0.25f);
    EXPECT_NE(object_->GetFlags() & kObjectTexOffset, 0u);
    // Slot 3 is accepted and slot 4 refused; the refused write must not spill into slot 3.
    Run("Object.SetColorOffset(o, 3, 1, 2, 3, 4) Object.SetColorOffset(o, 4, 9, 9, 9, 9)");
    EXPECT_FLOAT_EQ(object_->GetColorOffset(3)[3], 4.0f);
    // The radius is the model instance's, square and all; an object without one keeps none.
    Run("Object.SetRadius(o, 3)");
    EXPECT_FLOAT_EQ(object_->GetModel()->GetCullingRadius(), 3.0f);
    EXPECT_FLOAT_EQ(object_->GetModel()->GetCullingRadiusSquared(), 9.0f);
    Run("e = Object.NewObject('Bare') Object.SetRadius(e, 4)");
    EXPECT_FLOAT_EQ(stage_->GetObjectManager()->Find("BARE")->GetRadius(), 0.0f);
}

TEST_F(StageObjectLibraryTest, NullAndStaleHandlesAnswerNeutrally) {
    EXPECT_EQ(Eval("Object.GetMotionFrame(nil)"), "0");
    // This getter returns no value at all for a null object, unlike its neighbours, which return a
    // number.
    EXPECT_EQ(Eval("Object.GetMaterialMotionFrame(nil)"), "");
    // A plain number where a handle belongs counts as no object.
    EXPECT_EQ(Eval("Object.GetMotion(12), Object.GetRotate(nil)"), "-1 0 0 0");
    // Without an object there is no space to convert into, so the point comes back unchanged.
    EXPECT_EQ(Eval("Object.CalcLocalPosition(nil, 0, 1, 2, 3)"), "1 2 3");
    EXPECT_EQ(Eval("Object.GetNodePos(o, 'NOBODY')"), "0 0 0");
    // Destroyed from the C++ side, so the script's `o` does not become nil: it turns into a stale
    // handle.
    stage_->GetObjectManager()->DestroyObject(object_);
    EXPECT_EQ(Eval("Object.GetMotion(o)"), "-1");
    // Both calls must pass without a script error, Hold even with a stale object on either side.
    Run("Object.SetPosition(o, 1, 2, 3) Object.Hold(o, o, 0)");
    // A new object in the freed slot does not answer to the old handle.
    Run("n = Object.NewObject('Next')");
    EXPECT_EQ(Eval("n == o, Object.Search('Next') == n"), "false true");
}

TEST_F(StageObjectLibraryTest, APendingTransformWaitsForTheNextMotion) {
    Run("Object.SetPositionAtMotionEnd(o, 1, 2, 3) Object.SetRotationAtMotionEnd(o, 0, 90, 0)");
    EXPECT_FLOAT_EQ(object_->GetPosition()[0], 0.0f);
    // Setting motion -1 starts nothing, so the transform goes on waiting.
    Run("Object.SetMotion(o, -1)");
    EXPECT_FLOAT_EQ(object_->GetPosition()[0], 0.0f);
    // The first real motion applies position and rotation together and uses them up. The 90
    // degrees are stored as 1.5707964 radians.
    Run("Object.SetMotion(o, 'IDLE')");
    EXPECT_FLOAT_EQ(object_->GetPosition()[1], 2.0f);
    EXPECT_NEAR(object_->GetRotation()[1], 1.5707964f, 1e-5f);
    EXPECT_FALSE(object_->HasPendingTransform());
    // The second transform is cancelled before BLOW starts, so x stays at the 1 applied earlier
    // and does not become 7.
    Run("Object.SetPositionAtMotionEnd(o, 7, 7, 7) Object.DisableTransformAtMotionEnd(o) "
        "Object.SetMotion(o, 'BLOW')");
    EXPECT_FLOAT_EQ(object_->GetPosition()[0], 1.0f);
}

TEST_F(StageObjectLibraryTest, NodesReadAndWriteWorldMatrices) {
    Run("Object.SetPosition(o, 2, 0, 0) Object.CalculateMotion(o)");
    // The object's x of 2 plus the prop's HIPS at height 1. The next two checks reach the same
    // bone by its number, 1, and through the stage getter.
    EXPECT_EQ(Eval("Object.GetNodePos(o, 'HIPS')"), "2 1 0");
    EXPECT_EQ(Eval("Object.GetNodePosition(o, 1)"), "2 1 0");
    EXPECT_EQ(Eval("Object.GetStageNodePosition(o, 'HIPS')"), "2 1 0");
    // Moving HIPS alone leaves CHEST where it is (1.4); with its children CHEST follows, keeping
    // its new offset from HIPS (1.4 - 3).
    Run("Object.SetNodePos(o, 'HIPS', 2, 3, 0, false)");
    EXPECT_EQ(Eval("Object.GetNodePos(o, 'HIPS')"), "2 3 0");
    // The height is compared in rounded tenths, so 1.4 reads 14 and float printing does not
    // matter.
    EXPECT_EQ(Eval("math.floor(select(2, Object.GetNodePos(o, 'CHEST')) * 10 + 0.5)"), "14");
    // HIPS rises from 3 to 5 and takes CHEST with it: 1.4 + 2 = 3.4.
    Run("Object.SetNodePos(o, 'HIPS', 2, 5, 0, true)");
    EXPECT_EQ(Eval("math.floor(select(2, Object.GetNodePos(o, 'CHEST')) * 10 + 0.5)"), "34");
    // HIPS now stands at 2 5 0, so the world point 2 6 0 lies one unit above it.
    EXPECT_EQ(Eval("Object.CalcLocalPosition(o, 'HIPS', 2, 6, 0)"), "0 1 0");
    Run("Object.SetNodeRotate(o, 'HEAD', 0, 90, 0, true)");
    EXPECT_EQ(Eval("math.floor(select(2, Object.GetNodeRotate(o, 'HEAD')) + 0.5)"), "90");
}

TEST_F(StageObjectLibraryTest, HoldFollowsTheHolderAndRefusesLoops) {
    // The first Hold ties `o` to the holder's TOP bone. The second would make each the other's
    // parent, and following such a chain would never end, so it is refused.
    Run(R"(
        h = Object.NewObject("Holder")
        Object.SetResource(h, "PROP.emo", "PROP.emm", 0)
        Object.Create(h)
        Object.Hold(o, h, "TOP")
        Object.Hold(h, o, 0)
    )");
    Object* holder = stage_->GetObjectManager()->Find("Holder");
    EXPECT_EQ(object_->GetParent(), holder);
    EXPECT_EQ(object_->GetParentBone(), holder->GetModel()->FindBone("TOP"));
    EXPECT_EQ(holder->GetParent(), nullptr);
    // A nil holder lets the object go.
    Run("Object.Hold(o, nil)");
    EXPECT_EQ(object_->GetParent(), nullptr);
}

TEST_F(StageObjectLibraryTest, TheStageBaseIsMadeOnceOutsideTheManager) {
    // The first call makes the base and the second returns the same one, so the handles are equal.
    EXPECT_EQ(Eval("Object.GetStageBase() == Object.GetStageBase()"), "true");
    ASSERT_NE(stage_->GetStageBase(), nullptr);
    EXPECT_EQ(stage_->GetStageBase()->GetFlags() & kObjectMergeLight, 0u);
    // Only the fixture's own object is counted; the base lives outside the manager.
    EXPECT_EQ(stage_->GetObjectManager()->GetCount(), 1);
    // The base's handle still works with the ordinary setters.
    Run("Object.SetPosition(Object.GetStageBase(), 0, 4, 0)");
    EXPECT_FLOAT_EQ(stage_->GetStageBase()->GetPosition()[1], 4.0f);
}

TEST_F(StageObjectLibraryTest, ReactionSlotsFollowTheirByteCounts) {
    // The counts follow the kinds in order: one entry for kind 0, none for kind 1, two for BLOW,
    // which is kind 2. The counts left out are 0, so those kinds get no slot.
    Run("Reaction.Create(o, 1, 0, 2)");
    Reaction* r = object_->GetReaction();
    ASSERT_NE(r, nullptr);
    for (int32_t k = 0; k < kReactionKindCount; ++k)
        EXPECT_EQ(r->GetParam(k) != nullptr, k == kReactionIdle || k == kReactionBlow) << k;
    EXPECT_EQ(r->GetParam(kReactionBlow)->GetCount(), 2);
    EXPECT_FLOAT_EQ(r->GetParam(kReactionBlow)->radius, 3.0f);
    // As a signed byte 200 is -56 and makes no IDLE slot, while 256 + 3 keeps its low byte, 3.
    Run("Reaction.Create(o, 200, 1, 256 + 3)");
    // Fetched again, because Create may have put a new reaction in place of the old one.
    r = object_->GetReaction();
    EXPECT_EQ(r->GetParam(kReactionIdle), nullptr);
    EXPECT_EQ(r->GetParam(kReactionBlow)->GetCount(), 3);
    EXPECT_EQ(Eval("Reaction.ToId('combo'), Reaction.ToId('Combo'), Reaction.ToId('CHEER')"),
              "9 9 -1");
}

TEST_F(StageObjectLibraryTest, ReactionSettersKeepToTheirSlots) {
    // One entry each for kinds 0 to 2, that is IDLE, KO and BLOW.
    Run("Reaction.Create(o, 1, 1, 1)");
    Run("Reaction.SetEnableAction(o, 'IDLE', false) Reaction.SetEnableAction(o, 'KO', false)");
    Reaction* r = object_->GetReaction();
    EXPECT_TRUE(r->GetParam(kReactionIdle)->enabled);
    EXPECT_FALSE(r->GetParam(kReactionKo)->enabled);
    // No slot was made for FLARE, so the request changes nothing and the kind stays 0.
    Run("Reaction.SetReaction(o, 'FLARE')");
    EXPECT_EQ(Eval("Reaction.GetReaction(o), Reaction.GetReaction(nil)"), "0 -1");
    Run("Reaction.SetReaction(o, 'BLOW')");
    EXPECT_EQ(Eval("Reaction.GetReaction(o)"), "2");
    // The slot has one entry, so the write to entry 1 is ignored. The last 'BLOW' is a motion
    // name, looked up in the object's motions and not among the reaction kinds.
    Run("Reaction.SetParam(o, 'BLOW', 0, 2.5, 'BLOW') Reaction.SetParam(o, 'BLOW', 1, 9, 0)");
    // The kind may be a number as well: 2 is BLOW, here with entry 0 looping over frames 4 to 8.
    Run("Reaction.SetLoopFrames(o, 2, 0, 4, 8) Reaction.SetNeckControl(o, 'BLOW', 0, false)");
    Run("Reaction.SetPlayerId(o, 'BLOW', 0, 1) Reaction.SetRadius(o, 'BLOW', 6)");
    // This switches off the object's reactions as a whole; SetEnableAction above switches a single
    // kind.
    Run("Reaction.SetBase(o, 'HIPS') Reaction.SetEnable(o, false)");
    const ReactionEntry* e = r->GetParam(kReactionBlow)->GetEntry(0);
    EXPECT_FLOAT_EQ(e->weight, 2.5f);
    EXPECT_EQ(e->motion, Testing::kMotionBlow);
    EXPECT_FLOAT_EQ(e->loopEnd, 8.0f);
    EXPECT_EQ(e->neckControl, 0);
    EXPECT_EQ(e->playerId, 1);
    EXPECT_FLOAT_EQ(r->GetParam(kReactionBlow)->radius, 6.0f);
    EXPECT_EQ(r->GetBaseBone(), object_->GetModel()->FindBone("HIPS"));
    EXPECT_FALSE(object_->IsReactionEnabled());
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
