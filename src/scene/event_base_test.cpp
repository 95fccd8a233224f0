/*
 * Runs real event controllers on scripted scenes and compares the notification log and the
 * recorded scene calls with exact sequences, to pin down how a scene with a child controller
 * starts, runs and stops. The fixture brings one such scene, Mode, to running inside a root
 * controller and attaches one log to the root and another to Mode's child. A log entry pairs a
 * notification code with an event name, so "7 Sub" is an activation request for Sub. StepParent is
 * one root update, which also drives the child of a running mode, so the number of steps is part
 * of what is asserted.
 */
#include "scene/event_base.h"

#include <gtest/gtest.h>

#include "scene/scene_test_support.h"

namespace Prelk::Event {
namespace {

using Testing::CreateTestScene;
using Testing::CurrentWorld;
using Testing::RecordingListener;
using Testing::SceneScript;
using Testing::SceneWorld;
using Log = std::vector<std::string>;

TEST(EventBaseTest, CopiesNameAndWordsFromTheCreateParameter) {
    SceneWorld world;
    CurrentWorld() = &world;
    {
        // Only 31 characters of the name survive, because the copy stops one short of
        // kEventNameLength and leaves the final zero byte alone.
        EventCreateParam param{nullptr, 0, 0x1234, -5, "ANameThatIsLongerThanThirtyOneCharacters"};
        Testing::TestScene scene(&param);
        EXPECT_STREQ(scene.GetName(), "ANameThatIsLongerThanThirtyOneC");
        EXPECT_EQ(scene.GetUserWord1(), 0x1234);
        EXPECT_EQ(scene.GetUserWord2(), -5);
        EXPECT_EQ(scene.GetParentController(), nullptr);
        EXPECT_EQ(scene.GetChildController(), nullptr);
        EXPECT_EQ(scene.GetController(), nullptr);
    }
    CurrentWorld() = nullptr;
}

class EventBaseWithECTest : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentWorld() = &world_;
        EventControllerParam param{nullptr, "root"};
        parent_ = EventController::Create(nullptr, -1, &param);
        parent_->AddListener(&parentLog_);
        Register(parent_, "Mode", {.withChildController = true});
        parent_->ChangeEvent("Mode", 0, 0, 0);
        parent_->ActivateNext();
        // Two updates are enough: the first calls Initialize, and the second finds the event
        // initialised and also starts it, since activation requests are served after the
        // life-cycle walk.
        parent_->Update();
        parent_->Update();
        mode_ = parent_->GetCurrentEvent();
        ASSERT_NE(mode_, nullptr);
        child_ = mode_->GetChildController();
        ASSERT_NE(child_, nullptr);
        child_->AddListener(&childLog_);
        parentLog_.Take();
    }
    void TearDown() override {
        // This releases whatever parent_ holds, so a test that destroys the controller itself has
        // to put a new one there. The world is detached only afterwards, because the release still
        // runs scene code.
        parent_->Release();
        EXPECT_EQ(world_.alive, 0);
        CurrentWorld() = nullptr;
    }
    void Register(IEventController* controller, const std::string& name, SceneScript script = {}) {
        world_.scripts[name] = script;
        controller->RegisterCreator(name.c_str(), &CreateTestScene);
    }
    Log StepParent() {
        parent_->Update();
        return parentLog_.Take();
    }

    SceneWorld world_;
    RecordingListener parentLog_;
    RecordingListener childLog_;
    EventController* parent_ = nullptr;
    EventBase* mode_ = nullptr;
    IEventController* child_ = nullptr;
};

