// Tests of the UI kit stand-in: scripts as movies (calls, variables, timelines, events, the
// sandbox and its limits), image and font resolution, and drawing a snapshot on the device.
#include "shim/gfx/gfx_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shim/d3d9/d3d9_backend.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "shim/gfx/gfx_script.h"
#include "testsupport/hostile_lua_scripts.h"

namespace Prelk::GFxKit {
namespace {

using Testing::MakeDds;
using Testing::MapOpener;
using Testing::TextLog;

KitValue Str(const char* s) {
    KitValue v;
    v.type = KitValue::kString;
    v.text = s;
    return v;
}
KitValue Num(double n) {
    KitValue v;
    v.type = KitValue::kNumber;
    v.number = n;
    return v;
}

class RecordingExternal : public ExternalInterface {
public:
    void Callback(MovieView* view, const char* name, const KitValue* args, uint32_t count) override {
        calls.emplace_back(name);
        if (count > 0) lastArgType = args[0].type;
        view->SetExternalInterfaceRetVal(Num(7));
    }
    std::vector<std::string> calls;
    KitValue::Type lastArgType = KitValue::kUndefined;
};

class GfxKitTest : public ::testing::Test {
protected:
    std::unique_ptr<MovieView> Make(const std::string& script) {
        opener->files["m.gfx"] = script;
        loader.states.opener = opener;
        loader.states.log = log;
        loader.states.imageCreator = std::make_shared<ImageCreator>();
        def = loader.CreateMovie("m.gfx", 0);
        return def ? MovieView::Create(def, MemoryParams{}) : nullptr;
    }
    std::shared_ptr<MapOpener> opener = std::make_shared<MapOpener>();
    std::shared_ptr<TextLog> log = std::make_shared<TextLog>();
    Loader loader;
    std::shared_ptr<MovieDef> def;
};

TEST_F(GfxKitTest, InvokeVariablesAndExternalCallsGoThroughTheScript) {
    auto view = Make(
        "_root = { menu = { cursor = 2 } }\n"
        "function _root.setCursor(n) _root.menu.cursor = n; return n * 2 end\n"
        "function Echo(v) return v end\n"
        "function Ping(x) return external('Pong', x, wide('w')) end\n");
    ASSERT_NE(view, nullptr);
    KitValue r;
    const KitValue five = Num(5);
    EXPECT_TRUE(view->Invoke("_root.setCursor", &r, &five, 1));
    EXPECT_EQ(r.type, KitValue::kNumber);
    EXPECT_EQ(r.number, 10);
    KitValue cursor;
    ASSERT_TRUE(view->GetVariable(&cursor, "_root.menu.cursor"));
    EXPECT_EQ(cursor.number, 5);
    EXPECT_TRUE(view->SetVariable("_root.menu.cursor", Str("x"), 1));
    ASSERT_TRUE(view->GetVariable(&cursor, "_root.menu.cursor"));
    EXPECT_EQ(cursor.text, "x");
    // Missing paths: no variable, no parent to set into, no function to call.
    EXPECT_FALSE(view->GetVariable(&cursor, "_root.nothing.here"));
    EXPECT_FALSE(view->SetVariable("_root.nothing.here", Num(1), 1));
    EXPECT_FALSE(view->Invoke("_root.none", nullptr, nullptr, 0));
    // A wide argument reaches the script as a wide value and comes back as one.
    KitValue w;
    w.type = KitValue::kWString;
    w.wide = u"\u00e9t\u00e9";
    ASSERT_TRUE(view->Invoke("Echo", &r, &w, 1));
    EXPECT_EQ(r.type, KitValue::kWString);
    EXPECT_EQ(r.wide, w.wide);

    RecordingExternal ext;
    view->SetExternalInterface(&ext);
    const KitValue one = Num(1);
    ASSERT_TRUE(view->Invoke("Ping", &r, &one, 1));
    EXPECT_EQ(ext.calls, std::vector<std::string>{"Pong"});
    EXPECT_EQ(r.number, 7);
    const auto& entries = view->GetCallLog();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[entries.size() - 2].name, "Ping");
    EXPECT_EQ(entries.back().kind, CallLogEntry::kExternal);
    EXPECT_EQ(entries.back().args, (std::vector<std::string>{"1", "L\"w\""}));
}

TEST_F(GfxKitTest, SandboxRefusesFileAndCodeLoadingAndBoundsWork) {
    auto view = Make(
        "function Probe() return (io == nil and os == nil and dofile == nil and loadstring == nil"
        "  and load == nil and require == nil and string.find == nil and string.dump == nil) end\n"
        "function Spin() while true do end end\n"
        "function SpinCaught() while true do pcall(function() while true do end end) end end\n"
        "function Grow() local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1000) .. i end end\n"
        "function Rep() return string.rep('x', 1e12) end\n");
    ASSERT_NE(view, nullptr);
    KitValue r;
    ASSERT_TRUE(view->Invoke("Probe", &r, nullptr, 0));
    EXPECT_TRUE(r.boolean);
    for (const char* f : {"Spin", "SpinCaught", "Grow", "Rep"}) {
        EXPECT_FALSE(view->Invoke(f, &r, nullptr, 0)) << f;
        EXPECT_EQ(view->GetCallLog().back().kind, CallLogEntry::kError) << f;
    }
    // The movie still answers after a failed call: each call has its own budget.
    EXPECT_TRUE(view->Invoke("Probe", &r, nullptr, 0));
}

// Hostile movie functions: each call ends within the call's budget or deadline (or on the
// memory cap) with the reason in the call log, the stop is said once on the standard error
// naming the movie, and the movie answers the next call.
TEST_F(GfxKitTest, HostileCallsEndWithinTheirLimitsAndTheMovieGoesOn) {
    for (const Prelk::Testing::HostileScript& c : Prelk::Testing::HostileScripts()) {
        if (c.usesPatterns) continue;  // movies have no pattern functions
        SCOPED_TRACE(c.what);
        auto view = Make("function Probe() return 1 end\nfunction Hostile()\n" + c.code +
                         "\nend\n");
        ASSERT_NE(view, nullptr);
        KitValue r;
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(view->Invoke("Hostile", &r, nullptr, 0));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::seconds(2) * Prelk::Testing::kHostileAllowanceScale);
        const CallLogEntry error = view->GetCallLog().back();
        // A second stop of the same call is not said again.
        EXPECT_FALSE(view->Invoke("Hostile", &r, nullptr, 0));
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(error.kind, CallLogEntry::kError);
        ASSERT_EQ(error.args.size(), 1u);
        const std::string& why = error.args[0];
        EXPECT_TRUE(Prelk::Testing::SaysHostileEnd(
            c.ends, why, "the movie needed more than its 8 MiB of memory"))
            << why;
        // A function the movie lacks is a script error: it failed rather than stopped.
        const char* verb = c.ends == Prelk::Testing::HostileEnd::Absent ? "failed" : "stopped";
        EXPECT_EQ(said, "movie m.gfx: Invoke Hostile " + std::string(verb) + ": " + why + "\n");
        ASSERT_TRUE(view->Invoke("Probe", &r, nullptr, 0));
        EXPECT_EQ(r.number, 1);
    }
}

