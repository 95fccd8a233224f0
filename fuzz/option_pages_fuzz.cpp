// libFuzzer target for the option pages' movie callbacks: a program of calls into the real
// display, sound, voice and HUD position pages (each over a scripted movie) with argument lists
// of any shape (numbers including NaN, the infinities and 1e300, strings, booleans, none, too
// few or too many), mixed with page steps under a fuzzed pad (the "X" reset, the "Y" preset).
// Afterwards every record of the working copy passes its own check, the HUD position lies in
// the page's ranges, the display page left the edition bits alone, and every answer is one the
// pages give.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "scenes/menu/option_display.h"
#include "scenes/menu/option_hud.h"
#include "scenes/menu/option_sound.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries_test_support.h"

namespace {

using namespace Prelk;
using Prelk::Fuzz::Check;

// A movie that answers every call the pages make.
constexpr const char* kMovie =
    "stage(1280, 720, 60)\n"
    "function SetParameters(...) end\n"
    "function SetInitialIndex(n) return n end\n"
    "function SetLockInfo(b) end\n"
    "function SetAspect(a) end\n"
    "function Communicate(a, b) end\n"
    "function Input(k) end\n"
    "function GetState() return state end\n"
    "function GetExitCode() return code end\n"
    "function GetDynWndItemIndex() return item end\n";

// Most values sit in pairs on either side of a limit checked after the run: 999 and 1000 for X,
// 249 and 250 for Y, 1199 and 1200 for Z. 2.9 has a fraction to lose and 1e300 fits no integer
// type, so a page that converts a number has to cope with both.
constexpr double kNumbers[] = {0, 1, 2, 5, 9, 10, 11, 45, 46, -1, 2.9, -249, -250, 999, 1000,
                               1199, 1200, -999, -1000, 249, 250, 1e300, -1e300};
constexpr const char* kStrings[] = {"3", "", "STATE_HUD_ADJUST_UPPER", "STATE_HUD_ADJUST_LOWER",
                                    "STATE_HUD_SELECT_FROM_UPPER", "STATE_HUD_SELECT_FROM_LOWER"};
constexpr const char* kNames[] = {"DISPLAY_SETTING", "SOUND_SETTING", "VOICE_SETTING",
                                  "OPENAVI_ID", "HUD_SETTING", "MSG_STATE_CHANGE", "OTHER"};
constexpr const char* kStates[] = {"RUNNING", "EXITINGNOW", "SLEEPING", ""};
constexpr const char* kCodes[] = {"BACKTO_MENU", "GOTO_HUD", "GOTO_VOICE", "BACKTO_SOUND",
                                  "BACKTO_DISPLAY", "OTHER"};

// Two of the seven kinds lead to the number table, so finite numbers come up twice as often as any
// other kind. The remainders keep each byte pair usable: kind 9 becomes 2 and gives NaN, and kind
// 6 gives an empty value.
GFx::Value MakeValue(uint8_t kind, uint8_t pick) {
    switch (kind % 7) {
        case 0:
        case 1:
            return GFx::Value::Number(kNumbers[pick % std::size(kNumbers)]);
        case 2:
            return GFx::Value::Number(std::numeric_limits<double>::quiet_NaN());
        case 3:
            return GFx::Value::Number((pick & 1) ? std::numeric_limits<double>::infinity()
                                                 : -std::numeric_limits<double>::infinity());
        case 4:
            return GFx::Value(kStrings[pick % std::size(kStrings)]);
        case 5:
            return GFx::Value::Boolean(pick & 1);
        default:
            return GFx::Value();
    }
}

Game::ProgressData* progress = nullptr;
Game::Testing::ScriptedSource* pads = nullptr;
GFx::FileTableHandle files;

GFx::MovieHandle MakeMovie() {
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, "page.gfx", files, nullptr, 0);
    return movie;
}

