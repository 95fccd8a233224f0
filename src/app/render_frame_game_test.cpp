// The whole game over the built sample data records every frame in the renderer's frame order:
// the frame's start with the blend sub-groups of layers 0 to 3, the passes' view preparation,
// then the frame defaults (the shader globals' reset, depth, blending, culling, the viewport)
// before any scene draws. A frame of the title and a frame of the attract demo's battle are
// decoded from the merged frame the platform is about to play; the battle's frames hold its 47
// render passes, which play in sort-group order, and the fighters' skinned triangle lists with
// their palettes and material states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/root_event.h"
#include "app/whole_game_test_support.h"
#include "autotest/test_system.h"
#include "battle/base/unit.h"
#include "battle/fighter/actor/chara_actor.h"
#include "battle/fighter/actor/chara_draw.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/fighter/body/fighter_rig.h"
#include "battle/system/battle_system.h"
#include "engine/em_signature.h"
#include "platform/afx_device_graphics.h"
#include "platform/afx_frame_graphics.h"
#include "platform/afx_system.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_state_test_support.h"
#include "render/passes/render_canvas.h"
#include "render/passes/render_pass.h"
#include "scene/event_controller.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_test_api.h"
#include "shim/win/message_box.h"
#include "shim/win/window.h"
#include "testsupport/sample_data.h"
#include "testsupport/temp_dir.h"

namespace Prelk {
namespace {

using Lines = std::vector<std::string>;

constexpr uint64_t kDemoFrames = Testing::kDemoSuiteFrames;

// The main scene's sort group once the passes' view preparation has run (group 0 before it, in
// the first frame).
constexpr int kMainGroup = 12;

// The keys of the frame's start as the game records them: the list opened under key 0, then per
// layer the heads and tails of sub-groups 6, 7 and 5 of the main scene's group, each layer
// followed by the list the drawing goes on in.
Lines FrameStartKeys(int group) {
    const std::string main = "key 0 " + std::to_string(group) + " 0 0";
    Lines keys = {"key 0 0 0 0"};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string l = "key " + std::to_string(layer) + " " + std::to_string(group) + " ";
        for (const char* sub : {"6 0", "6 1048575", "7 0", "7 1048575", "5 0", "5 1048575"})
            keys.push_back(l + sub);
        keys.push_back(main);
    }
    return keys;
}

// Where the frame's start begins in the decoded frame (its key lines in a row, each head list
// switching its blending on), and the frame defaults after it; an empty string when it holds.
std::string CheckFrameOrder(const Lines& decoded) {
    Lines keys;
    std::vector<size_t> at;
    for (size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i].rfind("key ", 0) == 0) {
            keys.push_back(decoded[i]);
            at.push_back(i);
        }
    const Lines expectedHead = {"VsBool 0 1: 0", "VsBool 3 1: 0", "VsFloat 46 1: 0 0 0 1"};
    auto listAt = [&](size_t k) {
        const size_t first = at[k] + 1;
        const size_t end = k + 1 < at.size() ? at[k + 1] : decoded.size();
        return Lines(decoded.begin() + static_cast<std::ptrdiff_t>(first),
                     decoded.begin() + static_cast<std::ptrdiff_t>(end));
    };
    for (size_t k = 0; k < keys.size(); ++k) {
        Lines start = FrameStartKeys(kMainGroup);
        if (k + start.size() > keys.size() ||
            !std::equal(start.begin(), start.end(),
                        keys.begin() + static_cast<std::ptrdiff_t>(k))) {
            start = FrameStartKeys(0);
            if (k + start.size() > keys.size() ||
                !std::equal(start.begin(), start.end(),
                            keys.begin() + static_cast<std::ptrdiff_t>(k)))
                continue;
        }
        // Then the passes' view preparation (the low-resolution groups' own blend sub-groups
        // among its lists), then the defaults: the first list under (0, 0, 0, 0) that starts
        // with the shader globals' reset and holds the states and the viewport before anything
        // else is drawn.
        size_t defaults = k + start.size();
        bool prepared = false;
        for (; defaults < keys.size(); ++defaults) {
            if (keys[defaults] == "key 0 26 6 0" || keys[defaults] == "key 0 27 6 0")
                prepared = true;
            if (keys[defaults] != "key 0 0 0 0") continue;
            const Lines list = listAt(defaults);
            if (list.size() >= expectedHead.size() &&
                std::equal(expectedHead.begin(), expectedHead.end(), list.begin()))
                break;
        }
        if (defaults >= keys.size()) return "no frame defaults after the frame's start";
        if (!prepared) return "no view preparation between the frame's start and its defaults";
        const Lines list = listAt(defaults);
        if (list.size() < 21) {
            std::string shown;
            for (size_t i = 0; i < list.size() && i < 8; ++i) shown += " | " + list[i];
            return "the frame defaults are short:" + shown;
        }
        const Lines states(list.begin() + 16, list.begin() + 21);
        const Lines expectedStates = {"ZEnable 1", "ZWrite 1", "Blend 0 0x01220122", "Cull 3"};
        if (!std::equal(expectedStates.begin(), expectedStates.end(), states.begin()) ||
            states[4].rfind("Viewport ", 0) != 0)
            return "the frame defaults' states are out of order";
        return "";
    }
    return "no frame start";
}

