// The whole game over the built sample data shows the title through its Flash movie: the movie
// is told the logo, the rating mark and the prompt language, is displayed through device
// callback 0 under the UI layer key of layer 0, draws the logo and the prompt's glyphs on the
// graphics device, and is told "SendDecide" when a start press is injected; the render thread
// plays the frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "engine/em_signature.h"
#include "input/pad_system.h"
#include "platform/afx_device.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "scene/event_controller.h"
#include "scenes/offline/game_title.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/input/xinput.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"
#include "data/save/save_data_controller.h"
#include "shim/audio/audio_kit.h"
#include "ui/message_box_util.h"
#include "ui/message_box_window.h"

namespace Prelk {
namespace {


float Word(const std::vector<uint32_t>& data, size_t i) {
    float f;
    std::memcpy(&f, &data[i], 4);
    return f;
}

class TitleMovieGameTest : public Testing::WholeGameTest {};

TEST_F(TitleMovieGameTest, TheTitleMovieIsToldDrawnAndDecided) {
    // The render thread plays the frames, so the movie's snapshots cross threads as in play.
    home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini", "[SYSTEM]\r\nRenderingThread=ON\r\n");
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    WinInput::XInputReset();
    WinInput::XInputPlug(0);

    std::vector<GFxKit::CallLogEntry> movieLog;
    bool displayListed = false;  // callback 0 under the UI key of layer 0
    bool logoDrawn = false;      // a 480 x 180 quad of the whole picture
    uint32_t mostGlyphs = 0;     // the largest run of glyph quads drawn
    int pressFrames = 0;
    bool decideHeld = false;
    bool leftTitle = false;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        GameEvents::GameTitleWin32* title = Testing::CurrentTitle();
        // Other threads create resources on the device while the frame is read: the log is
        // taken under its lock.
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        if (title == nullptr) {
            if (!movieLog.empty()) leftTitle = true;
            return;
        }
        if (title->GetMovie()->IsValid()) movieLog = *title->GetMovie()->GetCallLog();
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged != nullptr) {
            const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
            for (size_t i = 0; i + 1 < decoded.size(); ++i)
                if (decoded[i] == "key 3 33 12 0" && decoded[i + 1] == "Callback 0")
                    displayListed = true;
        }
        for (const D3D9::CallRecord& r : records) {
            if (r.call != D3D9::Call::DrawPrimitiveUP || r.data.size() < 14) continue;
            // Vertices: x y z rhw colour u v; the second vertex is the quad's top right.
            const float width = Word(r.data, 7) - Word(r.data, 0);
            const float u0 = Word(r.data, 5), u1 = Word(r.data, 12);
            if (r.args[1] == 2 && width == 480.0f && u0 == 0.0f && u1 == 1.0f) logoDrawn = true;
            // The prompt's glyphs, before the press brings the dialogs' texts: quads of a few
            // texels of a glyph-cache page, all drawn from the one page.
            if (u1 > u0 && u1 - u0 < 0.1f && pressFrames == 0)
                mostGlyphs = std::max(mostGlyphs, r.args[1] / 2);
        }
        // Start is pressed once the title waits for it, and let go again.
        if (title->IsWaitingForStart() && pressFrames < 4) {
            WinInput::XInputGamepad pad;
            pad.buttons = pressFrames < 2 ? WinInput::kXInputStart : 0;
            WinInput::XInputSetGamepad(0, pad);
            ++pressFrames;
        } else if (pressFrames > 0) {
            // The save data's questions are answered as a player would, with A pressed and let
            // go: the first start's question takes its cursor's button (no save data), then
            // the notice that saving is off.
            const GameEvents::MessageBoxUtil* box = GameEvents::RootEvent::GetMessageBox();
            WinInput::XInputGamepad pad;
            pad.buttons = box != nullptr && box->IsWaitingInput(0) && !decideHeld ? WinInput::kXInputA : 0;
            decideHeld = pad.buttons != 0;
            WinInput::XInputSetGamepad(0, pad);
        }
    };
    RunGame({}, 4000, onFrame);

    auto find = [&](const char* name) -> const GFxKit::CallLogEntry* {
        for (const auto& e : movieLog)
            if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == name) return &e;
        return nullptr;
    };
    const GFxKit::CallLogEntry* logo = find("SetTitleLogo");
    ASSERT_NE(logo, nullptr) << "the title movie was never told its logo";
    ASSERT_EQ(logo->args.size(), 2u);
    EXPECT_TRUE(logo->args[0] == "\"vrim_r\"" || logo->args[0] == "\"vrim_tm\"") << logo->args[0];
    EXPECT_EQ(logo->args[1], "\"disc\"");
    const GFxKit::CallLogEntry* esrb = find("SetESRB");
    ASSERT_NE(esrb, nullptr);
    EXPECT_EQ(esrb->args, std::vector<std::string>{"\"visible\""});
    const GFxKit::CallLogEntry* language = find("SetLanguagePressStart");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->args, std::vector<std::string>{"\"ENG\""});
    EXPECT_TRUE(displayListed) << "no display command under the title's UI key";
    EXPECT_TRUE(logoDrawn) << "the logo was not drawn";
    EXPECT_EQ(mostGlyphs, 16u) << "the prompt's glyphs (PRESS START BUTTON) were not drawn";
    EXPECT_NE(find("SendDecide"), nullptr) << "the start press did not reach the movie";
    EXPECT_TRUE(leftTitle);
}

