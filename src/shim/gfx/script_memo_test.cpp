#include "shim/gfx/script_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Prelk::GFxKit {
namespace {

// What stays after adding entries of these sizes to a memo of 3 entries and 100 bytes: the
// oldest go first when either bound would be passed, and an entry larger than the whole bound
// is not kept (nor does it push anything out).
TEST(ScriptMemoTest, TheOldestGoFirstWhenEitherBoundWouldBePassed) {
    struct Case {
        const char* what;
        std::vector<size_t> sizes;
        std::vector<int> kept;  // by order of adding
    };
    const Case cases[] = {
        {"within both bounds", {10, 20, 30}, {0, 1, 2}},
        {"a fourth entry", {10, 20, 30, 5}, {1, 2, 3}},
        {"bytes", {40, 40, 40}, {1, 2}},
        {"bytes, more than one out", {30, 30, 30, 90}, {3}},
        {"larger than the bound", {10, 101, 20}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptMemo<int> memo(3, 100);
        for (size_t i = 0; i < c.sizes.size(); ++i) memo.Add(static_cast<int>(i), c.sizes[i]);
        std::vector<int> kept;
        for (int i = 0; i < static_cast<int>(c.sizes.size()); ++i) {
            int seen = -1;
            if (memo.Find([i](int e) { return e == i; }, [&seen](int e) { seen = e; })) {
                EXPECT_EQ(seen, i);
                kept.push_back(i);
            }
        }
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
}  // namespace Prelk::GFxKit