class RenderFrameGameTest : public Testing::WholeGameTest {};

TEST_F(RenderFrameGameTest, EveryFrameOfTheAttractLoopFollowsTheFrameOrder) {
    uint64_t framesChecked = 0;
    std::vector<std::string> faults;
    Lines titleFrame;
    Lines battleFrame;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        // The merged frame waits for the render thread, which is idle until the next frame.
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        ++framesChecked;
        const std::string fault = CheckFrameOrder(decoded);
        if (!fault.empty() && faults.size() < 5)
            faults.push_back("frame " + std::to_string(frame) + ": " + fault);
        const std::string scene = Testing::CurrentRootScene();
        if (scene == "Title" && titleFrame.empty()) titleFrame = decoded;
        // A battle frame in which the fighters draw (their stencil passes are on).
        if (scene == "DemoBattle" && battleFrame.empty() &&
            std::find(decoded.begin(), decoded.end(), "StencilEnable 1") != decoded.end())
            battleFrame = decoded;
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    EXPECT_GT(framesChecked, 100u);
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_FALSE(titleFrame.empty()) << "no title frame";
    ASSERT_FALSE(battleFrame.empty()) << "no battle frame with the fighters drawn";
    for (const Lines* frame : {&titleFrame, &battleFrame}) {
        EXPECT_EQ(CheckFrameOrder(*frame), "");
        // The head lists switch their blending on; layer 3's subtractive head, for one.
        const Lines layer3 = Eva::Testing::ListsOf(*frame, 3, kMainGroup);
        const auto head = std::find(layer3.begin(), layer3.end(), "key 3 12 7 0");
        ASSERT_NE(head, layer3.end());
        ASSERT_LT(head + 1, layer3.end());
        EXPECT_EQ(*(head + 1), "Blend 0 0x02650265");
    }
}

// The draws of the lists under layer 3, sub-group 14 (any group): where the application puts
// the letterbox, over everything else of the frame.
Lines LetterboxDraws(const Lines& decoded) {
    Lines draws;
    bool inside = false;
    for (const std::string& line : decoded) {
        if (line.rfind("key ", 0) == 0) {
            unsigned layer = 0, group = 0, subGroup = 0, order = 0;
            inside = std::sscanf(line.c_str(), "key %u %u %u %u", &layer, &group, &subGroup,
                                 &order) == 4 &&
                     layer == 3 && subGroup == 14;
            continue;
        }
        if (inside && line.rfind("Draw", 0) == 0) draws.push_back(line);
    }
    return draws;
}

