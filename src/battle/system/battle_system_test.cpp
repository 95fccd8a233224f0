// The battle system: start-up and shut-down, a battle of twelve recording units through its
// whole life cycle, the set-up adjustments and gauge limits, a failed load, and time control.
#include "battle/system/battle_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/base/unit.h"
#include "battle/input/command_unit.h"
#include "battle/resource/loader_traverser.h"
#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"
#include "battle/system/request.h"
#include "battle/system/training_manager.h"
#include "battle/testing/battle_system_puppets.h"
#include "battle/testing/battle_system_test_base.h"
#include "battle/view/camera_unit.h"
#include "data/tables/fighter_table.h"
#include "engine/em_task.h"
#include "render/assets/hatching_texture.h"
#include "render/core/em_render_system.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_services.h"
#include "ui/navigation.h"

namespace Prelk::Game::Battle {
namespace {

// What the recording units did, in order: "<unit>:<call>".
std::vector<std::string> calls;

// Stands in for each of the twelve units and writes its calls to the shared log under its index.
// The destructor writes too, so the log shows when the system deletes a unit as well as when it
// terminates it.
class RecordingUnit final : public IUnit {
public:
    explicit RecordingUnit(int index) : index_(index) {}
    ~RecordingUnit() override { Note("destroyed"); }
    void Receive(const Message& message) override {
        // The kind is checked first because only a flow message may be cast to FlowMessage. The
        // state number joins the name, so state 10 is logged as "flow10"; other messages leave no
        // trace.
        if (message.GetKind() == kMessageFlow)
            Note("flow" + std::to_string(static_cast<const FlowMessage&>(message).GetState()));
    }
    void Init(const BattleSetup&) override { Note("Init"); }
    void BindResources(const BattleSetup&) override { Note("BindResources"); }
    bool IsReady() override {
        Note("IsReady");
        // Ready at the first question, so a full load asks each unit exactly once and the log can
        // be compared with a plain list of the units.
        return true;
    }
    void RegisterTasks() override { Note("RegisterTasks"); }
    void UnregisterTasks() override { Note("UnregisterTasks"); }
    void Terminate() override { Note("Terminate"); }

private:
    void Note(const std::string& what) { calls.push_back(std::to_string(index_) + ":" + what); }
    int index_;
};

// The index is a template argument because a creator is a plain function without parameters; each
// instantiation is its own function with the number built in.
template <int N>
IUnit* CreateRecordingUnit() {
    return new RecordingUnit(N);
}

// The position in the table is the unit's number, so the indexes in the log match those passed to
// SetUnitCreator and GetUnit.
constexpr System::UnitCreator kRecordingCreators[kUnitCount] = {
    &CreateRecordingUnit<0>, &CreateRecordingUnit<1>,  &CreateRecordingUnit<2>,
    &CreateRecordingUnit<3>, &CreateRecordingUnit<4>,  &CreateRecordingUnit<5>,
    &CreateRecordingUnit<6>, &CreateRecordingUnit<7>,  &CreateRecordingUnit<8>,
    &CreateRecordingUnit<9>, &CreateRecordingUnit<10>, &CreateRecordingUnit<11>,
};

// A receiver that registers after the units.
class LateReceiver final : public IMessageReceivable {
public:
    // Uses the name "late" in place of an index, so WhoDid and PositionOf handle it like a unit.
    void Receive(const Message& message) override {
        if (message.GetKind() == kMessageFlow)
            calls.push_back("late:flow" +
                            std::to_string(static_cast<const FlowMessage&>(message).GetState()));
    }
};

// The units that made a call, in the order they made it.
std::vector<std::string> WhoDid(const std::string& what) {
    // The part after the colon must match in full, so asking for "flow1" does not find "flow10". A
    // unit that made the call twice is listed twice; comparing with UnitsInOrder therefore also
    // proves that each made it once.
    std::vector<std::string> who;
    for (const std::string& call : calls) {
        const auto colon = call.find(':');
        if (call.substr(colon + 1) == what) who.push_back(call.substr(0, colon));
    }
    return who;
}

// The expected answer of WhoDid when every unit took part once, from "0" to "11".
std::vector<std::string> UnitsInOrder() {
    std::vector<std::string> order;
    for (int i = 0; i < kUnitCount; ++i) order.push_back(std::to_string(i));
    return order;
}

// The position of a unit's call in the log, -1 when absent.
int PositionOf(const std::string& call) {
    // Finds the first occurrence only. As -1 is lower than any real position, an order check says
    // something only where the earlier call is known to be in the log.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return static_cast<int>(i);
    return -1;
}

// A loader that reports a failure for one kind of request.
class FailingLoader final : public ILoader {
public:
    explicit FailingLoader(int32_t kind) : kind_(kind) {}
    // Every kind but the chosen one reports 0, so a test can trace the error it sees to a single
    // request.
    int32_t GetError(const LoadRequest& request) override { return request.Kind == kind_ ? -3 : 0; }

private:
    int32_t kind_;
};

// The working folder holds no hatching file.
class BattleSystemTest : public Testing::BattleSystemTestBase {
protected:
    // The render pass state, the training manager and the log outlive a single test, so each is
    // put back before the system starts; otherwise results would depend on the order of the tests.
    void BeforeSystemStart() override {
        RenderPass::ResetForTesting();
        Training::Manager::GetInstance()->Reset();
        calls.clear();
    }
    void SetUp() override {
        BattleSystemTestBase::SetUp();
        // A fatal failure in the base class leaves only its own SetUp, so without this check the
        // next line could use a system that was never made.
        if (HasFatalFailure()) return;
        // One frame of game time for each update, which lets the tests count time in whole
        // updates.
        system_->SetFrameStep(kFixedOne);
    }

