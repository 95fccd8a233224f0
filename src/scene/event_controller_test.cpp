/*
 * Drives an event controller one update at a time and checks the exact notifications, slot states
 * and scene calls that result. Scripted scenes set how many updates a phase stays unready, so a
 * test can count updates, and the recording listener logs a notification as its numeric code and
 * the scene name, such as "7 A". Requests like ActivateNext report at once, while slots advance
 * inside Update, so tests often drain the log between the two. The last test works without the
 * fixture: it runs a real render thread against the process-wide wait flag and restores the shared
 * setting before it ends.
 */
#include "scene/event_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "scene/event_base.h"
#include "scene/scene_test_support.h"

namespace Prelk::Event {
namespace {

using Testing::CreateTestScene;
using Testing::CurrentWorld;
using Testing::RecordingListener;
using Testing::RecordingTransition;
using Testing::SceneScript;
using Testing::SceneWorld;
using Log = std::vector<std::string>;

// Holds one root controller whose listener index 0 is listener_. The controller is handed raw
// pointers to the listener, so both must stay alive until TearDown has released it; as members
// they do.
class EventControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentWorld() = &world_;
        EventControllerParam param{nullptr, "root"};
        controller_ = EventController::Create(nullptr, -1, &param);
        controller_->AddListener(&listener_);
    }
    // Release runs before the count, so it has to destroy scenes that still sit in slots; the ring
    // test, for one, ends with sixteen of them. The world pointer is cleared last because
    // destroying a scene still changes the world's alive count.
    void TearDown() override {
        if (controller_ != nullptr) controller_->Release();
        EXPECT_EQ(world_.alive, 0);
        CurrentWorld() = nullptr;
    }
    // The same creator is registered for each name, so the script stored under the name is what
    // sets one scene apart from another. With the default script a scene that has been asked to
    // activate runs after two updates: the first reports 0, the second 1 and 2.
    void Scene(const std::string& name, SceneScript script = {}) {
        world_.scripts[name] = script;
        controller_->RegisterCreator(name.c_str(), &CreateTestScene);
    }
    // Take empties the log, so the result also contains reports made by requests since the
    // previous Take. Call listener_.Take() before Step when those must be checked apart from the
    // update's own.
    Log Step() {
        controller_->Update();
        return listener_.Take();
    }
    int32_t State(int32_t slot) { return controller_->GetSlot(slot)->state; }
    const char* CurrentName() {
        EventBase* event = controller_->GetCurrentEvent();
        return event != nullptr ? event->GetName() : "";
    }

    SceneWorld world_;
    RecordingListener listener_;
    EventController* controller_ = nullptr;
};

TEST_F(EventControllerTest, FirstEventWalksItsLifeCycleWithTheExactReports) {
    Scene("A", {.initDelay = 1, .loadDelay = 2});
    EXPECT_EQ(controller_->ChangeEvent("A", 11, 22, 0), 1);
    // Both the last-created and the current index start at 0 and the search begins one slot
    // further on, so the first event lands in slot 1 and slot 0 is filled last, after the ring
    // wraps.
    EXPECT_EQ(controller_->GetLastCreatedIndex(), 1);  // slot 0 is skipped
    EXPECT_EQ(State(1), kEventWaitingInit);
    controller_->ActivateNext();
    EXPECT_EQ(listener_.Take(), Log{"7 A"});
    EXPECT_EQ(listener_.lastController, "root");
    EXPECT_EQ(listener_.lastWord1, 11);
    EXPECT_EQ(listener_.lastWord2, 22);

    // initDelay = 1 costs one update that reports 10 (not ready to initialise); the next update
    // initialises the scene. loadDelay = 2 then costs two updates that report 9.
    EXPECT_EQ(Step(), Log{"10 A"});
    EXPECT_EQ(Step(), Log{"0 A"});
    EXPECT_EQ(State(1), kEventInitialising);
    EXPECT_EQ(Step(), Log{"9 A"});
    EXPECT_EQ(Step(), Log{"9 A"});
    EXPECT_EQ(controller_->GetCurrentIndex(), 0);
    // Activation was requested before loading began and there is no earlier event to wait for, so
    // the slot goes from initialising to running within this one update. The current index changes
    // here, not when ActivateNext is called.
    EXPECT_EQ(Step(), (Log{"1 A", "2 A"}));
    EXPECT_EQ(controller_->GetCurrentIndex(), 1);
    EXPECT_EQ(State(1), kEventRunning);
    EXPECT_EQ(controller_->GetCurrentState(), kEventRunning);
    EXPECT_STREQ(CurrentName(), "A");
    EXPECT_EQ(Step(), Log{});
    EXPECT_EQ(world_.calls, (Log{"A.Initialize", "A.Start"}));
}

