// Test support for the pause panels and the online menus, over the pause menus' own: the root
// option data with the editions a test switches, a record of the edition logo's steps, scripted
// movies that call the game back through "Fire", and what a movie was told.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "battle/hud/pause/pause_menu_test_support.h"
#include "data/records/option_data.h"
#include "engine/em_emz_writer.h"
#include "ui/gfx_ui_test_support.h"
#include "ui/image_archive.h"
#include "ui/image_archive_test_support.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Pause::Testing {

using GFx::Testing::SampleScript;

// A movie script that lets a test call the game back ("Fire"(name, args...)) and takes the
// functions the game calls (each does nothing).
inline std::string ScriptedMovie(const std::vector<std::string>& functions) {
    std::string script =
        "stage(1280, 720, 60)\nfunction Fire(name, ...) return external(name, ...) end\n";
    for (const std::string& f : functions) script += "function " + f + "(...) end\n";
    return script;
}

// Panel movies that answer at once: each reports its load in its first frame, and every fade the
// game asks for ends in the same call with the end action the panel waits for. The list leaves
// on CANCEL and START, the options on CANCEL and START (with the button's name).
inline constexpr const char* kInstantOptionsScript =
    "stage(1280, 720, 60)\n"
    "local reported = false\n"
    "function onFrame() if not reported then reported = true external('onLoadComplete') end end\n"
    "function SetTrainingOptionsA(...) end\nfunction SetTrainingOptionsB(...) end\n"
    "function EnableItem(i, on) end\nfunction HideItem(i, hidden) end\n"
    "function SetSignal(s) if s == 'FADE_OUT' then external('onEndAction', 'backout') end end\n"
    "function Input(name) if name == 'CANCEL' or name == 'START' then external('onCancel', name) end end\n";
inline constexpr const char* kInstantListScript =
    "stage(1280, 720, 60)\n"
    "function Start(fighter) end\n"
    "function SetSignal(s)\n"
    "  if s == 'BACK_OUT' then external('onEndAction', 'back_out')\n"
    "  elseif s == 'FADE_OUT' then external('onEndAction', 'fade_out') end\n"
    "end\n"
    "function SetPadSignal(s)\n"
    "  if s == 'CANCEL' then external('onCancel') elseif s == 'START' then external('onStart') end\n"
    "end\n";
inline constexpr const char* kInstantViewScript =
    "stage(1280, 720, 60)\n"
    "function SetAction(a) if a == 'FADE_OUT' then external('onEndAction', 'fade_out') end end\n";
// The fighter-select window: DECIDE reports the fighter it opened on, CANCEL goes back, the
// game's "ABORT" aborts; the closing ends the next frame.
inline constexpr const char* kInstantSelectScript =
    "stage(1280, 720, 60)\n"
    "local position, closing = 0, 0\n"
    "function SetCharacterId(k) position = k end\n"
    "local function send(m, ...) closing = 2 external('EI_CALL_BACK', 'ID_CHARACTER_SELECT', m, ...) end\n"
    "function Input(name)\n"
    "  if closing > 0 then return end\n"
    "  if name == 'DECIDE' then send('GO_NEXT', position)\n"
    "  elseif name == 'CANCEL' then send('GO_BACK')\n"
    "  elseif name == 'ABORT' then send('ABORT') end\n"
    "end\n"
    "function onFrame()\n"
    "  if closing > 0 then closing = closing - 1\n"
    "    if closing == 0 then external('EI_CALL_BACK', 'ID_CHARACTER_SELECT', 'MSG_FINISHED') end\n"
    "  end\n"
    "end\n";
inline constexpr const char* kInstantTasksScript =
    "stage(1280, 720, 60)\n"
    "function SetLanguage(code) end\nfunction ClearAllTask() end\nfunction SetTask(...) end\n"
    "function UpdateTasks() end\n"
    "function SetAction(a) external('onEndAction', a == 0 and 'fadein' or 'fadeout') end\n";

// The panels' archives with those movies, as the game reads them with no option data (both
// editions off) and the earlier trial set.
inline void WritePanelArchives(const Prelk::Testing::TempDir& dir) {
    auto write = [&dir](const char* path, const std::vector<Eva::EmBundleEntry>& entries) {
        const std::string bundle = Eva::EmWriteBundle(entries);
        const std::vector<uint8_t> packed = Eva::EmPackEmz(bundle.data(), bundle.size());
        dir.Write(path, std::string(packed.begin(), packed.end()));
    };
    write("ui/pause_menu/training_options.emz", {{"training_options.gfx", kInstantOptionsScript}});
    write("ui/command_list/command_list.emz", {{"command_list.gfx", kInstantListScript},
                                               {"view_description.gfx", kInstantViewScript},
                                               {"view_description_key.gfx", kInstantViewScript}});
    write("ui/common/simple_chara_select/simple_chara_select.emz",
          {{"simple_character_select.gfx", kInstantSelectScript}});
    write("ui/trial_mode/trial_pause_tasks.emz", {{"trial_pause_tasks.gfx", kInstantTasksScript}});
}