    // The creators belong to the class and not to the instance, and they are used when Load makes
    // the units, so this has to run before the first Load.
    void UseRecordingUnits() {
        for (int i = 0; i < kUnitCount; ++i) System::SetUnitCreator(i, kRecordingCreators[i]);
    }

    // Both sides with a fighter, the given battle kind.
    void Prepare(int32_t kind) {
        // Fighters 0 and 1 are both outside the extra boss list, so a test that wants a boss has
        // to choose one itself.
        request_->SetBattleKind(kind);
        request_->SetFighter(0, 0);
        request_->SetFighter(1, 1);
        request_->SetStage(3);
    }

    // Loading takes more than one call. The limit of ten makes a load that never ends fail an
    // assertion instead of hanging the test.
    bool LoadFully() {
        for (int i = 0; i < 10; ++i)
            if (system_->Load()) return true;
        return false;
    }
};

// Follows the shared helpers from start-up to shut-down. The fixture has already initialised the
// system, so the test begins with the running state.
TEST_F(BattleSystemTest, InitializeLoadsTheHatchingTextureAndShutdownReleasesIt) {
    EXPECT_TRUE(system_->IsInitialized());
    ASSERT_NE(HatchingTexture::GetInstance(), nullptr);
    // The file is missing here: the holder keeps the result and battles go on without it.
    EXPECT_EQ(HatchingTexture::GetInstance()->GetResult(), HatchingTexture::kErrorNoFile);
    EXPECT_TRUE(LoaderTraverser::GetInstance()->IsStarted());

    system_->Shutdown();
    EXPECT_FALSE(system_->IsInitialized());
    EXPECT_EQ(HatchingTexture::GetInstance(), nullptr);
    EXPECT_FALSE(LoaderTraverser::GetInstance()->IsStarted());
    system_->Shutdown();  // again: harmless
}

// Walks one battle from Setup to Teardown and compares the log after each step, both for who was
// called and for the order across the units.
TEST_F(BattleSystemTest, TwelveUnitsRunTheWholeLifeCycleInOrder) {
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemSetUp);

    EXPECT_FALSE(system_->Load());  // the units are created and initialised
    // The first Load stops after Init, and no unit has bound its resources yet. The second call
    // binds them, asks whether they are ready and reports success.
    EXPECT_EQ(WhoDid("Init"), UnitsInOrder());
    EXPECT_TRUE(WhoDid("BindResources").empty());
    EXPECT_TRUE(system_->Load());
    EXPECT_EQ(WhoDid("BindResources"), UnitsInOrder());
    EXPECT_EQ(WhoDid("IsReady"), UnitsInOrder());
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemLoaded);
    ASSERT_NE(system_->GetTaskList(0), nullptr);
    EXPECT_STREQ(system_->GetTaskList(0)->GetListName(), "BATTLE UPDATE");
    EXPECT_STREQ(system_->GetTaskList(1)->GetListName(), "BATTLE RENDER");

