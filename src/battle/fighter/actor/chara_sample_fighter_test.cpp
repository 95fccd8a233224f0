// The sample fighters ZEB and VAQ from data-src/fighters (each one's action script and command
// file as the data build compiles them) played headless: recognised pad words move it through
// standing, crouching, walking, jumping and landing, and its moves start from its own command
// lists. The data has to fit the state machine: postures, end postures, lengths and physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "battle/action/bac_compiler.h"
#include "battle/base/unit.h"
#include "battle/command/command_test_support.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_frame_driver_test_support.h"
#include "battle/fighter/actor/chara_state_kind.h"
#include "battle/fighter/actor/chara_system_test_support.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/battle_system.h"
#include "battle/system/request.h"
#include "engine/em_signature.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_model_source.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Command::Testing::ReadFile;
using Command::Testing::SourcePath;

constexpr uint32_t kUp = 0x1;
constexpr uint32_t kDown = 0x2;
constexpr uint32_t kBack = 0x4;     // left: the fighter starts on the left facing right
constexpr uint32_t kForward = 0x8;  // right

// A mini-fighter and the button of its jab (action 200).
struct Sample {
    const char* code;
    uint32_t jab;
    std::vector<uint32_t> cancel;  // pad words of a special in the jab's cancel list, or none
    int32_t special;               // its action

    friend void PrintTo(const Sample& s, std::ostream* out) { *out << s.code; }
};

Actor* gSampleActors[2] = {};

class SampleCharaUnit final : public IUnit {
public:
    IActor* GetActor(int32_t side) const override {
        return side >= 0 && side < 2 ? gSampleActors[side] : nullptr;
    }
    bool CanSaveState() const override { return true; }
    void Command(int32_t, int32_t) override {}
};
class SampleIdleUnit final : public Battle::IUnit {};

ByteView View(const std::vector<uint8_t>& v) {
    return ByteView{v.data(), v.size()};
}

class CharaSampleFighterTest : public Testing::SystemTestBase,
                               public ::testing::WithParamInterface<Sample> {
protected:
    void SetUp() override {
        const auto model = SourcePath("data-src/fighters/mini.model.txt");
        const std::string code = GetParam().code;
        const auto script = SourcePath("data-src/fighters/" + code + ".bac.txt");
        const auto commands = SourcePath("data-src/fighters/" + code + ".bcm.txt");
        if (model.empty() || script.empty() || commands.empty())
            GTEST_SKIP() << "the sample fighter's sources are not found (PRELK_SOURCE_DIR)";
        ASSERT_NO_FATAL_FAILURE(SystemTestBase::SetUp());
        std::string error;
        ASSERT_TRUE(Action::CompileActionSource(ReadFile(script), &script_, &error)) << error;
        commandText_ = ReadFile(commands);
        StartBattle();
    }
    void ReleaseBeforeShutdown() override {
        for (Actor*& actor : gSampleActors) {
            delete actor;
            actor = nullptr;
        }
    }

    // Both fighters are the sample in the fight; fighter 0 reads the recogniser over its
    // commands.
    void StartBattle() {
        for (int i = 0; i < kUnitCount; ++i)
            System::SetUnitCreator(
                i, [] { return static_cast<Battle::IUnit*>(new SampleIdleUnit()); });
        System::SetUnitCreator(kUnitChara,
                               [] { return static_cast<Battle::IUnit*>(new SampleCharaUnit()); });
        ASSERT_NO_FATAL_FAILURE(LoadIntoFight(0, 0));
        MakeFighters(gSampleActors);
        rig_.Bind(commandText_);
        BindActors(MiniSide(View(script_)));
    }
    // Both fighters bound over `side` and placed for the round; fighter 0 reads the recogniser.
    void BindActors(const BindSide& side) {
        const BindSide sides[2] = {side, side};
        for (int s = 0; s < 2; ++s) {
            Actor& actor = *gSampleActors[s];
            actor.Bind(sides);
            actor.ResetForRound();
            actor.SetFacing(s);
            actor.SetDesiredFacing(s);
            const float start[4] = {s == 0 ? -1.5f : 1.5f, 0.0f, 0.0f, 1.0f};
            actor.SetPosition(start);
        }
        Fx().commandRecognizer = &rig_.command;
        A().SetInputEnabled(1);
        A().SetCommandMode(0, 0);
        // The command mode's entry matches through the recogniser's base-list slot.
        Fx().commandLists[0].slot = 0;
    }

    Actor& A() { return *gSampleActors[0]; }
    ActorFields& Fx() { return gSampleActors[0]->Fields(); }
    int32_t Kind() { return Fx().stateKind; }
    int32_t Action() { return A().GetEngine()->GetAction(); }
    float X() { return A().GetPosition()[0]; }
    float Y() { return A().GetPosition()[1]; }

    // One frame of fighter 0 with `word` held, then the frame's script events.
    void Frame(uint32_t word) {
        rig_.fighter.facing = A().GetDisplayFacing();
        rig_.Frame(word);
        Testing::RunFighterFrame(A());
        Action::DispatchActionEvents(&A());
    }
    // One idle frame with the skeletal model posed and committed, as the model job leaves it.
    void ModelFrame() {
        Frame(0);
        A().ApplyMotion();
        A().ApplyHeldPose();
        A().CommitModelPose();
    }
    void Hold(uint32_t word, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) Frame(word);
    }
    // Holds `word` until the fighter is in `kind`; the frames taken, -1 after `limit`.
    int32_t HoldUntil(uint32_t word, int32_t kind, int32_t limit = 80) {
        for (int32_t i = 1; i <= limit; ++i) {
            Frame(word);
            if (Kind() == kind) return i;
        }
        return -1;
    }

    std::vector<uint8_t> script_;
    std::string commandText_;
    Command::Testing::Rig rig_;
};