TEST_F(EventControllerTest, ExitAlongTheFlowServesTheOldestSlotFirst) {
    Scene("A", {.stopDelay = 1, .finalizeDelay = 1});
    Scene("B");
    controller_->GetEventFlow()->Load("A, 0, B\nA, 1, END\n");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    ASSERT_STREQ(CurrentName(), "A");

    // An exit that leads nowhere must leave no trace: A is neither stopped nor reported on, so a
    // caller can tell from the 0 that the current scene is still running.
    EXPECT_EQ(controller_->ExitCurrent(1, 0, 0, 0, 0), 0);  // "END" has no creator: nothing happens
    EXPECT_EQ(controller_->ExitCurrent(-1, 0, 0, 0, 0), 0);  // no row
    EXPECT_EQ(controller_->ExitCurrent(7, 0, 0, 0, 0), 0);
    EXPECT_EQ(listener_.Take(), Log{});
    EXPECT_EQ(State(1), kEventRunning);

    EXPECT_EQ(controller_->ExitCurrent(0, 5, 6, 0, 0), 1);
    EXPECT_EQ(listener_.Take(), (Log{"6 A", "7 B"}));
    // Slot 1 is stepped before slot 2, so A's report comes first. A spends its stopDelay on code
    // 11 while B already initialises beside it; the two scenes overlap until A is finalised.
    EXPECT_EQ(Step(), (Log{"11 A", "0 B"}));
    EXPECT_EQ(Step(), (Log{"3 A", "1 B"}));
    EXPECT_EQ(State(2), kEventActivating);  // waits for A to be finalised
    EXPECT_EQ(Step(), Log{"12 A"});
    // A's slot is freed early in this update and B, stepped after it, sees that and starts at
    // once. With newest-first stepping B would start one update later.
    EXPECT_EQ(Step(), (Log{"4 A", "2 B"}));
    EXPECT_EQ(controller_->GetCurrentIndex(), 2);
    EXPECT_EQ(controller_->GetSlot(1)->inUse, 0);
    EXPECT_EQ(controller_->GetSlot(2)->userWord1, 5);
    EXPECT_EQ(world_.calls, (Log{"A.Initialize", "A.Start", "B.Initialize", "A.Stop", "A.Finalize",
                                 "A.Release", "B.Start"}));
}

TEST_F(EventControllerTest, WaitingEventInitialisesOnlyAfterTheCurrentOneIsGone) {
    Scene("A");
    Scene("B");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    // The last argument asks the event to wait: it stays in the created state, without
    // initialising or reporting, for as long as another event is current. This keeps two scenes
    // from being loaded together.
    ASSERT_EQ(controller_->ChangeEvent("B", 0, 0, 1), 1);
    EXPECT_EQ(Step(), Log{});
    EXPECT_EQ(State(2), kEventCreated);
    controller_->StopCurrent();
    EXPECT_EQ(listener_.Take(), Log{"6 A"});
    EXPECT_EQ(Step(), Log{"3 A"});
    // A is released first, then B (newer) sees no current event and initialises in the same update.
    EXPECT_EQ(Step(), (Log{"4 A", "0 B"}));
    controller_->ActivateNext();
    EXPECT_EQ(listener_.Take(), Log{"7 B"});
    EXPECT_EQ(Step(), (Log{"1 B", "2 B"}));
}

