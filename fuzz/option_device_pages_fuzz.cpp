// libFuzzer target for the option pages that act on the devices: a program of calls into the
// real controller and graphics pages (each over a scripted movie). The graphics page reads a
// fuzzed platform: a display-mode list of any length and sizes, a capability record with any
// anti-aliasing kinds, fuzzed current settings. Its "DISPLAY_SETTING" and the controller page's
// "CONTROLLER_SETTING" get argument lists of any shape (numbers including NaN, the infinities and
// 1e300, strings, booleans, none, too few or too many), as do the video-upload page's
// "YOUTUBE_SETTING", "RESET_TOKEN" and "OPENAVI_ID" (and every name reaches every page); page
// steps under a fuzzed pad (the restore, confirm and cancel buttons) come in between, and the
// platform's modes and capability record change under a running page. Afterwards the controller
// record passes its own check, the graphics page's indices lie inside its lists, every applied
// display mode is one of the list's, every applied multisample count is one of the table's, the
// video size is one of the two and the account's tokens are untouched (no question can be
// answered here), and every answer is one the pages give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/menu/option_ui_controller.h"
#include "data/records/option_data.h"
#include "data/records/option_settings.h"
#include "data/records/progress_data.h"
#include "fuzz_check.h"
#include "platform/afx_system.h"
#include "platform/graphics_profile.h"
#include "scenes/menu/option_gfx.h"
#include "scenes/menu/option_youtube.h"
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
    "function SetTitle(t) end\n"
    "function SetItemValue(r, v) end\n"
    "function SetItemName(r, v) end\n"
    "function SetCursorIndex(r) end\n"
    "function SwitchActivity() end\n"
    "function HasWndFadein() return true end\n"
    "function GetActivity() return active end\n"
    "function enterExit() end\n"
    "function Communicate(a, b) end\n"
    "function Input(k) end\n"
    "function GetState() return state end\n"
    "function GetExitCode() return code end\n";

constexpr double kNumbers[] = {0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 14, 15, -1, 2.9, -2, 255, 1e300,
                               -1e300, 2147483648.0, -2147483649.0};
constexpr const char* kStrings[] = {"1", "", "0", "ERROR", "OK."};
constexpr const char* kNames[] = {"CONTROLLER_SETTING", "DISPLAY_SETTING", "YOUTUBE_SETTING",
                                  "OPENAVI_ID", "RESET_TOKEN", "OTHER"};
constexpr const char* kAuthorization = "Bearer fuzz";
constexpr const char* kRefresh = "refresh fuzz";
constexpr const char* kStates[] = {"RUNNING", "EXITINGNOW", "SLEEPING", ""};
constexpr const char* kCodes[] = {"BACKTO_MENU", "OTHER", ""};
// The buttons the pages act on: restore defaults, confirm (assign), cancel, start, a direction.
constexpr uint32_t kButtons[] = {0, 16, 64, 128, 4096, 1, 2, 4, 8};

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

// The platform as the input makes it; everything applied is kept for the checks.
class FuzzedGfx final : public GameEvents::IGfxPlatform {
public:
    std::vector<Afx::DisplayMode> GetModes() override { return modes; }
    Afx::DeviceCaps GetCaps() override { return caps; }
    Afx::DisplaySettings GetCurrent() override { return current; }
    void Apply(const Afx::DisplaySettings& s) override {
        current = s;
        applied.push_back(s);
    }
    int32_t GetFrameRateMode() override { return frameRate; }
    void SetFrameRateMode(int32_t mode) override { frameRate = mode; }
    void SetWaitOnResetFailure(int32_t flag) override { waitFlag = flag; }
    bool IsDeviceLost() override { return lost; }
    int32_t GetDesktopWidth() override { return desktopWidth; }
    int32_t GetDesktopHeight() override { return desktopHeight; }
    void SetGameSpeed(float) override {}
    void SetSystemSpeed(float) override {}
    int32_t GetFrameStep16() override { return frameStep16; }
    void SaveConfiguration() override {}

    std::vector<Afx::DisplayMode> modes;
    Afx::DeviceCaps caps;
    Afx::DisplaySettings current;
    std::vector<Afx::DisplaySettings> applied;
    int32_t frameRate = Afx::kFrameRateFixed;
    int32_t waitFlag = 0;
    bool lost = false;
    int32_t desktopWidth = 1920;
    int32_t desktopHeight = 1080;
    int32_t frameStep16 = 1 << 16;
};

// Bytes taken from the input, zero once it is used up.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    bool More() const { return at_ + 1 < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