// A movie whose own set-up fails is not made, and the standard error says which and why, once
// (the screen that wanted it would otherwise go without it in silence): the limits' stop, or
// the script's error with its line and Lua's message, or the error object's type.
TEST_F(GfxKitTest, AMovieWhoseSetUpFailsIsNotMadeAndSaysWhy) {
    struct Case {
        const char* script;
        const char* said;  // null: a stop by the limits
    };
    const Case cases[] = {
        {"while true do end\n", nullptr},
        {"xpcall(function() while true do end end, function() while true do end end)\n", nullptr},
        {"error('broken')\n", "movie m.gfx: set-up failed: [string \"m.gfx\"]:1: broken\n"},
        {"stage(640, 480)\nlocal menu = nil\nmenu.cursor = 1\n",
         "movie m.gfx: set-up failed: [string \"m.gfx\"]:3: attempt to index local 'menu' (a nil "
         "value)\n"},
        {"\nerror({code = 3})\n",
         "movie m.gfx: set-up failed: [string \"m.gfx\"]:2: a table raised as the error (it has "
         "no __tostring)\n"},
        {"error(setmetatable({}, {__tostring = function() return 'bad stage' end}))\n",
         "movie m.gfx: set-up failed: [string \"m.gfx\"]:1: bad stage\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Make(c.script), nullptr);
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.said == nullptr) {
            EXPECT_EQ(said.rfind("movie m.gfx: set-up stopped: ", 0), 0u) << said;
            EXPECT_TRUE(said.find("instructions") != std::string::npos ||
                        said.find("processor time") != std::string::npos)
                << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        } else {
            EXPECT_EQ(said, c.said);
        }
    }
}

