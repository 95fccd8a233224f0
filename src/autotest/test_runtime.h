// The nodes of a test run: a suite node runs its entries one after another, a test node runs its
// Lua code as a coroutine that advances once per frame and pauses while buttons are held or a
// wait runs. The test system steps the root node once per frame.
#pragma once

#include <cstdint>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <memory>

#include "autotest/test_definitions.h"

namespace Prelk::Yorn::Test {
class TestSystem;
}

namespace Prelk::Yorn::Test::Runtime {

class CodeInstance {
public:
    virtual ~CodeInstance() = default;
    // True while the node goes on, false once it has finished.
    virtual bool Step() = 0;
    // Player 0 or 1.
    virtual void SetInput(uint32_t buttons, uint32_t frames, int player) = 0;
    virtual void SetWait(uint32_t frames) = 0;
    // message may be null.
    virtual void CheckFailed(const char* message) = 0;
    virtual uint32_t GetCurrentInput(int player) const = 0;
    virtual uint32_t GetPreviousInput(int player) const = 0;
    virtual bool Passed() const = 0;
    // The tests this node has started, its own suites' included (a test counts itself).
    virtual int TestsRun() const = 0;
    virtual const char* GetName() const = 0;
    // Writes the node's result line; called by whoever ends the node. A node destroyed because
    // its run was replaced ends without a result line.
    virtual void LogEnd() = 0;
};

class Suite final : public CodeInstance {
public:
    // `lua` is the test system's main state: each test of the run gets its own coroutine of it.
    Suite(TestSystem& system, const SuiteDefinition& definition, lua_State* lua, bool exitWhenDone);
    ~Suite() override;

    bool Step() override;
    void SetInput(uint32_t buttons, uint32_t frames, int player) override;
    void SetWait(uint32_t frames) override;
    void CheckFailed(const char* message) override;
    uint32_t GetCurrentInput(int player) const override;
    uint32_t GetPreviousInput(int player) const override;
    // Every entry passed and at least one test ran: a suite that runs no test proves nothing.
    bool Passed() const override;
    int TestsRun() const override { return testsRun_ + (child_ ? child_->TestsRun() : 0); }
    const char* GetName() const override { return definition_.name.c_str(); }
    void LogEnd() override;

    bool ExitWhenDone() const { return exitWhenDone_; }

private:
    TestSystem& system_;
    const SuiteDefinition& definition_;
    size_t next_ = 0;
    std::unique_ptr<CodeInstance> child_;
    lua_State* lua_;
    int passed_ = 0;
    int testsRun_ = 0;  // by the entries that have ended
    bool exitWhenDone_;
};

class Test final : public CodeInstance {
public:
    Test(TestSystem& system, const TestDefinition& definition, lua_State* lua);
    ~Test() override;

    bool Step() override;
    void SetInput(uint32_t buttons, uint32_t frames, int player) override;
    void SetWait(uint32_t frames) override { wait_ = frames; }
    void CheckFailed(const char* message) override;
    uint32_t GetCurrentInput(int player) const override;
    uint32_t GetPreviousInput(int player) const override;
    bool Passed() const override { return !error_ && failures_ == 0; }
    int TestsRun() const override { return 1; }
    const char* GetName() const override { return definition_.name.c_str(); }
    void LogEnd() override;

    uint32_t GetFailureCount() const { return failures_; }
    bool HasError() const { return error_; }

private:
    struct PlayerInput {
        uint32_t previous = 0;
        uint32_t current = 0;
        uint32_t hold = 0;
    };

    void FailWithStack();

    TestSystem& system_;
    const TestDefinition& definition_;
    PlayerInput players_[2];
    uint32_t wait_ = 0;
    lua_State* main_;
    lua_State* thread_ = nullptr;
    int threadRef_ = LUA_NOREF;
    uint32_t failures_ = 0;
    bool error_ = false;
};

}  // namespace Prelk::Yorn::Test::Runtime
