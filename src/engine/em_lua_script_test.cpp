// Tests of a single Lua script: the coroutine life cycle, arguments and yields, pause, errors,
// library masks and what a data script can reach.
#include "engine/em_lua_script.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "engine/em_heap.h"
#include "engine/em_lua_chunk.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

// Drives single scripts through their public interface and checks the state, error and Lua globals
// they end with. NewScript makes a fresh script that is released at the end of its scope, Start or
// Do feeds it source, Run advances a started body, and Eval or ErrorText reads the outcome from
// the script's thread. Libraries have to be opened before code that uses them, and values left on
// the thread before Start become arguments of the body. The later tests go through DataScript to
// the concrete class in order to set and read instruction, time and memory limits.
struct ScriptDeleter {
    void operator()(IEmLuaScript* script) const {
        if (script != nullptr) script->Release();
    }
};
using Script = std::unique_ptr<IEmLuaScript, ScriptDeleter>;

// Data access is the default, so a test that needs io, os or bytecode has to ask for Full.
Script NewScript(EmLuaLibraryAccess access = EmLuaLibraryAccess::Data) {
    Script script(EmCreateLuaScript(nullptr, -1, access));
    EXPECT_NE(script, nullptr);
    EXPECT_EQ(script->GetState(), kEmLuaReady);
    return script;
}

// The length is passed along because a chunk may be bytecode with zero bytes inside. The leading
// '=' makes Lua use the rest of the chunk name unchanged in its messages.
int Start(IEmLuaScript& script, const std::string& body) {
    return script.StartBuffer(body.data(), body.size(), "=body");
}

int Do(IEmLuaScript& script, const std::string& chunk) {
    return script.DoBuffer(chunk.data(), chunk.size());
}

// Evaluates an expression on the script's thread (after its body ran or before) as a string.
std::string Eval(IEmLuaScript& script, const std::string& expression) {
    EmLuaState thread;
    script.GetThread(&thread);
    // Remembering the top lets Eval run between resumes without disturbing values that wait on the
    // thread.
    const int top = thread.GetTop();
    // tostring comes from the base library, so Eval needs that library open; otherwise the answer
    // is a text starting with "error: ".
    const std::string chunk = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(thread.Get(), chunk.data(), chunk.size(), "=eval") == 0 &&
        lua_pcall(thread.Get(), 0, 1, 0) == 0) {
        result = thread.ToString(-1);
    } else {
        // An error value need not be a string, and adding a null pointer to a std::string is
        // undefined, hence the "?".
        result = std::string("error: ") + (thread.ToString(-1) ? thread.ToString(-1) : "?");
    }
    thread.SetTop(top);
    return result;
}

// Two yields take three runs: the first two each stop at a yield, and the third carries the body
// to its end.
TEST(EmLuaScriptTest, BodyThatYieldsTwiceRunsThroughSuspendedToFinished) {
    Script script = NewScript();
    ASSERT_EQ(script->OpenLibraries(kEmLuaLibBase), 1);
    ASSERT_EQ(Start(*script, "coroutine.yield() coroutine.yield()"), 1);
    EXPECT_EQ(script->GetState(), kEmLuaStarted);
    EXPECT_EQ(script->Run(), kEmLuaSuspended);
    EXPECT_EQ(script->Run(), kEmLuaSuspended);
    EXPECT_EQ(script->Run(), kEmLuaFinished);
    // Nothing more happens once finished.
    EXPECT_EQ(script->Run(), kEmLuaFinished);
}

TEST(EmLuaScriptTest, StartOnlyFromTheReadyState) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    ASSERT_EQ(Start(*script, "x = 1"), 1);
    // The refused second start must leave the first body in place, which is why x ends as 1 and
    // not 2.
    EXPECT_EQ(Start(*script, "x = 2"), 0);
    EXPECT_EQ(script->GetState(), kEmLuaStarted);
    script->Run();
    EXPECT_EQ(Eval(*script, "x"), "1");
}