// A handler that fails in every frame is said once as it first fails, and with its count when
// another error comes or the view goes; a function raised as the error is named by its type.
TEST_F(GfxKitTest, AnErrorOfEveryFrameIsSaidOnceWithItsCount) {
    auto view = Make(
        "frames = 0\n"
        "function onFrame()\n"
        "  frames = frames + 1\n"
        "  if frames <= 5 then error('no cursor') end\n"
        "  error(function() end)\n"
        "end\n");
    ASSERT_NE(view, nullptr);
    ::testing::internal::CaptureStderr();
    // A function the movie does not have is no error of its script: nothing is said.
    KitValue r;
    EXPECT_FALSE(view->Invoke("onLanguage", &r, nullptr, 0));
    for (int frame = 0; frame < 8; ++frame) view->Advance(1.0f / 60, 2);
    view.reset();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "movie m.gfx: onFrame failed: [string \"m.gfx\"]:4: no cursor\n"
              "movie m.gfx: onFrame failed 5 times in a row: [string \"m.gfx\"]:4: no cursor\n"
              "movie m.gfx: onFrame failed: [string \"m.gfx\"]:5: a function raised as the error "
              "(it has no __tostring)\n"
              "movie m.gfx: onFrame failed 3 times in a row: [string \"m.gfx\"]:5: a function "
              "raised as the error (it has no __tostring)\n");
}

// Smaller limits apply to movies made after they are set and go back to the defaults with 0.
TEST_F(GfxKitTest, SmallerLimitsApplyToMoviesMadeAfterThem) {
    const char* script = "function Count() local n = 0 while true do n = n + 1 end end\n";
    auto stoppedWith = [&](const std::string& expected) {
        auto view = Make(script);
        ASSERT_NE(view, nullptr);
        KitValue r;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(view->Invoke("Count", &r, nullptr, 0));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(expected), std::string::npos) << said;
    };
    ScriptHost::SetLimitsForTesting(1000, std::chrono::milliseconds(0));
    stoppedWith("more than 1000 instructions");
    ScriptHost::SetLimitsForTesting(0, std::chrono::milliseconds(0));
    stoppedWith("more than 2000000 instructions");
}

// A definition made again from the same script takes the declarations of its first set-up,
// but only under the same limits and for the very same text: a set-up the limits now stop
// still fails, and a script one byte apart declares its own. (The definitions are looked at
// alone: a view's run declares again.)
TEST_F(GfxKitTest, ASetUpIsTakenAgainOnlyForTheSameScriptUnderTheSameLimits) {
    const std::string script =
        "stage(640, 360, 30)\nexport('Hit', 'sound')\n"
        "local n = 0 for i = 1, 5000 do n = n + i end\n";
    loader.states.opener = opener;
    loader.states.log = log;
    auto define = [&](const std::string& text) {
        opener->files["d.gfx"] = text;
        return loader.CreateMovie("d.gfx", 0);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<MovieDef> made = define(script);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetWidth(), 640);
        EXPECT_EQ(made->GetHeight(), 360);
        EXPECT_EQ(made->GetFrameRate(), 30);
        const ExportedResource* hit = made->GetResource("Hit");
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->typeCode, 0x200u);
    }
    ScriptHost::SetLimitsForTesting(1000, std::chrono::milliseconds(0));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(define(script), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("set-up stopped"), std::string::npos);
    ScriptHost::SetLimitsForTesting(0, std::chrono::milliseconds(0));
    std::string other = script;
    other[6] = '3';  // stage(340, ...)
    std::shared_ptr<MovieDef> made = define(other);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetWidth(), 340);
}

