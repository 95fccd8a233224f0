/*
 * Steps a MessageBoxQueue and a real MessageBoxUtil frame by frame and checks which dialogs show,
 * in what order, and what each one completes with. Requests made by the fixture log "id=result"
 * into done_, so one comparison covers both the order and the number of completions. The tests
 * push requests, run frames, press buttons on the service's window and then compare the log. The
 * wrapper tests put a MessageBoxQueueWrapper in front of the same queue and poll results by id
 * instead.
 */
#include "ui/message_box_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/message_box_test_support.h"
#include "ui/message_box_window.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents {
namespace {

using Testing::FinishOpening;

// Member order matters: box_ is built from the resource of movies_ and queue_ from box_.
// Destruction runs the other way, so the queue's destructor can still close a dialog on a live
// service.
class MessageBoxQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle counter is shared between services, and a test below compares the last handle
        // with 0, so each test starts it afresh.
        MessageBoxUtil::ResetHandleCounter();
        Game::SetPadQuerySource(&source_);
    }
    // source_ dies with the fixture, so the global pointer to it must not remain.
    void TearDown() override { Game::SetPadQuerySource(nullptr); }

    // One frame in the root scene's order: the queue, then its service; a window just made
    // plays its opening at once.
    void Frame() {
        // With the queue first, a request it opens becomes a window in the same frame; one Frame
        // after a push, the dialog can already be waiting for input.
        queue_->Update();
        box_.Update();
        FinishOpening(box_);
    }
    MessageBoxRequest Request(const std::string& id, uint32_t flags = MessageBoxFlags::YesNo) {
        MessageBoxRequest r;
        r.flags = flags;
        r.textId = id;
        r.completion = [this, id](int32_t result) {
            done_.push_back(id + "=" + std::to_string(result));
        };
        return r;
    }
    // Presses a button and ends the closing animation too; OnOk or OnCancel alone leaves the
    // window up. Ok logs 0 and cancel logs 1. The assertion leaves only this helper, not the
    // calling test.
    void Answer(bool ok) {
        MessageBoxWindow* w = box_.GetWindow();
        ASSERT_NE(w, nullptr);
        if (ok)
            w->OnOk();
        else
            w->OnCancel();
        w->OnEndAction();
    }

    Game::Testing::ScriptedSource source_;
    Testing::DialogMovies movies_;
    MessageBoxUtil box_{movies_.GetResource(), -16, 256};
    dtl::shared_ptr<MessageBoxQueue> queue_ = dtl::make_shared<MessageBoxQueue>(&box_);
    std::vector<std::string> done_;
};

TEST_F(MessageBoxQueueTest, RequestsShowInPushOrderAndCompleteOnceEach) {
    queue_->Push(Request("ID_DLG_0001"));
    queue_->Push(Request("ID_DLG_0002"));
    queue_->Push(Request("ID_DLG_0003"));
    EXPECT_FALSE(queue_->IsIdle());
    std::vector<std::string> shown;
    // The frame limit ends the loop even if the queue never becomes idle.
    for (int frame = 0; frame < 40 && !queue_->IsIdle(); ++frame) {
        Frame();
        if (box_.IsWaitingInput(0)) {
            shown.push_back(box_.GetShownTextId());
            // The size already counts this dialog, so only the second one is cancelled, which
            // gives the 1 in the expected results.
            Answer(shown.size() != 2);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ID_DLG_0001", "ID_DLG_0002", "ID_DLG_0003"}));
    EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0001=0", "ID_DLG_0002=1", "ID_DLG_0003=0"}));
    // Further frames on an idle queue must not run a completion again.
    for (int frame = 0; frame < 5; ++frame) Frame();
    EXPECT_EQ(done_.size(), 3u);
}

TEST_F(MessageBoxQueueTest, ClearingCompletesTheWaitingAtOnceAndTheShownOneOnceItIsGone) {
    const struct {
        const char* what;
        bool pressedBefore;
        const char* shownResult;
    } cases[] = {{"closed without a choice", false, "ID_DLG_0001=-1"},
                 {"a button was pressed first", true, "ID_DLG_0001=0"}};
    for (const auto& c : cases) {
        done_.clear();
        queue_->Push(Request("ID_DLG_0001"));
        queue_->Push(Request("ID_DLG_0002"));
        queue_->Push(Request("ID_DLG_0003"));
        Frame();
        ASSERT_TRUE(box_.IsWaitingInput(0)) << c.what;
        // No OnEndAction follows, so the window is still closing when Clear runs and its result 0
        // must survive the second close.
        if (c.pressedBefore) box_.GetWindow()->OnOk();
        queue_->Clear();
        // The waiting requests complete inside Clear itself; the shown one is logged only by a
        // later Update, hence last.
        EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0002=-1", "ID_DLG_0003=-1"})) << c.what;
        for (int frame = 0; frame < 5; ++frame) Frame();
        EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0002=-1", "ID_DLG_0003=-1",
                                                   c.shownResult}))
            << c.what;
        EXPECT_TRUE(queue_->IsIdle()) << c.what;
        EXPECT_EQ(box_.GetCurrentHandle(), 0) << c.what;
    }
}