// The type is tested first, so an answer that is no string fails even where "" is allowed.
bool Answer(const GFx::Value& v, std::initializer_list<const char*> allowed) {
    if (v.GetType() != GFx::Value::kString) return false;
    for (const char* a : allowed)
        if (v.GetString() == a) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GFx::Manager::GetInstance()->Initialize(nullptr);
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\fuzz");
    files->AddFile("page.gfx", kMovie, static_cast<uint32_t>(std::strlen(kMovie)));
    // Static because the pointer handed over here is used by every later input, long after this
    // function has returned.
    static Game::Testing::ScriptedSource source;
    pads = &source;
    Game::SetPadQuerySource(pads);
    // The pages make no sound here.
    GameEvents::SetOptionPreviewSink([](int32_t, int32_t) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game::ProgressData record;
    // The record outlives the input, so it is reset here; otherwise a result could depend on the
    // inputs run before it and not be repeatable.
    record.Reset();
    progress = &record;
    Game::SetRootProgressDataSource([] { return progress; });
    Game::OptionData options;
    options.CreateSettings();
    // Only bits 2 and 3 of the first byte are kept, so 0x3E gives 0xC. The value is compared again
    // after the run.
    const uint8_t editionBits = size > 0 ? static_cast<uint8_t>(data[0] & 0xC) : 0;
    Game::OptionDLC2Setting flags;
    flags.SetFlagByte(editionBits);
    options.SetEditionFlags(flags);
    // The pages take a pointer to the options, which are declared earlier and so are destroyed
    // after them.
    GameEvents::OptionUIDisplay display(&options);
    GameEvents::OptionUISound sound(&options);
    GameEvents::OptionUIVoice voice(&options);
    GameEvents::OptionUIHUD hud(&options);
    // The order matters: the index is the target number below, and the check on "VOICE_SETTING"
    // relies on the voice page being 2.
    GameEvents::OptionValuePage* pages[] = {&display, &sound, &voice};
    for (GameEvents::OptionValuePage* page : pages) {
        page->AdoptMovies(MakeMovie(), MakeMovie());
        page->Start();
    }
    hud.AdoptMovie(MakeMovie());
    hud.Start();
    // Byte 0 went to the edition bits. Each step then needs two bytes, its operation and its
    // count, which the loop condition guarantees.
    size_t at = 1;
    while (at + 1 < size) {
        // One byte makes several choices. 0x83 is 131: 131 % 5 picks page 1, the sound page, bit 7
        // asks for a frame, and (131 >> 3) % 6 is 4, the exit code "BACKTO_DISPLAY".
        const uint8_t op = data[at++];
        const size_t count = data[at++] % 12;
        GFx::ValueArray args;
        // Each argument uses two bytes. When the input runs out the list is simply shorter than
        // the count.
        for (size_t i = 0; i < count && at + 1 < size; ++i, at += 2)
            args.push_back(MakeValue(data[at], data[at + 1]));
        // 3 and 4 both mean the HUD page, which is not in the array because it is driven through
        // different calls.
        const size_t target = op % 5;
        // The count also picks the buttons: 0 to 3 alternate between 16 and 32, while 4 to 11 are
        // used directly as a bit mask, so 5 presses bits 0 and 2 together.
        if ((op & 0x80) != 0) {
            // A frame of the page under the pad, the movie in a fuzzed state.
            pads->pads.trigger[0] = count < 4 ? (16u << (count & 1)) : static_cast<uint32_t>(count);
            GFx::MovieHandle* movie = target < 3 ? pages[target]->GetMovie() : hud.GetMovie();
            movie->SetVariable("state", GFx::Value(kStates[count % std::size(kStates)]));
            movie->SetVariable("code", GFx::Value(kCodes[(op >> 3) % std::size(kCodes)]));
            // Without arguments the variable is left alone, so the movie keeps the item set by an
            // earlier frame.
            if (!args.empty()) movie->SetVariable("item", args[0]);
            if (target < 3)
                pages[target]->PostUpdate();
            else
                hud.Update();
            // The pad source is shared by all inputs, so a press left here would still be seen by
            // the next input's pages.
            pads->pads.trigger[0] = 0;
            continue;
        }
        const char* name = kNames[(op >> 3) % std::size(kNames)];
        const GFx::Value answer = target < 3 ? pages[target]->Dispatch(name, args)
                                             : hud.Dispatch(name, args);
        // The three value pages must answer "OPENAVI_ID" themselves. Elsewhere a page may give no
        // answer at all, but if it does answer, only the voice page may say "ERROR", and only to
        // its own setting.
        if (target < 3 && std::strcmp(name, "OPENAVI_ID") == 0)
            Check(Answer(answer, {"OK.", "ERROR"}));
        else if (target == 2 && std::strcmp(name, "VOICE_SETTING") == 0)
            Check(Answer(answer, {"", "ERROR"}));
        else if (answer.GetType() != GFx::Value::kNone)
            Check(Answer(answer, {""}));
        for (GameEvents::OptionValuePage* page : pages)
            Check(page->GetShownBar() == 0 || page->GetShownBar() == 1);
    }
    Check(options.GetSoundSetting()->IsValid());
    Check(options.GetDisplaySetting()->IsValid());
    Check(options.GetVoiceSetting()->IsValid());
    Check(options.GetEditionFlags()->IsValid());
    // Only the two seeded bits are compared; the display page may change the others.
    Check((options.GetEditionFlags()->GetFlagByte() & 0xC) == editionBits);
    const Game::OptionHUDPositionSetting* position = options.GetHUDPositionSetting();
    Check(position->IsValid());
    // The X and Y ranges mirror each other, -249 to 999 against -999 to 249, so swapping the two
    // or losing a sign shows up here.
    Check(position->GetX() >= -249 && position->GetX() <= 999);
    Check(position->GetY() >= -999 && position->GetY() <= 249);
    Check(position->GetZ() >= -599 && position->GetZ() <= 1199);
    for (GameEvents::OptionValuePage* page : pages) {
        const int32_t r = page->GetResult();
        Check(r == 0 || r == 8 || r == 9 || r == 10 || r == 11 || r == 13);
    }
    Check(hud.GetResult() == 0 || hud.GetResult() == 1);
    // The source is withdrawn before the pointer it returns is cleared. The pages and options are
    // still alive at this point and are destroyed at the return.
    Game::SetRootProgressDataSource(nullptr);
    progress = nullptr;
    return 0;
}