TEST_F(EventControllerTest, ActivationRequestedEarlyWaitsForInitialisation) {
    Scene("A", {.loadDelay = 3});
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    listener_.Take();
    // With loadDelay = 3 the first update reports 0 and the next three report 9, which makes four;
    // the fifth finishes loading and starts the scene. The early request is remembered during all
    // of them.
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(controller_->GetCurrentIndex(), 0);
    EXPECT_EQ(Step(), (Log{"1 A", "2 A"}));
    EXPECT_EQ(controller_->GetCurrentIndex(), 1);
}

TEST_F(EventControllerTest, RingFillsSixteenSlotsAndServesThemOldestFirst) {
    // The long initDelay keeps each event waiting in its slot, so none of them moves on while the
    // ring is being filled and stepped.
    Scene("N", {.initDelay = 1000});
    for (int i = 0; i < kEventSlotCount; ++i)
        ASSERT_EQ(controller_->ChangeEvent("N", i, 0, 0), 1) << i;
    // Sixteen events went into slots 1 to 15 and then 0, so the newest one sits in slot 0. The
    // next request finds no free slot and is refused without overwriting one.
    EXPECT_EQ(controller_->GetLastCreatedIndex(), 0);
    EXPECT_EQ(controller_->ChangeEvent("N", 99, 0, 0), 0);  // ring full
    EXPECT_EQ(controller_->IsEmpty(), 0);
    std::vector<intptr_t> order;
    struct WordListener : IEventListener {
        std::vector<intptr_t>* order;
        int OnNotify(int32_t, const char*, const char*, intptr_t w1, intptr_t) override {
            order->push_back(w1);
            return 0;
        }
    } words;
    words.order = &order;
    controller_->AddListener(&words);
    // Each waiting event reports once in this update, with its creation number as the first word.
    // Stepping by age gives 0, 1, ... 15; stepping by slot index would give 15 first, because the
    // sixteenth event is in slot 0.
    Step();
    std::vector<intptr_t> expected;
    for (int i = 0; i < kEventSlotCount; ++i) expected.push_back(i);
    EXPECT_EQ(order, expected);
    // The listener is a local that dies before TearDown, so the controller must let go of it here.
    // Its index is 1 because the fixture's listener holds 0.
    controller_->RemoveListener(1);
}

TEST_F(EventControllerTest, CreatorThatFailsGivesTheSlotBack) {
    Scene("Broken", {.failCreate = true});
    Scene("A");
    // The creator is found but returns no event, so everything done for the slot has to be undone:
    // the last-created index, the in-use mark and the user words. That A lands in slot 1 further
    // down shows that no gap is left.
    EXPECT_EQ(controller_->ChangeEvent("Broken", 1, 2, 0), 0);
    EXPECT_EQ(controller_->GetLastCreatedIndex(), 0);
    EXPECT_EQ(controller_->GetSlot(1)->inUse, 0);
    EXPECT_EQ(controller_->GetSlot(1)->userWord1, 0);
    EXPECT_EQ(controller_->IsEmpty(), 1);
    EXPECT_EQ(controller_->ChangeEvent("Missing", 0, 0, 0), 0);
    EXPECT_EQ(controller_->ChangeEvent(nullptr, 0, 0, 0), 0);
    controller_->RegisterCreator("Null", nullptr);
    EXPECT_EQ(controller_->ChangeEvent("Null", 0, 0, 0), 0);
    EXPECT_EQ(controller_->ChangeEvent("A", 0, 0, 0), 1);
    EXPECT_EQ(controller_->GetLastCreatedIndex(), 1);
    Step();  // no crash on the freed slot
}