// A 5:4 screen gets two black bars over the 16:9 picture in every frame of the title and of the
// attract demo's battle (a 16:9 screen, the other whole-game runs, gets none: the bars' rule
// has its own cases beside the application).
TEST_F(RenderFrameGameTest, AFiveByFourScreenDrawsTheLetterboxBarsOverEveryFrame) {
    home_.Write("Documents/TARSIL/XKOVRAIVII/config.ini", "[DISPLAY]\r\nResolution=1280x1024\r\n");

    struct Count {
        int32_t frames = 0;
        int32_t withBars = 0;
    };
    std::map<std::string, Count> scenes;
    // Loading decides how many frames pass before the title, more on a loaded machine: the run
    // ends after a stretch of the demo battle, not after a fixed count of frames.
    constexpr int32_t kBattleFrames = 300;
    const auto onFrame = [&](Afx::System& platform, uint64_t frame) {
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const std::string scene = Testing::CurrentRootScene();
        Count& count = scenes[scene];
        ++count.frames;
        if (LetterboxDraws(Eva::Testing::DecodeArena(*merged)).size() == 2) ++count.withBars;
        if (scene == "DemoBattle" && count.frames == kBattleFrames)
            Win::WindowTest::SetCloseAfterFrames(frame + 1);
    };
    RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    for (const char* scene : {"Title", "DemoBattle"}) {
        SCOPED_TRACE(scene);
        EXPECT_GT(scenes[scene].frames, 0);
        EXPECT_EQ(scenes[scene].withBars, scenes[scene].frames);
    }
}

std::string PassKey(const RenderPass::Pass& p) {
    return "key 0 " + std::to_string(p.sortGroup) + " " + std::to_string(p.sortSubGroup) + " 0";
}