void FuzzPlatform(Reader& in, FuzzedGfx& gfx) {
    gfx.modes.clear();
    const size_t count = in.Byte() % 24;
    for (size_t i = 0; i < count; ++i) {
        // Small sizes repeat often, so that runs of one size with several rates come up.
        const uint8_t pick = in.Byte();
        Afx::DisplayMode m;
        m.width = (pick & 0x80) != 0 ? in.Word() : 640u + 128u * (pick & 7);
        m.height = (pick & 0x80) != 0 ? in.Word() : 480u + 96u * ((pick >> 3) & 7);
        m.refreshRate = static_cast<float>(in.Byte());
        m.reserved = pick;
        gfx.modes.push_back(m);
    }
    const uint16_t kinds = in.Word();
    for (int k = 0; k < GameEvents::kGfxAntiAliasKinds; ++k)
        gfx.caps.multiSample[k] = (kinds >> k) & 1;
    gfx.current.width = (in.Byte() & 1) != 0 && !gfx.modes.empty() ? gfx.modes[0].width : in.Word();
    gfx.current.height = !gfx.modes.empty() ? gfx.modes[0].height : in.Word();
    gfx.current.presentInterval = in.Byte() % 3;
    gfx.frameRate = static_cast<int8_t>(in.Byte()) % 4;
    gfx.frameStep16 = static_cast<int32_t>(in.Word()) << (in.Byte() & 3);
}

bool Answer(const GFx::Value& v, std::initializer_list<const char*> allowed) {
    if (v.GetType() != GFx::Value::kString) return false;
    for (const char* a : allowed)
        if (v.GetString() == a) return true;
    return false;
}

GFx::FileTableHandle files;
Game::Testing::ScriptedSource* pads = nullptr;

GFx::MovieHandle MakeMovie() {
    GFx::MovieHandle movie;
    GFx::Manager::GetInstance()->CreateMovie(&movie, "page.gfx", files, nullptr, 0);
    return movie;
}

// The longest lists the device gave while the page ran (the page keeps the lists it was last
// sent until it sends again).
struct Longest {
    size_t modes = 0;
    size_t kinds = 0;
    void Note(const FuzzedGfx& gfx) {
        modes = std::max(modes, gfx.modes.size());
        size_t n = 0;
        for (int k = 0; k < GameEvents::kGfxAntiAliasKinds; ++k) n += gfx.caps.multiSample[k] != 0;
        kinds = std::max(kinds, n);
    }
};

void CheckGfx(const GameEvents::OptionUIGfx& page, const Longest& longest) {
    const int32_t state = page.GetState();
    Check(state >= GameEvents::OptionUIGfx::kStateNew &&
          state <= GameEvents::OptionUIGfx::kStateLeaving);
    Check(page.GetShownBar() == 0 || page.GetShownBar() == 1);
    Check(page.GetVerticalSync(false) == 0 || page.GetVerticalSync(false) == 1);
    Check(page.GetVerticalSync(true) == 0 || page.GetVerticalSync(true) == 1);
    Check(page.GetCountdown() >= 0);
    // A resolution or anti-aliasing index is only ever one of a list's (or the first, before
    // any list had an entry).
    for (bool pending : {false, true}) {
        Check(page.GetResolution(pending) >= 0);
        Check(page.GetResolution(pending) == 0 ||
              static_cast<size_t>(page.GetResolution(pending)) < longest.modes);
        Check(page.GetAntiAlias(pending) >= 0);
        Check(page.GetAntiAlias(pending) == 0 ||
              static_cast<size_t>(page.GetAntiAlias(pending)) < longest.kinds);
    }
}

