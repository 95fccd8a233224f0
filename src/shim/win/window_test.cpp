// The virtual window and its message queue: posting, peeking and taking in order, WM_QUIT after
// the posted messages, translation, the default close path, timers on the fake clock, the
// headless frame limit and the single-instance lock.
#include "shim/win/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "shim/win/named_mutex.h"
#include "shim/win/perf_counter.h"

namespace Prelk::Win {
namespace {

using ::testing::ElementsAre;
// Drives the virtual window the way a program would: the fixture registers one class, creates one
// window for it, and the tests post, peek, take and dispatch messages against that window.
// Messages reach RecordingProc through dispatch, sends and window calls, which append to the
// shared received list, while posted ones wait in the queue until a test takes them. Both the list
// and the window state are global, so the fixture resets them around each test. The mutex test at
// the end uses neither the window nor the fixture.
constexpr uint32_t kWmUserTest = 0x0400;

// Filled by RecordingProc in order of arrival. It is a global because a window procedure is a
// plain function pointer and cannot carry the fixture.
std::vector<uint32_t> received;

// Records first and then falls through to the default handling, so a default action that sends
// further messages is logged after the message that caused it. The exit code 3 lets a test tell
// this quit from one it posted itself.
LRESULT RecordingProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    if (message == WM_DESTROY) PostQuitMessage(3);
    return DefWindowProcW(window, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Inside the class this name means the fixture, so the call goes through the static Reset
        // below.
        WindowTest::Reset();
        received.clear();
        WindowClassEx c;
        c.size = sizeof(c);
        c.procedure = &RecordingProc;
        c.className = u"TEST";
        ASSERT_NE(RegisterClassExW(&c), 0);
        EXPECT_EQ(RegisterClassExW(&c), 0);  // twice: refused
        // The outer size adds the borders and the caption to 640 by 480, so the client area comes
        // out as exactly 640 by 480.
        window_ = CreateWindowExW(0, u"TEST", u"title", WS_CAPTION_SYSMENU_MINIMIZE, 0, 0,
                                  640 + 2 * kBorderWidth, 480 + kCaptionHeight + 2 * kBorderWidth,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override {
        // The fake clock outlives a test, so leaving it set would freeze the time seen by the next
        // one.
        ClearFakePerformanceClock();
        WindowTest::Reset();
    }
    // The Win:: qualifier picks the shim's own WindowTest, declared directly in that namespace,
    // over the fixture of the same name in the unnamed namespace.
    static void Reset() { Win::WindowTest::Reset(); }

    WindowHandle window_ = nullptr;
};

TEST_F(WindowTest, MessagesComeInOrderAndQuitComesLast) {
    // Posted first on purpose: the quit must still come out after both messages and after the
    // WM_CHAR that translation adds later.
    PostQuitMessage(7);
    PostMessageW(window_, WM_KEYDOWN, 'A', 0);
    PostMessageW(window_, kWmUserTest, 1, 2);
    Msg msg;
    ASSERT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE), 1);
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(TranslateMessage(&msg), 1);  // queues WM_CHAR 'a'
    DispatchMessageW(&msg);
    std::vector<uint32_t> order;
    // Peeking before each GetMessageW keeps the loop from waiting on an empty queue if the quit
    // were lost.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != 0) {
        const int32_t result = GetMessageW(&msg, nullptr, 0, 0);
        order.push_back(msg.message);
        if (result == 0) {
            EXPECT_EQ(msg.wParam, 7u);
            break;
        }
        if (msg.message == WM_CHAR) {
            EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
        }
    }
    EXPECT_THAT(order, ElementsAre(kWmUserTest, WM_CHAR, WM_QUIT));
    // The other messages were taken but not dispatched, so the procedure saw just the key.
    EXPECT_THAT(received, ElementsAre(WM_KEYDOWN));
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE), 0);
}