TEST_P(CharaSampleFighterTest, StandsCrouchesAndWalksBothWays) {
    Hold(0, 3);
    EXPECT_EQ(Kind(), static_cast<int32_t>(StateKind::Stand));
    EXPECT_EQ(Action(), 0);

    // Down: through the transition into the crouch loop; neutral stands up again.
    ASSERT_GT(HoldUntil(kDown, static_cast<int32_t>(StateKind::Crouch), 20), 0);
    Hold(kDown, 10);
    EXPECT_EQ(Kind(), static_cast<int32_t>(StateKind::Crouch));
    EXPECT_EQ(Action(), 1);
    ASSERT_GT(HoldUntil(0, static_cast<int32_t>(StateKind::Stand), 20), 0);

    // Forward walks toward the opponent at the script's walk speed; back walks away.
    const float x0 = X();
    ASSERT_GT(HoldUntil(kForward, static_cast<int32_t>(StateKind::WalkForward), 5), 0);
    Hold(kForward, 20);
    EXPECT_EQ(Action(), 16);
    EXPECT_GT(X(), x0 + 0.5f);
    const float x1 = X();
    ASSERT_GT(HoldUntil(kBack, static_cast<int32_t>(StateKind::WalkBackward), 5), 0);
    Hold(kBack, 20);
    EXPECT_EQ(Action(), 17);
    EXPECT_LT(X(), x1 - 0.4f);
    EXPECT_GT(HoldUntil(0, static_cast<int32_t>(StateKind::Stand), 5), 0);
}

