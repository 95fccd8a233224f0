#include "scene/event_flow.h"

#include <gtest/gtest.h>

#include "engine/em_split_string.h"

namespace Prelk::Event {
namespace {

using Strings = std::vector<std::string>;

TEST(EmSplitStringTest, DropsEmptyPiecesButKeepsTheLastOne) {
    struct Case {
        const char* text;
        Strings pieces;
    };
    const Case cases[] = {
        {"a,b", {"a", "b"}}, {"a, ,b", {"a", "b"}}, {",,a", {"a"}},
        {"a,", {"a", ""}},   {"a,\t", {"a", ""}},   {"", {""}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        Strings out;
        Eva::EmSplitString(out, c.text, " ,\t");
        EXPECT_EQ(out, c.pieces) << c.text;
    }
    Strings out{"kept"};
    Eva::EmSplitString(out, nullptr, ",");
    EXPECT_EQ(out, Strings{"kept"});
}

class EventFlowTest : public ::testing::Test {
protected:
    void SetUp() override { flow_ = EventFlow::Create(nullptr, -1, nullptr); }
    void TearDown() override { flow_->Release(); }
    IEventFlow* flow_ = nullptr;
};

// A table as the scene subsystems write them: comments, blank lines, CRLF and LF line ends,
// leading tabs, trailing separators, short and long rows, gaps in the exit codes.
constexpr const char* kTable =
    "// root flow\r\n"
    "\r\n"
    "\tTitle, 0, MainMenu, BLACK, 30.0f, BLACK, 30.0f\r\n"
    "Title, 1, Demo, WHITE, 10.0f\n"
    "CharaSelect, 0, StageSelect, NOP, 1.0f, WHITE, 60.0f,\n"
    "Logo,3,Title\n"
    "Short, 1\n"
    "Long\t0\tEnd\tBLACK\t5\tWHITE\t6\tExtra\tMore\n"
    "\t// not a comment, 0, Somewhere\n"
    "OutOnly, 0, X, BLACK,\n"
    "Bad, -1, Nowhere\n"
    "Huge, 2000000000, Nowhere\n"
    "Title, 2, Options";  // no line end after the last row

struct RowCase {
    const char* from;
    int32_t exitCode;
    const char* to;
    const char* outColour;
    float outFrames;
    const char* inColour;
    float inFrames;
};

TEST_F(EventFlowTest, ParsesTheTableFormat) {
    flow_->Load(kTable);
    const RowCase cases[] = {
        {"Title", 0, "MainMenu", "BLACK", 30.0f, "BLACK", 30.0f},
        {"Title", 1, "Demo", "WHITE", 10.0f, "", 60.0f},
        {"Title", 2, "Options", "", 60.0f, "", 60.0f},
        {"CharaSelect", 0, "StageSelect", "NOP", 1.0f, "WHITE", 60.0f},
        {"Logo", 0, "", "", 60.0f, "", 60.0f},  // gap rows behave as missing
        {"Logo", 2, "", "", 60.0f, "", 60.0f},
        {"Logo", 3, "Title", "", 60.0f, "", 60.0f},
        {"Long", 0, "End", "BLACK", 5.0f, "WHITE", 6.0f},
        // Only a "//" in the first column is a comment; "not" reads as exit code 0.
        {"//", 0, "a", "comment", 0.0f, "", 60.0f},
        {"OutOnly", 0, "X", "BLACK", 0.0f, "",
         60.0f},  // the trailing comma gives an empty frame count
    };
    for (const RowCase& c : cases) {
        const EventFlowRow* row = flow_->Find(c.from, c.exitCode);
        ASSERT_NE(row, nullptr) << c.from << " " << c.exitCode;
        const bool gap = c.to[0] == '\0';  // default rows fill the gaps
        EXPECT_EQ(row->from, gap ? "" : c.from);
        EXPECT_EQ(row->exitCode, gap ? 0 : c.exitCode);
        EXPECT_EQ(row->to, c.to) << c.from << " " << c.exitCode;
        EXPECT_EQ(row->outFadeColour, c.outColour) << c.from << " " << c.exitCode;
        EXPECT_EQ(row->outFadeFrames, c.outFrames) << c.from << " " << c.exitCode;
        EXPECT_EQ(row->inFadeColour, c.inColour) << c.from << " " << c.exitCode;
        EXPECT_EQ(row->inFadeFrames, c.inFrames) << c.from << " " << c.exitCode;
    }
    EXPECT_EQ(flow_->GetRowCount("Title"), 3);
    EXPECT_EQ(flow_->GetRowCount("Logo"), 4);
    EXPECT_EQ(flow_->GetRowCount("Short"), 0);  // fewer than three tokens
    EXPECT_EQ(flow_->GetRowCount("Missing"), 0);
    EXPECT_EQ(flow_->GetRowCount(nullptr), 0);
}

TEST_F(EventFlowTest, ExitCodesOutsideTheTableSelectNoRow) {
    flow_->Load(kTable);
    EXPECT_EQ(flow_->Find("Logo", 4), nullptr);
    EXPECT_EQ(flow_->Find("Logo", -1), nullptr);
    EXPECT_EQ(flow_->Find("Missing", 0), nullptr);
    EXPECT_EQ(flow_->Find(nullptr, 0), nullptr);
    // Rows read with a negative or huge exit code are dropped instead of indexing the table.
    EXPECT_EQ(flow_->GetRowCount("Bad"), 0);
    EXPECT_EQ(flow_->GetRowCount("Huge"), 0);
    EventFlowRow row;
    row.from = "Edge";
    row.exitCode = kMaxFlowExitCode;
    row.to = "Last";
    flow_->AddRow(row);
    EXPECT_EQ(flow_->GetRowCount("Edge"), kMaxFlowExitCode + 1);
    ASSERT_NE(flow_->Find("Edge", kMaxFlowExitCode), nullptr);
    EXPECT_EQ(flow_->Find("Edge", kMaxFlowExitCode)->to, "Last");
}

TEST_F(EventFlowTest, LaterRowsReplaceEarlierOnesAcrossLoads) {
    flow_->Load("A, 0, B\nA, 0, B\n");
    EXPECT_EQ(flow_->GetRowCount("A"), 1);
    flow_->Load("A, 2, C\nA, 0, D, BLACK, 12\n");
    flow_->Load(nullptr);
    EXPECT_EQ(flow_->GetRowCount("A"), 3);
    EXPECT_EQ(flow_->Find("A", 0)->to, "D");
    EXPECT_EQ(flow_->Find("A", 0)->outFadeFrames, 12.0f);
    EXPECT_EQ(flow_->Find("A", 2)->to, "C");
}

}  // namespace
}  // namespace Prelk::Event