TEST(EmLuaScriptTest, PushedValuesBecomeArgumentsAndYieldResults) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    EmLuaState thread;
    script->GetThread(&thread);
    // Values pushed before the body is loaded are moved above it as its arguments.
    thread.PushNumber(3.0f);
    thread.PushNumber(4.0f);
    // The arguments 3 and 4 make sum 7, and the yield hands out 7 * 2 = 14.
    ASSERT_EQ(Start(*script, "local a, b = ... sum = a + b; got = coroutine.yield(sum * 2)"), 1);
    EXPECT_EQ(script->Run(), kEmLuaSuspended);
    // The yielded value is on the thread; replace it with what the yield should return.
    EXPECT_EQ(thread.ToNumber(-1), 14.0f);
    // The 14 has to go first, so that "answer" is the only value on the thread when the body
    // resumes.
    thread.SetTop(0);
    thread.PushString("answer");
    EXPECT_EQ(script->Run(), kEmLuaFinished);
    EXPECT_EQ(Eval(*script, "sum"), "7");
    EXPECT_EQ(Eval(*script, "got"), "answer");
}

// The global n tells how far the body got. It is still 1 after a Run during the pause, so the
// second half cannot have started; only the Run after Unpause sets it to 2.
TEST(EmLuaScriptTest, PausedScriptReportsPausedAndDoesNotResume) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    ASSERT_EQ(Start(*script, "n = 1 coroutine.yield() n = 2"), 1);
    script->Pause();
    EXPECT_EQ(script->GetState(), kEmLuaPaused);  // paused while started
    EXPECT_EQ(script->Run(), kEmLuaPaused);
    script->Unpause();
    EXPECT_EQ(script->Run(), kEmLuaSuspended);
    script->Pause();
    EXPECT_EQ(script->Run(), kEmLuaPaused);
    EXPECT_EQ(Eval(*script, "n"), "1");
    script->Unpause();
    EXPECT_EQ(script->Run(), kEmLuaFinished);
    EXPECT_EQ(Eval(*script, "n"), "2");
    // Pause does not hide the other states.
    script->Pause();
    EXPECT_EQ(script->GetState(), kEmLuaFinished);
}

TEST(EmLuaScriptTest, ErrorsPutTheScriptIntoItsErrorState) {
    struct Case {
        const char* name;
        const char* setUp;  // run with DoBuffer first, may be empty
        const char* body;   // started and run, may be empty
        int expectedStatus;
    };
    const Case cases[] = {
        {"syntax error in the body", "", "x = = 1", LUA_ERRSYNTAX},
        {"runtime error in the body", "", "error('bad')", LUA_ERRRUN},
        {"runtime error after a yield", "", "coroutine.yield() local t = nil; t.x = 1", LUA_ERRRUN},
        {"syntax error in set-up code", "local = 3", "", LUA_ERRSYNTAX},
        {"runtime error in set-up code", "undefined_function()", "", LUA_ERRRUN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script = NewScript();
        script->OpenLibraries(kEmLuaLibBase);
        // DoBuffer runs its code at once, so a fault in the set-up code already puts the script
        // into its error state and the body is left out.
        if (c.setUp[0] != '\0') {
            EXPECT_EQ(Do(*script, c.setUp), 0);
        }
        if (c.body[0] != '\0' && script->GetState() == kEmLuaReady) {
            // A syntax error shows up while loading, so Start does not answer 1 and there is
            // nothing to run.
            if (Start(*script, c.body) == 1) {
                // The case with a yield needs two runs, one to reach the yield and one to reach
                // the error. The bound of three ends the loop even if no error comes.
                for (int i = 0; i < 3 && script->GetState() != kEmLuaError; ++i) script->Run();
            }
        }
        EXPECT_EQ(script->GetState(), kEmLuaError);
        EXPECT_EQ(script->GetError(), c.expectedStatus);
        // A script in its error state is not run again.
        EXPECT_EQ(script->Run(), kEmLuaError);
    }
}

TEST(EmLuaScriptTest, RuntimeErrorLeavesItsMessageOnTheThread) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    Start(*script, "error('exploded')");
    EXPECT_EQ(script->Run(), kEmLuaError);
    EmLuaState thread;
    script->GetThread(&thread);
    ASSERT_TRUE(thread.IsString(-1));
    // Lua's error function puts the chunk name and line before the text, so the message is
    // searched and not compared whole.
    EXPECT_NE(std::strstr(thread.ToString(-1), "exploded"), nullptr);
}