TEST_F(EventBaseWithECTest, ChildControllerIsNamedAfterTheModeAndDrivenFromTheParentsLists) {
    EXPECT_STREQ(child_->GetName(), "Mode");
    EXPECT_EQ(child_->GetOwner(), mode_);
    EXPECT_EQ(mode_->GetController(), child_);
    auto* withEC = static_cast<EventBaseWithEC*>(mode_);
    Eva::EmTaskHandle update = withEC->GetUpdateTask();
    Eva::EmTaskHandle render = withEC->GetRenderTask();
    EXPECT_STREQ(update.GetName(), "UPDATE EC");
    EXPECT_STREQ(render.GetName(), "RENDER EC");
    EXPECT_EQ(update.GetList(), parent_->GetUpdateTaskList());
    EXPECT_EQ(render.GetList(), parent_->GetRenderTaskList());

    // The mode's own step (a lower priority value) runs before the child controller advances.
    Log order;
    struct Step {
        Log* order;
        IEventController* child;
        void Run(Eva::EmTaskHandle*) {
            order->push_back("mode step, child current " +
                             std::to_string(child->GetCurrentIndex()));
        }
    } step{&order, child_};
    Eva::EmTaskHandle own;
    parent_->AddUpdateTask(&own, 0x01000000, 1, 1, "UPDATE");
    own.SetFunctor(new Eva::EmTaskFunctor<Step>(&step, &Step::Run));
    Register(child_, "Sub");
    child_->ChangeEvent("Sub", 0, 0, 0);
    child_->ActivateNext();
    parent_->Update();
    parent_->Update();
    EXPECT_EQ(childLog_.Take(), (Log{"7 Sub", "0 Sub", "1 Sub", "2 Sub"}));
    EXPECT_EQ(childLog_.lastController, "Mode");
    // Both entries read 0 because the step looks at the child before "UPDATE EC" advances it. Sub
    // starts later in the second update, and only then does the child's current index become 1.
    EXPECT_EQ(order, (Log{"mode step, child current 0", "mode step, child current 0"}));
    parent_->Update();
    EXPECT_EQ(order.back(), "mode step, child current 1");
    // The functor points at the local step object, so the task must not outlive this scope.
    own.Kill();
}

TEST_F(EventBaseWithECTest, ModeStopsOnlyAfterItsChildEventsAreReleased) {
    Register(child_, "Sub", {.finalizeDelay = 2});
    Register(child_, "Next", {.initDelay = 100});
    child_->ChangeEvent("Sub", 0, 0, 0);
    child_->ActivateNext();
    StepParent();
    StepParent();
    ASSERT_STREQ(child_->GetCurrentEvent()->GetName(), "Sub");
    child_->ChangeEvent("Next", 0, 0, 0);
    child_->ActivateNext();
    childLog_.Take();
    world_.calls.clear();

    parent_->StopCurrent();
    EXPECT_EQ(parentLog_.Take(), Log{"6 Mode"});
    // The first stop poll cancels and stops the child's events and answers not ready; "UPDATE EC"
    // then runs the child once in the same update, which calls Stop on both events.
    EXPECT_EQ(StepParent(), Log{"11 Mode"});
    // StopAll makes the current slot the newest, so the child's walk now serves Next first.
    EXPECT_EQ(childLog_.Take(), (Log{"8 Next", "6 Sub", "6 Next", "3 Next", "3 Sub"}));
    EXPECT_EQ(static_cast<EventBaseWithEC*>(mode_)->IsStopping(), 1);
    // Of these three steps, the first releases Next, while Sub's finalizeDelay of 2 makes it
    // refuse in the first and second and go in the third. The parent polls the mode before its
    // update list runs the child, so it sees the empty ring one step later.
    EXPECT_EQ(StepParent(), Log{"11 Mode"});
    EXPECT_EQ(StepParent(), Log{"11 Mode"});
    EXPECT_EQ(StepParent(), Log{"11 Mode"});  // the child releases Sub in this update
    EXPECT_EQ(child_->IsEmpty(), 1);
    EXPECT_EQ(StepParent(), Log{"3 Mode"});
    EXPECT_EQ(static_cast<EventBaseWithEC*>(mode_)->IsStopping(), 0);
    EXPECT_EQ(world_.calls, (Log{"Next.Stop", "Sub.Stop", "Next.Finalize", "Next.Release",
                                 "Sub.Finalize", "Sub.Release", "Mode.Stop"}));
    EXPECT_EQ(StepParent(), Log{"4 Mode"});
    // Mode's Finalize kills both tasks during the life-cycle walk. The update list runs later in
    // that same update, so its count is already zero.
    EXPECT_EQ(parent_->GetUpdateTaskList()->GetTaskCount(), 0);
    EXPECT_EQ(parent_->GetRenderTaskList()->GetTaskCount(),
              1);  // killed; removed at its next update
    parent_->Render();
    EXPECT_EQ(parent_->GetRenderTaskList()->GetTaskCount(), 0);
    EXPECT_EQ(parent_->IsEmpty(), 1);
}