    LateReceiver late;
    // Added after Load has made the units, so it comes last in the receiver order and should hear
    // each message after unit 11.
    system_->AddReceiver(&late);
    system_->Start();
    EXPECT_TRUE(RenderPass::GetBattleFlag());
    // Start alone does not register the units' tasks; that waits for the first Update, so nothing
    // of the units may appear here yet.
    EXPECT_TRUE(WhoDid("RegisterTasks").empty());
    system_->Update();  // the start task begins the first round
    EXPECT_EQ(WhoDid("RegisterTasks"), UnitsInOrder());
    std::vector<std::string> heard = UnitsInOrder();
    heard.push_back("late");
    EXPECT_EQ(WhoDid("flow10"), heard);
    // Both sides have a special introduction: the first round goes on to them at once.
    EXPECT_EQ(WhoDid("flow0"), heard);
    // The last receiver hears flow 10 before the first one hears flow 0: one flow change reaches
    // everybody before the next is sent.
    EXPECT_LT(PositionOf("late:flow10"), PositionOf("0:flow0"));
    EXPECT_EQ(system_->GetFlowState(), kFlowIntroduction);
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemRunning);
    // The passes were set up: their canvas helper is current (on this deviceless run it holds
    // no canvases).
    EXPECT_EQ(RenderPass::GetCurrentCanvasHelper(), RenderPass::GetBattleCanvasHelper());
    EXPECT_EQ(system_->Render(), 0);
    // The flow counts game time in the main task, also while time stands still.
    const int32_t before = system_->GetFlow().GetStateTime();
    system_->BeginTimeStop(false);
    for (int frame = 0; frame < 5; ++frame) {
        system_->Update();
        system_->Render();
    }
    // Five updates at a frame step of kFixedOne add exactly five, although time was stopped. If
    // the flow used the stopped clock, the difference would be 0.
    EXPECT_EQ(system_->GetFlow().GetStateTime() - before, 5 * kFixedOne);

    system_->Stop();
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemStopped);
    EXPECT_EQ(WhoDid("UnregisterTasks"), UnitsInOrder());
    EXPECT_FALSE(RenderPass::GetBattleFlag());
    EXPECT_EQ(RenderPass::GetCurrentCanvasHelper(), nullptr);  // torn down
    // The receiver is a local object, so it has to leave the list before the function ends and its
    // address becomes invalid.
    system_->RemoveReceiver(&late);
    system_->Teardown();
    EXPECT_EQ(WhoDid("Terminate"), UnitsInOrder());
    EXPECT_EQ(WhoDid("destroyed"), UnitsInOrder());
    // Each stage of the life cycle ends in every unit before the next begins.
    EXPECT_LT(PositionOf("11:Init"), PositionOf("0:BindResources"));
    EXPECT_LT(PositionOf("11:IsReady"), PositionOf("0:RegisterTasks"));
    EXPECT_LT(PositionOf("11:RegisterTasks"), PositionOf("0:flow10"));
    EXPECT_LT(PositionOf("11:UnregisterTasks"), PositionOf("0:Terminate"));
    EXPECT_LT(PositionOf("11:Terminate"), PositionOf("0:destroyed"));
    // After Teardown the system is idle again and gives out neither units nor task lists, so
    // pointers taken earlier must not be used any more.
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemIdle);
    EXPECT_EQ(system_->GetUnit(0), nullptr);
    EXPECT_EQ(system_->GetTaskList(0), nullptr);
}

// The navigation code reaches the battle through two function pointers, which should be set only
// between Start and Stop.
TEST_F(BattleSystemTest, TheButtonGuidesSeeTheFlowAndRuleKindFromStartToStop) {
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    while (!system_->Load()) {
    }
    EXPECT_EQ(GameEvents::GetNavigationBattleHook().isFlowState2, nullptr) << "before the start";
    system_->Start();
    // This is a copy. It keeps its pointers after Stop, which is why the checks at the end fetch
    // the hook again.
    const GameEvents::NavigationBattleHook hook = GameEvents::GetNavigationBattleHook();
    ASSERT_NE(hook.isFlowState2, nullptr);
    ASSERT_NE(hook.getRuleKind, nullptr);
    EXPECT_EQ(hook.getRuleKind(), kBattleKindVersus);
    system_->Update();
    EXPECT_FALSE(hook.isFlowState2()) << "the introduction is not the fight";
    // The same function now gives the other answer, so it reads the current flow state and not one
    // remembered at Start.
    system_->ChangeFlowState(kFlowFight);
    EXPECT_TRUE(hook.isFlowState2());
    system_->Stop();
    EXPECT_EQ(GameEvents::GetNavigationBattleHook().isFlowState2, nullptr);
    EXPECT_EQ(GameEvents::GetNavigationBattleHook().getRuleKind, nullptr);
    system_->Teardown();
}

// Runs a battle to its first frame, asks for a rematch and follows the flow messages 17, 12, 14
// and 1 through the units.
TEST_F(BattleSystemTest, ARematchAnnouncesTheRestartBeforeItsFlowBegins) {
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    ASSERT_TRUE(LoadFully());
    system_->Start();
    system_->Update();
    // Drops the calls of the first round, so the log holds the rematch alone and the RegisterTasks
    // check below can expect it to be empty.
    calls.clear();

    system_->Restart(nullptr, false);
    // The screen fades to black over 15 frames before the rematch begins.
    int frames = 0;
    // Stops at the first flow 12, or after 40 frames so that a rematch that never begins fails the
    // checks instead of looping for ever.
    while (WhoDid("flow12").empty() && frames < 40) {
        system_->Update();
        ++frames;
    }
    EXPECT_GE(frames, 15);
    EXPECT_EQ(WhoDid("flow17"), UnitsInOrder());
    EXPECT_EQ(WhoDid("flow12"), UnitsInOrder());
    // The announcement has reached the last unit before the first unit hears of the new flow.
    EXPECT_LT(PositionOf("11:flow17"), PositionOf("0:flow12"));
    // The rematch goes on to the round start and the round call in the same frame.
    EXPECT_LT(PositionOf("11:flow12"), PositionOf("0:flow14"));
    EXPECT_LT(PositionOf("11:flow14"), PositionOf("0:flow1"));
    // A rematch does not register the units' tasks again.
    EXPECT_TRUE(WhoDid("RegisterTasks").empty());
    EXPECT_EQ(system_->GetFlowState(), 1);
}