// The skeletal model is posed from the same files as the gameplay pose: after each frame's model
// and effect steps the bones of the parts stand where the gameplay pose puts the part nodes, the
// frame is committed with the fighter's world matrix, and the model draws with the fighter's
// material set. The frames in which the scripts blend the body animation before in by region
// (the first frames of the stand and the walks) mix it into the skeletal model alone: the
// gameplay pose plays the body animation by itself, so those frames are left out of the
// comparison.
TEST_P(CharaSampleFighterTest, TheSkeletalModelFollowsTheGameplayPoseFrameByFrame) {
    BindSide side = SkeletalMiniSide(View(script_));
    side.skeletonMaterials = side.materials;  // the skeleton's own set: here the same file
    BindActors(side);
    const FighterRig* rig = A().GetRig();
    ASSERT_NE(rig, nullptr);
    Eva::EmModel* model = rig->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(rig->GetPlayer(0), nullptr);
    ASSERT_NE(A().GetModelPose(), nullptr);
    // The body and the skeleton each draw their lists with a material of their own set.
    EXPECT_GE(model->GetListMaterial(0), 0);
    ASSERT_NE(rig->GetSkeletonModel(), nullptr);
    EXPECT_GE(rig->GetSkeletonModel()->GetListMaterial(0), 0);
    // The head and the legs are left out: the model's own constraints aim the head at the
    // chest's gimmick node and reach the legs for the feet, which the gameplay pose knows
    // nothing of.
    const char* parts[] = {"WAIST", "CHEST", "NECK", "LARM2", "LHN", "RHN", "RHANDROT"};
    // The skeletal players ease between two keys where the gameplay clips run straight: a few
    // thousandths apart mid-clip, equal on the keys.
    constexpr float kEaseTolerance = 5e-3f;
    std::vector<int32_t> clips;
    int32_t blended = 0;
    int32_t compared = 0;
    auto check = [&](uint32_t word, int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            Frame(word);
            A().ApplyMotion();
            A().ApplyHeldPose();
            A().CommitModelPose();
            ASSERT_TRUE(model->IsCommitted());
            const Eva::EmPose* pose = model->GetPose(0);
            EXPECT_FLOAT_EQ(pose->GetWorld()->m[3][0], Fx().charaWorldMatrix[12]);
            const int32_t clip =
                Fx().currentBodyAnimator != nullptr ? Fx().currentBodyAnimator->GetSelected() : -1;
            if (clips.empty() || clips.back() != clip) clips.push_back(clip);
            if (A().GetRegionBlend() != nullptr) {
                ++blended;
                continue;
            }
            ++compared;
            for (const char* name : parts) {
                const float* node =
                    A().GetModelPose()->GetNodeMatrix(A().GetModel()->FindNode(name));
                const int32_t bone = model->FindBone(name);
                ASSERT_TRUE(node != nullptr && bone >= 0) << name;
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(pose->GetBones()[bone].m[3][k], node[12 + k], kEaseTolerance)
                        << name << " axis " << k << " frame " << i << " clip " << clip;
            }
        }
    };
    check(0, 3);
    check(kDown, 12);
    check(0, 10);
    check(kForward, 12);
    check(GetParam().jab, 1);
    check(0, 20);
    // Standing, crouching, walking and the jab each posed the model; the stand and the walk
    // blended in their first frames.
    EXPECT_GE(clips.size(), 4u);
    EXPECT_GT(blended, 0);
    EXPECT_GT(compared, 2 * blended);
}

// The fight reads the skeletal model: every part's matrix is its bone's in the frame's pose, so
// the parts the model's own constraints place (the aimed head, the reaching legs) stand where the
// record pose does not put them; the look-at turns the head bone of that pose, and the parts read
// the turn.
TEST_P(CharaSampleFighterTest, ThePartsAndTheLookComeFromTheSkeletalModel) {
    BindActors(SkeletalMiniSide(View(script_)));
    Eva::EmModel* model = A().GetSkeletalModel();
    ASSERT_NE(model, nullptr);
    const int32_t head = model->FindBone("HEAD");
    ASSERT_GE(head, 0);
    EXPECT_EQ(Fx().partBoneIndex[kPartHead], head);
    EXPECT_EQ(Fx().partNodeIndex[kPartHead], head);
    float apart = 0.0f;  // the largest difference from the record pose's nodes
    for (uint32_t word : {0u, 0u, kDown, kDown, kDown, kDown, 0u, 0u}) {
        Frame(word);
        A().ApplyMotion();
        A().RefreshPartMatrices(0xFFFFFFFFu);
        const Eva::EmMatrix* bones = model->GetBoneMatrices();
        for (int32_t i = 0; i < 32; ++i) {
            const int32_t bone = Fx().partBoneIndex[i];
            if (i == 21 || bone < 0) continue;
            ASSERT_EQ(std::memcmp(Fx().partMatrices[i], &bones[bone].m[0][0], 64), 0)
                << GetPartName(i);
            const float* record =
                A().GetModelPose()->GetNodeMatrix(A().GetModel()->FindNode(GetPartName(i)));
            ASSERT_NE(record, nullptr) << GetPartName(i);
            for (int k = 0; k < 16; ++k)
                apart = std::max(apart, std::fabs(Fx().partMatrices[i][k] - record[k]));
        }
    }
    EXPECT_GT(apart, 1e-3f);

    // The opponent's parts above and beside the fighter: the look turns the head bone.
    ActorFields& other = gSampleActors[1]->Fields();
    const float target[4] = {-0.5f, 2.8f, 1.5f, 1.0f};
    for (int32_t id : {1, 2, 3, 24}) std::memcpy(other.partPositions[id], target, sizeof target);
    A().CaptureLookTargets(gSampleActors[1]);
    A().ApplyMotion();
    Eva::EmMatrix before = model->GetBoneMatrices()[head];
    A().UpdateLookAt(kLookHead | kLookEyes | kLookHeadJump | kLookEyesJump);
    const Eva::EmMatrix& after = model->GetBoneMatrices()[head];
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
    A().RefreshPartMatrices(1u << kPartHead);
    EXPECT_EQ(std::memcmp(Fx().partMatrices[kPartHead], &after.m[0][0], 64), 0);

    // The afterimages copy the same pose: a matrix per bone, an entry per mesh.
    for (int32_t i = 0; i < 2; ++i) {
        ASSERT_NE(A().GetAfterimage(i), nullptr);
        EXPECT_EQ(A().GetAfterimage(i)->GetPoseRing().GetNodeCount(), model->GetBoneCount());
        EXPECT_EQ(A().GetAfterimage(i)->GetPoseRing().GetVisibilityCount(), model->GetMeshCount());
    }
}

