// The whole game over the built sample data with the user-text movie and the title's scene
// helpers: the root scene has loaded the user-text movie before the title, a user text made at
// the title takes its rectangle from the movie, the title's draw-text manager draws its glyphs
// through device callback 1, injected pads reach the title movie as named inputs, and in the
// attract demo's battle the user-text movie is drawn by pass hook 0 under the user-text key,
// keeping its viewport, inside the "Versatile" pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "platform/afx_device.h"
#include "platform/afx_system.h"
#include "render/core/em_render_state_test_support.h"
#include "render/passes/render_pass.h"
#include "scene/event_controller.h"
#include "scenes/offline/game_title.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/input/xinput.h"
#include "ui/user_resource.h"

namespace Prelk {
namespace {

Event::EventBase* CurrentScene() {
    GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
    if (root == nullptr || root->GetChildController() == nullptr) return nullptr;
    return root->GetChildController()->GetCurrentEvent();
}


// The keep-viewport word of the first display command under the sort key; -1 for none.
int32_t DisplayKeepUnder(const Afx::CommandArena& arena, uint32_t sortKey) {
    const uint32_t* words = arena.GetWords();
    const uint32_t total = arena.GetWordCount();
    for (const Afx::CommandListEntry* e = arena.GetListBegin(); e != arena.GetListEnd(); ++e) {
        if (e->sortKey != sortKey) continue;
        for (uint32_t i = e->wordOffset; i < total;) {
            const uint32_t size = Afx::CommandSize(words[i]);
            if (words[i] == Afx::kCommandEndWord || size == 0) break;
            if (Afx::CommandOpcode(words[i]) == Afx::CommandOp::kCallback && words[i + 1] == 0 &&
                i + size + 2 < total)
                return static_cast<int32_t>(words[i + size + 2]);
            i += size;
        }
    }
    return -1;
}

class UserTextGameTest : public Testing::WholeGameTest {};

TEST_F(UserTextGameTest, UserTextsTextManagersAndNamedInputsReachTheScreen) {
    D3D9::ResetTestMachine();
    D3D9::TestMachine().callLog = true;
    WinInput::XInputReset();
    WinInput::XInputPlug(0);

    bool userTextReadyAtTitle = false;
    std::vector<int32_t> userTextRect;
    Game::UserTextHandle userText;
    GFx::TextHandle versionText;
    bool textCommandListed = false;  // callback 1 under the title's text key
    bool versionGlyphsDrawn = false;  // seven glyph quads in the text colour
    std::vector<std::string> inputs;
    int titleFrames = 0;
    bool drawingEnabled = false;
    int32_t battleKeep = -1;
    bool versatileListed = false;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        D3D9::Device* device = Afx::Device::GetInstance().GetD3DDevice();
        const std::vector<D3D9::CallRecord> records =
            device != nullptr ? device->Log().Take() : std::vector<D3D9::CallRecord>{};
        GameEvents::RootEvent* root = GameEvents::RootEvent::GetInstance();
        Game::UserResource* users = root != nullptr ? root->GetUserResource() : nullptr;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (GameEvents::GameTitleWin32* title = Testing::CurrentTitle()) {
            ++titleFrames;
            if (titleFrames == 2 && users != nullptr) {
                userTextReadyAtTitle = users->IsUserTextReady();
                users->FormatUserText(&userText, false, "center", "%s", "PLAYER ONE");
                if (userText) {
                    const int32_t* r = static_cast<Game::UserText*>(userText.get())->GetRect();
                    userTextRect.assign(r, r + 4);
                }
                const float rect[4] = {0, 0, 1185, 530};
                title->GetTextManager(0)->CreateText(&versionText, "VER 1.00", rect);
            }
            if (merged != nullptr) {
                const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
                for (size_t i = 0; i + 1 < decoded.size(); ++i)
                    if (decoded[i] == "key 3 33 12 1" && decoded[i + 1] == "Callback 1")
                        textCommandListed = true;
            }
            for (const D3D9::CallRecord& r : records) {
                if (r.call != D3D9::Call::DrawPrimitiveUP || r.data.size() < 7) continue;
                if (r.args[1] == 14 && r.data[4] == 0xFFEB6ADCu) versionGlyphsDrawn = true;
            }
            // Down, then the left shoulder, each pressed for two frames, once the prompt waits.
            if (title->IsWaitingForStart() && titleFrames < 200) {
                WinInput::XInputGamepad pad;
                const int step = titleFrames % 8;
                pad.buttons = step < 2 ? WinInput::kXInputDpadDown
                              : step >= 4 && step < 6 ? WinInput::kXInputLeftShoulder
                                                      : 0;
                WinInput::XInputSetGamepad(0, pad);
            }
            // The attract loop comes back to a new title: the first one's log is the one kept.
            std::vector<std::string> heard;
            if (title->GetMovie()->IsValid())
                for (const GFxKit::CallLogEntry& e : *title->GetMovie()->GetCallLog())
                    if (e.kind == GFxKit::CallLogEntry::kInvoke && e.name == "Input")
                        heard.push_back(e.args.at(0));
            if (heard.size() > inputs.size()) inputs = heard;
            return;
        }
        Event::EventBase* scene = CurrentScene();
        if (scene == nullptr || std::strcmp(scene->GetName(), "DemoBattle") != 0 ||
            users == nullptr)
            return;
        // The battle switches the drawing on through its passes-ready hook; the test only waits
        // for a frame after the passes exist.
        if (!drawingEnabled && RenderPass::GetPassCount() > 0) {
            drawingEnabled = true;
            return;
        }
        if (!drawingEnabled || merged == nullptr || battleKeep >= 0) return;
        battleKeep = DisplayKeepUnder(*merged, Game::kUserTextSortKey);
        const std::vector<std::string> decoded = Eva::Testing::DecodeArena(*merged);
        const std::vector<std::string> versatile =
            Eva::Testing::ListsOf(decoded, 0, RenderPass::kGroupVersatile);
        for (const std::string& line : versatile)
            if (line.rfind("RenderTarget", 0) == 0) versatileListed = true;
    };
    RunGame({}, 4000, onFrame);

    EXPECT_TRUE(userTextReadyAtTitle) << "the root scene let the title start before the user text";
    ASSERT_EQ(userTextRect.size(), 4u) << "no user text was made";
    // "PLAYER ONE" in slot 0 of the sample movie: ten cells of 12 pixels, centred on 1024.
    EXPECT_EQ(userTextRect, (std::vector<int32_t>{452, 0, 572, 20}));
    EXPECT_TRUE(textCommandListed) << "no text display under the title's text key";
    EXPECT_TRUE(versionGlyphsDrawn) << "the version text's glyphs were not drawn";
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "\"DOWN\""), inputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "\"L1\""), inputs.end());
    EXPECT_TRUE(drawingEnabled) << "the demo battle was not reached";
    EXPECT_EQ(battleKeep, 1) << "the user-text movie was not drawn under its key, keeping its viewport";
    EXPECT_TRUE(versatileListed) << "the Versatile pass drew nothing";
}

}  // namespace
}  // namespace Prelk