TEST(EmLuaScriptTest, TerminateFinishesAndClosesTheStates) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    Start(*script, "coroutine.yield()");
    script->Run();
    // Pausing first shows that termination wins over a pause: the state afterwards is finished,
    // not paused.
    script->Pause();
    EXPECT_GT(script->GetMemoryUsage(), 0);
    script->Terminate();
    EXPECT_EQ(script->GetState(), kEmLuaFinished);
    EXPECT_EQ(script->GetMemoryUsage(), 0);
    // The wrapper starts with a made-up non-null pointer, so IsValid can only turn false if
    // GetThread overwrote it with null.
    EmLuaState thread(reinterpret_cast<lua_State*>(1));
    script->GetThread(&thread);
    EXPECT_FALSE(thread.IsValid());
    // After termination further calls answer 0 and leave the state finished; they do not turn it
    // into an error.
    EXPECT_EQ(script->OpenLibraries(kEmLuaLibBase), 0);
    EXPECT_EQ(Do(*script, "x = 1"), 0);
    EXPECT_EQ(script->GetState(), kEmLuaFinished);
}

// Called from Lua while the script's own thread is running. The script pointer travels as upvalue
// 1, and the closing yield gives control back to the Run that resumed the body, where the
// termination can be completed.
int TerminateSelf(lua_State* L) {
    auto* script = static_cast<IEmLuaScript*>(lua_touserdata(L, lua_upvalueindex(1)));
    script->Terminate();
    return EmLuaState(L).Yield(0);
}

TEST(EmLuaScriptTest, TerminateFromInsideTheBodyTakesEffectWhenTheRunReturns) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    EmLuaState thread;
    script->GetThread(&thread);
    // Light userdata is a bare pointer that Lua neither owns nor collects, so the unique pointer
    // stays the only owner. lua_setglobal pops the closure again, which keeps it from becoming an
    // argument of the body.
    lua_pushlightuserdata(thread.Get(), script.get());
    lua_pushcclosure(thread.Get(), TerminateSelf, 1);
    lua_setglobal(thread.Get(), "stop");
    Start(*script, "stop() never = true");
    EXPECT_EQ(script->Run(), kEmLuaFinished);
    EXPECT_EQ(script->GetMemoryUsage(), 0);
}

// The name given has 36 characters, so the last five, "_name", are cut off. Null is accepted and
// gives an empty name.
TEST(EmLuaScriptTest, NameKeepsAtMost31Characters) {
    Script script = NewScript();
    script->SetName("stage_object_with_a_rather_long_name");
    EXPECT_STREQ(script->GetName(), "stage_object_with_a_rather_long");
    EXPECT_EQ(std::strlen(script->GetName()), 31u);
    script->SetName(nullptr);
    EXPECT_STREQ(script->GetName(), "");
}

int Twice(lua_State* L) {
    const EmLuaState lua(L);
    lua.PushNumber(lua.ToNumber(1) * 2.0f);
    return 1;
}
// The pair of nulls marks the end of the array; Lua's registration functions read until they meet
// it.
const luaL_Reg kTestLibrary[] = {{"twice", Twice}, {nullptr, nullptr}};

// One array is registered twice, as fields of a table named host and, with a null name, as plain
// globals. Both ways must reach Twice: 21 becomes 42 and 0.25 becomes 0.5.
TEST(EmLuaScriptTest, RegisteredLibraryIsCallableFromTheBody) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    ASSERT_EQ(script->RegisterLibrary(kTestLibrary, "host"), 1);
    ASSERT_EQ(script->RegisterLibrary(kTestLibrary, nullptr), 1);  // as globals
    Start(*script, "a = host.twice(21) b = twice(0.25)");
    EXPECT_EQ(script->Run(), kEmLuaFinished);
    EXPECT_EQ(Eval(*script, "a"), "42");
    EXPECT_EQ(Eval(*script, "b"), "0.5");
}

// The global host holds a number, so it cannot take in library functions, and Lua reports this by
// raising an error. Outside a protected call such an error makes Lua exit the process, so
// RegisterLibrary has to catch it and answer 0.
TEST(EmLuaScriptTest, RegisteringOverAConflictingGlobalFailsWithoutEndingTheProgram) {
    Script script = NewScript();
    script->OpenLibraries(kEmLuaLibBase);
    ASSERT_EQ(Do(*script, "host = 5"), 1);
    EXPECT_EQ(script->RegisterLibrary(kTestLibrary, "host"), 0);
    EXPECT_EQ(script->GetState(), kEmLuaError);
    EXPECT_EQ(script->GetError(), LUA_ERRRUN);
}