// The area limits are shared state that outlives a battle. The test spoils three of them and
// expects Start to put the defaults back.
TEST_F(BattleSystemTest, StartFramesTheBattleFromTheDefaultAreaLimits) {
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    // What a single-player stage's fixed camera left behind.
    Camera::AreaLimits& limits = Camera::GetAreaLimits();
    limits.CameraHalfRange = 1.0f;
    limits.CameraLeftLimit = -7.0f;
    limits.StageHalfWidth = 9.0f;
    ASSERT_NE(system_->Setup(request_), nullptr);
    ASSERT_TRUE(LoadFully());
    system_->Start();
    // A freshly made object supplies the expected values, so the test need not repeat the numbers.
    // The name limits is a reference and shows what Start wrote.
    const Camera::AreaLimits defaults;
    EXPECT_EQ(limits.CameraHalfRange, defaults.CameraHalfRange);
    EXPECT_EQ(limits.CameraLeftLimit, defaults.CameraLeftLimit);
    EXPECT_EQ(limits.StageHalfWidth, defaults.StageHalfWidth);
}

// The update fits the shadow maps (after the camera's task); the render's first task hands the
// battle camera to the render state and sets vertex constant 58 to the battle clock in seconds,
// which stands still while time does.
TEST_F(BattleSystemTest, UpdateFitsTheShadowMapsAndPreDrawHandsOverCameraAndClock) {
    UseRecordingUnits();
    // A null creator brings back the built-in unit for this slot. It has to follow
    // UseRecordingUnits, which would otherwise put the recording unit in again.
    System::SetUnitCreator(kUnitCamera, nullptr);  // the battle camera itself
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    ASSERT_TRUE(LoadFully());
    system_->Start();
    Eva::EmRenderState* state =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetRenderState();
    const float unset[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    // The clock is not negative, so -1 shows clearly that nothing has written the constant yet.
    // Both matrices are overwritten for the same reason.
    state->SetVertexConstant(58, unset);
    state->SetViewCamera(Eva::EmMatrix{}, Eva::EmMatrix{});
    // Copied by value, since the updates below change the block that the function gives access to.
    const RenderPass::ShadowBlock before = RenderPass::GetShadowBlock(0);

    for (int frame = 0; frame < 3; ++frame) system_->Update();
    const RenderPass::ShadowBlock fitted = RenderPass::GetShadowBlock(0);
    // Checks only that the matrix changed, not what it became; the fit depends on the camera and
    // is no subject of this test.
    EXPECT_NE(std::memcmp(&fitted.matrix, &before.matrix, sizeof(fitted.matrix)), 0);
    EXPECT_EQ(state->GetVertexConstant(58)[0], -1.0f);  // nothing drawn yet

    system_->Render();
    // GetUnit returns the general unit type, so the cast also proves that the slot holds a real
    // camera and not a recording unit.
    const auto* camera = dynamic_cast<Camera::IUnit*>(system_->GetUnit(kUnitCamera));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(std::memcmp(&state->GetViewMatrix(), camera->GetViewMatrix(), sizeof(Eva::EmMatrix)),
              0);
    EXPECT_EQ(std::memcmp(&state->GetProjectionMatrix(), camera->GetProjectionMatrix(),
                          sizeof(Eva::EmMatrix)),
              0);
    const Eva::EmMatrix zero{};
    // Two empty matrices would be equal as well. This makes sure that the comparison above was
    // made with a real view.
    EXPECT_NE(std::memcmp(&state->GetViewMatrix(), &zero, sizeof(zero)), 0);
    const float first = state->GetVertexConstant(58)[0];
    EXPECT_GT(first, 0.0f);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(state->GetVertexConstant(58)[i], 0.0f);
    system_->Update();
    system_->Render();
    // One update at a frame step of 1 moves the clock by a sixtieth of a second; the tolerance
    // covers the rounding of floats.
    EXPECT_NEAR(state->GetVertexConstant(58)[0] - first, 1.0f / 60.0f, 1e-5f);
    system_->BeginTimeStop(false);
    const float stopped = state->GetVertexConstant(58)[0];
    for (int frame = 0; frame < 3; ++frame) {
        system_->Update();
        system_->Render();
    }
    // Compared exactly and not nearly, because a clock that stands still must not drift by even
    // the smallest amount over the three frames.
    EXPECT_EQ(state->GetVertexConstant(58)[0], stopped);
}

// The command unit takes the battle word from the pad's fifth mask (the raw hold), not from the
// first (the hold that the skip requests read) or the second (the presses the pause reads).
TEST_F(BattleSystemTest, TheCommandUnitReadsTheBattleWordFromThePadsRawHold) {
    Puppets::ScriptedPadSystem pads;
    system_->SetPadSystem(&pads);
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    // The two pads get different words, so a mix-up of the pads would show: 0x8 and 0x40 together
    // make 0x48 for pad 0, and pad 1 holds 0x1.
    pads.raw[0] = 0x8 | 0x40;  // RIGHT and LK
    pads.raw[1] = 0x1;
    // A press in another mask. If it were mixed in, word 0 would read 0x1048.
    pads.trigger[0] = 0x1000;
    // Filled with ones beforehand, so a call that reports success without writing a word would be
    // noticed.
    uint32_t words[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    for (int32_t pad = 0; pad < 2; ++pad)
        EXPECT_TRUE(Command::GetSystemInputHost()->GetPadWord(pad, &words[pad]));
    EXPECT_EQ(words[0], 0x48u);
    EXPECT_EQ(words[1], 0x1u);
    uint32_t none = 0;
    // Pads 0 and 1 are the only ones with a word; the next number is refused.
    EXPECT_FALSE(Command::GetSystemInputHost()->GetPadWord(2, &none));
    // The scripted pads live on this function's stack, so the system has to let go of them before
    // the function returns.
    system_->SetPadSystem(nullptr);
}

// While idle the getters give their neutral answers, and the calls that end or repeat a battle do
// nothing, whatever order they come in.
TEST_F(BattleSystemTest, NothingHappensBeforeASetup) {
    EXPECT_EQ(system_->GetPlayerSetup(0), nullptr);
    EXPECT_EQ(system_->GetRule(), nullptr);
    EXPECT_EQ(system_->GetBattleKind(), -1);
    EXPECT_EQ(system_->GetMainPlayer(), 0);
    EXPECT_FALSE(system_->Load());
    EXPECT_EQ(system_->GetUnit(0), nullptr);
    system_->Stop();
    system_->Teardown();
    system_->Restart(nullptr, true);
    EXPECT_EQ(system_->GetLifeCycleState(), kSystemIdle);
}

// Load returns false both while it is still working and after an error, so a caller has to ask
// IsLoadFailed to know whether to go on waiting.
TEST_F(BattleSystemTest, AFailedLoadIsReportedInsteadOfWaitingForEver) {
    // The fixture has already started the system with its usual loaders, so it is shut down, given
    // the failing one and started again.
    system_->Shutdown();
    FailingLoader stage(kLoadStage);
    LoaderTraverser::SetLoaders({&stage});
    ASSERT_EQ(system_->Initialize(), 0);
    UseRecordingUnits();
    Prepare(kBattleKindVersus);
    ASSERT_NE(system_->Setup(request_), nullptr);
    EXPECT_FALSE(system_->Load());
    EXPECT_TRUE(system_->IsLoadFailed());
    // The error carries the kind of the request that failed and the loader's own code, passed on
    // unchanged.
    EXPECT_EQ(system_->GetLoadError().kind, kLoadStage);
    EXPECT_EQ(system_->GetLoadError().code, -3);
    // Calling again does not start a new attempt; the failure stays until Teardown clears it.
    EXPECT_FALSE(system_->Load());
    EXPECT_TRUE(calls.empty());  // no unit was made for a battle that cannot load
    system_->Stop();
    system_->Teardown();
    EXPECT_FALSE(system_->IsLoadFailed());
    // The loader is a local object known to the traverser by its address, so the system must stop
    // using it before the function ends.
    system_->Shutdown();  // before the loader goes
}

// Each case changes a prepared request and then looks at the finished set-up through the public
// getters, so it tests the adjustment, the limits and the working copy together.
TEST_F(BattleSystemTest, SetupAdjustsEachBattleKind) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing; all they need
        // comes in through the argument.
        void (*prepare)(Request&);
        void (*check)(const System&);
    };
    const Case cases[] = {
        {"benchmark: computers, full super gauges, no time limit",
         [](Request& r) {
             r.SetBattleKind(kBattleKindBenchmark);
             // Deliberately not the values expected below, one on each side, to show that the
             // benchmark overwrites what the request asked for.
             r.SetSuperGauge(0, Fixed16::FromInt(10));
             r.SetMaxSuperGauge(1, Fixed16::FromInt(300));
         },
         [](const System& s) {
             for (int32_t side = 0; side < 2; ++side) {
                 const BattlePlayerSetup* p = s.GetPlayerSetup(side);
                 EXPECT_EQ(p->ControlKind, kControlComputer);
                 EXPECT_EQ(p->PadIndex, side);
                 EXPECT_EQ(p->SuperGauge, Fixed16::FromInt(1000));
                 EXPECT_EQ(p->MaxSuperGauge, Fixed16::FromInt(1000));
                 EXPECT_EQ(p->RevengeGauge, Fixed16::FromInt(0));
             }
             EXPECT_EQ(s.GetRule()->TimeLimit, kNoTimeLimit);
             EXPECT_EQ(s.GetComputerSides().count, 2);
         }},
        {"bonus: one fighter, 60 seconds", [](Request& r) { r.SetBattleKind(kBattleKindBonus); },
         [](const System& s) {
             EXPECT_EQ(s.GetPlayerSetup(0)->Fighter, 0);
             // The request did give side 1 a fighter. Side 0 is the first side with one and
             // becomes the main side, so the other side loses its own.
             EXPECT_EQ(s.GetPlayerSetup(1)->Fighter, -1);
             EXPECT_EQ(s.GetPlayerSetup(1)->ControlKind, kControlComputer);
             EXPECT_EQ(s.GetRule()->TimeLimit, Fixed16::FromInt(60));
             EXPECT_EQ(s.GetRule()->TimerSpeed, 1);
             EXPECT_EQ(s.GetRule()->RoundCount, 0);
             EXPECT_EQ(s.GetMainSide(), 0);
             EXPECT_EQ(s.GetOtherSide(), 1);
             // The main side's super gauge starts full (setting 30 = 5).
             EXPECT_EQ(s.GetPlayerSetup(0)->SuperGauge, s.GetPlayerSetup(0)->MaxSuperGauge);
         }},
        {"trial: no rounds, full vitality settings",
         [](Request& r) {
             r.SetBattleKind(kBattleKindTrial);
             // With the computer on side 0 the main side has to move to side 1, which tells the
             // choice apart from a fixed 0.
             r.SetControlKind(0, kControlComputer);
         },
         [](const System& s) {
             EXPECT_EQ(s.GetRule()->RoundCount, 0);
             EXPECT_EQ(s.GetMainSide(), 1);
             EXPECT_EQ(s.GetPlayerSetup(0)->BehaviourSettings[25], 0);
             EXPECT_EQ(s.GetPlayerSetup(1)->BehaviourSettings[26], 8);
         }},
        {"training: the dummy as a second player, the training's difficulty",
         [](Request& r) {
             r.SetBattleKind(kBattleKindTraining);
             // Dummy action 4 makes the other side a local one. The request below asks for a
             // computer there, so the result must come from the training setting.
             Training::Manager::GetInstance()->SetSetting(0, 4);
             Training::Manager::GetInstance()->SetSetting(10, 6);
             r.SetControlKind(1, kControlComputer);
         },
         [](const System& s) {
             EXPECT_EQ(s.GetPlayerSetup(1)->ControlKind, kControlLocal);
             EXPECT_EQ(s.GetRule()->ComDifficulty, 6);
             EXPECT_EQ(s.GetRule()->TimeLimit, kNoTimeLimit);
             // Vitality starts from the training setting 5 (8: as set).
             EXPECT_EQ(s.GetPlayerSetting(0, 26), 8);
             EXPECT_EQ(s.GetModeSetting(10), 6);
         }},
        {"player and round counts stay inside their tables",
         [](Request& r) {
             r.SetPlayerCount(5);
             r.SetRoundCount(40);
         },
         [](const System& s) {
             EXPECT_EQ(s.GetPlayerCount(), 2);
             // Both numbers are cut to the nearest allowed value, 5 players to 2 and 40 rounds to
             // 7; the request is not refused.
             EXPECT_EQ(s.GetRule()->RoundCount, 7);
         }},
        {"extra boss without a boss fighter becomes a normal fight",
         [](Request& r) { r.SetVariant(2); },
         [](const System& s) {
             // Fighters 0 and 1 are no bosses, so the variant returns to 0 and the group of extra
             // boss sides stays empty.
             EXPECT_EQ(s.GetRule()->Variant, 0);
             EXPECT_EQ(s.GetExtraBossSides().count, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings and request are put back for every case, as the training case changes the
        // shared manager. The case's own changes come after Prepare, so that they win over its
        // values.
        Training::Manager::GetInstance()->Reset();
        request_->Reset();
        Prepare(kBattleKindVersus);
        c.prepare(*request_);
        ASSERT_NE(system_->Setup(request_), nullptr);
        c.check(*system_);
        system_->Stop();
        system_->Teardown();
    }
}

// Side 0 has a table entry and side 1 has none, so one set-up covers both sources of the maxima.
// The odd amounts test the limits.
TEST_F(BattleSystemTest, GaugesComeFromTheFighterTableAndTheStartSettings) {
    // The arguments have to name the same fighter and regulation as the set-up, because the
    // expected values are read from this entry and not written out.
    const FighterTableEntry* entry = GetFighterTableEntry(0, 14);
    ASSERT_NE(entry, nullptr);
    request_->SetFighter(0, 0);
    request_->SetBehaviourSetting(0, kSettingVitalityStart, 3);  // half the maximum
    // Far above the maximum, so the stun has to be cut down to the table's value.
    request_->SetStun(0, Fixed16::FromInt(5000));
    request_->SetFighter(1, -1);  // no table entry: 1000 and 1000
    request_->SetMaxRevengeGauge(1, Fixed16::FromInt(900));
    // Out of range at the lower end, as the 900 above is at the upper: the results are 0 and 400.
    request_->SetSuperGauge(1, Fixed16::FromInt(-4));
    ASSERT_NE(system_->Setup(request_), nullptr);

    const BattlePlayerSetup* p0 = system_->GetPlayerSetup(0);
    EXPECT_EQ(p0->MaxVitality, Fixed16::FromInt(entry->vitality));
    EXPECT_EQ(p0->Vitality, Fixed16::FromFloat(entry->vitality * 0.5f));
    EXPECT_EQ(p0->MaxStun, Fixed16::FromInt(entry->stun));
    EXPECT_EQ(p0->Stun, Fixed16::FromInt(entry->stun));  // at most its maximum
    const BattlePlayerSetup* p1 = system_->GetPlayerSetup(1);
    EXPECT_EQ(p1->MaxVitality, Fixed16::FromInt(1000));
    EXPECT_EQ(p1->Vitality, Fixed16::FromInt(1000));
    EXPECT_EQ(p1->MaxStun, Fixed16::FromInt(1000));
    EXPECT_EQ(p1->MaxRevengeGauge, Fixed16::FromInt(400));
    EXPECT_EQ(p1->SuperGauge, Fixed16::FromInt(0));
}

// Runs the start settings against a round maximum, so that each share can be read off directly: 2
// gives 250, 4 gives 750 and the eighth gives 125.
TEST_F(BattleSystemTest, TheVitalityStartSettingsGiveTheirShareOfTheMaximum) {
    const struct {
        int32_t setting;
        // Setting 0 leaves the value alone. Its share is still 1.0, because a vitality that was
        // not given has been filled up to the maximum before.
        float share;
    } cases[] = {{0, 1.0f},  {1, 0.0f}, {2, 0.25f}, {3, 0.5f},
                 {4, 0.75f}, {5, 1.0f}, {6, 0.0f},  {kGaugeStartEighth, 0.125f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        request_->SetFighter(0, -1);  // 1000 without a table entry
        request_->SetBehaviourSetting(0, kSettingVitalityStart, c.setting);
        request_->SetBehaviourSetting(0, kSettingVitality2Start, c.setting);
        ASSERT_NE(system_->Setup(request_), nullptr);
        const BattlePlayerSetup* p = system_->GetPlayerSetup(0);
        EXPECT_EQ(p->Vitality, Fixed16::FromFloat(1000.0f * c.share));
        EXPECT_EQ(p->Vitality2, Fixed16::FromFloat(1000.0f * c.share));
        // Ends the battle of this case, so that the next Setup starts from an idle system.
        system_->Teardown();
    }
}

// Moves the round number by hand and refreshes, which tests the carrying over without playing a
// round.
TEST_F(BattleSystemTest, TheSecondRoundCarriesTheSuperGaugeUnlessTheSettingEmptiesIt) {
    const struct {
        int32_t setting;
        Fixed16 expected;
    } cases[] = {{0, Fixed16::FromInt(500)}, {6, Fixed16::FromInt(0)}, {7, Fixed16::FromInt(1000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        request_->SetSuperGauge(0, Fixed16::FromInt(200));
        request_->SetBehaviourSetting(0, kSettingSuperStart, c.setting);
        ASSERT_NE(system_->Setup(request_), nullptr);
        RoundRecord* record = system_->GetRoundRecord();
        // Has to follow Setup, which clears the record. The raw word is stored, as
        // RefreshWorkingSetup builds a fixed-point value straight from it.
        record->sides[0].words[kRoundSuperGauge] = Fixed16::FromInt(500).raw;
        system_->RefreshWorkingSetup();
        // The round number is still that of the first round, so the recorded 500 must be ignored:
        // setting 0 keeps the requested 200, while 6 and 7 already give 0 and 1000.
        EXPECT_EQ(system_->GetPlayerSetup(0)->SuperGauge,
                  c.setting == 0 ? Fixed16::FromInt(200) : c.expected);
        record->round = 1;
        system_->RefreshWorkingSetup();
        // From round 1 on setting 0 takes the 500 from the record; 6 and 7 still overrule it.
        EXPECT_EQ(system_->GetPlayerSetup(0)->SuperGauge, c.expected);
        system_->Teardown();
    }
}

// The side that asks for slow motion keeps its full speed, while the world, asked for as side -1,
// and the other side are slowed.
TEST_F(BattleSystemTest, SlowMotionScalesTheWorldAndTheSides) {
    ASSERT_NE(system_->Setup(request_), nullptr);
    const int32_t half = kFixedOne / 2;
    struct Expect {
        int32_t world, side0, side1;
    };
    const struct {
        const char* name;
        int32_t side, a, b;
        Expect scales;
    } cases[] = {
        {"ratio 0 freezes everything but the asking side", 0, 0, 0, {0, kFixedOne, 0}},
        {"ratio 1/2 halves everything but the asking side", 1, 2, 1, {half, half, kFixedOne}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scale is b divided by a: 2 and 1 give one half, and a pair of zeros gives a
        // standstill.
        ASSERT_TRUE(system_->BeginSlowMotion(c.side, c.a, c.b));
        EXPECT_EQ(system_->GetSideTimeScale(-1), c.scales.world);
        EXPECT_EQ(system_->GetSideTimeScale(0), c.scales.side0);
        EXPECT_EQ(system_->GetSideTimeScale(1), c.scales.side1);
        EXPECT_TRUE(system_->IsSlowMotion());
        EXPECT_TRUE(system_->IsSideSlowMotion(c.side));
        // A second request of the same side is refused and changes nothing.
        EXPECT_FALSE(system_->BeginSlowMotion(c.side, 4, 1));
        EXPECT_EQ(system_->GetSideTimeScale(-1), c.scales.world);
        // The side that made no request cannot end the other's.
        EXPECT_FALSE(system_->EndSlowMotion(1 - c.side));
        EXPECT_TRUE(system_->EndSlowMotion(c.side));
        EXPECT_FALSE(system_->IsSlowMotion());
        for (int32_t side : {-1, 0, 1}) EXPECT_EQ(system_->GetSideTimeScale(side), kFixedOne);
    }
    // The ramp's step: 1 / numerator, or 1/60 without positive numbers.
    system_->BeginSlowMotion(0, 4, 1);
    EXPECT_EQ(system_->GetSlowMotionStep(), kFixedOne / 4);
    system_->BeginSlowMotion(1, 0, 3);
    // 65536 divided by 60 is 1092.27, cut to 1092, which is 0x444.
    EXPECT_EQ(system_->GetSlowMotionStep(), 0x444);
    // Ending one of two requests leaves the other in force.
    EXPECT_TRUE(system_->EndSlowMotion(1));
    // The request of side 0 with 4 and 1 is still active, so the world runs at a quarter and side
    // 0 itself at full speed.
    EXPECT_EQ(system_->GetSideTimeScale(-1), kFixedOne / 4);
    EXPECT_EQ(system_->GetSideTimeScale(0), kFixedOne);
}

// Speed level 0 stands for the factor 0xD000, or 0.8125. A step of 1.5 becomes 1.21875, which is
// 0x13800, in flow states 1, 2 and 3; states 0 and 8 keep 0x18000.
TEST_F(BattleSystemTest, TheSpeedLevelSlowsOnlyTheFightingStates) {
    request_->SetSpeedLevel(0);
    ASSERT_NE(system_->Setup(request_), nullptr);
    system_->SetFrameStep(0x18000);  // 1.5
    const struct {
        int32_t flowState;
        int32_t expected;
    } cases[] = {{2, 0x13800}, {1, 0x13800}, {3, 0x13800}, {8, 0x18000}, {0, 0x18000}};
    for (const auto& c : cases) {
        system_->ChangeFlowState(c.flowState);
        EXPECT_EQ(system_->GetFlowTimeScale(), c.expected) << c.flowState;
        // This scale leaves out the speed level, so it is the same in all states.
        EXPECT_EQ(system_->GetTimeScale(), 0x18000);
    }
    // The last case left the flow in state 0, where the factor does not apply, so the plain 1.5 is
    // expected.
    EXPECT_FLOAT_EQ(system_->GetFlowTimeScaleFloat(), 1.5f);
}

// Looks at both effects of a time stop, the scales of the world and the sides and the renderer's
// settings, and at their return when it ends.
TEST_F(BattleSystemTest, TimeStopZeroesTheSideScalesAndSetsTheRenderer) {
    ASSERT_NE(system_->Setup(request_), nullptr);
    system_->ChangeFlowState(2);
    system_->BeginTimeStop(true);
    EXPECT_TRUE(system_->IsTimeStopped());
    for (int32_t side : {-1, 0, 1}) EXPECT_EQ(system_->GetSideTimeScale(side), 0);
    EXPECT_EQ(system_->GetTimeScale(), kFixedOne);  // the flow keeps its own clock
    EXPECT_TRUE(RenderPass::GetTimeStopFlag());
    EXPECT_EQ(RenderPass::GetMotionBlurParams().mode, 0);
    EXPECT_EQ(RenderPass::GetExtraTouchParams().enable, 1);
    system_->EndTimeStop();
    // The scale is back at once; there is no ramp after a time stop.
    EXPECT_EQ(system_->GetSideTimeScale(0), kFixedOne);
    // Both start at 0, so the expected range can only come from the call.
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    RenderPass::GetDepthOfFieldRange(&nearPlane, &farPlane);
    EXPECT_FLOAT_EQ(nearPlane, 0.1f);
    EXPECT_FLOAT_EQ(farPlane, 20.0f);
    EXPECT_FALSE(RenderPass::GetTimeStopFlag());
}

// The level is the product of the two fades after each has been limited: 1.5 counts as 1 and gives
// 0.5 with the other 0.5, and -2 counts as 0.
TEST_F(BattleSystemTest, FadeLevelsStayBetweenZeroAndOne) {
    const struct {
        float a, b, level;
    } cases[] = {{1.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.25f}, {-2.0f, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        system_->SetFadeA(c.a);
        system_->SetFadeB(c.b);
        EXPECT_FLOAT_EQ(system_->GetFadeLevel(), c.level) << c.a;
    }
    system_->SetFadeA(1.5f);
    // The limit is applied to the stored fade itself and not just to the product.
    EXPECT_EQ(system_->GetFadeA(), 1.0f);
}

// Saves a state with slow motion and a half-closed fade, undoes both and expects the restored
// state to bring both back.
TEST_F(BattleSystemTest, TrainingSavesAndRestoresTheTimeControl) {
    Prepare(kBattleKindTraining);
    ASSERT_NE(system_->Setup(request_), nullptr);
    ASSERT_TRUE(LoadFully());
    system_->BeginSlowMotion(0, 2, 1);
    system_->SetFadeA(0.25f);
    ASSERT_TRUE(system_->SaveState());
    // Without these changes the checks after the restore would pass even if RestoreState did
    // nothing.
    system_->EndSlowMotion(0);
    system_->SetFadeA(1.0f);
    ASSERT_TRUE(system_->RestoreState());
    EXPECT_TRUE(system_->IsSideSlowMotion(0));
    // The scale is checked along with the flag, as the numbers 2 and 1 have to come back too: the
    // side that did not ask runs at one half.
    EXPECT_EQ(system_->GetSideTimeScale(1), kFixedOne / 2);
    EXPECT_EQ(system_->GetFadeA(), 0.25f);
}

}  // namespace
}  // namespace Prelk::Game::Battle