TEST_F(RenderFrameGameTest, TheDemoBattleDrawsItsPassesInSortGroupOrder) {
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t targetsBefore = kNone;
    uint32_t targetsAfter = kNone;
    bool battleSeen = false;
    Lines battleFrame;
    std::vector<const RenderPass::Pass*> passes;
    uint32_t hookKeys[13] = {};
    int32_t versatileOn = 0;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        const std::string scene = Testing::CurrentRootScene();
        const uint32_t targets = Eva::EmTextureManager::GetInstance()->GetUsedCount();
        if (scene != "DemoBattle") {
            if (!battleSeen && scene == "Title") targetsBefore = targets;
            if (battleSeen && targetsAfter == kNone) targetsAfter = targets;
            return;
        }
        battleSeen = true;
        if (!battleFrame.empty()) return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        // A frame with the final pass and the fighters drawn.
        if (std::find(decoded.begin(), decoded.end(), "key 0 33 0 0") == decoded.end() ||
            std::find(decoded.begin(), decoded.end(), "StencilEnable 1") == decoded.end())
            return;
        battleFrame = Testing::SortedByKey(decoded);
        for (int32_t i = 0; i < RenderPass::GetPassCount(); ++i)
            passes.push_back(RenderPass::GetPass(i));
        versatileOn = RenderPass::IsVersatilePassEnabled();
        auto* chara = dynamic_cast<Game::Battle::Chara::Unit*>(
            Game::Battle::System::GetInstance()->GetUnit(Game::Battle::kUnitChara));
        if (chara != nullptr)
            std::copy(std::begin(chara->GetRenderRecord().passKeys),
                      std::end(chara->GetRenderRecord().passKeys), hookKeys);
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);

    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_FALSE(battleFrame.empty()) << "no battle frame with its passes";
    // The battle's 47 passes, each opening its list in the played frame ("Versatile" only while
    // the UI layer has it on); the played order of their lists is their sort groups' order.
    ASSERT_EQ(passes.size(), 47u);
    EXPECT_STREQ(passes.front()->name, "Versatile");
    EXPECT_STREQ(passes.back()->name, "ColorFilter");
    auto drawn = [&](const RenderPass::Pass* p) {
        // "ChangeBlurGlarePrio" records nothing.
        return p->sortGroup >= 0 && (versatileOn != 0 || std::string(p->name) != "Versatile");
    };
    std::vector<size_t> where;
    for (const RenderPass::Pass* p : passes) {
        if (!drawn(p)) continue;
        const auto at = std::find(battleFrame.begin(), battleFrame.end(), PassKey(*p));
        ASSERT_NE(at, battleFrame.end()) << p->name;
        where.push_back(static_cast<size_t>(at - battleFrame.begin()));
    }
    std::vector<const RenderPass::Pass*> byGroup;
    for (const RenderPass::Pass* p : passes)
        if (drawn(p)) byGroup.push_back(p);
    std::vector<size_t> order(byGroup.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return where[a] < where[b]; });
    for (size_t i = 1; i < order.size(); ++i) {
        const RenderPass::Pass* a = byGroup[order[i - 1]];
        const RenderPass::Pass* b = byGroup[order[i]];
        EXPECT_LE(a->sortGroup * 16 + static_cast<int32_t>(a->sortSubGroup),
                  b->sortGroup * 16 + static_cast<int32_t>(b->sortSubGroup))
            << a->name << " plays before " << b->name;
    }
    // "ColorFilter" last of them, onto the back buffer.
    const Lines final = Eva::Testing::ListsOf(battleFrame, 0, 33);
    EXPECT_NE(std::find(final.begin(), final.end(), "RestoreDefaultTargets"), final.end());
    EXPECT_EQ(
        *std::max_element(where.begin(), where.end()),
        static_cast<size_t>(std::find(battleFrame.begin(), battleFrame.end(), "key 0 33 0 0") -
                            battleFrame.begin()));
    // The fighters drew in their passes: hooks 5 and 6 in the shadow passes, 9 in the velocity
    // pass.
    EXPECT_EQ(hookKeys[5], Eva::EmPackSortKey({0, 4, 1, 0}));
    EXPECT_EQ(hookKeys[6], Eva::EmPackSortKey({0, 4, 1, 0}));
    EXPECT_EQ(hookKeys[9], Eva::EmPackSortKey({0, 28, 1, 0}));
    // Models draw their triangle lists from the buffer pools with their materials: the frame
    // holds indexed draws, and before the first of them a material's shaders and a list's
    // buffers are set.
    const auto starts = [](const std::string& line, const char* prefix) {
        return line.rfind(prefix, 0) == 0;
    };
    size_t meshDraws = 0;
    bool vertexShader = false, pixelShader = false, stream = false, indices = false;
    bool readyAtFirstDraw = false;
    for (const std::string& line : battleFrame) {
        vertexShader = vertexShader || starts(line, "VertexShader");
        pixelShader = pixelShader || starts(line, "PixelShader");
        stream = stream || starts(line, "StreamSource");
        indices = indices || starts(line, "Indices");
        if (!starts(line, "DrawIndexedPrimitive") || starts(line, "DrawIndexedPrimitiveUP"))
            continue;
        if (meshDraws++ == 0) readyAtFirstDraw = vertexShader && pixelShader && stream && indices;
    }
    EXPECT_GT(meshDraws, 0u);
    EXPECT_TRUE(readyAtFirstDraw);
    // The battle's canvases went with it.
    ASSERT_NE(targetsBefore, kNone);
    ASSERT_NE(targetsAfter, kNone);
    EXPECT_EQ(targetsAfter, targetsBefore);
}