// Nodes the fight shows and hides are the skeletal model's meshes: a hidden gimmick node stays
// hidden in the frames that follow until it is shown again, and fighter 25's style shows its
// mask node through the bone tweaks.
TEST_P(CharaSampleFighterTest, SwitchedNodesShowAndHideTheSkeletalModelsMeshes) {
    BindActors(SkeletalMiniSide(View(script_)));
    Eva::EmModel* model = A().GetSkeletalModel();
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->GetMeshCount(), 0);
    const auto shown = [&] { return model->GetDrawnVariant(0, *model->GetCurrentPose()); };
    Fx().gimmickNodeIndex[1] = 0;
    A().SetGimmickNodeState(1, -1);
    EXPECT_EQ(shown(), -1);
    ModelFrame();
    ModelFrame();
    EXPECT_EQ(shown(), -1) << "carried into later frames";
    A().SetGimmickNodeState(1, 0);
    EXPECT_EQ(shown(), 0);

    Fx().charaId = 25;
    Fx().coreNodeIndex = 0;
    for (int32_t style : {-1, 0}) {
        Fx().actionVariantSet = style;
        A().ApplyMotion();
        A().UpdateLookAt(0);
        EXPECT_EQ(shown(), style);
    }
}

// The skeletal shadow model hides what the gimmick hides: its own node (a mesh of the shadow),
// carried through later frames, shown again with the gimmick and hidden again by a memento
// restore; the shadow and the skeleton model take the body's bones every frame.
TEST_P(CharaSampleFighterTest, TheSkeletalShadowHidesWhatTheGimmickHides) {
    BindSide side = SkeletalMiniSide(View(script_));
    side.shadowModel = side.model;
    BindActors(side);
    Eva::EmModel* model = A().GetSkeletalModel();
    Eva::EmModel* shadow = A().GetSkeletalShadowModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(shadow, model);
    ASSERT_GT(shadow->GetMeshCount(), 2);
    // The shadow's gimmick node is another mesh than the body's, so a mix-up shows.
    Fx().gimmickNodeIndex[1] = 0;
    Fx().gimmickShadowNodeIndex[1] = 2;
    const auto shadowShown = [&] { return shadow->GetDrawnVariant(2, *shadow->GetCurrentPose()); };
    A().SetGimmickNodeState(1, -1);
    EXPECT_EQ(shadowShown(), -1);
    EXPECT_EQ(shadow->GetDrawnVariant(0, *shadow->GetCurrentPose()), 0);
    ModelFrame();
    ModelFrame();
    EXPECT_EQ(shadowShown(), -1) << "carried into later frames";
    // The shadow and the skeleton model (both over the body's skeleton here) stand where the
    // body stands.
    const Eva::EmMatrix* bones = model->GetBoneMatrices();
    for (const Eva::EmModel* other : {shadow, A().GetRig()->GetSkeletonModel()}) {
        ASSERT_NE(other, nullptr);
        const Eva::EmMatrix* otherBones = other->GetBoneMatrices();
        for (int32_t b = 0; b < model->GetBoneCount(); ++b)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(otherBones[b].m[3][c], bones[b].m[3][c]) << "bone " << b;
    }

    A().SaveMementoKey(kTrainingMementoKey);
    A().SetGimmickNodeState(1, 0);
    EXPECT_EQ(shadowShown(), 0);
    A().RestoreMementoKey(kTrainingMementoKey);
    EXPECT_EQ(shadowShown(), -1) << "a restore hides it again";
}