TEST_F(WindowTest, ShowingActivatesAndCloseDestroysByDefault) {
    ShowWindow(window_, SW_SHOW);
    EXPECT_THAT(received, ElementsAre(WM_ACTIVATE, WM_SETFOCUS));
    EXPECT_EQ(GetForegroundWindow(), window_);
    Rect client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    EXPECT_EQ(FindWindowW(u"TEST", nullptr), window_);
    received.clear();
    SendMessageW(window_, WM_CLOSE, 0, 0);
    EXPECT_THAT(received,
                ElementsAre(WM_CLOSE, WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATEAPP, WM_DESTROY));
    EXPECT_EQ(IsWindow(window_), 0);
    EXPECT_EQ(FindWindowW(u"TEST", nullptr), nullptr);
    EXPECT_EQ(PostMessageW(window_, WM_CLOSE, 0, 0), 0);
    Msg msg;
    // WM_DESTROY made RecordingProc post the quit, so the queue still yields it although the
    // window is gone.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WindowTest, TimersFireOnlyWhenDueAndAfterOtherMessages) {
    // At 1000 counts per second one count is one millisecond, so the 16 ms timer falls due at
    // counter 16.
    SetFakePerformanceClock(0, 1000);
    EXPECT_EQ(SetTimer(window_, 1, 16, nullptr), 1u);
    Msg msg;
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 0);
    SetFakePerformanceCounter(16);
    // Posted after the timer became due, yet it must be taken first.
    PostMessageW(window_, WM_PAINT, 0, 0);
    ASSERT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(msg.message, WM_PAINT);
    ASSERT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 1);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 0);  // next one at 32
    EXPECT_EQ(KillTimer(window_, 1), 1);
    SetFakePerformanceCounter(100);
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE), 0);
}

TEST_F(WindowTest, PlacementPositionAndTopmostFollowSetWindowPos) {
    const int32_t outerW = 640 + 2 * kBorderWidth, outerH = 480 + kCaptionHeight + 2 * kBorderWidth;
    // SWP_NOSIZE makes the two zeros for width and height ignored, so the right edge lands at 100
    // + outerW.
    SetWindowPos(window_, HWND_TOPMOST, 100, 50, 0, 0, SWP_NOSIZE);
    Rect r;
    ASSERT_EQ(GetWindowRect(window_, &r), 1);
    EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
              std::vector<int32_t>({100, 50, 100 + outerW, 50 + outerH}));
    EXPECT_NE(static_cast<uint32_t>(GetWindowLongW(window_, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
    WindowPlacement saved;
    ASSERT_EQ(GetWindowPlacement(window_, &saved), 1);
    // The window has not been shown yet, so the placement records it as hidden.
    EXPECT_EQ(saved.showCmd, static_cast<uint32_t>(SW_HIDE));

    // Elsewhere, at another size, not on top, shown; the saved placement puts it all back but
    // the z order, which only SetWindowPos changes.
    ShowWindow(window_, SW_SHOW);
    SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 200, 100, SWP_NOMOVE);
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongW(window_, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
    // The saved command still says hide; changing it is what lets the restored window end up
    // visible.
    saved.showCmd = SW_SHOW;
    ASSERT_EQ(SetWindowPlacement(window_, &saved), 1);
    Rect client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);
    GetWindowRect(window_, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_TRUE(IsWindowVisible(window_));

    received.clear();
    // Drops the focus first, so that the next call has no earlier owner to return and must send
    // WM_SETFOCUS again.
    SetFocus(nullptr);
    EXPECT_EQ(SetFocus(window_), nullptr);
    EXPECT_EQ(GetFocus(), window_);
    EXPECT_EQ(received.back(), WM_SETFOCUS);
    // The call answers with the previous state, which is 0 because nothing has set one yet.
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED), 0u);
    EXPECT_EQ(Win::WindowTest::GetExecutionState(), ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
}

TEST_F(WindowTest, FrameLimitPostsCloseOnce) {
    Win::WindowTest::SetCloseAfterFrames(3);
    Msg msg;
    for (int i = 0; i < 2; ++i) Win::WindowTest::FramePresented(window_);
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE), 0);
    Win::WindowTest::FramePresented(window_);
    // A fourth frame, past the limit of 3, must not queue a second WM_CLOSE.
    Win::WindowTest::FramePresented(window_);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_CLOSE);
    EXPECT_EQ(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE), 0);
}

TEST(NamedMutexTest, ASecondHolderSeesItExistsUntilTheFirstCloses) {
    const char16_t* name = u"PRELK_MUTEX_TEST";
    MutexHandle first = CreateMutexW(nullptr, 0, name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    MutexHandle second = CreateMutexW(nullptr, 0, name);
    // An existing name still gives a valid handle, so the last error is the sole sign that someone
    // else holds it.
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseMutex(second);
    CloseMutex(first);
    // Both handles are closed by now, so the name counts as new again.
    MutexHandle third = CreateMutexW(nullptr, 0, name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseMutex(third);
    // Names cannot leave the runtime folder.
    EXPECT_EQ(MutexLockPath(u"../x/y").find("/../"), std::string::npos);
}

}  // namespace
}  // namespace Prelk::Win