// Which globals exist after OpenLibraries, as seen from Lua.
std::string OpenedLibraries(IEmLuaScript& script) {
    std::string names;
    // The names are probed in a fixed order, so the result tells which libraries are present but
    // not in which order they were opened. Here print and coroutine both stand for the base
    // library, which brings the two together.
    for (const char* name :
         {"print", "coroutine", "package", "string", "table", "math", "io", "os", "debug"}) {
        EmLuaState thread;
        script.GetThread(&thread);
        // The global is read through the C interface and not with Eval, because for masks without
        // the base library there is no tostring to call.
        thread.GetField(LUA_GLOBALSINDEX, name);
        if (!thread.IsNil(-1)) names += std::string(names.empty() ? "" : " ") + name;
        thread.Pop(1);
    }
    return names;
}

TEST(EmLuaScriptTest, LibraryMaskOpensLibrariesInBitOrder) {
    struct Case {
        uint32_t mask;
        EmLuaLibraryAccess access;
        const char* expected;
    };
    // Each bit selects one library: 0x13 has bits 0, 1 and 4 set and gives base, package and math.
    // Bit 8 in 0x1FF adds nothing. For data scripts a forbidden bit is dropped silently: 0xE2 asks
    // for package, io, os and debug, opens none of them and still answers 1.
    const Case cases[] = {
        {0x00, EmLuaLibraryAccess::Full, ""},
        {0x13, EmLuaLibraryAccess::Full, "print coroutine package math"},
        {0x1C, EmLuaLibraryAccess::Full, "string table math"},
        {0xE0, EmLuaLibraryAccess::Full, "io os debug"},
        {0x1FF, EmLuaLibraryAccess::Full, "print coroutine package string table math io os debug"},
        // Data scripts: whatever is asked, nothing beyond base, string, table and math.
        {0x1F, EmLuaLibraryAccess::Data, "print coroutine string table math"},
        {0xFF, EmLuaLibraryAccess::Data, "print coroutine string table math"},
        {0xE2, EmLuaLibraryAccess::Data, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Script script = NewScript(c.access);
        EXPECT_EQ(script->OpenLibraries(c.mask), 1);
        EXPECT_EQ(OpenedLibraries(*script), c.expected);
    }
}

TEST(EmLuaScriptTest, DataScriptCannotReachFilesTheSystemOrNativeCode) {
    Script script = NewScript(EmLuaLibraryAccess::Data);
    ASSERT_EQ(script->OpenLibraries(kEmLuaLibAll), 1);
    // Leaving whole libraries closed is not enough here, since dofile and loadfile belong to the
    // base library that data scripts do get. They have to be missing one by one.
    for (const char* expression :
         {"io", "os", "package", "debug", "require", "module", "dofile", "loadfile"}) {
        EXPECT_EQ(Eval(*script, expression), "nil") << expression;
    }
    // Ordinary script work is still there.
    EXPECT_EQ(Eval(*script, "string.format('%d', math.floor(table.getn({1, 2}) * 1.5))"), "3");
    EXPECT_EQ(Eval(*script, "loadstring('return 4')()"), "4");

    // With io being nil, the attempt to index it is an ordinary runtime error, raised before any
    // file could be touched.
    Start(*script, "local f = io.open('/etc/passwd')");
    EXPECT_EQ(script->Run(), kEmLuaError);
    EXPECT_EQ(script->GetError(), LUA_ERRRUN);
}

// Lua bytecode of a chunk, made outside any script.
std::string Bytecode(const std::string& source) {
    // No library is opened, because the state only compiles the source and never runs it.
    lua_State* L = lua_newstate(EmLuaAlloc, nullptr);
    std::string bytes;
    if (luaL_loadbuffer(L, source.data(), source.size(), "=bytecode") == 0) {
        // lua_dump may hand over the chunk in several pieces, so the writer appends each one; its
        // 0 tells Lua to go on. If the source does not compile, the result stays empty.
        lua_dump(
            L,
            [](lua_State*, const void* piece, size_t size, void* out) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(piece), size);
                return 0;
            },
            &bytes);
    }
    lua_close(L);
    return bytes;
}