TEST_F(EventBaseWithECTest, ModeWithAnEmptyChildStopsInOneUpdate) {
    parent_->StopCurrent();
    parentLog_.Take();
    // The first poll finds nothing in the child ring to wait for and answers ready at once, so no
    // "11 Mode" comes first.
    EXPECT_EQ(StepParent(), Log{"3 Mode"});
    EXPECT_EQ(StepParent(), Log{"4 Mode"});
    EXPECT_EQ(parent_->IsEmpty(), 1);
}

TEST_F(EventBaseWithECTest, ModeStoppedBeforeItStartedStillStops) {
    // A second mode initialises beside the running one and fills its child ring, as a mode's own
    // Initialize may; it is cancelled before it ever starts, so "UPDATE EC" never exists.
    Register(parent_, "Next", {.withChildController = true});
    parent_->ChangeEvent("Next", 0, 0, 0);
    StepParent();
    StepParent();
    const int32_t slot = parent_->GetLastCreatedIndex();
    // State 4 is initialised. Next rests there because nothing has requested its activation, and
    // StepSlot does nothing for that state.
    ASSERT_EQ(parent_->GetSlot(slot)->state, 4);
    auto* next = static_cast<EventBaseWithEC*>(parent_->GetSlot(slot)->event);
    EXPECT_TRUE(next->GetUpdateTask().IsNull());
    IEventController* nextChild = next->GetChildController();
    Register(nextChild, "Sub", {.finalizeDelay = 1});
    nextChild->ChangeEvent("Sub", 0, 0, 0);
    world_.calls.clear();

    parent_->CancelNext();
    EXPECT_EQ(parentLog_.Take(), Log{"8 Next"});
    // The stop drives the child itself: Sub stops, waits one poll to finalise, and is released
    // before the mode's own Stop.
    EXPECT_EQ(StepParent(), (Log{"6 Next", "11 Next"}));
    EXPECT_EQ(StepParent(), Log{"11 Next"});
    EXPECT_EQ(StepParent(), Log{"3 Next"});
    EXPECT_EQ(StepParent(), Log{"4 Next"});
    EXPECT_EQ(parent_->GetSlot(slot)->state, 0);
    EXPECT_EQ(world_.calls, (Log{"Sub.Stop", "Sub.Finalize", "Sub.Release", "Next.Stop",
                                 "Next.Finalize", "Next.Release"}));

    // With an empty child ring the unstarted mode stops in one update.
    parent_->ChangeEvent("Next", 0, 0, 0);
    StepParent();
    StepParent();
    parent_->CancelNext();
    parentLog_.Take();
    EXPECT_EQ(StepParent(), (Log{"6 Next", "3 Next"}));
    EXPECT_EQ(StepParent(), Log{"4 Next"});

    // The running mode was not touched.
    EXPECT_EQ(parent_->GetCurrentEvent(), mode_);
    EXPECT_EQ(parent_->GetCurrentState(), 6);
}

TEST_F(EventBaseWithECTest, DestroyingTheParentFinalisesTheModeAndItsChild) {
    Register(child_, "Sub");
    child_->ChangeEvent("Sub", 0, 0, 0);
    child_->ActivateNext();
    StepParent();
    StepParent();
    world_.calls.clear();
    parent_->Release();
    // No Stop appears, because the destructor goes straight to Finalize. Sub's entries sit between
    // Mode's because Mode's Finalize releases the child controller, whose own destructor finalises
    // Sub.
    EXPECT_EQ(world_.calls, (Log{"Mode.Finalize", "Sub.Finalize", "Sub.Release", "Mode.Release"}));
    EventControllerParam param{nullptr, "root"};
    parent_ = EventController::Create(nullptr, -1, &param);
}

}  // namespace
}  // namespace Prelk::Event