// The calls of that name a movie received, each as its arguments' texts.
inline std::vector<std::vector<std::string>> MovieCalls(const GFx::MovieHandle& movie, const char* name) {
    std::vector<std::vector<std::string>> out;
    const auto* log = movie.GetCallLog();
    if (log == nullptr) return out;
    for (const auto& e : *log)
        if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) out.push_back(e.args);
    return out;
}

// The command icons of the test container, registered.
inline void AcceptTestIcons(GameEvents::ImageArchive* icons) {
    const std::string container = GameEvents::Testing::CommandIconContainer();
    icons->AcceptCommandIcons(reinterpret_cast<const uint8_t*>(container.data()), container.size());
}

class PanelTest : public PauseMenuTest {
protected:
    void SetUp() override {
        PauseMenuTest::SetUp();
        options_.CreateSettings();
        Options() = &options_;
        SetRootOptionDataSource([] { return Options(); });
        Marks().clear();
        MenuServices services = GetMenuServices();
        services.showEditionMark = [](int32_t type) { Marks().push_back("show " + std::to_string(type)); };
        services.fadeOutEditionMark = [] { Marks().push_back("fade out"); };
        services.cancelEditionMark = [] { Marks().push_back("cancel"); };
        SetMenuServices(services);
    }
    void TearDown() override {
        SetRootOptionDataSource(nullptr);
        Options() = nullptr;
        PauseMenuTest::TearDown();
    }

    // The latest and the previous edition switched on or off.
    void SetEditions(bool latest, bool previous) {
        OptionDLC2Setting flags;
        flags.SetFlagByte(static_cast<uint8_t>((latest ? 0 : OptionDLC2Setting::kLatestEditionOff) |
                                               (previous ? 0 : OptionDLC2Setting::kPreviousEditionOff)));
        options_.SetEditionFlags(flags);
    }
    // A movie of its own table (movies of one table and name share their definition).
    GFx::MovieHandle PanelMovie(const std::string& script, const std::string& table,
                                const GFx::LoadOptionsHandle* images = nullptr) {
        const std::string& kept = panelScripts_.emplace_back(script);
        GFx::FileTableHandle files;
        GFx::FileTable::Create(&files);
        files->SetName(table);
        files->AddFile("m.gfx", kept.data(), static_cast<uint32_t>(kept.size()));
        tables_.push_back(files);
        GFx::MovieCreateParams params;
        params.loadOptions = images;
        GFx::MovieHandle movie;
        GFx::Manager::GetInstance()->CreateMovie(&movie, "m.gfx", files, &params, 0);
        return movie;
    }
    // What the movie was told, "name(args)" per call, without the test's own "Fire".
    static std::vector<std::string> Told(const GFx::MovieHandle& movie) {
        std::vector<std::string> out;
        const auto* log = movie.GetCallLog();
        if (log == nullptr) return out;
        for (const auto& e : *log) {
            if (e.kind != GFxKit::CallLogEntry::kInvoke || e.name == "Fire") continue;
            std::string line = e.name + "(";
            for (size_t i = 0; i < e.args.size(); ++i) line += (i ? "," : "") + e.args[i];
            out.push_back(line + ")");
        }
        return out;
    }
    static GFx::Value Fire(const GFx::MovieHandle& movie, const GFx::ValueArray& args) {
        GFx::Value r;
        movie.Invoke("Fire", args, &r);
        return r;
    }
    // What the observer was told since the last look.
    std::vector<int32_t> Notices() {
        std::vector<int32_t> out;
        out.swap(observer.kinds);
        return out;
    }
    static std::vector<std::string>& Marks() {
        static std::vector<std::string> marks;
        return marks;
    }
    static OptionData*& Options() {
        static OptionData* options = nullptr;
        return options;
    }

    OptionData options_;
    Game::Testing::ScriptedPads& pads = pads_.pads;

private:
    std::list<std::string> panelScripts_;
};

}  // namespace Prelk::Game::Pause::Testing