// The stage binds the background's shadow projection to sampler 6 in the main group and draws
// its props there; the fighters bind their second shadow map to the same sampler in their own
// groups, which play before the main group. Every draw of the main group therefore sees the
// projection on sampler 6 (had the fighters drawn under the main group's key, recorded after
// the stage, their map would replace it). The fighters' bodies draw in their group, before the
// stage.
TEST_F(RenderFrameGameTest, TheStageDrawsWithTheBackgroundProjectionOnItsSampler) {
    constexpr int32_t kProjectionCanvas = 5;  // "BG Proj"
    constexpr unsigned kFightersGroup = 9;    // "Chara1"
    const void* projection = nullptr;
    std::vector<const void*> atMainDraws;
    size_t fighterDraws = 0;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (!atMainDraws.empty() || Testing::CurrentRootScene() != "DemoBattle") return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        if (std::find(decoded.begin(), decoded.end(), "StencilEnable 1") == decoded.end()) return;
        const uint32_t handle = RenderPass::GetCanvasTexture(kProjectionCanvas);
        const Eva::EmRenderTarget* target = Eva::EmTextureManager::GetInstance()->GetTarget(handle);
        projection = target != nullptr ? target->texture : nullptr;
        unsigned group = 0;
        const void* bound = nullptr;
        for (const std::string& line : Testing::SortedByKey(decoded)) {
            unsigned layer = 0, sub = 0, order = 0, object = 0;
            if (std::sscanf(line.c_str(), "key %u %u %u %u", &layer, &group, &sub, &order) == 4)
                continue;
            if (std::sscanf(line.c_str(), "Texture 6 %u", &object) == 1)
                bound = merged->GetObject(object);
            if (line.rfind("DrawIndexedPrimitive ", 0) != 0) continue;
            if (group == RenderPass::kGroupMain) atMainDraws.push_back(bound);
            if (group == kFightersGroup) ++fighterDraws;
        }
    };
    EXPECT_EQ(RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame), 0) << "the demo suite";
    ASSERT_NE(projection, nullptr) << "no background projection canvas";
    ASSERT_FALSE(atMainDraws.empty()) << "no battle frame with draws in the main group";
    EXPECT_GT(fighterDraws, 0u) << "the fighters' bodies drew outside their group";
    size_t others = 0;
    for (const void* t : atMainDraws) others += t != projection ? 1 : 0;
    EXPECT_EQ(others, 0u) << "of " << atMainDraws.size()
                          << " draws of the main group, these saw another texture on sampler 6";
}

// The decoded frame's lists: each key's sub-group with the list's lines after its key.
struct KeyedList {
    unsigned subGroup = 0;
    Lines lines;
};
std::vector<KeyedList> KeyedLists(const Lines& decoded) {
    std::vector<KeyedList> lists;
    for (const std::string& line : decoded) {
        unsigned layer = 0, group = 0, sub = 0, order = 0;
        if (std::sscanf(line.c_str(), "key %u %u %u %u", &layer, &group, &sub, &order) == 4) {
            lists.push_back({sub, {}});
            continue;
        }
        if (!lists.empty()) lists.back().lines.push_back(line);
    }
    return lists;
}

// One triangle list of a fighter's skinned model as the frame must show it: the palette upload
// (three registers per bone from VS 104) and its indexed draw over the submesh's vertices.
struct SkinnedList {
    std::string material;
    std::string palette;
    std::string draw;
};