TEST_P(CharaSampleFighterTest, JumpsRiseAndLandIntoACrouch) {
    const struct {
        const char* name;
        uint32_t word;
        int32_t start;   // jump-start action
        int32_t flight;  // jump action
        float dx;        // sign of the travel, 0 for none
    } cases[] = {
        {"neutral", kUp, 4, 5, 0.0f},
        {"forward", kUp | kForward, 7, 8, 1.0f},
        {"back", kUp | kBack, 10, 11, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(0, 30);  // settle standing
        ASSERT_EQ(Kind(), static_cast<int32_t>(StateKind::Stand));
        const float x0 = X();
        ASSERT_GT(HoldUntil(c.word, static_cast<int32_t>(StateKind::JumpStart), 3), 0);
        EXPECT_EQ(Action(), c.start);
        ASSERT_GT(HoldUntil(c.word, static_cast<int32_t>(StateKind::Jump), 10), 0);
        EXPECT_EQ(Action(), c.flight);
        float top = Y();
        int32_t frames = 0;
        while (Kind() == static_cast<int32_t>(StateKind::Jump) && frames < 80) {
            Frame(0);
            top = std::max(top, Y());
            ++frames;
        }
        EXPECT_GT(top, 1.0f);
        EXPECT_GT(frames, 20);
        EXPECT_EQ(Kind(), static_cast<int32_t>(StateKind::Landing));
        EXPECT_EQ(Y(), 0.0f);
        if (c.dx > 0) {
            EXPECT_GT(X(), x0 + 1.0f);
        }
        if (c.dx < 0) {
            EXPECT_LT(X(), x0 - 0.8f);
        }
        if (c.dx == 0) {
            EXPECT_NEAR(X(), x0, 1e-4f);
        }
        // The landing ends crouched: held down the crouch stays, neutral stands up through the
        // crouch-to-stand transition.
        EXPECT_GT(HoldUntil(kDown, static_cast<int32_t>(StateKind::Crouch), 20), 0);
        EXPECT_GT(HoldUntil(0, static_cast<int32_t>(StateKind::CrouchToStand), 5), 0);
        EXPECT_GT(HoldUntil(0, static_cast<int32_t>(StateKind::Stand), 20), 0);
    }
}

TEST_P(CharaSampleFighterTest, APressedPunchStartsTheJabFromTheGroundListAndEndsStanding) {
    Hold(0, 3);
    Frame(GetParam().jab);
    int32_t frames = 1;
    while (Kind() != static_cast<int32_t>(StateKind::Move) && frames < 4) {
        Frame(0);
        ++frames;
    }
    ASSERT_EQ(Kind(), static_cast<int32_t>(StateKind::Move));
    EXPECT_EQ(Action(), 200);
    EXPECT_GT(HoldUntil(0, static_cast<int32_t>(StateKind::Stand), 30), 0);
}

TEST_P(CharaSampleFighterTest, BackGuardsOnlyUnderAThreatStandingAndCrouching) {
    Hold(0, 3);
    ASSERT_GT(HoldUntil(kBack, static_cast<int32_t>(StateKind::WalkBackward), 5), 0);
    const auto threatened = [this](uint32_t word, int32_t kind) {
        for (int32_t i = 1; i <= 10; ++i) {
            Fx().hit.guardThreat = 1;  // as the collision passes set it each frame
            Frame(word);
            if (Kind() == kind) return i;
        }
        return -1;
    };
    ASSERT_GT(threatened(kBack, static_cast<int32_t>(StateKind::StandGuard)), 0);
    EXPECT_EQ(Action(), 21);
    ASSERT_GT(threatened(kBack | kDown, static_cast<int32_t>(StateKind::CrouchGuard)), 0);
    EXPECT_EQ(Action(), 24);
}

// Reactions entered as a received hit enters them (the applied entry from the fighter's own hit
// tables) play their actions and find their way back to neutral through the postures: ground
// stuns end in their posture (a crouching one stands up on neutral), launches fall into a
// knock-down, lie and get up.
TEST_P(CharaSampleFighterTest, ReactionsPlayTheirActionsAndComeBackToNeutral) {
    Action::ActionFile file;
    ASSERT_TRUE(Action::ActionFile::Open(script_.data(), script_.size(), &file, nullptr));
    const struct {
        const char* name;
        StateKind kind;
        int32_t action;
        int32_t attack;  // hit table of the applied entry, -1 none
        int32_t entry;
        std::vector<StateKind> path;  // kinds passed through in order, the last one stays
        float rise;                   // the height the fighter must pass, 0 for none
    } cases[] = {
        {"high hit", StateKind::HitStun, 128, 0, 0, {StateKind::Stand}, 0.0f},
        {"crouching guard",
         StateKind::GuardStun,
         23,
         0,
         4,
         {StateKind::CrouchToStand, StateKind::Stand},
         0.0f},
        {"launched",
         StateKind::AirHit,
         143,
         5,
         0,
         {StateKind::KnockDown, StateKind::Down, StateKind::GetUp, StateKind::Stand},
         0.8f},
        {"air knock-out",
         StateKind::AirHit,
         192,
         8,
         0,
         {StateKind::KnockDown, StateKind::Down, StateKind::GetUp, StateKind::Stand},
         0.6f},
        {"collapse",
         StateKind::ScriptedAction,
         147,
         -1,
         0,
         {StateKind::Down, StateKind::GetUp, StateKind::Stand},
         0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(0, 5);
        ASSERT_EQ(Kind(), static_cast<int32_t>(StateKind::Stand));
        const uint8_t* table = c.attack >= 0 ? file.GetHitTable(c.attack) : nullptr;
        Fx().state.hitTable = table;
        Fx().state.appliedHitEntry =
            table != nullptr ? table + c.entry * sizeof(Action::HitReactionEntry) : nullptr;
        A().ChangeState(static_cast<int32_t>(c.kind), 0, c.action, nullptr);
        EXPECT_EQ(Action(), c.action);
        std::size_t next = 0;
        float top = Y();
        for (int32_t frame = 0; frame < 240 && next < c.path.size(); ++frame) {
            Frame(0);
            top = std::max(top, Y());
            if (Kind() == static_cast<int32_t>(c.path[next])) ++next;
        }
        EXPECT_EQ(next, c.path.size()) << "stuck in kind " << Kind() << " action " << Action();
        EXPECT_GE(top, c.rise);
        EXPECT_EQ(Y(), 0.0f);
        Fx().state.hitTable = Fx().state.appliedHitEntry = nullptr;
    }
}

// The jab's window (frames 3 to 9) opens the cancel list; once the jab touched the opponent a
// special of that list starts at once, as its cancel entry allows. Without the touch the same
// input waits for the jab to end.
TEST_P(CharaSampleFighterTest, TheJabCancelsIntoASpecialOnceItTouched) {
    if (GetParam().cancel.empty()) GTEST_SKIP() << "no short special in the cancel list";
    for (const bool touched : {true, false}) {
        SCOPED_TRACE(touched ? "touched" : "missed");
        Hold(0, 20);
        ASSERT_EQ(Kind(), static_cast<int32_t>(StateKind::Stand));
        Frame(GetParam().jab);
        Frame(0);
        ASSERT_EQ(Action(), 200);
        Frame(0);
        if (touched)
            for (int32_t i = 0; i < 3; ++i) A().SetStateFlagBits(i, 2);  // the hit's contact
        for (uint32_t word : GetParam().cancel) Frame(word);
        Frame(0);
        EXPECT_EQ(Action() == GetParam().special, touched) << "action " << Action();
        Hold(0, 60);
    }
}

// A kick started in a forward jump keeps the jump's arc: it travels on, comes down and lands
// instead of hanging where it started.
TEST_P(CharaSampleFighterTest, AnAirKickKeepsTheJumpsArcAndLands) {
    constexpr int32_t kAirKick = 206;
    const uint32_t button = std::string(GetParam().code) == "ZEB" ? 0x80 : 0x400;  // MK or HP
    Hold(0, 30);
    ASSERT_GT(HoldUntil(kUp | kForward, static_cast<int32_t>(StateKind::Jump), 12), 0);
    Hold(0, 4);
    rig_.fighter.airborne = true;  // the recogniser's view of the jump
    Frame(button);
    for (int32_t i = 0; i < 3 && Action() != kAirKick; ++i) Frame(0);
    rig_.fighter.airborne = false;
    ASSERT_EQ(Action(), kAirKick);
    const float x0 = X();
    const float y0 = Y();
    ASSERT_GT(y0, 0.2f);
    int32_t frames = 0;
    while (Kind() == static_cast<int32_t>(StateKind::Move) && frames < 90) {
        Frame(0);
        ++frames;
    }
    EXPECT_NE(Kind(), static_cast<int32_t>(StateKind::Move)) << "still kicking at y " << Y();
    EXPECT_EQ(Y(), 0.0f);
    EXPECT_GT(X(), x0 + 0.3f);
}

// Every ground attack's box sits on a limb the attack's animation holds out toward the way the
// fighter faces, far enough to pass the push boxes (0.5 apart) into the opponent's body quads,
// for either facing: a turned fighter's box names the other side's parts.
TEST_P(CharaSampleFighterTest, EachAttackBoxReachesTowardTheOpponentEitherWayItFaces) {
    constexpr float kReach = 0.4f;
    const Action::ActionFile* file = A().GetEngine()->GetActionFile();
    ASSERT_NE(file, nullptr);
    int32_t checked = 0;
    for (int32_t action = 200; action < 230; ++action) {
        // The air kick needs a jump to play (AnAirKickKeepsTheJumpsArcAndLands).
        if (action == 206 || !A().GetEngine()->HasAction(action)) continue;
        const Action::CommandTables tables =
            Action::GetCommandTables(file->GetActionScript(0, action));
        for (uint32_t t = 0; t < tables.count; ++t) {
            const Action::CommandList list = Action::GetCommandList(tables.At(t));
            if (list.type != Action::kCommandBox) continue;
            for (uint32_t k = 0; k < list.count; ++k) {
                const auto box = Action::ReadRecord<Action::BoxRecord>(list.Record(k));
                if (box.hitKind == 0) continue;
                const int32_t hitFrame = list.Range(k).start;
                for (const int32_t facing : {0, 1}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "action " << action << " facing " << facing);
                    Hold(0, 20);
                    A().SetFacing(facing);
                    A().SetDesiredFacing(facing);
                    A().ChangeState(static_cast<int32_t>(StateKind::Move), 0, action, nullptr);
                    for (int32_t i = 0; i < 40 && A().GetEngine()->GetFrame() < hitFrame; ++i)
                        Testing::RunFighterFrame(A());
                    ASSERT_EQ(Action(), action);
                    A().ApplyMotion();
                    A().RefreshPartMatrices(~0u);
                    A().RefreshPartPositions(~0u);
                    const float ahead = facing == 0 ? 1.0f : -1.0f;
                    float reach = -1.0f;
                    for (int32_t part : {box.partA, box.partB < 0 ? box.partA : box.partB}) {
                        if (A().IsMirrored() != 0) part = A().GetMirroredPart(part);
                        reach = std::max(reach, ahead * (A().GetPartPosition(part)[0] - X()));
                    }
                    EXPECT_GT(reach, kReach);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    MiniFighters, CharaSampleFighterTest,
    ::testing::Values(Sample{"ZEB", 0x10, {kDown, kDown | kForward, kForward | 0x10}, 201},
                      Sample{"VAQ", 0x20, {}, -1}),
    [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