// A movie made again runs the chunk compiled the first time, which still names its script and
// lines in errors; the same text under another name is compiled for that name.
TEST_F(GfxKitTest, AScriptCompiledBeforeStillNamesItsLines) {
    const std::string script = "function Ok() return 1 end\n\nfunction Fail() error('late') end\n";
    auto failure = [&](const std::string& name) {
        opener->files[name] = script;
        loader.states.opener = opener;
        loader.states.log = log;
        std::shared_ptr<MovieDef> made = loader.CreateMovie(name, 0);
        std::unique_ptr<MovieView> view = made ? MovieView::Create(made, MemoryParams{}) : nullptr;
        if (view == nullptr) return std::string("not made");
        KitValue r;
        EXPECT_TRUE(view->Invoke("Ok", &r, nullptr, 0));
        EXPECT_EQ(r.number, 1);
        EXPECT_FALSE(view->Invoke("Fail", &r, nullptr, 0));
        return view->GetCallLog().back().args.at(0);
    };
    const std::string first = failure("lines.gfx");
    EXPECT_NE(first.find("lines.gfx\"]:3: late"), std::string::npos) << first;
    EXPECT_EQ(failure("lines.gfx"), first);
    const std::string renamed = failure("renamed.gfx");
    EXPECT_NE(renamed.find("renamed.gfx\"]:3: late"), std::string::npos) << renamed;
}

