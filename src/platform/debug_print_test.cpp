/*
 * Checks the bounded line list and the print that feeds it. A print goes to two places, the buffer
 * in its slot and the debugger output, so the fixture catches the second with a hook. Slots and
 * hook are shared by the whole process, which is why TearDown resets both.
 */
#include "platform/debug_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "shim/win/debug_output.h"

namespace Prelk::Afx {
namespace {

TEST(LogBuffer, KeepsTheNewestLinesUpToItsCapacity) {
    LogBuffer buffer(3);
    for (const char* text : {"a", "b", "c", "d"}) buffer.Append(text);
    ASSERT_EQ(buffer.GetCount(), 3u);
    EXPECT_EQ(buffer.GetLine(0), "b");
    EXPECT_EQ(buffer.GetLine(1), "c");
    EXPECT_EQ(buffer.GetLine(2), "d");
    EXPECT_EQ(buffer.GetLine(3), "");
    buffer.Clear();
    EXPECT_EQ(buffer.GetCount(), 0u);
}

// Installs a log buffer in a slot and captures the debugger output for one test.
class DebugPrintTest : public ::testing::Test {
protected:
    // The hook holds this fixture's address, so TearDown must remove it before the fixture is
    // destroyed.
    void SetUp() override {
        previousHook_ =
            Win::SetDebugOutputHook([this](const std::string& text) { output_.push_back(text); });
    }
    void TearDown() override {
        for (int32_t slot = 0; slot < kLogBufferSlots; ++slot) SetLogBuffer(slot, nullptr);
        Win::SetDebugOutputHook(previousHook_);
    }

    std::vector<std::string> output_;
    Win::DebugOutputHook previousHook_;
};

TEST_F(DebugPrintTest, FormatsIntoTheSlotsBufferAndTheDebuggerOutput) {
    LogBuffer buffer(8);
    SetLogBuffer(2, &buffer);
    EXPECT_EQ(GetLogBuffer(2), &buffer);

    DebugPrint(2, "frame %d: %s", 12, "late");
    DebugPrint(1, "no buffer in slot %d", 1);
    // With six slots, 6 is the first bad one. The text skips the buffers but still reaches the
    // debugger output.
    DebugPrint(6, "slot out of range");
    DebugPrint(-1, "negative slot");

    ASSERT_EQ(buffer.GetCount(), 1u);
    EXPECT_EQ(buffer.GetLine(0), "frame 12: late");
    EXPECT_EQ(output_, (std::vector<std::string>{"frame 12: late", "no buffer in slot 1",
                                                 "slot out of range", "negative slot"}));
    EXPECT_EQ(GetLogBuffer(6), nullptr);
    EXPECT_EQ(GetLogBuffer(-1), nullptr);
}

TEST_F(DebugPrintTest, CutsLongTextsAt1023Characters) {
    LogBuffer buffer(1);
    SetLogBuffer(0, &buffer);
    const std::string longText(2000, 'x');
    DebugPrint(0, "%s", longText.c_str());
    EXPECT_EQ(buffer.GetLine(0), std::string(kDebugPrintMaxChars, 'x'));
}

TEST_F(DebugPrintTest, PrintsFromSeveralThreadsKeepTheirTextWhole) {
    // The fixture's hook appends to a vector without a lock, which four threads must not do at
    // once.
    Win::SetDebugOutputHook(nullptr);
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    // Room for exactly 4 * 300 = 1200 lines, so none is dropped.
    LogBuffer buffer(kThreads * kLines);
    SetLogBuffer(4, &buffer);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) DebugPrint(4, "thread %d line %04d end", t, i);
        });
    }
    for (std::thread& thread : threads) thread.join();

    ASSERT_EQ(buffer.GetCount(), static_cast<size_t>(kThreads * kLines));
    // Lines of different threads may interleave, but each thread's own must stay in order; this
    // holds the number expected next from each.
    std::vector<int> nextLine(kThreads, 0);
    for (size_t i = 0; i < buffer.GetCount(); ++i) {
        int t = -1;
        int line = -1;
        char tail[8] = {};
        const std::string text = buffer.GetLine(i);
        // %d reads the padded "0010" as 10; %i would take it as octal. The 7 leaves room for the
        // terminator in tail.
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d line %d %7s", &t, &line, tail), 3) << text;
        ASSERT_TRUE(t >= 0 && t < kThreads) << text;
        EXPECT_EQ(line, nextLine[t]++) << text;
        EXPECT_STREQ(tail, "end");
    }
}

}  // namespace
}  // namespace Prelk::Afx