// The title's own sounds in the audio kit's log: the cue ids set on players of the game sound
// effects' sheet (the sheet of the first cue 19), in order.
std::vector<int64_t> GameSeCues(const std::vector<std::string>& kitLog) {
    std::vector<int64_t> cues;
    long long sheet = -1;
    for (const std::string& line : kitLog) {
        long long s = 0, cue = 0;
        if (std::sscanf(line.c_str(), "PlayerSetCue %lld %lld", &s, &cue) != 2) continue;
        if (sheet < 0 && cue == 19) sheet = s;
        if (sheet >= 0 && s == sheet) cues.push_back(cue);
    }
    return cues;
}

TEST_F(TitleMovieGameTest, WithoutASignedInUserTheOverlayAsksAndNoGoesOnWithoutSaving) {
    WinInput::XInputReset();
    WinInput::XInputPlug(0);
    AudioKit::KitTest().logCalls = true;
    AudioKit::ClearKitLog();
    bool demoSeen = false;
    bool menuSeen = false;
    bool savingAtMenu = true;
    int32_t padAtTitleEnd = -1;
    std::string askedMovie;
    std::string askedText;
    int pressFrames = 0;
    int answerFrames = 0;
    const auto onFrame = [&](Afx::System&, uint64_t frame) {
        // Nobody is signed in on the platform.
        if (frame == 1) Steam::SteamTest::SetUserAvailable(false);
        const std::string scene = Testing::CurrentRootScene();
        if (scene == "DemoBattle") demoSeen = true;
        if (scene == "MainMenu" && !menuSeen) {
            menuSeen = true;
            savingAtMenu = Game::SaveDataController::GetInstance().IsSaveEnabled();
            Afx::System::GetInstance()->RequestExit(0);
        }
        GameEvents::GameTitleWin32* title = Testing::CurrentTitle();
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        if (title == nullptr || root == nullptr) return;
        // The main menu frees the devices again as it starts: the title's claim is seen at its
        // end.
        if (Pad::System* pads = Pad::System::GetInstance();
            pads != nullptr && title->GetSignInStep() == 9)
            padAtTitleEnd = pads->GetDevice(0);
        WinInput::XInputGamepad pad;
        if (title->IsWaitingForStart() && pressFrames < 4) {
            pad.buttons = pressFrames++ < 2 ? WinInput::kXInputStart : 0;
            WinInput::XInputSetGamepad(0, pad);
            return;
        }
        GameEvents::MessageBoxUtil* overlay = root->GetTopDialogService();
        if (overlay == nullptr || !overlay->IsWaitingInput(0) || answerFrames >= 4) return;
        if (askedText.empty()) {
            askedText = overlay->GetShownTextId();
            const GFx::MovieRecord* record = overlay->GetWindow()->GetWindowMovie()->GetRecord();
            askedMovie = record != nullptr ? record->url : "";
        }
        // "No" by the cancel button, pressed and let go.
        pad.buttons = answerFrames++ < 2 ? WinInput::kXInputB : 0;
        WinInput::XInputSetGamepad(0, pad);
    };
    RunGame({}, 4000, onFrame);
    const std::vector<int64_t> cues = GameSeCues(AudioKit::DecodeKitLog());
    AudioKit::KitTest().logCalls = false;

    EXPECT_EQ(askedText, "ID_DLG_0000");
    EXPECT_NE(askedMovie.find("msg_box_yesno.gfx"), std::string::npos) << askedMovie;
    EXPECT_TRUE(menuSeen) << "no was answered and the title did not go on";
    EXPECT_FALSE(savingAtMenu) << "without save data saving stays off";
    EXPECT_FALSE(demoSeen) << "the start press drops the prepared demo";
    EXPECT_EQ(padAtTitleEnd, 0) << "the pad that pressed start is player 1's";
    // The prompt's sound, then the press's; the dialog's own sounds come after.
    ASSERT_GE(cues.size(), 2u);
    EXPECT_EQ(cues[0], 19);
    EXPECT_EQ(cues[1], 1);
}

}  // namespace
}  // namespace Prelk
