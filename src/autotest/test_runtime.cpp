// Suite and test nodes of a run.
#include "autotest/test_runtime.h"

#include "autotest/test_system.h"
#include "lua/lua_errors.h"

namespace Prelk::Yorn::Test::Runtime {

// --- Suite -------------------------------------------------------------------------------------

Suite::Suite(TestSystem& system, const SuiteDefinition& definition, lua_State* lua,
             bool exitWhenDone)
    : system_(system), definition_(definition), lua_(lua), exitWhenDone_(exitWhenDone) {
    system_.Log("Suite started: \"%s\" (%d tests/suites)", definition_.name.c_str(),
                static_cast<int>(definition_.entries.size()));
}

Suite::~Suite() = default;

bool Suite::Step() {
    if (child_) {
        if (child_->Step()) return true;
        if (child_->Passed()) ++passed_;
        testsRun_ += child_->TestsRun();
        child_->LogEnd();
        child_.reset();
        ++next_;
        // The next entry is looked up in the following frame.
        return true;
    }
    if (next_ >= definition_.entries.size()) return false;
    const std::string& name = definition_.entries[next_];
    // A name that is both a suite and a test runs the suite.
    if (const SuiteDefinition* suite = system_.FindSuite(name)) {
        child_ = std::make_unique<Suite>(system_, *suite, lua_, false);
        return true;
    }
    if (const TestDefinition* test = system_.FindTest(name)) {
        child_ = std::make_unique<Test>(system_, *test, lua_);
        return true;
    }
    system_.Log("No test nor suite named \"%s\" has been registered", name.c_str());
    return false;
}

void Suite::SetInput(uint32_t buttons, uint32_t frames, int player) {
    if (child_) child_->SetInput(buttons, frames, player);
}

void Suite::SetWait(uint32_t frames) {
    if (child_) child_->SetWait(frames);
}

void Suite::CheckFailed(const char* message) {
    if (child_) child_->CheckFailed(message);
}

uint32_t Suite::GetCurrentInput(int player) const {
    return child_ ? child_->GetCurrentInput(player) : 0;
}

uint32_t Suite::GetPreviousInput(int player) const {
    return child_ ? child_->GetPreviousInput(player) : 0;
}

bool Suite::Passed() const {
    return TestsRun() > 0 && static_cast<size_t>(passed_) == definition_.entries.size();
}

void Suite::LogEnd() {
    int total = static_cast<int>(definition_.entries.size());
    if (TestsRun() == 0) system_.Log("Suite \"%s\" ran no test", definition_.name.c_str());
    system_.Log("Suite ended: \"%s\" (%d/%d tests/suites passed) - Result: %s",
                definition_.name.c_str(), passed_, total, Passed() ? "OK" : "FAILED");
}

// --- Test --------------------------------------------------------------------------------------

Test::Test(TestSystem& system, const TestDefinition& definition, lua_State* lua)
    : system_(system), definition_(definition), main_(lua) {
    system_.Log("Test started: \"%s\"", definition_.name.c_str());
    // Every test gets a coroutine of its own, so a test that dies of a Lua error leaves the next
    // one a live thread to run on.
    thread_ = lua_newthread(main_);
    threadRef_ = luaL_ref(main_, LUA_REGISTRYINDEX);
    const std::string& code = definition_.code;
    if (luaL_loadbuffer(thread_, code.data(), code.size(), code.c_str()) != 0) {
        // The compiler's message stays on the thread's stack for the dump of the first step.
        error_ = true;
        system_.Log("Error while loading test code - %s", code.c_str());
    }
}

Test::~Test() {
    luaL_unref(main_, LUA_REGISTRYINDEX, threadRef_);
}

bool Test::Step() {
    PlayerInput& one = players_[0];
    PlayerInput& two = players_[1];
    one.previous = one.current;
    bool oneHolding = false;
    if (one.hold > 0) {
        --one.hold;
        oneHolding = true;
    } else {
        one.current = 0;
    }
    two.previous = two.current;
    if (two.hold > 0) {
        --two.hold;
        return true;
    }
    two.current = 0;
    if (oneHolding) return true;
    one.current = 0;
    if (wait_ > 0) {
        --wait_;
        return true;
    }
    if (error_) {
        // The code never compiled: nothing to resume.
        FailWithStack();
        return false;
    }
    system_.StartInstructionBudget(thread_);
    int status = lua_resume(thread_, 0);
    if (status == LUA_YIELD) return true;
    if (status == 0) return false;
    FailWithStack();
    return false;
}

namespace {

struct DescribeRequest {
    lua_State* thread;  // the test's coroutine, dead of its error
    int index;          // of the error on its stack
    std::string* text;
};

// Runs protected on the main state: the coroutine's stack is only read.
int DescribeProtected(lua_State* L) {
    auto* request = static_cast<DescribeRequest*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushcfunction(L, Lua::DescribeError);
    lua_pushvalue(request->thread, request->index);
    lua_xmove(request->thread, L, 1);
    Lua::PushRaisePlace(request->thread, 0, L);
    lua_call(L, 2, 1);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (text != nullptr) request->text->assign(text, length);
    return 0;
}

}  // namespace

void Test::FailWithStack() {
    error_ = true;
    system_.Log("Error while executing test code - %s", definition_.code.c_str());
    int top = lua_gettop(thread_);
    if (top == 0) {
        system_.Log("Lua stack is empty");
        return;
    }
    // An error object that is no string is said by its __tostring, or its type, after the
    // place it was raised; its __tostring runs within the harness's limits.
    std::string described;
    if (!lua_isstring(thread_, top) && lua_checkstack(thread_, 1) != 0) {
        DescribeRequest request{thread_, top, &described};
        system_.StartInstructionBudget(main_);
        if (lua_cpcall(main_, DescribeProtected, &request) != 0) lua_pop(main_, 1);
    }
    system_.Log("Lua stack:");
    for (int index = top; index >= 1; --index) {
        const char* text = lua_isstring(thread_, index) ? lua_tostring(thread_, index)
                                                        : luaL_typename(thread_, index);
        if (index == top && !described.empty()) text = described.c_str();
        system_.Log("\t%s", text);
    }
}

void Test::SetInput(uint32_t buttons, uint32_t frames, int player) {
    if (player < 0 || player > 1) return;
    players_[player].current = buttons;
    players_[player].hold = frames;
}

void Test::CheckFailed(const char* message) {
    if (message != nullptr) {
        system_.Log("Check failed in test \"%s\" - %s", definition_.name.c_str(), message);
    } else {
        system_.Log("Check failed in test \"%s\"", definition_.name.c_str());
    }
    ++failures_;
}

uint32_t Test::GetCurrentInput(int player) const {
    return player == 0 || player == 1 ? players_[player].current : 0;
}

uint32_t Test::GetPreviousInput(int player) const {
    return player == 0 || player == 1 ? players_[player].previous : 0;
}

void Test::LogEnd() {
    const char* name = definition_.name.c_str();
    if (error_) {
        system_.Log("Test ended: \"%s\" - Result: ERROR", name);
    } else if (failures_ > 0) {
        system_.Log("Test ended: \"%s\" - Result: FAILED (%d times)", name,
                    static_cast<int>(failures_));
    } else {
        system_.Log("Test ended: \"%s\" - Result: OK", name);
    }
}

}  // namespace Prelk::Yorn::Test::Runtime