void CheckVideo(const GameEvents::OptionUIYoutube& page, const Game::OptionData& options) {
    Check(page.GetState() >= GameEvents::OptionUIYoutube::kStateNew &&
          page.GetState() <= GameEvents::OptionUIYoutube::kStateLeaving);
    Check(page.GetShownBar() == 0 || page.GetShownBar() == 1);
    const Game::OptionYoutubeSetting* account = options.GetYoutubeSetting();
    Check(account->GetState() == 1 || account->GetState() == 2);
    Check(std::strcmp(account->GetAuthorization(), kAuthorization) == 0);
    Check(std::strcmp(account->GetRefreshToken(), kRefresh) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GFx::Manager::GetInstance()->Initialize(nullptr);
    GFx::FileTable::Create(&files);
    files->SetName("ui\\option\\fuzz");
    files->AddFile("page.gfx", kMovie, static_cast<uint32_t>(std::strlen(kMovie)));
    static Game::Testing::ScriptedSource source;
    pads = &source;
    Game::SetPadQuerySource(pads);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game::ProgressData progress;
    progress.Reset();
    Game::SetRootProgressDataSource([] { return &progress; });
    GraphicsProfile::GetInstance().Reset();
    GameEvents::OptionUIGfx::ResetDeviceLost();
    GameEvents::OptionUIController::ResetCursorBlock();
    Reader in(data, size);
    FuzzedGfx gfx;
    FuzzPlatform(in, gfx);
    Longest longest;
    longest.Note(gfx);
    Game::OptionData options;
    options.CreateSettings();
    Game::OptionYoutubeSetting* account = options.GetYoutubeSetting();
    account->SetState(1 + (in.Byte() & 1));
    account->SetAuthorization(kAuthorization);
    account->SetRefreshToken(kRefresh);
    {
        GameEvents::OptionUIController controller(&options, in.Byte() & 1);
        GameEvents::OptionUIGfx graphics(&gfx);
        GameEvents::OptionUIYoutube video(&options);
        controller.AdoptMovie(MakeMovie());
        graphics.AdoptMovies(MakeMovie(), MakeMovie());
        video.AdoptMovies(MakeMovie(), MakeMovie());
        controller.Start();
        graphics.Start();
        video.Start();
        // The sizes the page may apply: the listed modes and the settings it was handed.
        std::vector<Afx::DisplayMode> listed = gfx.modes;
        listed.push_back({gfx.current.width, gfx.current.height, 0.0f, 0});
        while (in.More()) {
            const uint8_t op = in.Byte();
            const size_t count = in.Byte() % 16;
            GFx::ValueArray args;
            for (size_t i = 0; i < count && in.More(); ++i) {
                const uint8_t kind = in.Byte();
                args.push_back(MakeValue(kind, in.Byte()));
            }
            const bool toGfx = (op & 1) != 0;
            // Even operations go to the video page for one bit, the controller page otherwise.
            const bool toVideo = !toGfx && (count & 8) != 0;
            if ((op & 0xC0) == 0xC0) {
                // The device's list and capabilities change under the running page (a display
                // plugged in, a reset to another adapter); a lost device comes back or goes.
                FuzzPlatform(in, gfx);
                longest.Note(gfx);
                gfx.lost = (op & 2) != 0;
                for (const Afx::DisplayMode& m : gfx.modes) listed.push_back(m);
                listed.push_back({gfx.current.width, gfx.current.height, 0.0f, 0});
                continue;
            }
            if ((op & 0x80) != 0) {
                // A frame of a page under the pad, the movie in a fuzzed state.
                pads->pads.trigger[0] = kButtons[count % std::size(kButtons)];
                pads->pads.trigger[1] = kButtons[(op >> 2) % std::size(kButtons)];
                GFx::MovieHandle* movie = toGfx     ? graphics.GetMovie()
                                          : toVideo ? video.GetMovie()
                                                    : controller.GetMovie();
                movie->SetVariable("state", GFx::Value(kStates[count % std::size(kStates)]));
                movie->SetVariable("code", GFx::Value(kCodes[(op >> 3) % std::size(kCodes)]));
                movie->SetVariable("active", GFx::Value::Boolean((op & 2) != 0));
                if (toGfx) {
                    graphics.PostUpdate();
                } else if (toVideo) {
                    video.PostUpdate();
                } else {
                    controller.Update();
                    controller.PostUpdate();
                }
                pads->pads.trigger[0] = pads->pads.trigger[1] = 0;
                CheckGfx(graphics, longest);
                CheckVideo(video, options);
                continue;
            }
            const char* name = kNames[(op >> 2) % std::size(kNames)];
            // The page of the call: the graphics page for odd operations, else the video page
            // when the operation's bit 6 is set, else the controller page.
            const int page = toGfx ? 1 : (op & 0x40) != 0 ? 2 : 0;
            const GFx::Value answer = page == 1   ? graphics.Dispatch(name, args)
                                      : page == 2 ? video.Dispatch(name, args)
                                                  : controller.Dispatch(name, args);
            const std::string called = name;
            if (page == 2 && (called == "YOUTUBE_SETTING" || called == "RESET_TOKEN"))
                Check(Answer(answer, {""}));
            else if (page == 2 && called == "OPENAVI_ID")
                Check(Answer(answer, {"OK.", "ERROR"}));
            else if (called == (page == 1 ? "DISPLAY_SETTING" : "CONTROLLER_SETTING") && page != 2)
                Check(Answer(answer, {""}));
            else
                Check(answer.GetType() == GFx::Value::kNone);
            CheckVideo(video, options);
            Check(options.GetControllerSetting()->IsValid());
            CheckGfx(graphics, longest);
        }
        // Every mode a confirm, a revert or a frame-rate change applied is one the device listed
        // (or the settings the page was handed), with a multisample count of the table.
        for (const Afx::DisplaySettings& s : gfx.applied) {
            bool known = false;
            for (const Afx::DisplayMode& m : listed)
                known = known || (m.width == s.width && m.height == s.height);
            Check(known);
            bool table = false;
            for (const GameEvents::GfxAntiAliasKind& k : GameEvents::kGfxAntiAliasTable)
                table = table || (k.samples == s.multiSampleCount &&
                                  static_cast<uint32_t>(k.quality) == s.coverageSamples);
            Check(table || s.multiSampleCount == 1);
        }
        graphics.UnloadResources();
        Check(gfx.waitFlag == 0);
        controller.UnloadResources();
        video.UnloadResources();
        CheckVideo(video, options);
    }
    Check(options.GetControllerSetting()->IsValid());
    Game::SetRootProgressDataSource(nullptr);
    return 0;
}