// A call the game makes while another runs (answering an external call) goes on with the outer
// call's budget: a movie that calls out in a loop cannot renew its budget that way.
TEST_F(GfxKitTest, CallsMadeDuringACallShareItsBudget) {
    auto view = Make("function Inner() return 1 end\n"
                     "function Outer() while true do external('Again') end end\n");
    ASSERT_NE(view, nullptr);
    struct Reentrant : ExternalInterface {
        void Callback(MovieView* v, const char*, const KitValue*, uint32_t) override {
            KitValue r;
            v->Invoke("Inner", &r, nullptr, 0);
            ++calls;
        }
        int calls = 0;
    } reentrant;
    view->SetExternalInterface(&reentrant);
    KitValue r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(view->Invoke("Outer", &r, nullptr, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_GT(reentrant.calls, 0);
}

// What a movie holds outside its memory cap is bounded too: the call log in entries and bytes,
// a snapshot in quads (said once in the kit's log).
TEST_F(GfxKitTest, TheCallLogAndTheSnapshotAreBounded) {
    // The calls below move megabytes on purpose; under a sanitizer on a loaded machine they can
    // pass the default processor-time limit, which is not what this test is about.
    ScriptHost::SetLimitsForTesting(0, std::chrono::seconds(30));
    struct DefaultLimitsAfter {
        ~DefaultLimitsAfter() { ScriptHost::SetLimitsForTesting(0, std::chrono::milliseconds(0)); }
    } defaultLimitsAfter;
    auto view = Make(
        "local big = string.rep('x', 1024 * 1024 - 16)\n"
        "function Flood() for i = 1, 80 do trace(big, big, big, big, big, big, big, big, big, "
        "big, big, big, big, big, big, big, {big}) end external(big, big) end\n"
        "function Crowd() local s = string.rep('A', 1024) for i = 1, 4000 do "
        "text('t' .. i, {text = s, size = 8, font = 'Main'}) end end\n"
        "font{name='Main', first=32, count=64, columns=16, cell=8}\n");
    ASSERT_NE(view, nullptr);
    KitValue r;
    ASSERT_TRUE(view->Invoke("Flood", &r, nullptr, 0));
    size_t bytes = 0;
    for (const CallLogEntry& entry : view->GetCallLog()) {
        bytes += entry.name.size();
        EXPECT_LE(entry.name.size(), kCallLogTextBytes + 3);
        for (const std::string& arg : entry.args) {
            EXPECT_LE(arg.size(), kCallLogTextBytes + 3);
            bytes += arg.size();
        }
    }
    EXPECT_LE(bytes, kCallLogBytes);
    // Eighty traces of 17 KiB shown pass the bytes: the oldest of the 82 entries went.
    EXPECT_LT(view->GetCallLog().size(), 82u);
    // The latest entries stay: the last external call.
    EXPECT_EQ(view->GetCallLog().back().kind, CallLogEntry::kExternal);

    ASSERT_TRUE(view->Invoke("Crowd", &r, nullptr, 0));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(view->TakeSnapshot()->quads.size(), kSnapshotQuads);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    int said = 0;
    for (const std::string& line : log->lines)
        said += line == "Movie m.gfx: its display list needs more than 16384 quads; the rest is "
                        "not drawn";
    EXPECT_EQ(said, 1);
}

// Arrays and objects reach a movie's functions as tables and come back from them as arrays
// and objects, through results and external calls alike; a table too deep or too large to
// hand out fails the call instead.
TEST_F(GfxKitTest, ArraysAndObjectsCrossAsTablesBothWays) {
    auto view = Make(
        "function Sum(list) local s = 0 for i = 1, #list do s = s + list[i] end return s end\n"
        "function Name(o) return o.first .. ' ' .. o.inner.last end\n"
        "function Echo(v) return v end\n"
        "function Make() return {1, 'two', {three = true}, {}} end\n"
        "function Out() return external('Take', {x = 1, y = {2, 3}}) end\n"
        "function Deep() local t = {} t.self = t return external('Take', t) end\n"
        "function Many() local t = {} for i = 1, 5000 do t[i] = i end return t end\n");
    ASSERT_NE(view, nullptr);
    KitValue list;
    list.type = KitValue::kArray;
    for (double n : {1.0, 2.0, 4.5}) list.elements.push_back(Num(n));
    KitValue r;
    ASSERT_TRUE(view->Invoke("Sum", &r, &list, 1));
    EXPECT_EQ(r.number, 7.5);
    KitValue person;
    person.type = KitValue::kObject;
    KitValue inner;
    inner.type = KitValue::kObject;
    inner.members.push_back({"last", Str("Doe")});
    person.members.push_back({"first", Str("Jo")});
    person.members.push_back({"inner", inner});
    ASSERT_TRUE(view->Invoke("Name", &r, &person, 1));
    EXPECT_EQ(r.text, "Jo Doe");
    // Round trips keep kinds, order and names.
    ASSERT_TRUE(view->Invoke("Echo", &r, &person, 1));
    ASSERT_EQ(r.type, KitValue::kObject);
    ASSERT_EQ(r.members.size(), 2u);
    EXPECT_EQ(r.members[0].name, "first");
    EXPECT_EQ(r.members[1].value.members[0].value.text, "Doe");
    ASSERT_TRUE(view->Invoke("Make", &r, nullptr, 0));
    ASSERT_EQ(r.type, KitValue::kArray);
    ASSERT_EQ(r.elements.size(), 4u);
    EXPECT_EQ(r.elements[1].text, "two");
    EXPECT_EQ(r.elements[2].type, KitValue::kObject);
    EXPECT_TRUE(r.elements[2].members[0].value.boolean);
    EXPECT_EQ(r.elements[3].type, KitValue::kObject);  // an empty table
    EXPECT_EQ(KitValueText(r, 100), "[1, \"two\", {three: true}, {}]");

    struct Taker : ExternalInterface {
        void Callback(MovieView*, const char*, const KitValue* args, uint32_t count) override {
            if (count > 0) taken = args[0];
        }
        KitValue taken;
    } taker;
    view->SetExternalInterface(&taker);
    ASSERT_TRUE(view->Invoke("Out", &r, nullptr, 0));
    ASSERT_EQ(taker.taken.type, KitValue::kObject);
    EXPECT_EQ(KitValueText(taker.taken, 100), "{x: 1, y: [2, 3]}");
    EXPECT_EQ(view->GetCallLog().back().args, std::vector<std::string>{"{x: 1, y: [2, 3]}"});
    // A table holding itself nests without end; one of 5000 values is more than is handed out.
    EXPECT_FALSE(view->Invoke("Deep", &r, nullptr, 0));
    EXPECT_NE(view->GetCallLog().back().args[0].find("nests deeper than 16 levels"),
              std::string::npos);
    EXPECT_FALSE(view->Invoke("Many", &r, nullptr, 0));
    EXPECT_EQ(view->GetCallLog().back().args[0], "the result is too large to hand out");
}

TEST_F(GfxKitTest, BadScriptsFailTheLoad) {
    for (const char* script : {"this is not lua", "error('boom')", "\x1bLua\x51", "while 1 do end",
                               "stage(0, 0)", "font{name='f', cell=0}",
                               // A name on the heap, which the refusal must not leave behind.
                               "font{name='a name longer than any short string', cell=0}"}) {
        EXPECT_EQ(Make(script), nullptr) << script;
        EXPECT_FALSE(log->lines.empty());
    }
    opener->files.clear();
    loader.states.opener = opener;
    EXPECT_EQ(loader.CreateMovie("absent.gfx", 0), nullptr);
}

TEST_F(GfxKitTest, TimelinesAdvanceByWholeFramesWithCatchUp) {
    auto view = Make(
        "stage(1280, 720, 60)\n"
        "once = timeline('once', 3, false)\n"
        "loop = timeline('loop', 2, true)\n"
        "frames = 0\n"
        "function onFrame() frames = frames + 1 end\n");
    ASSERT_NE(view, nullptr);
    view->Advance(1.0f / 60, 2);
    view->Advance(0.5f / 60, 2);
    KitValue v;
    ASSERT_TRUE(view->GetVariable(&v, "frames"));
    EXPECT_EQ(v.number, 1);
    view->Advance(0.5f / 60, 2);  // the halves add up to a frame
    ASSERT_TRUE(view->GetVariable(&v, "frames"));
    EXPECT_EQ(v.number, 2);
    view->Advance(10.0f, 2);  // a stall runs at most three frames
    ASSERT_TRUE(view->GetVariable(&v, "frames"));
    EXPECT_EQ(v.number, 5);
    view->Advance(std::numeric_limits<float>::infinity(), 2);  // and an endless one too
    ASSERT_TRUE(view->GetVariable(&v, "frames"));
    EXPECT_EQ(v.number, 8);
    view->Advance(1.0f / 60, 2);  // nothing of it is left over
    ASSERT_TRUE(view->GetVariable(&v, "frames"));
    EXPECT_EQ(v.number, 9);
    ASSERT_TRUE(view->GetVariable(&v, "once.frame"));
    EXPECT_EQ(v.number, 2);
    ASSERT_TRUE(view->GetVariable(&v, "once.playing"));
    EXPECT_FALSE(v.boolean);
    ASSERT_TRUE(view->GetVariable(&v, "loop.frame"));
    EXPECT_EQ(v.number, 1);
}

TEST_F(GfxKitTest, KeyAndCharacterEventsReachTheHandlers) {
    auto view = Make(
        "seen = ''\n"
        "function onKey(kind, code) seen = seen .. kind .. code .. ' ' end\n"
        "function onChar(c) seen = seen .. 'c' .. c .. ' ' end\n");
    ASSERT_NE(view, nullptr);
    view->HandleEvent(kEventKeyDown, 101, 0);
    view->HandleEvent(kEventKeyUp, 101, 0);
    view->HandleEvent(kEventChar, 0, u'A');
    KitValue v;
    ASSERT_TRUE(view->GetVariable(&v, "seen"));
    EXPECT_EQ(v.text, "down101 up101 c65 ");
}

TEST_F(GfxKitTest, SnapshotResolvesImagesTranslatedTextAndMissingFonts) {
    opener->files["img://logo"] = MakeDds(64, 32);
    auto view = Make(
        "export('logo')\nexport('jingle', 'sound')\n"
        "font{name='Main', first=32, count=64, columns=16, cell=8}\n"
        "image('logo', {src='logo', x=10, y=20})\n"
        "image('none', {src='nothing'})\n"
        "text('t', {key='ID_A', x=0, y=0, size=20, font='Main'})\n"
        "text('u', {text='HI', font='$Font_0'})\n");
    ASSERT_NE(view, nullptr);
    struct Tr : Translator {
        bool Translate(const std::u16string& key, std::u16string* out, bool*) override {
            if (key != u"ID_A") return false;
            *out = u"A B";
            return true;
        }
    } tr;
    view->SetTranslator(&tr);
    auto snap = view->TakeSnapshot();
    ASSERT_EQ(snap->quads.size(), 3u);  // the logo and two glyphs (the space has none)
    EXPECT_TRUE(snap->quads[0].image);
    EXPECT_EQ(snap->quads[0].x1 - snap->quads[0].x0, 64);
    EXPECT_TRUE(snap->quads[1].font);
    EXPECT_FLOAT_EQ(snap->quads[1].u0, 1.0f / 16 * 1);  // 'A' is glyph 33: row 2, column 1
    EXPECT_FLOAT_EQ(snap->quads[1].v0, 2.0f / 4);
    // The unmapped font is reported once, with the text the game watches for.
    int missing = 0;
    for (const auto& line : log->lines) missing += line.rfind("Missing \"$Font_0\"", 0) == 0;
    view->TakeSnapshot();
    int again = 0;
    for (const auto& line : log->lines) again += line.rfind("Missing \"$Font_0\"", 0) == 0;
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(again, 1);
    // Exports: an image with its size, a sound without one.
    const ExportedResource* logo = def->GetResource("logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->typeCode, ImageResource::kTypeImage);
    const ExportedResource* jingle = def->GetResource("jingle");
    ASSERT_NE(jingle, nullptr);
    EXPECT_EQ(jingle->typeCode, 0x200u);
    EXPECT_EQ(jingle->image, nullptr);
}

TEST_F(GfxKitTest, RendererDrawsQuadsScaledAndCentredInTheViewport) {
    Testing::TestDevice dev;
    ASSERT_NE(dev.device, nullptr);
    opener->files["img://logo"] = MakeDds(64, 32);
    auto view = Make("image('logo', {src='logo', x=0, y=0})\n");
    ASSERT_NE(view, nullptr);
    auto snap = view->TakeSnapshot();
    Renderer renderer;
    renderer.SetDependentVideoMode(dev.device, {}, 9);
    ViewportDesc vp;
    vp.width = 1920;
    vp.height = 1080;
    vp.scale = 1280.0f / 1440.0f;  // 4:3 in a 16:9 rectangle: pillarboxed
    vp.aspectRatio = 0.75f;
    dev.device->BeginScene();
    renderer.Display(*snap, vp);
    dev.device->EndScene();
    const auto& records = dev.device->Log().Records();
    const D3D9::CallRecord* draw = nullptr;
    for (const auto& r : records)
        if (r.call == D3D9::Call::DrawPrimitiveUP) draw = &r;
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->args[1], 2u);  // two triangles
    ASSERT_EQ(draw->data.size(), 6u * 7u);
    float x0, y0;
    std::memcpy(&x0, &draw->data[0], 4);
    std::memcpy(&y0, &draw->data[1], 4);
    EXPECT_FLOAT_EQ(x0, 240.0f);  // (1920 - 1440) / 2
    EXPECT_FLOAT_EQ(y0, 0.0f);
}

// Keeps the render states the device holds at each draw.
class StateAtDraw : public D3D9::Backend {
public:
    explicit StateAtDraw(std::vector<std::map<uint32_t, uint32_t>>* seen) : seen_(seen) {}
    D3D9::Result Attach(D3D9::Device&) override { return D3D9::kOk; }
    void Detach(D3D9::Device&) override {}
    D3D9::Result Reset(D3D9::Device&, const D3D9::PresentParameters&) override {
        return D3D9::kOk;
    }
    D3D9::Result Present(D3D9::Device&) override { return D3D9::kOk; }
    void BeginScene(D3D9::Device&) override {}
    void EndScene(D3D9::Device&) override {}
    void Clear(D3D9::Device&, uint32_t, const D3D9::Rect*, uint32_t, uint32_t, float,
               uint32_t) override {}
    void Draw(D3D9::Device& device, const D3D9::DrawCall&) override {
        std::map<uint32_t, uint32_t> states;
        for (uint32_t s : kWatched) states[s] = device.GetRenderStateValue(s);
        seen_->push_back(states);
    }
    void StretchRect(D3D9::Device&, D3D9::Surface*, const D3D9::Rect*, D3D9::Surface*,
                     const D3D9::Rect*, uint32_t) override {}
    D3D9::Result CheckTexture(uint32_t, uint32_t, uint32_t, uint32_t) override {
        return D3D9::kOk;
    }
    void TextureWritten(D3D9::Texture&, uint32_t, uint32_t) override {}
    void BufferWritten(D3D9::Buffer&, uint32_t, uint32_t) override {}
    void ObjectDestroyed(D3D9::DeviceChild&) override {}

    static constexpr uint32_t kWatched[] = {
        D3D9::kRsAlphaBlendEnable, D3D9::kRsSrcBlend,      D3D9::kRsDestBlend,
        D3D9::kRsBlendOp,          D3D9::kRsZEnable,       D3D9::kRsZWriteEnable,
        D3D9::kRsAlphaTestEnable,  D3D9::kRsStencilEnable, D3D9::kRsCullMode,
        D3D9::kRsColorWriteEnable, D3D9::kRsSeparateAlphaBlendEnable};

private:
    std::vector<std::map<uint32_t, uint32_t>>* seen_;
};

// The game's passes leave the device as they used it (a subtractive blend, depth writes, front
// faces culled, a stencil test, colour writes off): the kit's quads draw with the states that
// show them over the frame, and the game gets its own states back afterwards.
TEST_F(GfxKitTest, RendererDrawsWithItsOwnStatesAndGivesTheGamesBack) {
    Testing::TestDevice dev;
    ASSERT_NE(dev.device, nullptr);
    std::vector<std::map<uint32_t, uint32_t>> seen;
    ASSERT_EQ(dev.device->AttachBackend(std::make_unique<StateAtDraw>(&seen)), D3D9::kOk);
    opener->files["img://logo"] = MakeDds(64, 32);
    auto view = Make("image('logo', {src='logo', x=0, y=0})\n");
    ASSERT_NE(view, nullptr);
    const std::map<uint32_t, uint32_t> game = {
        {D3D9::kRsAlphaBlendEnable, 0}, {D3D9::kRsSrcBlend, 2},       {D3D9::kRsDestBlend, 2},
        {D3D9::kRsBlendOp, 3},          {D3D9::kRsZEnable, 1},        {D3D9::kRsZWriteEnable, 1},
        {D3D9::kRsAlphaTestEnable, 1},  {D3D9::kRsStencilEnable, 1},  {D3D9::kRsCullMode, 2},
        {D3D9::kRsColorWriteEnable, 0}, {D3D9::kRsSeparateAlphaBlendEnable, 1}};
    for (const auto& [state, value] : game) dev.device->SetRenderState(state, value);
    Renderer renderer;
    renderer.SetDependentVideoMode(dev.device, {}, 9);
    ViewportDesc vp;
    vp.width = 1280;
    vp.height = 720;
    dev.device->BeginScene();
    renderer.Display(*view->TakeSnapshot(), vp);
    dev.device->EndScene();
    ASSERT_EQ(seen.size(), 1u);
    const std::map<uint32_t, uint32_t> kit = {
        {D3D9::kRsAlphaBlendEnable, 1}, {D3D9::kRsSrcBlend, 5},       {D3D9::kRsDestBlend, 6},
        {D3D9::kRsBlendOp, 1},          {D3D9::kRsZEnable, 0},        {D3D9::kRsZWriteEnable, 0},
        {D3D9::kRsAlphaTestEnable, 0},  {D3D9::kRsStencilEnable, 0},  {D3D9::kRsCullMode, 1},
        {D3D9::kRsColorWriteEnable, 0xF}, {D3D9::kRsSeparateAlphaBlendEnable, 0}};
    EXPECT_EQ(seen[0], kit);
    for (const auto& [state, value] : game)
        EXPECT_EQ(dev.device->GetRenderStateValue(state), value) << "state " << state;
}

}  // namespace
}  // namespace Prelk::GFxKit