TEST_F(MessageBoxQueueTest, AQueueWaitsForAWindowItDidNotOpenAndCompletesOneReplaced) {
    // Opened directly on the service, so the queue has no handle of its own and must leave its
    // request pending.
    const int32_t other = box_.Open(MessageBoxFlags::Ok, "ID_DLG_0900");
    box_.Update();
    queue_->Push(Request("ID_DLG_0001"));
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), other) << "the queue waits";
    box_.Close(other);
    for (int frame = 0; frame < 4; ++frame) Frame();
    ASSERT_EQ(box_.GetShownTextId(), "ID_DLG_0001");
    // Replaced from outside: the queue's dialog completes with -1.
    box_.Open(MessageBoxFlags::Ok, "ID_DLG_0901");
    // The queue's handle is now neither current nor requested, which Update takes as ended without
    // a choice.
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0001=-1"}));
}

TEST_F(MessageBoxQueueTest, AFalsePredicateDropsARequestUnseenOrClosesItsDialog) {
    bool wanted = false;
    MessageBoxRequest r = Request("ID_DLG_0001");
    // The predicate reads the local by reference, so the test can change the answer after the push
    // has copied the request.
    r.keepOpen = [&] { return wanted; };
    queue_->Push(r);
    Frame();
    EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0001=-1"}));
    EXPECT_EQ(MessageBoxUtil::GetLastHandle(), 0) << "never opened";
    wanted = true;
    done_.clear();
    queue_->Push(r);
    Frame();
    ASSERT_TRUE(box_.IsWaitingInput(0));
    wanted = false;
    // The completion runs in the same Update that asks for the close; the window itself is checked
    // one frame later.
    Frame();
    EXPECT_EQ(done_, (std::vector<std::string>{"ID_DLG_0001=-1"}));
    Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), 0);
}