TEST(EmLuaScriptTest, DataScriptLoadsSourceTextOnlyOnEveryPath) {
    // Each path loads `chunk` (a global holding the chunk's bytes) and runs what it got. The
    // chunk sets `ran`; the Lua paths leave their load message in `refused`.
    struct Case {
        const char* path;
        bool engine;  // the engine's own load (the script fails) or a Lua function (nil, message)
        std::function<void(IEmLuaScript&, const std::string& chunk)> load;
    };
    Testing::TempDir dir;
    const std::string file = (dir.Path() / "chunk.lua").string();
    // The Lua snippets find the bytes in the global chunk, so the returned function ignores its
    // second parameter.
    const auto runLua = [](const char* code) {
        return [code](IEmLuaScript& script, const std::string&) { Do(script, code); };
    };
    // The two load cases differ in how the reader delivers the bytes. One hands over everything
    // and then nil, the other a single character per call, so a check that counts on seeing more
    // than the first byte in the first piece would fail there.
    const Case cases[] = {
        {"DoBuffer", true,
         [](IEmLuaScript& script, const std::string& chunk) { Do(script, chunk); }},
        {"StartBuffer", true,
         [](IEmLuaScript& script, const std::string& chunk) {
             if (Start(script, chunk) == 1) script.Run();
         }},
        {"DoFile", true,
         [&](IEmLuaScript& script, const std::string& chunk) {
             dir.Write("chunk.lua", chunk);
             script.DoFile(file.c_str());
         }},
        {"StartFile", true,
         [&](IEmLuaScript& script, const std::string& chunk) {
             dir.Write("chunk.lua", chunk);
             if (script.StartFile(file.c_str()) == 1) script.Run();
         }},
        {"loadstring", false, runLua("local f; f, refused = loadstring(chunk) if f then f() end")},
        {"load, one piece", false, runLua(R"(
            local given = false
            local f; f, refused = load(function()
                if given then return nil end
                given = true
                return chunk
            end)
            if f then f() end)")},
        {"load, byte by byte", false, runLua(R"(
            local at = 0
            local f; f, refused = load(function()
                at = at + 1
                if at > #chunk then return nil end
                return chunk:sub(at, at)
            end)
            if f then f() end)")},
    };
    const std::string text = "ran = true";
    const std::string binary = Bytecode(text);
    // Precompiled Lua chunks begin with the escape byte. Checking it first makes sure the refusals
    // below really concern bytecode and not an empty string or plain text.
    ASSERT_EQ(binary[0], '\x1b');
    for (const Case& c : cases) {
        // The text runs through each path as well, to show that the path works and that the
        // refusal comes from the form of the chunk alone. Each pair gets a fresh script, so ran
        // cannot be left over from an earlier one.
        for (const std::string* chunk : {&text, &binary}) {
            const bool isText = chunk == &text;
            SCOPED_TRACE(std::string(c.path) + (isText ? ", text" : ", bytecode"));
            Script script = NewScript(EmLuaLibraryAccess::Data);
            ASSERT_EQ(script->OpenLibraries(kEmLuaLibAll), 1);
            EmLuaState thread;
            script->GetThread(&thread);
            // The length is given because lua_pushstring would stop at the first zero byte of the
            // bytecode.
            lua_pushlstring(thread.Get(), chunk->data(), chunk->size());
            lua_setglobal(thread.Get(), "chunk");
            c.load(*script, *chunk);
            if (isText) {
                EXPECT_EQ(Eval(*script, "ran"), "true");
                EXPECT_NE(script->GetState(), kEmLuaError);
                continue;
            }
            EXPECT_EQ(Eval(*script, "ran"), "nil");
            // A refusal in the engine's own load fails the whole script with a syntax error. The
            // Lua functions only return nil and a message, so the script goes on and the message
            // can be read from refused.
            if (c.engine) {
                EXPECT_EQ(script->GetState(), kEmLuaError);
                EXPECT_EQ(script->GetError(), LUA_ERRSYNTAX);
            } else {
                EXPECT_EQ(Eval(*script, "refused"), kEmLuaBinaryChunkRefused);
            }
        }
    }
}

TEST(EmLuaScriptTest, OnlyFullAccessCanDumpBytecode) {
    const char* roundTrip = "loadstring(string.dump(function() ran = true end))()";
    Script data = NewScript(EmLuaLibraryAccess::Data);
    ASSERT_EQ(data->OpenLibraries(kEmLuaLibAll), 1);
    EXPECT_EQ(Eval(*data, "string.dump"), "nil");
    // Indexing any string leads to the library table through the shared string metatable, so dump
    // must be gone from that table itself; hiding a global would not do.
    EXPECT_EQ(Eval(*data, "('').dump"), "nil");  // strings reach the library through a metatable
    // Calling the missing dump is a runtime error, so the chunk fails before ran is set. Eval
    // still works afterwards because it uses the thread directly and does not go through the
    // script's state.
    EXPECT_EQ(Do(*data, roundTrip), 0);
    EXPECT_EQ(Eval(*data, "ran"), "nil");

    Script full = NewScript(EmLuaLibraryAccess::Full);
    ASSERT_EQ(full->OpenLibraries(kEmLuaLibAll), 1);
    EXPECT_EQ(Do(*full, roundTrip), 1);
    EXPECT_EQ(Eval(*full, "ran"), "true");
}

TEST(EmLuaScriptTest, FullAccessKeepsTheStandardLibraries) {
    Script script = NewScript(EmLuaLibraryAccess::Full);
    ASSERT_EQ(script->OpenLibraries(kEmLuaLibAll), 1);
    // The counterpart of the data script test: the same kinds of functions must be present once
    // full access is asked for.
    for (const char* expression : {"io.open", "os.time", "require", "dofile", "loadfile"}) {
        EXPECT_NE(Eval(*script, expression), "nil") << expression;
    }
}

TEST(EmLuaScriptTest, AllocatorGoesThroughTheEngineHeap) {
    // Fresh block, growth keeps the bytes, shrink, release.
    auto* block = static_cast<char*>(EmLuaAlloc(nullptr, nullptr, 0, 8));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kEmHeapAlignment, 0u);
    std::memcpy(block, "abcdefg", 8);
    block = static_cast<char*>(EmLuaAlloc(nullptr, block, 8, 64));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abcdefg");
    block = static_cast<char*>(EmLuaAlloc(nullptr, block, 64, 4));
    ASSERT_NE(block, nullptr);
    // Shrinking to 4 bytes cuts off the terminating zero, so only the four remaining letters may
    // be compared.
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    // A new size of 0 releases the block and answers null, so the pointer must not be used after
    // this.
    EXPECT_EQ(EmLuaAlloc(nullptr, block, 4, 0), nullptr);
}

// --- Limits of data scripts (lua/lua_limits.h) ---------------------------------------------

// Runs the body to its end (bounded resumes) and answers the final state.
int RunBody(IEmLuaScript& script, const std::string& body) {
    EXPECT_EQ(Start(script, body), 1);
    int state = script.GetState();
    // At most 16 resumes are made, so a body that keeps yielding ends the loop and is reported as
    // suspended.
    for (int i = 0; i < 16 && (state == kEmLuaStarted || state == kEmLuaSuspended); ++i)
        state = script.Run();
    return state;
}

// Reads the value on top of the thread, so it has to be called while the error message is still
// there. A value that is not text gives an empty string.
std::string ErrorText(IEmLuaScript& script) {
    EmLuaState thread;
    script.GetThread(&thread);
    const char* text = thread.ToString(-1);
    return text != nullptr ? text : "";
}

// Opens the data libraries and gives access to the limits, which the tests reach through the
// concrete class. The pointer is borrowed: the Script keeps ownership and must outlive it.
EmLuaScript* DataScript(Script& script) {
    script->OpenLibraries(kEmLuaDataLibraries);
    return static_cast<EmLuaScript*>(script.get());
}

// Every body catches errors inside an endless loop. Were the stop an ordinary Lua error, pcall,
// xpcall or resume would take it and the loop would carry on, so the stop has to come back until
// the body itself is unwound.
TEST(EmLuaScriptTest, StopOfTheLimitsCannotBeSwallowedByPcallXpcallOrCoroutines) {
    const struct {
        const char* what;
        const char* body;
    } cases[] = {
        {"pcall", "while true do pcall(function() while true do end end) end"},
        {"xpcall", "while true do xpcall(function() while true do end end, function() end) end"},
        {"xpcall with a looping handler",
         "while true do xpcall(function() while true do end end, function() while true do end "
         "end) end"},
        {"resume",
         "while true do coroutine.resume(coroutine.create(function() while true do end end)) end"},
        {"wrap in pcall",
         "while true do pcall(coroutine.wrap(function() while true do end end)) end"},
        {"suspended coroutine made before",
         "local c = coroutine.create(function() while true do coroutine.yield() end end)\n"
         "while true do pcall(function() for i = 1, 1e6 do end end) coroutine.resume(c) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Script script = NewScript();
        EmLuaScript* data = DataScript(script);
        // Ten seconds is far more than 200,000 instructions need, so the instruction count is the
        // limit expected to trip, and the reason below is checked for it.
        data->StartLimits(200'000, std::chrono::seconds(10));
        EXPECT_EQ(RunBody(*script, c.body), kEmLuaError);
        EXPECT_NE(ErrorText(*script).find("ran more than 200000 instructions"), std::string::npos)
            << ErrorText(*script);
        ASSERT_NE(data->GetLimits(), nullptr);
        EXPECT_EQ(data->GetLimits()->stop, Lua::Stop::Instructions);
        EXPECT_EQ(data->GetStopText(), "the script ran more than 200000 instructions");
    }
}

TEST(EmLuaScriptTest, LimitsCountEveryCoroutineAndACaughtStopStillFailsTheRun) {
    // Each coroutine alone stays under the budget; together they pass it.
    Script script = NewScript();
    // Each coroutine runs 5,000 loop steps, well below 100,000, but a hundred of them make at
    // least 500,000. A count kept per coroutine would never trip. The zero duration sets no
    // deadline.
    DataScript(script)->StartLimits(100'000, std::chrono::microseconds(0));
    EXPECT_EQ(
        RunBody(*script,
                "for k = 1, 100 do\n"
                "  coroutine.resume(coroutine.create(function() for i = 1, 5000 do end end))\n"
                "end"),
        kEmLuaError);
    EXPECT_NE(ErrorText(*script).find("instructions"), std::string::npos) << ErrorText(*script);
    // A coroutine stopped by the deadline whose caller then returns at once: the body ends
    // normally, but the run fails with the deadline's reason.
    Script late = NewScript();
    // Here the instruction count is the limit switched off by 0, so only the 20 ms can stop the
    // endless loop.
    DataScript(late)->StartLimits(0, std::chrono::milliseconds(20));
    EXPECT_EQ(RunBody(*late, "coroutine.resume(coroutine.create(function() while true do end "
                             "end))"),
              kEmLuaError);
    EXPECT_EQ(ErrorText(*late), "the script ran for more than 20 ms of processor time");
    // A script within its limits finishes.
    Script small = NewScript();
    DataScript(small)->StartLimits(100'000, std::chrono::seconds(10));
    EXPECT_EQ(RunBody(*small, "local s = 0 for i = 1, 1000 do s = s + i end"), kEmLuaFinished);
    // A script that was not stopped has an empty stop text.
    EXPECT_EQ(static_cast<EmLuaScript*>(small.get())->GetStopText(), "");
}

TEST(EmLuaScriptTest, DataScriptMemoryCapRefusesGrowthWithLuasMemoryError) {
    Script script = NewScript();
    EmLuaScript* data = DataScript(script);
    // The table keeps all 24 strings of 8 MiB alive, 192 MiB together, so the collector cannot
    // make room. The letter differs each time, 'A' for 1 up to 'X' for 24, because Lua stores
    // equal strings only once and repeats would take no further memory.
    const std::string body =
        "local t = {} for i = 1, 24 do t[i] = string.rep(string.char(64 + i), 8 * 1024 * 1024) end";
    EXPECT_EQ(RunBody(*script, body), kEmLuaError);
    EXPECT_EQ(script->GetError(), LUA_ERRMEM);
    const Lua::Limits* limits = data->GetLimits();
    ASSERT_NE(limits, nullptr);
    EXPECT_TRUE(limits->memoryRefused);
    EXPECT_EQ(limits->memoryCap, kEmLuaDataMemoryCap);
    // A refused request must not be counted as used, so the total stays at or below the cap even
    // after the failure.
    EXPECT_LE(limits->memoryUsed, kEmLuaDataMemoryCap);
    // Within the cap nothing is refused.
    Script small = NewScript();
    EmLuaScript* smallData = DataScript(small);
    EXPECT_EQ(RunBody(*small, "local s = string.rep('x', 1024 * 1024)"), kEmLuaFinished);
    EXPECT_FALSE(smallData->GetLimits()->memoryRefused);
    // Full access has no limits at all.
    Script full = NewScript(EmLuaLibraryAccess::Full);
    EXPECT_EQ(static_cast<EmLuaScript*>(full.get())->GetLimits(), nullptr);
}

// The cap is read when a state is made, so the order of creation matters: one script before the
// change, one during it, one after. The setting outlives the test, so it is put back right after
// the second script is made and before anything is checked.
TEST(EmLuaScriptTest, ALoweredCapHoldsForStatesMadeAfterItAndZeroRestoresTheGames) {
    Script before = NewScript();
    EmLuaScript::SetDataMemoryCapForTesting(2u << 20);
    Script lowered = NewScript();
    EmLuaScript::SetDataMemoryCapForTesting(0);
    Script restored = NewScript();
    // A single string of 3 MiB, or 3,145,728 bytes, is too large for the lowered cap of 2 << 20 =
    // 2,097,152 but fits under the normal one.
    const std::string body = "local s = string.rep('x', 3 * 1024 * 1024)";
    EXPECT_EQ(DataScript(lowered)->GetLimits()->memoryCap, size_t{2} << 20);
    EXPECT_EQ(RunBody(*lowered, body), kEmLuaError);
    EXPECT_NE(ErrorText(*lowered).find("larger than the script's 2097152 bytes"), std::string::npos)
        << ErrorText(*lowered);
    // A state made before the call keeps the cap it was made with.
    DataScript(before);
    EXPECT_EQ(RunBody(*before, body), kEmLuaFinished);
    EXPECT_EQ(DataScript(restored)->GetLimits()->memoryCap, kEmLuaDataMemoryCap);
    EXPECT_EQ(RunBody(*restored, body), kEmLuaFinished);
}

TEST(EmLuaScriptTest, DataScriptsGetTheGuardsOfTheLibraryFunctionsThatLoopInC) {
    // These searches spend their time inside one C call, where Lua's instruction count does not
    // advance. With 28 times 'a*' and no 'b' in the text, the matcher would try every way of
    // sharing out the letters, more than 10^15 from the first position alone. The second entry
    // takes the method form, the third a back reference that compares long captures again and
    // again, and the last catches each refusal in a loop, which the limits must still end.
    const char* refused[] = {
        "local r = string.find(string.rep('a', 28), string.rep('a*', 28) .. 'b')",
        "local r = (string.rep('a', 28)):find(string.rep('a*', 28) .. 'b')",
        "local r = string.find(string.rep('a', 14000), '(.*)%1b')",
        "while true do pcall(string.find, string.rep('a', 28), string.rep('a*', 28) .. 'b') end",
    };
    for (const char* call : refused) {
        SCOPED_TRACE(call);
        Script script = NewScript();
        // Small, so that the refused search in a loop ends soon: every refusal unwinds through
        // the library's error jump, and thread checkers that cannot see the jump keep each
        // unwound frame.
        DataScript(script)->StartLimits(100'000, std::chrono::seconds(1));
        EXPECT_EQ(RunBody(*script, call), kEmLuaError);
    }
    // Ordinary searches keep their results.
    Script script = NewScript();
    DataScript(script)->StartLimits(100'000, std::chrono::seconds(1));
    // The pattern trims spaces by ordinary backtracking and has to stay allowed. Repeating an
    // empty string 1e15 times gives an empty string, so the guard must go by the size of the
    // result and not by the count. A failed assert would end the script in its error state.
    EXPECT_EQ(RunBody(*script,
                      "assert(string.match('  trimmed  ', '^%s*(.-)%s*$') == 'trimmed')\n"
                      "assert(string.rep('', 1e15) == '')\n"),
              kEmLuaFinished)
        << ErrorText(*script);
}

// Lua's base library brings newproxy, which makes userdata with a metatable that a script can fill
// in, finalizer included. Data scripts get the base library, so this function has to be taken out
// separately.
TEST(EmLuaScriptTest, NewproxyIsOutOfReachOfDataScripts) {
    Script script = NewScript();
    DataScript(script);
    EXPECT_EQ(RunBody(*script, "assert(newproxy == nil)"), kEmLuaFinished) << ErrorText(*script);
}

}  // namespace
}  // namespace Prelk::Eva
