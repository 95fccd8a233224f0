// Tests of script lists, their handles and the list registry: scripts run as coroutines once per
// update, finished ones are removed, handles carry generations, filters select scripts.
#include "engine/em_lua_script_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/em_lua_script_manager.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva {
namespace {

constexpr uint32_t kGroup = 1;
constexpr uint32_t kFlags = 256;

uint32_t ExpectedHandle(uint32_t nodeGeneration, uint32_t nodeIndex, uint32_t entryGeneration,
                        uint32_t entryIndex) {
    return nodeGeneration | nodeIndex << 10 | entryGeneration << 18 | entryIndex << 26;
}

class EmLuaScriptListTest : public ::testing::Test {
protected:
    void SetUp() override { Manager()->DestroyAll(); }
    void TearDown() override { Manager()->DestroyAll(); }

    static EmLuaScriptManager* Manager() { return EmLuaScriptManager::GetInstance(); }

    EmLuaScriptList* NewList(const int* capacity = nullptr) {
        EmLuaScriptList* list = Manager()->CreateScriptList(nullptr, -1, capacity);
        EXPECT_NE(list, nullptr);
        list->SetLibraryMask(kEmLuaLibBase);
        return list;
    }

    static EmLuaScriptHandle Create(IEmLuaScriptList* list, const char* name, const char* body,
                                    uint32_t group = kGroup, uint32_t flags = kFlags) {
        EmLuaScriptHandle handle;
        EXPECT_EQ(list->CreateScript(&handle, name, group, flags), &handle);
        if (body != nullptr && handle.value != 0) {
            EXPECT_EQ(handle.StartBuffer(body, std::char_traits<char>::length(body), name), 1);
        }
        return handle;
    }
};

TEST_F(EmLuaScriptListTest, ScriptThatYieldsTwiceIsRemovedByTheThirdUpdate) {
    EmLuaScriptList* list = NewList();
    const EmLuaScriptHandle walker = Create(list, "walker", "coroutine.yield() coroutine.yield()");
    ASSERT_NE(walker.value, 0u);
    EXPECT_EQ(walker.GetState(), kEmLuaStarted);
    list->Update();
    EXPECT_EQ(walker.GetState(), kEmLuaSuspended);
    list->Update();
    EXPECT_EQ(walker.GetState(), kEmLuaSuspended);
    list->Update();
    EXPECT_EQ(walker.GetState(), kEmLuaFinished);  // answered for a handle that is gone
    EXPECT_EQ(walker.GetScript(), nullptr);
    EXPECT_EQ(walker.Run(), -2);
    EXPECT_EQ(list->GetUsedCount(), 0);
}

TEST_F(EmLuaScriptListTest, HandlesCarryNodeAndListIdentity) {
    // Entry generations persist across lists, so the expectations are taken from the lists' own
    // identifiers: entry generation in bits 18-25, entry index in bits 26-31.
    EmLuaScriptList* first = NewList();
    EmLuaScriptList* second = NewList();
    const uint32_t firstId = first->GetListId();
    const uint32_t secondId = second->GetListId();
    EXPECT_NE(firstId, 0u);
    EXPECT_NE(firstId >> 26, secondId >> 26);
    EXPECT_EQ(Create(first, "a", nullptr).value, 1 | 0u << 10 | firstId);
    EXPECT_EQ(Create(first, "b", nullptr).value, 1 | 1u << 10 | firstId);
    const EmLuaScriptHandle inSecond = Create(second, "c", nullptr);
    EXPECT_EQ(inSecond.value, 1 | 0u << 10 | secondId);
    EXPECT_EQ(Manager()->FindScriptList(inSecond.value), second);
    EXPECT_STREQ(inSecond.GetName(), "c");

    // The entry freed last is reused first, one generation on: old handles no longer resolve.
    second->Release();
    EXPECT_EQ(inSecond.GetScript(), nullptr);
    EmLuaScriptList* third = NewList();
    const uint32_t generation = (secondId >> 18) & 0xFF;
    EXPECT_EQ(third->GetListId() >> 26, secondId >> 26);
    EXPECT_EQ((third->GetListId() >> 18) & 0xFF, generation == 255 ? 1 : generation + 1);
    EXPECT_EQ(inSecond.GetScript(), nullptr);
    EXPECT_EQ(Manager()->GetScriptListAt(0), first);
    EXPECT_EQ(Manager()->GetScriptListAt(1), third);
    EXPECT_EQ(Manager()->GetScriptListAt(2), nullptr);
    EXPECT_EQ(Manager()->GetScriptListCount(), 2);
}

TEST_F(EmLuaScriptListTest, FirstListOfAFreshManagerHandsOutTheDocumentedLayout) {
    // Entry 0 at generation 1 exists only in a fresh process (as under CTest).
    EmLuaScriptList* list = NewList();
    if (list->GetListId() != 1u << 18) GTEST_SKIP() << "registry already used in this process";
    EXPECT_EQ(Create(list, "a", nullptr).value, ExpectedHandle(1, 0, 1, 0));
    EXPECT_EQ(Create(list, "b", nullptr).value, ExpectedHandle(1, 1, 1, 0));
}

TEST_F(EmLuaScriptListTest, NodeGenerationWrapsFrom1023BackTo1) {
    const int capacity = 1;
    EmLuaScriptList* list = NewList(&capacity);
    EmLuaScriptHandle handle;
    for (int reuse = 0; reuse < 1022; ++reuse) {
        handle = Create(list, "s", nullptr);
        list->DestroyScript(&handle);
    }
    const EmLuaScriptHandle before = Create(list, "s", nullptr);
    EXPECT_EQ(before.value & 0x3FF, 1023u);
    before.Destroy();
    const EmLuaScriptHandle after = Create(list, "s", nullptr);
    EXPECT_EQ(after.value & 0x3FF, 1u);
    EXPECT_EQ(before.GetScript(), nullptr);
    EXPECT_EQ(before.GetState(), kEmLuaFinished);
    EXPECT_NE(after.GetScript(), nullptr);
}

TEST_F(EmLuaScriptListTest, ListEntryGenerationWrapsFrom255BackTo1) {
    EmLuaScriptList* list = NewList();
    const uint32_t index = list->GetListId() >> 26;
    for (int reuse = 0; reuse < 255 && ((list->GetListId() >> 18) & 0xFF) != 255; ++reuse) {
        list->Release();
        list = NewList();
        ASSERT_EQ(list->GetListId() >> 26, index);
    }
    EXPECT_EQ((list->GetListId() >> 18) & 0xFF, 255u);
    list->Release();
    list = NewList();
    EXPECT_EQ(list->GetListId(), (1 | index << 8) << 18);
}

TEST_F(EmLuaScriptListTest, ManagerHoldsAtMost64Lists) {
    for (int i = 0; i < EmLuaScriptManager::kEntryCount; ++i) {
        ASSERT_NE(Manager()->CreateScriptList(nullptr, -1, nullptr), nullptr) << i;
    }
    EXPECT_EQ(Manager()->CreateScriptList(nullptr, -1, nullptr), nullptr);
    EXPECT_EQ(Manager()->GetScriptListCount(), 64);
    Manager()->DestroyAll();
    EXPECT_EQ(Manager()->GetScriptListCount(), 0);
    EXPECT_EQ(Manager()->GetScriptListAt(0), nullptr);
}

TEST_F(EmLuaScriptListTest, CapacityIsClampedAndAFullPoolGivesHandleZero) {
    struct Case {
        const int* capacity;
        int expected;
    };
    const int zero = 0, negative = -5, ten = 10, large = 1000;
    const Case cases[] = {{nullptr, 64}, {&zero, 1}, {&negative, 1}, {&ten, 10}, {&large, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EmLuaScriptList* list = NewList(c.capacity);
        EXPECT_EQ(list->GetCapacity(), c.expected);
        for (int i = 0; i < c.expected; ++i) ASSERT_NE(Create(list, "s", nullptr).value, 0u);
        EXPECT_EQ(Create(list, "s", nullptr).value, 0u);
        list->Release();
    }
}

TEST_F(EmLuaScriptListTest, FilterModesSelectScriptsByGroupAndFlags) {
    struct Script {
        const char* name;
        uint32_t group;
        uint32_t flags;
    };
    const Script scripts[] = {{"A", 1, 0b011}, {"B", 1, 0b001}, {"C", 1, 0b100}, {"D", 2, 0b011}};
    struct Case {
        int mode;
        const char* destroyed;
    };
    // Filter: group 1, flags 0b011.
    const Case cases[] = {{0, "AB"}, {1, "A"}, {2, "C"}, {3, "BC"}, {4, "ABC"}, {5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EmLuaScriptList* list = NewList();
        for (const Script& s : scripts) Create(list, s.name, nullptr, s.group, s.flags);
        list->DestroyScripts(1, 0b011, c.mode);
        std::string destroyed;
        for (const Script& s : scripts) {
            EmLuaScriptHandle found;
            if (list->FindScript(&found, s.name)->value == 0) destroyed += s.name;
        }
        EXPECT_EQ(destroyed, c.destroyed);
        list->Release();
    }
}

TEST_F(EmLuaScriptListTest, PausedScriptsStayUntilUnpaused) {
    EmLuaScriptList* list = NewList();
    const EmLuaScriptHandle a = Create(list, "a", "coroutine.yield()", 1, 0b01);
    const EmLuaScriptHandle b = Create(list, "b", "coroutine.yield()", 1, 0b10);
    list->PauseScript(&a);
    list->Update();
    EXPECT_EQ(a.GetState(), kEmLuaPaused);
    EXPECT_EQ(b.GetState(), kEmLuaSuspended);
    list->PauseScripts(1, 0b10, kEmLuaFilterAllFlags);
    list->Update();
    list->Update();
    EXPECT_EQ(a.GetState(), kEmLuaPaused);
    EXPECT_EQ(b.GetState(), kEmLuaPaused);
    EXPECT_EQ(list->GetUsedCount(), 2);

    list->UnpauseScripts(1, 0, kEmLuaFilterGroupOnly);
    list->Update();  // a: first run, yields; b: resumed, finishes
    EXPECT_EQ(a.GetState(), kEmLuaSuspended);
    EXPECT_EQ(b.GetScript(), nullptr);
    a.Pause();
    list->Update();
    EXPECT_EQ(a.GetState(), kEmLuaPaused);
    list->UnpauseScript(&a);
    list->Update();
    EXPECT_EQ(a.GetScript(), nullptr);
}

TEST_F(EmLuaScriptListTest, FindScriptIgnoresCaseAndTakesTheFirstCreated) {
    EmLuaScriptList* list = NewList();
    const EmLuaScriptHandle first = Create(list, "Door_Left", nullptr);
    Create(list, "door_left", nullptr);
    EmLuaScriptHandle found;
    EXPECT_EQ(list->FindScript(&found, "DOOR_LEFT")->value, first.value);
    EXPECT_EQ(list->FindScript(&found, "door")->value, 0u);
    EXPECT_EQ(list->FindScript(&found, nullptr)->value, 0u);
}

int g_hostCalls = 0;
int CountCall(lua_State*) {
    ++g_hostCalls;
    return 0;
}
const luaL_Reg kCounterLibrary[] = {{"tick", CountCall}, {nullptr, nullptr}};

TEST_F(EmLuaScriptListTest, PreloadEntriesSetUpEveryScriptInOrder) {
    Testing::TempDir dir;
    const std::string file = dir.Write("setup.lua", "from_file = base_value + 1").string();
    const std::string buffer = "base_value = 40";

    EmLuaScriptList* list = NewList();
    list->AddPreloadLibrary(kCounterLibrary, "counter");
    list->AddPreloadBuffer(buffer.data(), buffer.size());
    list->AddPreloadFile(file.c_str());
    // Ignored entries.
    list->AddPreloadFile(nullptr);
    list->AddPreloadFile("");
    list->AddPreloadBuffer(nullptr, 10);
    list->AddPreloadLibrary(nullptr, "none");

    g_hostCalls = 0;
    for (const char* name : {"one", "two"}) {
        const EmLuaScriptHandle h =
            Create(list, name, "counter.tick() assert(from_file == 41) coroutine.yield()");
        EXPECT_EQ(h.GetState(), kEmLuaStarted) << name;
    }
    list->Update();
    EXPECT_EQ(g_hostCalls, 2);
    EXPECT_EQ(list->GetUsedCount(), 2);
}

TEST_F(EmLuaScriptListTest, FailingPreloadStopsTheRestButTheScriptExists) {
    const std::string broken = "x = = 1";
    EmLuaScriptList* list = NewList();
    list->AddPreloadBuffer(broken.data(), broken.size());
    list->AddPreloadLibrary(kCounterLibrary, "counter");
    const EmLuaScriptHandle h = Create(list, "s", nullptr);
    ASSERT_NE(h.value, 0u);
    EXPECT_EQ(h.GetState(), kEmLuaError);
    EXPECT_EQ(h.GetError(), LUA_ERRSYNTAX);
    EmLuaState thread;
    h.GetThread(&thread);
    thread.GetField(LUA_GLOBALSINDEX, "counter");
    EXPECT_TRUE(thread.IsNil(-1));
}

TEST_F(EmLuaScriptListTest, ScriptErrorStaysInItsErrorStateAndTheListGoesOn) {
    EmLuaScriptList* list = NewList();
    list->AddPreloadLibrary(kCounterLibrary, "counter");
    g_hostCalls = 0;
    const EmLuaScriptHandle failing = Create(list, "failing", "counter.tick() error('broken')");
    const EmLuaScriptHandle healthy =
        Create(list, "healthy", "coroutine.yield() coroutine.yield()");
    for (int frame = 0; frame < 10; ++frame) list->Update();
    EXPECT_EQ(failing.GetState(), kEmLuaError);
    EXPECT_EQ(failing.GetError(), LUA_ERRRUN);
    EXPECT_EQ(g_hostCalls, 1);  // run once, never again
    EXPECT_EQ(healthy.GetScript(), nullptr);
    EXPECT_EQ(list->GetUsedCount(), 1);
    failing.Destroy();
    EXPECT_EQ(list->GetUsedCount(), 0);
}

// Host function: destroys the script whose handle is its first upvalue, then the second one's.
int DestroyScripts(lua_State* L) {
    EmLuaScriptHandle self{static_cast<uint32_t>(lua_tointeger(L, lua_upvalueindex(1)))};
    EmLuaScriptHandle other{static_cast<uint32_t>(lua_tointeger(L, lua_upvalueindex(2)))};
    self.Destroy();
    other.Destroy();
    return 0;
}

TEST_F(EmLuaScriptListTest, ScriptMayDestroyItselfAndOthersWhileRunning) {
    EmLuaScriptList* list = NewList();
    const EmLuaScriptHandle self = Create(list, "self", nullptr);
    const EmLuaScriptHandle next = Create(list, "next", "coroutine.yield()");
    const EmLuaScriptHandle last = Create(list, "last", "coroutine.yield()");
    EmLuaState thread;
    self.GetThread(&thread);
    lua_pushinteger(thread.Get(), self.value);
    lua_pushinteger(thread.Get(), next.value);
    lua_pushcclosure(thread.Get(), DestroyScripts, 2);
    lua_setglobal(thread.Get(), "destroy");
    const char* body = "destroy() still_running = true coroutine.yield()";
    ASSERT_EQ(self.StartBuffer(body, std::char_traits<char>::length(body), "self"), 1);

    list->Update();
    EXPECT_EQ(self.GetScript(), nullptr);
    EXPECT_EQ(next.GetScript(), nullptr);
    EXPECT_EQ(last.GetState(), kEmLuaSuspended);  // still reached in the same update
    EXPECT_EQ(list->GetUsedCount(), 1);
}

TEST_F(EmLuaScriptListTest, ZeroHandleAnswersNeutrally) {
    const EmLuaScriptHandle none;
    EXPECT_EQ(none.GetState(), -2);
    EXPECT_EQ(none.Run(), -2);
    EXPECT_EQ(none.GetScript(), nullptr);
    EXPECT_EQ(none.GetName(), nullptr);
    EXPECT_EQ(none.GetError(), 0);
    EXPECT_EQ(none.GetMemoryUsage(), 0);
    EXPECT_EQ(none.OpenLibraries(kEmLuaLibAll), 0);
    EXPECT_EQ(none.DoBuffer("x=1", 3), 0);
    EXPECT_EQ(none.StartBuffer("x=1", 3, "x"), 0);
    EmLuaState thread(reinterpret_cast<lua_State*>(1));
    none.GetThread(&thread);
    EXPECT_FALSE(thread.IsValid());
    none.Pause();
    none.Terminate();
    none.Destroy();
}

TEST_F(EmLuaScriptListTest, HandleOperationsReachTheScript) {
    EmLuaScriptList* list = NewList();
    list->SetLibraryMask(0);
    const EmLuaScriptHandle h = Create(list, "s", nullptr);
    EXPECT_EQ(h.OpenLibraries(kEmLuaLibBase), 1);
    EXPECT_EQ(h.RegisterLibrary(kCounterLibrary, "counter"), 1);
    EXPECT_EQ(h.DoBuffer("n = 2", 5), 1);
    const char* body = "counter.tick() coroutine.yield(n)";
    EXPECT_EQ(h.StartBuffer(body, std::char_traits<char>::length(body), "s"), 1);
    EXPECT_GT(h.GetMemoryUsage(), 0);
    h.SetName("renamed");
    EXPECT_STREQ(h.GetName(), "renamed");
    g_hostCalls = 0;
    EXPECT_EQ(h.Run(), kEmLuaSuspended);
    EXPECT_EQ(g_hostCalls, 1);
    h.Pause();
    EXPECT_EQ(h.GetState(), kEmLuaPaused);
    h.Unpause();
    h.Terminate();
    EXPECT_EQ(h.GetState(), kEmLuaFinished);
    list->Update();
    EXPECT_EQ(h.GetScript(), nullptr);
}

TEST_F(EmLuaScriptListTest, UnregisteredListIsReachedOnlyDirectly) {
    EmLuaScriptList* list = EmCreateLuaScriptList(nullptr, -1, nullptr);
    ASSERT_NE(list, nullptr);
    list->SetLibraryMask(kEmLuaLibBase);
    const EmLuaScriptHandle h = Create(list, "s", nullptr);
    EXPECT_EQ(h.value, ExpectedHandle(1, 0, 0, 0));
    EXPECT_EQ(h.GetScript(), nullptr);  // no registry entry leads to it
    IEmLuaScript* script = list->GetScript(h.value);
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->StartBuffer("coroutine.yield()", 17, "s"), 1);
    list->Update();
    EXPECT_EQ(script->GetState(), kEmLuaSuspended);
    EXPECT_EQ(Manager()->GetScriptListCount(), 0);
    EXPECT_FALSE(Manager()->DestroyScriptList(list));
    list->Release();  // frees it with its script
}

TEST_F(EmLuaScriptListTest, DataScriptsInAListCannotReachFilesOrTheSystem) {
    EmLuaScriptList* list = NewList();
    list->SetLibraryMask(kEmLuaLibBase | kEmLuaLibPackage | kEmLuaLibString | kEmLuaLibTable |
                         kEmLuaLibMath);
    const EmLuaScriptHandle probe =
        Create(list, "probe",
               "assert(io == nil and os == nil and package == nil and debug == nil)\n"
               "assert(require == nil and dofile == nil and loadfile == nil)\n"
               "assert(string and table and math and coroutine)\n"
               "coroutine.yield()");
    list->Update();
    EXPECT_EQ(probe.GetState(), kEmLuaSuspended);

    const EmLuaScriptHandle reader = Create(list, "reader", "dofile('/etc/hostname')");
    list->Update();
    EXPECT_EQ(reader.GetState(), kEmLuaError);
}

TEST_F(EmLuaScriptListTest, ListNameKeepsAtMost31Characters) {
    EmLuaScriptList* list = NewList();
    list->SetListName("0123456789012345678901234567890123");
    EXPECT_STREQ(list->GetListName(), "0123456789012345678901234567890");
    list->SetListName(nullptr);
    EXPECT_STREQ(list->GetListName(), "");
}

}  // namespace
}  // namespace Prelk::Eva
