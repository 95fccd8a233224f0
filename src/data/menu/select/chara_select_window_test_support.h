// Test support for the character select's windows: a UI manager with the windows' movies as
// small scripts that take every call (the call log is what the tests read) and hand events to
// the game through "fire", scripted pads, a selection record, its sounds and a window context,
// and portraits that remember what they were told.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/menu/menu_hooks.h"
#include "data/menu/menu_resources.h"
#include "data/menu/select/chara_select_listener.h"
#include "data/menu/select/movie_window.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/pad_queries_test_support.h"

namespace Prelk::GameEvents::CharaSelect::Testing {

// A movie whose tables under "this" take a call of any function name into the call log (the call
// itself fails: the function is made only when the script reads it).
inline constexpr const char* kAnyTablesMovie =
    "stage(1280, 720, 60)\n"
    "local function any()\n"
    "  return setmetatable({}, {__index = function(t, k)\n"
    "    local f = function() end\n"
    "    rawset(t, k, f)\n"
    "    return f\n"
    "  end})\n"
    "end\n"
    "this = any()\n"
    "this.wnd = any()\n"
    "this.timer = any()\n";

// The same; fire(name, ...) calls the game.
inline const std::string kFiringMovieScript =
    std::string(kAnyTablesMovie) + "function fire(name, ...) return external(name, ...) end\n";
// The same, whose handicap moves succeed.
inline const std::string kWindowMovieScript = kFiringMovieScript +
                                              "function this.wnd.InputLeft() return true end\n"
                                              "function this.wnd.InputRight() return true end\n";

// A sound player whose effects start, and which remembers their cues.
class RecordingSoundPlayer final : public Game::Menu::SoundPlayer {
public:
    std::vector<int32_t> cues;

protected:
    bool StartSe(int32_t cue) override {
        cues.push_back(cue);
        return true;
    }
};

// The windows' movies, as the screen's archive holds them.
inline constexpr const char* kWindowMovies[] = {
    "Selector.gfx",    "CustomL.gfx",   "CustomR.gfx",  "UcSelectorL.gfx",
    "UcSelectorR.gfx", "HandicapL.gfx", "HandicapR.gfx"};

// A listener that remembers the kinds of time up it heard.
class TimeUpListener final : public IControlListener {
public:
    void OnTimeUp(int32_t kind) override { heard.push_back(kind); }
    std::vector<int32_t> heard;
};

// Portraits that remember what they were told.
class RecordingPortraits final : public Game::Menu::ICharacter {
public:
    void Initialize() override {}
    void ReleaseAll() override {}
    bool IsReady() override { return true; }
    void Stop() override {}
    void Render() override {}
    void Reset() override {}
    void Cancel() override {}
    void Update() override {}
    void RequestPortrait(int32_t /*slot*/) override {}
    void PreloadAll() override {}
    void SetDim(int32_t /*side*/, int32_t /*layer*/, bool /*dim*/) override {}
    void SetRect(const float rect[4], int32_t side, int32_t /*layer*/) override {
        ++rects;
        centre[side][0] = rect[0];
        centre[side][1] = rect[1];
    }
    void SetColor(uint32_t /*argb*/, int32_t /*side*/, int32_t /*layer*/) override {}
    void SetFighter(int32_t slot, int32_t side, bool dim) override {
        fighter[side] = slot;
        dimmed[side] = dim;
    }
    void SetVisible(bool visible, int32_t side) override { shown[side] = visible; }
    int32_t fighter[2] = {-1, -1};
    bool dimmed[2] = {};
    bool shown[2] = {};
    int32_t rects = 0;
    float centre[2][2] = {};  // the last placement of each side
};

class WindowTest : public GFx::Testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Game::SetPadQuerySource(&pads_);
        sound_.Acquire();
    }
    void TearDown() override {
        Game::SetPadQuerySource(nullptr);
        UiTest::TearDown();
    }
    // The files of the control's resource: the windows' movies as the test script.
    GFx::FileTableHandle Files() {
        std::vector<std::pair<std::string, std::string>> movies;
        for (const char* name : kWindowMovies) movies.emplace_back(name, kWindowMovieScript);
        return Table("ui\\chara_select", movies);
    }
    // The screen's flags, given to the record and the sounds.
    void Flags(uint32_t flags) {
        info_.flags = flags;
        manager_ = std::make_unique<MovieWindowSoundManager>(&sound_, flags);
        context_.info = &info_;
        context_.sound = manager_.get();
        context_.listeners = &listeners_;
    }
    // One frame of pad input for a pad (newly pressed buttons and repeating directions).
    void Pad(int32_t pad, uint32_t trigger, uint32_t repeat = 0) {
        pads_.pads.trigger[pad] = trigger;
        pads_.pads.repeat[pad] = repeat;
    }
    void NoPads() {
        for (int pad = 0; pad < 2; ++pad) Pad(pad, 0, 0);
    }
    static void Fire(const GFx::MovieHandle& movie, const char* name, GFx::ValueArray args) {
        args.insert(args.begin(), GFx::Value(name));
        movie.Invoke("fire", args, nullptr);
    }
    // The arguments of each call of that ActionScript path, as the log wrote them, joined by
    // commas; the log is emptied of what was read by remembering how far it was read.
    std::vector<std::string> Calls(const GFx::MovieHandle& movie, const std::string& path) {
        std::vector<std::string> out;
        const auto* log = movie.GetCallLog();
        if (log == nullptr) return out;
        for (const auto& entry : *log) {
            if (entry.kind != GFxKit::CallLogEntry::kInvoke || entry.name != path) continue;
            std::string joined;
            for (size_t i = 0; i < entry.args.size(); ++i)
                joined += (i == 0 ? "" : ",") + entry.args[i];
            out.push_back(joined);
        }
        return out;
    }
    std::string LastCall(const GFx::MovieHandle& movie, const std::string& path) {
        const std::vector<std::string> calls = Calls(movie, path);
        return calls.empty() ? std::string("(none)") : calls.back();
    }

    Game::Testing::ScriptedSource pads_;
    RecordingSoundPlayer sound_;
    SelectInfo info_;
    std::unique_ptr<MovieWindowSoundManager> manager_;
    std::vector<IControlListener*> listeners_;
    WindowContext context_;
};

// The menus' dialog and update-information answers as a test sets them, installed while it
// lives; the three cases every window's input gate is tried with.
struct InputGateHooks {
    struct Case {
        const char* what;
        bool dialogWaiting, updateInfoIdle, takesInput;
    };
    static constexpr Case kCases[3] = {{"a dialog waits", true, true, false},
                                       {"the update information is open", false, false, false},
                                       {"neither", false, true, true}};
    static inline bool dialogWaiting = false;
    static inline bool updateInfoIdle = true;

    InputGateHooks() {
        Game::Menu::MenuHooks hooks;
        hooks.isDialogWaitingInput = [] { return dialogWaiting; };
        hooks.isUpdateInfoIdle = [] { return updateInfoIdle; };
        Game::Menu::SetMenuHooks(hooks);
    }
    ~InputGateHooks() {
        Set(false, true);
        Game::Menu::SetMenuHooks(Game::Menu::MenuHooks{});
    }
    InputGateHooks(const InputGateHooks&) = delete;
    InputGateHooks& operator=(const InputGateHooks&) = delete;
    static void Set(bool dialog, bool idle) {
        dialogWaiting = dialog;
        updateInfoIdle = idle;
    }
};

}  // namespace Prelk::GameEvents::CharaSelect::Testing