// The attract demo's fighters draw their skinned bodies: every triangle list of the sample
// model uploads its palette from VS 104 and draws indexed from 48-byte skinned vertices, with the
// render states its "#EMM" material asks for: the skin's 24-bone palette and anisotropic first
// sampler, the eyes cut out in sub-group 4, the hair's back faces and its diffuse parameter, the
// glow added in sub-group 6, the veil blended in sub-group 5 and drawn twice (back faces first),
// and a list no material of the set names drawn with the default program.
TEST_F(RenderFrameGameTest, TheDemoBattlesFightersDrawTheirSkinnedListsWithTheirMaterials) {
    Lines battleFrame;
    std::vector<SkinnedList> skinned;
    const auto onFrame = [&](Afx::System& platform, uint64_t) {
        if (!battleFrame.empty() || Testing::CurrentRootScene() != "DemoBattle") return;
        Afx::CommandArena* merged = Testing::MergedFrame(platform);
        if (merged == nullptr) return;
        const Lines decoded = Eva::Testing::DecodeArena(*merged);
        if (std::find(decoded.begin(), decoded.end(), "StencilEnable 1") == decoded.end()) return;
        const Eva::EmModel* fighterModel = Testing::FirstFighterModel();
        if (fighterModel == nullptr) return;
        const Eva::EmModelResource* model = fighterModel->GetResource();
        for (int32_t m = 0; m < model->GetMeshCount(); ++m) {
            const Eva::EmSubmeshView sub = model->GetMesh(m).Variant(0).Submesh(0);
            for (int32_t l = 0; l < sub.ListCount(); ++l) {
                const Eva::EmTriangleListView list = sub.List(l);
                skinned.push_back(
                    {list.Material(), "VsFloat 104 " + std::to_string(3 * list.PaletteSize()) + ":",
                     "DrawIndexedPrimitive 4 " + std::to_string(list.IndexCount() / 3) + " 0 " +
                         std::to_string(sub.VertexCount()) + " 0"});
            }
        }
        battleFrame = decoded;
    };
    const int32_t result = RunGame({"-runsuite", "demo"}, kDemoFrames, onFrame);
    EXPECT_EQ(result, 0) << "the demo suite";
    ASSERT_FALSE(battleFrame.empty()) << "no battle frame with the fighters drawn";

    struct Expected {
        const char* material;
        int32_t subGroup;  // -1: wherever the list before left the key
        Lines states;      // in the list before its draw
        bool twice;
    };
    const Expected expected[] = {
        {"Body_Skin", 0, {"SamplerAnisotropy 0 4"}, false},
        {"Eye_Main", 4, {"AlphaTest 1", "AlphaFunc 7 128"}, false},
        {"Hair_NoAlpha", 0, {"Cull 1", "VsFloat 65 1: 0.9 1 1 1"}, false},
        {"Glow_Emission", 6, {}, false},
        {"Env_Nega_Metal", 0, {}, false},
        {"Cloth_Veil", 5, {"Cull 2"}, true},
        {"Strap_Plain", -1, {}, false},
    };
    ASSERT_EQ(skinned.size(), std::size(expected));
    EXPECT_EQ(skinned.front().palette, "VsFloat 104 72:");  // the skin: 24 bones
    const std::vector<KeyedList> lists = KeyedLists(battleFrame);
    for (const SkinnedList& list : skinned) {
        const Expected* e = nullptr;
        for (const Expected& candidate : expected)
            if (list.material == candidate.material) e = &candidate;
        ASSERT_NE(e, nullptr) << list.material;
        // Both fighters draw the list (every roster code wears the sample model).
        int32_t drawn = 0;
        for (const KeyedList& keyed : lists) {
            if (e->subGroup >= 0 && keyed.subGroup != static_cast<unsigned>(e->subGroup)) continue;
            const Lines& l = keyed.lines;
            const auto starts = [](const std::string& line, const std::string& prefix) {
                return line.rfind(prefix, 0) == 0;
            };
            for (size_t p = 0; p < l.size(); ++p) {
                if (!starts(l[p], list.palette)) continue;
                const auto draw = std::find(l.begin() + static_cast<std::ptrdiff_t>(p), l.end(),
                                            list.draw);
                if (draw == l.end()) continue;
                const Lines before(l.begin(), draw);
                bool states = true;
                for (const std::string& state : e->states)
                    states = states && std::find(before.begin(), before.end(), state) != before.end();
                // Skinned vertices: position, normal, texture coordinates, blend indices, weights.
                const bool stream = std::any_of(before.begin(), before.end(), [&](const auto& s) {
                    return starts(s, "StreamSource 0 48 ");
                });
                // Drawn twice: back faces first ("Cull 2" just before), then front faces.
                const bool twice = !e->twice || (*(draw - 1) == "Cull 2" && draw + 2 < l.end() &&
                                                 *(draw + 2) == list.draw);
                if (states && stream && twice) ++drawn;
                break;
            }
        }
        EXPECT_GE(drawn, 2) << list.material << ": " << list.palette << " then " << list.draw;
    }
}

}  // namespace
}  // namespace Prelk