TEST_F(EventControllerTest, FadeOutSwitchesWhenItCoversTheScreenAndTheNextSceneFadesIn) {
    RecordingTransition black, white;
    ASSERT_EQ(controller_->RegisterTransition("BLACK", &black), 1);
    ASSERT_EQ(controller_->RegisterTransition("WHITE", &white), 1);
    Scene("A");
    Scene("B");
    // A row reads: scene, exit code, target, fade-out and its frames, fade-in and its frames.
    // Leaving A therefore uses A's row, while the WHITE fade-in belongs to B's own exit-0 row,
    // which is consulted when B arrives.
    controller_->GetEventFlow()->Load("A, 0, B, BLACK, 4.0f\nB, 0, END, NOP, 0, WHITE, 2.0f,\n");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    ASSERT_STREQ(CurrentName(), "A");
    EXPECT_EQ(white.begins, 0);  // A's row of exit code 0 has no fade-in

    ASSERT_EQ(controller_->ExitCurrent(0, 0, 0, 0, 0), 1);
    EXPECT_EQ(listener_.Take(), Log{});  // nothing stops before the screen is covered
    EXPECT_EQ(controller_->IsSwitchPending(), 1);
    EXPECT_EQ(black.begins, 1);
    // B is created by the exit call and loads behind the fade, but its activation is held back. It
    // is ready after two updates and then waits, silently, for the screen to be covered.
    EXPECT_EQ(Step(), Log{"0 B"});
    EXPECT_EQ(Step(), Log{"1 B"});
    EXPECT_EQ(Step(), Log{});
    // Four frames make a step of 1/4 per update: 0.25, 0.5, 0.75, 1. The stop and the activation
    // are issued after the slots were stepped, so A's actual stop (code 3) shows up in the
    // following update.
    EXPECT_EQ(Step(), (Log{"6 A", "7 B"}));  // fourth update: value reaches 1
    EXPECT_EQ(black.progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(controller_->IsSwitchPending(), 0);
    controller_->Render();
    EXPECT_EQ(black.draws, std::vector<float>{1.0f});  // the covered screen stays drawn

    EXPECT_EQ(Step(), Log{"3 A"});
    EXPECT_EQ(Step(), (Log{"4 A", "2 B"}));
    EXPECT_EQ(white.begins, 1);
    // The value is how much of the screen is covered, so a fade-in counts down from 1: two frames
    // give 1 - 1/2 = 0.5 now and 0 in the next update.
    EXPECT_EQ(white.progress, std::vector<float>{0.5f});  // the fade-in steps in the same update
    Step();
    EXPECT_EQ(white.progress, (std::vector<float>{0.5f, 0.0f}));
    controller_->Render();
    EXPECT_EQ(white.draws, std::vector<float>{});  // fade-in finished: nothing drawn
}

TEST_F(EventControllerTest, ExitWithoutFadeSwitchesAtOnceAndKeepNextUsesThePreparedEvent) {
    Scene("A");
    Scene("B");
    controller_->GetEventFlow()->Load("A, 0, B, BLACK, 0\n");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    ASSERT_EQ(controller_->ChangeEvent("B", 0, 0, 0), 1);  // prepared ahead
    // Two updates bring B to the initialised state, where it stays because nobody has asked for
    // its activation.
    Step();
    Step();
    listener_.Take();
    // The fourth argument, keepNext, makes the exit activate the event prepared in slot 2.
    // Creating the row's target anew would have moved the last-created index to 3.
    EXPECT_EQ(controller_->ExitCurrent(0, 0, 0, 1, 0), 1);
    EXPECT_EQ(listener_.Take(), (Log{"6 A", "7 B"}));
    EXPECT_EQ(controller_->GetLastCreatedIndex(), 2);  // nothing new was created
    EXPECT_EQ(Step(), (Log{"3 A"}));
    EXPECT_EQ(Step(), (Log{"4 A", "2 B"}));
}

// Which fade-in a scene arriving along a row starts with: its own exit-0 row's by default; the
// row taken when the controller is set so (none when that row has none); a scene no row made
// keeps its own row's either way.
TEST_F(EventControllerTest, TheArrivingScenesFadeInComesFromItsOwnRowOrFromTheRowTaken) {
    // Exits 1 and 2 lead to the same scene and differ only in the fade-in on the row, so the
    // counts show which row was consulted.
    struct Case {
        int32_t byRowTaken;
        int32_t exitCode;  // from A: 1 to B with a WHITE fade-in, 2 to B with none
        int32_t whites, blacks;
    } const cases[] = {
        {0, 1, 0, 1}, {0, 2, 0, 1},  // B's own row: BLACK
        {1, 1, 1, 0}, {1, 2, 0, 0},  // the row taken: WHITE, or nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "by row " << c.byRowTaken << ", exit " << c.exitCode);
        // Fresh transitions and a fresh controller for each case let the begin counts start from
        // zero.
        RecordingTransition nop, black, white;
        EventControllerParam param{nullptr, "child"};
        EventController* child = EventController::Create(nullptr, -1, &param);
        child->RegisterTransition("NOP", &nop);
        child->RegisterTransition("BLACK", &black);
        child->RegisterTransition("WHITE", &white);
        // The fixture's Scene() would register the creators with controller_, so the scripts and
        // creators are set up by hand for this second controller.
        world_.scripts["A"] = {};
        world_.scripts["B"] = {};
        child->RegisterCreator("A", &CreateTestScene);
        child->RegisterCreator("B", &CreateTestScene);
        child->GetEventFlow()->Load(
            "A, 0, END, NOP, 1.0f\nA, 1, B, NOP, 1.0f, WHITE, 2.0f\nA, 2, B, NOP, 1.0f\n"
            "B, 0, A, NOP, 1.0f, BLACK, 2.0f\n");
        child->SetFadeInByRowTaken(c.byRowTaken);
        child->ChangeEvent("A", 0, 0, 0);
        child->ActivateNext();
        for (int i = 0; i < 4; ++i) child->Update();
        ASSERT_STREQ(child->GetCurrentEvent()->GetName(), "A");
        EXPECT_EQ(white.begins + black.begins, 0) << "A's own row has no fade-in";
        ASSERT_EQ(child->ExitCurrent(c.exitCode, 0, 0, 0, 0), 1);
        // B starts in the third update: one for the single fade-out frame, one to stop A and one
        // to release it. The other five leave room for the two-frame fade-in.
        for (int i = 0; i < 8; ++i) child->Update();
        ASSERT_STREQ(child->GetCurrentEvent()->GetName(), "B");
        EXPECT_EQ(white.begins, c.whites);
        EXPECT_EQ(black.begins, c.blacks);
        child->Release();
    }
}

TEST_F(EventControllerTest, ChangeEventByFlowCreatesTheTargetOfARow) {
    Scene("B");
    // X is never registered as a scene and no event is current; the source name serves purely as a
    // key into the flow table. Loading code 2 alone leaves codes 0 and 1 as gaps.
    controller_->GetEventFlow()->Load("X, 2, B\n");
    EXPECT_EQ(controller_->ChangeEventByFlow(nullptr, 2, 0, 0), 0);
    EXPECT_EQ(controller_->ChangeEventByFlow("X", 0, 0, 0), 0);  // a gap row has no target
    EXPECT_EQ(controller_->ChangeEventByFlow("X", 2, 3, 4), 1);
    EXPECT_EQ(State(1), kEventWaitingInit);
    EXPECT_EQ(controller_->GetSlot(1)->userWord2, 4);
}

TEST_F(EventControllerTest, StopAllDrivesEveryEventToFreeAndCancelsThePendingSwitch) {
    RecordingTransition black;
    controller_->RegisterTransition("BLACK", &black);
    Scene("A", {.stopDelay = 2});
    Scene("B", {.finalizeDelay = 1});
    Scene("C", {.initDelay = 50});
    controller_->GetEventFlow()->Load("A, 0, C, BLACK, 10\n");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    controller_->ChangeEvent("B", 0, 0, 0);
    // This creates C in slot 3 and starts a ten-frame fade, so StopAll meets a running event, two
    // prepared ones and a switch still to come.
    controller_->ExitCurrent(0, 0, 0, 0, 0);
    ASSERT_EQ(controller_->IsSwitchPending(), 1);
    listener_.Take();
    controller_->StopAll();
    EXPECT_EQ(listener_.Take(), (Log{"6 A", "6 B", "6 C"}));
    EXPECT_EQ(controller_->IsSwitchPending(), 0);
    // Equal indices mean that nothing is prepared any more, which is also the condition that keeps
    // the idle scene from running.
    EXPECT_EQ(controller_->GetLastCreatedIndex(), controller_->GetCurrentIndex());
    int updates = 0;
    while (controller_->IsEmpty() == 0 && updates < 20) {
        Step();
        ++updates;
    }
    EXPECT_EQ(controller_->IsEmpty(), 1);
    // The slots wind down side by side, so the slowest decides. That is A: two updates of
    // stopDelay, one to stop and one to be released. The limit of 20 ends the loop if a slot never
    // becomes free.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(world_.alive, 0);
}

TEST_F(EventControllerTest, CancelledEventIsStoppedWithoutEverStarting) {
    Scene("A");
    Scene("B", {.loadDelay = 5});
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    controller_->ChangeEvent("B", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    listener_.Take();
    // The cancel replaces the activation already requested for B. It is merely recorded here; the
    // slot acts on it in the next update.
    controller_->CancelNext();
    EXPECT_EQ(listener_.Take(), Log{"8 B"});
    // Cancelling does not wait for the five loading updates to run out. Stop and Finalize are
    // still called on B although Start never was, so a scene's Stop must cope with a scene that
    // has not started.
    EXPECT_EQ(Step(), (Log{"6 B", "3 B"}));
    EXPECT_EQ(Step(), Log{"4 B"});
    EXPECT_STREQ(CurrentName(), "A");
    EXPECT_EQ(world_.calls, (Log{"A.Initialize", "A.Start", "B.Initialize", "B.Stop", "B.Finalize",
                                 "B.Release"}));
}

TEST_F(EventControllerTest, ListenersReuseFreedIndicesAndSignalCarriesTheWords) {
    RecordingListener second, third;
    controller_->RemoveListener(0);
    // A null listener takes up no index: the next one added still gets 0. The return value alone
    // therefore does not tell a refused null from the first index.
    EXPECT_EQ(controller_->AddListener(nullptr), 0);
    EXPECT_EQ(controller_->AddListener(&second), 0);
    EXPECT_EQ(controller_->AddListener(&third), 1);
    controller_->RemoveListener(5);
    Scene("A");
    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    Step();
    Step();
    controller_->Signal(0x2234, -7);
    EXPECT_EQ(second.seen.back(), "5 A");
    EXPECT_EQ(second.lastWord1, 0x2234);
    EXPECT_EQ(second.lastWord2, -7);
    EXPECT_EQ(third.seen, second.seen);
    EXPECT_TRUE(listener_.seen.empty());
    // Codes outside the enum are passed on unchanged: 0x2234 is 8756 in decimal. Without an event
    // the listeners are still called, but there is no scene name to log.
    controller_->Notify(0x2234, nullptr, 1, 2);
    EXPECT_EQ(second.seen.back(), "8756");
    EXPECT_EQ(second.lastController, "");
    controller_->RemoveListener(0);
    controller_->RemoveListener(1);
}

// Logs calls in order, so a test can check both which calls the controller made and how they were
// interleaved.
class RecordingIdleScene : public IEventIdleScene {
public:
    void Start() override { calls.push_back("Start"); }
    void Stop() override { calls.push_back("Stop"); }
    void Render(int32_t) override { calls.push_back("Render"); }
    void Update() override { calls.push_back("Update"); }
    Log calls;
};

TEST_F(EventControllerTest, IdleSceneRunsWhileNoEventIsCurrent) {
    RecordingIdleScene idle;
    // Valid indices run from 0 to 15. An occupied index is refused even for the same scene, and a
    // failed selection leaves the earlier one in place.
    EXPECT_EQ(controller_->SetIdleScene(16, &idle), 0);
    EXPECT_EQ(controller_->SetIdleScene(2, &idle), 1);
    EXPECT_EQ(controller_->SetIdleScene(2, &idle), 0);  // taken
    EXPECT_EQ(controller_->SelectIdleScene(2), 1);
    EXPECT_EQ(controller_->SelectIdleScene(16), 0);
    EXPECT_EQ(controller_->GetIdleSceneIndex(), 2);
    Scene("A", {.loadDelay = 1});
    Scene("B", {.loadDelay = 1});
    controller_->Update();
    controller_->Render();
    EXPECT_EQ(idle.calls, Log{});  // nothing prepared: last created is current

    controller_->ChangeEvent("A", 0, 0, 0);
    controller_->ActivateNext();
    controller_->Update();
    controller_->Render();
    controller_->Update();
    // The very first event is prepared without the idle scene having been started.
    EXPECT_EQ(idle.calls, (Log{"Update", "Render", "Update"}));
    idle.calls.clear();
    controller_->Update();  // A becomes current: it is also the newest event, so no idle step
    controller_->Render();
    EXPECT_EQ(idle.calls, Log{});

    controller_->ChangeEvent("B", 0, 0, 0);
    // keepNext does not get round the flow table: even with B prepared, an exit code without a row
    // does nothing, so A has to be stopped directly.
    EXPECT_EQ(controller_->ExitCurrent(0, 0, 0, 1, 0), 0);  // no flow row: nothing
    controller_->StopCurrent();
    controller_->Update();  // A stops while B initialises: the idle scene is told to stop
    EXPECT_EQ(idle.calls, Log{"Stop"});
    controller_->Update();  // A released: an event was current before, so the idle scene starts
    controller_->Render();
    // B has finished loading by now, but nobody requested its activation, so no event is current
    // and the idle scene keeps running.
    controller_->Update();
    EXPECT_EQ(idle.calls, (Log{"Stop", "Start", "Update", "Render", "Update"}));
    // Clearing drops the pointer to the local idle scene before it goes out of scope and resets
    // the selection to 0.
    controller_->ClearIdleScenes();
    EXPECT_EQ(controller_->GetIdleSceneIndex(), 0);
}

TEST_F(EventControllerTest, TaskListsRunInUpdateAndRender) {
    Log order;
    struct Runner {
        Log* order;
        const char* name;
        void Run(Eva::EmTaskHandle*) { order->push_back(name); }
    } post{&order, "post"}, update2{&order, "update 2"}, update1{&order, "update 1"},
        render{&order, "render"};
    Eva::EmTaskHandle handles[4];
    // The tasks are added out of order on purpose. POST comes first with the lowest priority value
    // but still runs after both update tasks, since its list runs later; within the update list
    // 0x01000000 runs before 0x01000100.
    controller_->AddPostUpdateTask(&handles[0], 0, 1, 1, "POST");
    controller_->AddUpdateTask(&handles[1], 0x01000100, 1, 1, "UPDATE 2");
    controller_->AddUpdateTask(&handles[2], 0x01000000, 1, 1, "UPDATE 1");
    controller_->AddRenderTask(&handles[3], 0x01000000, 1, 1, nullptr);
    Runner* runners[4] = {&post, &update2, &update1, &render};
    for (int i = 0; i < 4; ++i)
        handles[i].SetFunctor(new Eva::EmTaskFunctor<Runner>(runners[i], &Runner::Run));
    EXPECT_STREQ(handles[1].GetName(), "UPDATE 2");
    EXPECT_STREQ(controller_->GetUpdateTaskList()->GetListName(), "EVENT UPDATE");
    EXPECT_STREQ(controller_->GetRenderTaskList()->GetListName(), "EVENT RENDER");
    EXPECT_STREQ(controller_->GetPostUpdateTaskList()->GetListName(), "EVENT POSTUPDATE");
    EXPECT_EQ(controller_->GetTaskList(3), nullptr);
    controller_->Update();
    controller_->Render();
    EXPECT_EQ(order, (Log{"update 1", "update 2", "post", "render"}));
}

TEST(EventControllerThreadsTest, RenderWaitFlagIsHandedBetweenTwoThreads) {
    EventControllerParam rootParam{nullptr, "root"};
    EventController* probe = EventController::Create(nullptr, -1, &rootParam);
    // The setting is process-wide and outlives the probe. It has to be on before the root is
    // created, because a controller gets its wait task at construction.
    probe->SetThreadedRendering(1);
    probe->Release();
    EventController* root = EventController::Create(nullptr, -1, &rootParam);
    ASSERT_FALSE(root->GetWaitTask().IsNull());
    EXPECT_STREQ(root->GetWaitTask().GetList()->GetListName(), "EVENT POSTUPDATE");

    std::atomic<int> frames{0};
    struct Counter {
        std::atomic<int>* frames;
        void Run(Eva::EmTaskHandle*) { frames->fetch_add(1); }
    } counter{&frames};
    Eva::EmTaskHandle after;
    // Placed behind the wait task in the same list, so the counter rises only for frames that have
    // got past the wait.
    root->AddPostUpdateTask(&after, 1, 1, 1, "AFTER WAIT");
    after.SetFunctor(new Eva::EmTaskFunctor<Counter>(&counter, &Counter::Run));

    // The first frame finds the flag at 0, passes and leaves it at 1; the second then blocks until
    // it returns to 0. The main thread waits for both the count and the flag before it checks
    // anything, so the checks do not depend on timing.
    std::thread renderThread([root] {
        root->Render();
        root->Render();  // held in "SYS_WAIT" until the main thread releases the flag
    });
    while (frames.load() < 1 || EventController::RenderWaitFlag() == 0) std::this_thread::yield();
    // If Update still ran this list, the main thread would enter the very wait that it alone can
    // end, and hang.
    root->Update();  // post-update tasks belong to the render thread now
    EXPECT_EQ(frames.load(), 1);
    EXPECT_EQ(EventController::RenderWaitFlag(), 1);

    // A child controller neither releases nor raises the flag.
    SceneWorld world;
    CurrentWorld() = &world;
    {
        // Giving the controller an owning event is what makes it a child. The inner block ends its
        // life before the owner's, and the owner's before the root's.
        EventCreateParam ownerParam{root, 0, 0, 0, "Owner"};
        Testing::TestScene owner(&ownerParam);
        EventControllerParam childParam{&owner, "child"};
        EventController* child = EventController::Create(nullptr, -1, &childParam);
        child->ReleaseRenderWait();
        EXPECT_EQ(EventController::RenderWaitFlag(), 1);
        child->Release();
    }

    // The release must come before the join: the render thread is still held in its second frame
    // and would otherwise never finish.
    root->ReleaseRenderWait();
    renderThread.join();
    EXPECT_EQ(frames.load(), 2);
    // One release lets exactly one frame through, and that frame raises the flag again, so a third
    // would be held in turn.
    EXPECT_EQ(EventController::RenderWaitFlag(), 1);
    root->ReleaseRenderWait();
    EXPECT_EQ(EventController::RenderWaitFlag(), 0);
    // Switches the shared setting back off, so that controllers created later in the same process
    // do not expect a render thread.
    root->SetThreadedRendering(0);
    root->Release();
    CurrentWorld() = nullptr;
}

}  // namespace
}  // namespace Prelk::Event