TEST_F(MessageBoxQueueTest, TheWrapperNumbersDialogsAndKeepsTheirResults) {
    MessageBoxQueueWrapper wrapper(queue_);
    EXPECT_TRUE(wrapper.IsPending(0)) << "an idle queue";
    // A message without buttons: no result ever, never pending.
    const int32_t plain = wrapper.Show(MessageBoxFlags::NoMenu, "ID_DLG_0010");
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(wrapper.IsPending(0));
    EXPECT_FALSE(wrapper.IsPending(plain));
    // NoMenu gives the id no result slot, so there is nothing to take even while the message is
    // queued.
    EXPECT_EQ(wrapper.TakeResult(plain), -1);
    Frame();
    EXPECT_EQ(box_.GetShownTextId(), "ID_DLG_0010");
    // Forgotten while shown: it closes at the next queue update.
    wrapper.Forget(plain);
    Frame();
    Frame();
    EXPECT_EQ(box_.GetCurrentHandle(), 0);

    const int32_t ok = wrapper.Show(MessageBoxFlags::Ok, "ID_DLG_0011");
    EXPECT_EQ(ok, 2);
    Frame();
    EXPECT_TRUE(wrapper.IsPending(ok));
    // The slot exists, but the predicate marked this id as current, which Contains excludes.
    EXPECT_FALSE(wrapper.Contains(ok)) << "the queue asked about it last";
    box_.GetWindow()->OnOk();
    Frame();
    EXPECT_TRUE(wrapper.IsPending(ok)) << "closing";
    box_.GetWindow()->OnEndAction();
    Frame();
    EXPECT_FALSE(wrapper.IsPending(ok));
    EXPECT_EQ(wrapper.TakeResult(ok), 0);
    // The first take removed the slot, so the second finds none.
    EXPECT_EQ(wrapper.TakeResult(ok), -1);

    // Closed without a choice: the slot keeps -1 but nobody waits for it any longer.
    const int32_t closed = wrapper.Show(MessageBoxFlags::YesNo, "ID_DLG_0012");
    // It opens once the previous window is gone.
    for (int frame = 0; frame < 4 && !box_.IsWaitingInput(0); ++frame) Frame();
    ASSERT_EQ(box_.GetShownTextId(), "ID_DLG_0012");
    box_.CloseCurrent();
    for (int frame = 0; frame < 4; ++frame) Frame();
    EXPECT_FALSE(wrapper.IsPending(closed));
    // TakeResult leaves a slot holding -1 in place, which is why Contains is still true until
    // Forget.
    EXPECT_EQ(wrapper.TakeResult(closed), -1);
    EXPECT_TRUE(wrapper.Contains(closed));
    wrapper.Forget(closed);
    EXPECT_FALSE(wrapper.Contains(closed));

    // Forgotten before it opens: never shown.
    const int32_t never = wrapper.Show(MessageBoxFlags::YesNo, "ID_DLG_0013");
    wrapper.Forget(never);
    const int32_t before = MessageBoxUtil::GetLastHandle();
    for (int frame = 0; frame < 3; ++frame) Frame();
    // The predicate is false before opening, so the request is completed without a call to Open
    // and no new handle is given out.
    EXPECT_EQ(MessageBoxUtil::GetLastHandle(), before);
    EXPECT_TRUE(wrapper.IsPending(0));
}

TEST_F(MessageBoxQueueTest, TheWrapperCopiesTagsAndItsRequestsOutliveIt) {
    movies_.Text(movies_.Main(), "ID_DLG_0020", u"to %P");
    {
        MessageBoxQueueWrapper wrapper(queue_);
        std::u16string tag = u"%P", name = u"Ann";
        const MessageBoxTag tags[] = {{tag.c_str(), name.c_str()}, {}};
        wrapper.Show(MessageBoxFlags::YesNo, "ID_DLG_0020", 0, 0, 1, tags);
        // Overwrites the caller's strings after Show; a request that had kept only their pointers
        // would not show "Ann".
        tag = u"##";
        name = u"###";
    }
    // The wrapper is gone; its request still opens with its own copies.
    Frame();
    // Asks the window's own translator for the text, where "%P" in "to %P" must already be
    // replaced.
    std::u16string shown;
    bool html = false;
    ASSERT_NE(box_.GetWindow(), nullptr);
    ASSERT_TRUE(box_.GetWindow()->GetWindowMovie()->GetRecord()->translator.Translate(
        u"ID_DLG_0020", &shown, &html));
    EXPECT_EQ(shown, u"to Ann");
    Answer(true);
    // The completion writes to the state it shares with the request, so it runs without the
    // wrapper.
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_TRUE(queue_->IsIdle());
}

}  // namespace
}  // namespace Prelk::GameEvents
