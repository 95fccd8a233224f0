// Fighter drawing against short golden call sequences: one "CHARA DRAW" frame (as recorded and
// as its device states play on the graphics-device stand-in), the hidden fighter, the texture
// override without a texture list, the afterimage passes and their sort key, the outline
// constants, the alpha plane and the colour-curve record.
#include "battle/fighter/actor/chara_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/action/action_test_support.h"
#include "battle/base/fixed16.h"
#include "battle/fighter/actor/afterimage.h"
#include "battle/fighter/actor/afterimage_test_support.h"
#include "battle/fighter/actor/chara_frame_test_support.h"
#include "battle/fighter/items/item.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_test_support.h"
#include "render/assets/em_mesh_draw.h"
#include "render/assets/em_model.h"
#include "render/assets/em_model_instance.h"
#include "render/passes/render_pass.h"
#include "render/assets/em_model_source.h"
#include "render/core/em_render_state_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Game::Battle::Chara {
namespace {

using Log = std::vector<std::string>;

// Two afterimages that have shown a pose (delay 0, one step each).
struct Ghosts {
    Ghosts() {
        for (auto& a : images) {
            a->SetDelay(0);
            a->Step(0);
        }
    }
    Testing::GhostSource source{true};
    std::unique_ptr<Afterimage> images[2] = {std::make_unique<Afterimage>(&source, 0),
                                             std::make_unique<Afterimage>(&source, 1)};
};

const int kModel = 1, kMaterials = 2, kTextures = 3, kShadow = 4, kSkeleton = 5, kBones = 6;

FighterDrawView MakeFighter(int32_t player) {
    FighterDrawView f;
    f.playerIndex = player;
    f.model = &kModel;
    f.materials = &kMaterials;
    f.textureList = &kTextures;
    f.shadowModel = &kShadow;
    f.skeletonModel = &kSkeleton;
    f.skeletonMaterials = &kBones;
    f.waist[0] = player == 0 ? -1.0f : 1.0f;
    f.waist[1] = 1.0f;
    return f;
}

TEST(CharaDrawTest, OneFrameOfCharaDraw) {
    Ghosts ghosts;
    FighterDrawView f0 = MakeFighter(0);
    f0.afterimageModeA = true;
    f0.afterimages[0] = ghosts.images[0].get();
    f0.afterimages[1] = ghosts.images[1].get();
    FighterDrawView f1 = MakeFighter(1);
    f1.skeletonShown = true;
    f1.colorId = 10;
    f1.facing = 1;
    const FighterDrawView* fighters[2] = {&f0, &f1};
    ItemCollection items;
    CharaRenderRecord r;
    r.sortKey = {1, 5, 3, 77};
    int32_t drawCount = 4;
    RunCharaDrawTask(r, fighters, {true, &items, 2, 0.5f}, &drawCount);
    const std::string key = std::to_string(Eva::EmPackSortKey({1, 5, 3, 77}));
    const Log expected = {
        "group 8", "shadow map canvas 3 stage 7 filter 1", "shadow map canvas 4 stage 6 filter 2",
        "group 8", "object switch on", "depth 1 1 cull 4 colour 15 stencil 1 255 8 3",
        // fighter 1's skeleton
        "centre 1 1 0 0.5", "material override on", "texture override off", "draw skeleton model 1",
        "centre off", "overrides restored",
        // items while the fight is shown
        "colour constants zero", "draw items", "draw flags 0x50",
        // fighter 0's afterimages
        "group 13 afterimage", "texture override on", "centre -1 1 0 0.5",
        "group 13 stencil 250 mask 7", "draw afterimage 0", "group 14 stencil 248 mask 7",
        "draw afterimage 1", "overrides restored", "afterimage settings reset", "centre off",
        "sort key " + key,
        // then the fighters
        "group 9 stencil 1 252 7 3 colour 15 15", "fighter colours 0", "material override on",
        "texture override on", "lights mask 1", "object block", "centre -1 1 0 0.5", "fade neutral",
        "look 0 0 0 0", "draw model 0",
        "centre off", "overrides restored",
        "group 9 stencil 1 252 7 3 colour 15 15", "fighter colours 1", "outline 8 4 5 3",
        "material override on", "texture override on", "lights mask 2", "object block",
        "centre 1 1 0 0.5", "fade neutral", "look 0 0 0 0", "draw model 1", "centre off",
        "overrides restored",
        // the end of the frame: the fighters' last group, after every list of their bodies,
        // puts their colours back
        "group 11 draw 10 colour 15 stencil 0 0 8 1", "object colours default",
        "object switch off", "group 12 draw 0"};
    EXPECT_EQ(r.log, expected);
    EXPECT_EQ(drawCount, 5);
    EXPECT_EQ(r.drawFlags, 0u);
    EXPECT_FALSE(r.objectSwitch);
    EXPECT_EQ(r.materialOverride, nullptr);
    EXPECT_EQ(ghosts.images[1]->GetRenderRecord().drawCount, 1);

    // The smooth-shadow option filters light 0's map linearly.
    r.log.clear();
    RunCharaDrawTask(r, fighters, {true, &items, 2, 0.5f, true}, &drawCount);
    EXPECT_EQ(r.log[1], "shadow map canvas 3 stage 7 filter 2");

    // Fight not shown: the items come after the fighters.
    r.log.clear();
    RunCharaDrawTask(r, fighters, {false, &items, 2, 0.5f}, &drawCount);
    ASSERT_GE(r.log.size(), 5u);
    EXPECT_EQ(r.log[r.log.size() - 5], "draw items");
}

// The draw task's device states played on the graphics-device stand-in.
// The frame's start (its blend sub-groups, then depth, blending and culling), then the key the
// fighters draw under.
void BeginCharaFrame(Eva::EmRenderState* state) {
    state->BeginFrame();
    state->SetDepthState(1, 1);
    state->SetBlendState(0, Eva::kEmBlendOff);
    state->SetCullMode(Eva::kEmCullCounterClockwise);
    state->SetSortKeyParts(1, 5, 3, 77);
}

class CharaDrawDeviceTest : public Eva::Testing::PlayedFrameTest {
protected:
    static void StartCharaFrame() { BeginCharaFrame(State()); }
};

TEST_F(CharaDrawDeviceTest, OneFrameOfCharaDrawReachesTheDeviceInOrder) {
    Ghosts ghosts[2];
    FighterDrawView f0 = MakeFighter(0);
    f0.afterimageModeA = true;
    // Fighter 0 is drawn in colour 10, facing side 0, with its player's colour constants and a
    // special look.
    f0.colorId = 10;
    f0.colors = CharaColorConstants{{0.1f, 0.2f, 0.3f, 0.5f}, {1.5f, 1.25f, 0.0f, 0.0f},
                                    {0.7f, 0.8f, 0.0f, 0.0f}};
    const float look[4] = {0.0f, 0.55f, 0.65f, 0.0f};
    std::copy(std::begin(look), std::end(look), f0.lookValue);
    FighterDrawView f1 = MakeFighter(1);
    f1.afterimagePulse = true;
    f1.colors.color[3] = 0.5f;  // a rim factor the pulse raises
    // A hit flash runs for player 1: red, at three quarters.
    f1.fadeActive = true;
    const float flash[12] = {1.0f, 0.25f, 0.25f, 0.75f, 0.5f, 0.0f, 0.0f, 0.75f,
                             0.0f, 0.0f, 0.0f, 0.75f};
    std::copy(std::begin(flash), std::end(flash), f1.fade);
    for (int i = 0; i < 2; ++i) {
        f0.afterimages[i] = ghosts[0].images[i].get();
        f1.afterimages[i] = ghosts[1].images[i].get();
    }
    const FighterDrawView* fighters[2] = {&f0, &f1};
    ItemCollection items;
    CharaRenderRecord r;
    r.renderState = State();
    const uint32_t key = Eva::EmPackSortKey({1, 5, 3, 77});

    StartCharaFrame();
    CharaDrawFrame frame{true, &items, 2, 0.5f};
    frame.pulse = 0.5f;
    RunCharaDrawTask(r, fighters, frame, nullptr);
    State()->EndCommandList();
    Afx::CommandArena* arena = System()->GetCommandArena();
    // The task draws under its own groups, keeping the layer, sub-group and order it was given,
    // and leaves the main group's key behind.
    int listsUnderKey = 0;
    for (const Afx::CommandListEntry* e = arena->GetListBegin(); e != arena->GetListEnd(); ++e)
        listsUnderKey += e->sortKey == key ? 1 : 0;
    EXPECT_EQ(listsUnderKey, 1);  // the one the key opened before the task, left empty
    EXPECT_EQ(r.packedSortKey, Eva::EmPackSortKey({1, RenderPass::kGroupMain, 3, 77}));
    // The frame's blend sub-groups of one layer, played in key order (5 alpha, 6 additive, 7
    // subtractive; each head before its tail): the unchanged depth test is filtered out.
    const Log subGroups = {
        "SetRenderState ALPHABLENDENABLE 1", "SetRenderState BLENDOP 1",
        "SetRenderState BLENDOPALPHA 1", "SetRenderState SRCBLEND 5",
        "SetRenderState DESTBLEND 6", "SetRenderState SEPARATEALPHABLENDENABLE 0",
        "SetRenderState ALPHABLENDENABLE 0",
        "SetRenderState ALPHABLENDENABLE 1", "SetRenderState BLENDOP 1",
        "SetRenderState BLENDOPALPHA 1", "SetRenderState SRCBLEND 5",
        "SetRenderState DESTBLEND 2", "SetRenderState SEPARATEALPHABLENDENABLE 0",
        "SetRenderState ZWRITEENABLE 0", "SetRenderState ALPHABLENDENABLE 0",
        "SetRenderState ZWRITEENABLE 1",
        "SetRenderState ALPHABLENDENABLE 1", "SetRenderState BLENDOP 3",
        "SetRenderState BLENDOPALPHA 3", "SetRenderState SRCBLEND 5",
        "SetRenderState DESTBLEND 2", "SetRenderState SEPARATEALPHABLENDENABLE 0",
        "SetRenderState ZWRITEENABLE 0", "SetRenderState ALPHABLENDENABLE 0",
        "SetRenderState ZWRITEENABLE 1"};
    const Log fighterLists = {
        // the shadow maps' samplers: light 0's by point without the option, light 1's linear
        "SetSamplerState 7 MINFILTER 1", "SetSamplerState 7 MAGFILTER 1",
        "SetSamplerState 7 MIPFILTER 1", "SetSamplerState 7 MAXANISOTROPY 1",
        "SetSamplerState 7 ADDRESSU 3", "SetSamplerState 7 ADDRESSV 3",
        "SetSamplerState 7 ADDRESSW 1", "SetSamplerState 6 MINFILTER 2",
        "SetSamplerState 6 MAGFILTER 2", "SetSamplerState 6 MIPFILTER 2",
        "SetSamplerState 6 MAXANISOTROPY 1",
        // depth 1 1 and cull are the frame's already; stencil (1, 255, 8, 3)
        "SetRenderState COLORWRITEENABLE 15", "SetRenderState STENCILENABLE 1",
        "SetRenderState STENCILFUNC 8", "SetRenderState STENCILREF 255",
        "SetRenderState STENCILMASK 8", "SetRenderState STENCILWRITEMASK 8",
        "SetRenderState STENCILFAIL 1", "SetRenderState STENCILZFAIL 1",
        "SetRenderState STENCILPASS 3",
        // the fight is shown: the colour constants zeroed for the items
        "SetPixelShaderConstantF 100 1 (0,0,0,0)",
        // then the bodies' group (9), before the afterimages' groups (13, 14), which play after
        // the fighters' end group:
        "SetRenderState STENCILFUNC 8", "SetRenderState STENCILREF 252",
        "SetRenderState STENCILMASK 7", "SetRenderState STENCILWRITEMASK 7",
        "SetRenderState COLORWRITEENABLE1 15",
        "SetPixelShaderConstantF 100 2 (0.1,0.2,0.3,0.5) (1.5,1.25,0,0)",
        "SetPixelShaderConstantF 102 2 (8,4,6.9,3) (0.7,0.8,0.2,1)",
        "SetPixelShaderConstantF 51 3 (1,1,1,0) (0,0,0,1) (0,0,0,1)",
        "SetPixelShaderConstantF 56 1 (0,0.55,0.65,0)",
        // after its draw the look is neutral again
        "SetPixelShaderConstantF 56 1 (0,0,0,0)",
        "SetPixelShaderConstantF 100 2 (0,0,0,0.55) (1,1,0,0)",
        "SetPixelShaderConstantF 51 3 (1,0.25,0.25,0.75) (0.5,0,0,0.75) (0,0,0,0.75)",
        "SetPixelShaderConstantF 56 1 (0,0,0,0)",
        "SetPixelShaderConstantF 51 3 (1,1,1,0) (0,0,0,1) (0,0,0,1)",
        // group 11: the colours, the outline and the look back to none, then stencil
        // (0, 0, 8, 1)
        "SetPixelShaderConstantF 100 4 (0,0,0,0) (1,1,0,0) (0,0,0,0) (0,0,0,0)",
        "SetPixelShaderConstantF 56 1 (0,0,0,0)",
        "SetRenderState STENCILENABLE 0", "SetRenderState STENCILFUNC 8",
        "SetRenderState STENCILREF 0", "SetRenderState STENCILMASK 8",
        "SetRenderState STENCILWRITEMASK 8", "SetRenderState STENCILFAIL 1",
        "SetRenderState STENCILZFAIL 1", "SetRenderState STENCILPASS 1",
        // the afterimages: group 13 (both fighters' reference 250, the second changing nothing)
        // marks the stencil again, group 14 with reference 248; the draw task lowers neither
        "SetRenderState STENCILENABLE 1", "SetRenderState STENCILFUNC 8",
        "SetRenderState STENCILREF 250", "SetRenderState STENCILMASK 7",
        "SetRenderState STENCILWRITEMASK 7", "SetRenderState STENCILFAIL 1",
        "SetRenderState STENCILZFAIL 1", "SetRenderState STENCILPASS 3",
        "SetRenderState STENCILFUNC 8", "SetRenderState STENCILREF 248",
        "SetRenderState STENCILMASK 7"};
    // The frame's start under key 0, layers 0 and 1's sub-groups (group 5), the fighters' lists
    // (layer 1, groups 8 to 14), then layers 2 and 3's sub-groups.
    Log expectedFrame = {"SetRenderState ZENABLE 1", "SetRenderState ZWRITEENABLE 1",
                         "SetRenderState ALPHABLENDENABLE 0", "SetRenderState CULLMODE 3"};
    for (const Log* part : {&subGroups, &subGroups, &fighterLists, &subGroups, &subGroups})
        expectedFrame.insert(expectedFrame.end(), part->begin(), part->end());
    const Log played = PlayFrame();
    EXPECT_EQ(played, expectedFrame);

    // An afterimage pass asked to lower its references lowers them by the player index.
    for (const FighterDrawView* f : fighters) {
        SCOPED_TRACE(f->playerIndex);
        StartCharaFrame();
        DrawAfterimages(r, *f, true, 1.0f);
        State()->EndCommandList();
        Log references;
        for (const std::string& line : PlayFrame())
            if (line.rfind("SetRenderState STENCILREF", 0) == 0) references.push_back(line);
        const int32_t drop = f->playerIndex;
        EXPECT_EQ(references, (Log{"SetRenderState STENCILREF " + std::to_string(250 - drop),
                                   "SetRenderState STENCILREF " + std::to_string(248 - drop)}));
    }
}

// The pixel registers a played frame leaves behind: each "SetPixelShaderConstantF R N (..) .."
// line folded in, register by register.
std::map<int, std::string> PixelRegistersAfter(const Log& played) {
    std::map<int, std::string> registers;
    const std::string head = "SetPixelShaderConstantF ";
    for (const std::string& line : played) {
        if (line.rfind(head, 0) != 0) continue;
        size_t at = head.size();
        int reg = std::stoi(line.substr(at));
        at = line.find('(', at);
        while (at != std::string::npos) {
            const size_t end = line.find(')', at);
            registers[reg++] = line.substr(at, end - at + 1);
            at = line.find('(', end);
        }
    }
    return registers;
}

// What draws after the fighters (the stage in the main group, with the same programs) finds the
// look, rim colour and outline registers neutral, whatever look and outline a fighter drew with;
// the rim's scale is back at its default.
TEST_F(CharaDrawDeviceTest, WhatDrawsAfterAFighterSeesNoLookRimOrOutline) {
    struct Case {
        const char* name;
        int32_t colorId;
        bool fading;
    };
    for (const Case& c : {Case{"outlined colour", 10, false}, Case{"other colour", 3, false},
                          Case{"outlined colour, flashing", 10, true}}) {
        SCOPED_TRACE(c.name);
        // The first fighter draws in colour 10 with no look of its own; the second, which draws
        // last, in the case's colour with a look.
        FighterDrawView f0 = MakeFighter(0);
        f0.colorId = 10;
        f0.colors.outline[0] = 0.6f;
        FighterDrawView f1 = MakeFighter(1);
        f1.colorId = c.colorId;
        f1.fadeActive = c.fading;
        f1.colors = CharaColorConstants{{0.1f, 0.2f, 0.3f, 0.5f}, {1.5f, 1.25f, 0.0f, 0.0f},
                                        {0.7f, 0.8f, 0.0f, 0.0f}};
        const float look[4] = {0.9f, 0.4f, 0.5f, 0.0f};
        std::copy(std::begin(look), std::end(look), f1.lookValue);
        const FighterDrawView* fighters[2] = {&f0, &f1};
        CharaRenderRecord r;
        r.renderState = State();
        StartCharaFrame();
        RunCharaDrawTask(r, fighters, CharaDrawFrame{true, nullptr, 0, 1.0f}, nullptr);
        State()->EndCommandList();
        const Log played = PlayFrame();
        std::map<int, std::string> registers = PixelRegistersAfter(played);
        const bool lookShown = std::find(played.begin(), played.end(),
                                         "SetPixelShaderConstantF 56 1 (0.9,0.4,0.5,0)") !=
                               played.end();
        EXPECT_TRUE(lookShown) << "the fighter drew with its look";
        EXPECT_EQ(registers[56], "(0,0,0,0)");
        EXPECT_EQ(registers[100], "(0,0,0,0)");
        EXPECT_EQ(registers[101], "(1,1,0,0)");
        EXPECT_EQ(registers[102], "(0,0,0,0)");
        EXPECT_EQ(registers[103], "(0,0,0,0)");
    }
}

// The recorded lines of the frame so far, the arena then emptied.
Log TakeRecorded() {
    Eva::EmRenderSystem* system = Eva::EmRenderSystem::GetInstance();
    const Log lines = Eva::Testing::DecodeArena(*system->GetCommandArena());
    system->GetCommandArena()->Reset();
    return lines;
}

// The lines of `lines` that start with one of the prefixes, in order.
Log Starting(const Log& lines, std::initializer_list<const char*> prefixes) {
    Log out;
    for (const std::string& l : lines)
        for (const char* p : prefixes)
            if (l.rfind(p, 0) == 0) out.push_back(l);
    return out;
}

Eva::EmMatrix Translation(float x, float y, float z) {
    Eva::EmMatrix m;
    m.SetIdentity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The draw task's shadow set-up hands the shaders, per light, its two shadow-map matrices and
// the texture-space matrix of its map (each transposed into four vertex registers from 176),
// puts shadow block 0's depth range and the option value into the shadow parameters (pixel
// register 0: size, 1 / size, near, far) and the maps' texel steps into pixel register 135.
TEST_F(CharaDrawDeviceTest, TheShadowSetUpHandsBothLightsMatricesToTheShaders) {
    CharaShadowSetup shadows;
    shadows.matrices[0][0] = Translation(1, 2, 3);
    shadows.matrices[0][1] = Translation(4, 5, 6);
    shadows.matrices[1][0] = Translation(7, 8, 9);
    shadows.matrices[1][1] = Translation(-1, -2, -3);
    shadows.mapSize[0][0] = 1024.0f;
    shadows.mapSize[0][1] = 512.0f;
    shadows.mapSize[1][0] = 256.0f;
    shadows.mapSize[1][1] = 128.0f;
    shadows.depthRange[0] = 0.5f;
    shadows.depthRange[1] = 9.0f;
    shadows.option = 1024.0f;
    CharaDrawFrame frame;
    frame.shadows = &shadows;
    CharaRenderRecord r;
    r.renderState = State();
    TakeRecorded();
    StartCharaFrame();
    const FighterDrawView* none[2] = {nullptr, nullptr};
    RunCharaDrawTask(r, none, frame, nullptr);
    State()->EndCommandList();
    const Log lines = Starting(TakeRecorded(), {"VsFloat 176", "VsFloat 18", "VsFloat 19",
                                                "PsFloat 0 ", "PsFloat 135 "});
    // A translation (x, y, z) transposed: its rows end in x, y and z.
    const auto moved = [](int reg, const char* x, const char* y, const char* z) {
        return "VsFloat " + std::to_string(reg) + " 4: 1 0 0 " + x + " 0 1 0 " + y + " 0 0 1 " +
               z + " 0 0 0 1";
    };
    const Log expected = {
        moved(176, "1", "2", "3"), moved(180, "4", "5", "6"),
        // x and y from clip space to texture space, half a texel in: 0.5 + 0.5 / 1024, 0.5 +
        // 0.5 / 512
        "VsFloat 184 4: 0.5 0 0 0.500488 0 -0.5 0 0.500977 0 0 1 0 0 0 0 1",
        moved(188, "7", "8", "9"), moved(192, "-1", "-2", "-3"),
        "VsFloat 196 4: 0.5 0 0 0.501953 0 -0.5 0 0.503906 0 0 1 0 0 0 0 1",
        "PsFloat 0 1: 1024 0.000976562 0.5 9",
        "PsFloat 135 1: 0.000976562 0.00195312 0.00390625 0.0078125"};
    EXPECT_EQ(lines, expected);
}

// The alpha plane: in the fighters' last group, under their stencil reference 0 and mask 8, one
// strip of two triangles writing the destination alpha only, its four vertices the plane's, with
// the depth writes off while it draws; the states and the key in force come back after it.
TEST_F(CharaDrawDeviceTest, TheAlphaPlaneDrawsOneStripOfItsFourVertices) {
    FighterDrawView a = MakeFighter(0);
    a.groundPoint[0] = -1.0f;
    FighterDrawView b = MakeFighter(1);
    b.groundPoint[0] = 2.0f;
    b.groundPoint[2] = 0.5f;
    const FighterDrawView* both[2] = {&a, &b};
    float plane[4][3];
    ASSERT_TRUE(ComputeAlphaPlane(both, plane));
    CharaRenderRecord r;
    r.renderState = State();
    TakeRecorded();
    StartCharaFrame();
    const uint32_t before = Eva::EmPackSortKey(State()->GetSortKeyParts());
    DrawAlphaPlane(r, plane);
    EXPECT_EQ(Eva::EmPackSortKey(State()->GetSortKeyParts()), before) << "the key in force";
    State()->EndCommandList();
    const Afx::CommandArena& arena = *System()->GetCommandArena();
    Log states;
    // The plane's list (layer 1, the fighters' last group 11); the draw's last operand is where
    // its vertices lie.
    for (std::string line :
         Starting(Eva::Testing::ListsOf(Eva::Testing::DecodeArena(arena), 1, 11),
                  {"StencilFunc", "StencilWriteMask", "ZWrite", "ColorWrite", "DrawPrimitiveUP"}))
        states.push_back(line.rfind("DrawPrimitiveUP", 0) == 0 ? line.substr(0, line.rfind(' '))
                                                                : line);
    EXPECT_EQ(states, (Log{"StencilFunc 8 0 8", "StencilWriteMask 8", "ZWrite 0", "ColorWrite 0 8",
                           "DrawPrimitiveUP 5 2 16", "ColorWrite 0 15", "ZWrite 1"}));
    // The strip's vertices in the stream: (x, y, z, colour) each, centred on the mean ground
    // point (0.5, 0.25).
    const std::vector<std::vector<float>> strips = Testing::StripVertices(arena);
    ASSERT_EQ(strips.size(), 1u);
    const std::vector<float>& strip = strips[0];
    const float expected[4][3] = {
        {-4.5f, 0.0f, 1.25f}, {5.5f, 0.0f, 1.25f}, {-4.5f, -0.02f, -0.75f}, {5.5f, -0.02f, -0.75f}};
    for (int v = 0; v < 4; ++v) {
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(strip[4 * v + c], expected[v][c]) << v;
        uint32_t colour;
        std::memcpy(&colour, &strip[4 * v + 3], 4);
        EXPECT_EQ(colour, kAlphaPlaneColor);
    }
}

bool SameMatrix(const Eva::EmMatrix& a, const Eva::EmMatrix& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-6f) return false;
    return true;
}

// What the hooked passes hand the shaders: passes 6 and 5 their light's two shadow-map matrices
// as the shadow casters' light camera, pass 7 the look-down onto the named fighter as the
// projected models' light camera, pass 8 the blur's taps spread by the fighter's height with its
// quad, pass 9 the camera's matrices with the previous projection chosen by the pass's mode, and
// pass 12 the fade's switches on around the fighters and off after them.
TEST_F(CharaDrawDeviceTest, ThePassHooksHandTheirConstantsToTheShaders) {
    ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
    FighterDrawView f0 = MakeFighter(0);
    FighterDrawView f1 = MakeFighter(1);
    f1.position[1] = 0.5f;
    f1.groundPoint[0] = 2.0f;
    f1.groundPoint[2] = 1.0f;
    const FighterDrawView* fighters[2] = {&f0, &f1};
    Eva::EmShaderGlobals* globals = View()->GetShaderGlobals();
    CharaPassContext c;
    c.lightMatrices[0][0] = Translation(1, 0, 0);
    c.lightMatrices[0][1] = Translation(0, 2, 0);
    c.lightMatrices[1][0] = Translation(3, 0, 0);
    c.lightMatrices[1][1] = Translation(0, 4, 0);
    CharaRenderRecord r;
    r.renderState = State();
    for (const int32_t pass : {6, 5}) {
        SCOPED_TRACE(pass);
        const int light = pass == 6 ? 0 : 1;
        RunCharaPass(r, pass, fighters, c);
        EXPECT_TRUE(SameMatrix(globals->lightCamera[1].view, c.lightMatrices[light][0]));
        EXPECT_TRUE(SameMatrix(globals->lightCamera[1].projection, c.lightMatrices[light][1]));
    }

    // The look-down: the eye 4 above the ground point, which lies 4 ahead of it.
    c.player = 1;
    RunCharaPass(r, 7, fighters, c);
    const Eva::EmMatrix& look = globals->lightCamera[0].view;
    const Eva::EmVector4 ground = EmVector4Transform({2.0f, 0.0f, 1.0f, 1.0f}, look);
    const Eva::EmVector4 eye = EmVector4Transform({2.0f, 4.0f, 1.0f, 1.0f}, look);
    EXPECT_NEAR(ground.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ground.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ground.z, 4.0f, 1e-5f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-5f);

    // The blur: spread (0.5 + 1) x 2 = 3 texels of the 128-texel map; the first tap (-2, 0).
    TakeRecorded();
    StartCharaFrame();
    RunCharaPass(r, 8, fighters, c);
    State()->EndCommandList();
    const Log blur = Starting(TakeRecorded(), {"PsFloat 16 ", "PsFloat 32 ", "DrawPrimitiveUP"});
    ASSERT_EQ(blur.size(), 3u);
    EXPECT_EQ(blur[0].rfind("PsFloat 16 13: -0.046875 0 0 0 ", 0), 0u) << blur[0];
    EXPECT_EQ(blur[1].rfind("PsFloat 32 13: ", 0), 0u) << blur[1];
    EXPECT_EQ(blur[2].rfind("DrawPrimitiveUP 6 2 20 ", 0), 0u) << blur[2];

    // The camera's matrices; mode 0 takes the previous projection, another mode this one.
    c.hasCamera = true;
    c.view = Translation(0, 0, 5);
    c.projection = Translation(0, 1, 0);
    c.previousView = Translation(0, 0, 4);
    c.previousProjection = Translation(0, 2, 0);
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        c.player = mode;
        RunCharaPass(r, 9, fighters, c);
        EXPECT_TRUE(SameMatrix(globals->view, c.view));
        EXPECT_TRUE(SameMatrix(globals->projection, c.projection));
        EXPECT_TRUE(SameMatrix(globals->savedView, c.previousView));
        EXPECT_TRUE(SameMatrix(globals->savedProjection2,
                               mode == 0 ? c.previousProjection : c.projection));
    }

    // The fade's switches are off again after pass 12.
    globals->fadeEnable = 1;
    globals->fadeRangeEnable = 1;
    RunCharaPass(r, 12, fighters, c);
    EXPECT_EQ(globals->fadeEnable, 0u);
    EXPECT_EQ(globals->fadeRangeEnable, 0u);
    Eva::EmVertexFormatTable::GetInstance()->Release();
}

TEST(CharaDrawTest, AFlashingFighterDrawsWithItsFadeAndLeavesTheNeutralOne) {
    FighterDrawView f = MakeFighter(0);
    f.fadeActive = true;
    const float flash[12] = {1.0f, 0.5f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f,
                             0.0f, 0.0f, 0.0f, 0.5f};
    std::copy(std::begin(flash), std::end(flash), f.fade);
    Eva::EmShaderGlobals* globals =
        Eva::EmRenderSystem::GetInstance()->GetRenderView()->GetShaderGlobals();
    // Every draw of the model carries the fade: the main draw, the shadow pass's model draw and
    // the outline pass.
    for (uint32_t flags : {15u, 8u}) {
        SCOPED_TRACE(flags);
        CharaRenderRecord r;
        DrawFighter(r, f, flags, 1.0f);
        const auto model = std::find(r.log.begin(), r.log.end(), "draw model 0");
        ASSERT_NE(model, r.log.end());
        EXPECT_EQ(*(model - 2), "fade 1 0.5 0.25 factor 0.5");
        EXPECT_EQ(*(model + 1), "fade neutral");
        Eva::EmVector4 v[3];
        globals->GetPsVectorTriple(&v[0], &v[1], &v[2]);
        EXPECT_EQ(v[0].x, 1.0f);
        EXPECT_EQ(v[0].y, 1.0f) << "the neutral fade is back";
        EXPECT_EQ(v[1].w, 1.0f);
    }
    // Without a model nothing is drawn and the fade is left alone.
    f.model = nullptr;
    CharaRenderRecord r;
    DrawFighter(r, f, 15, 1.0f);
    for (const std::string& entry : r.log) EXPECT_EQ(entry.find("fade"), std::string::npos) << entry;
}

TEST(CharaDrawTest, AHiddenFighterDrawsInNoPass) {
    Ghosts ghosts;
    FighterDrawView f = MakeFighter(1);
    f.drawable = false;
    f.skeletonShown = true;
    f.afterimageModeA = true;
    f.afterimages[0] = ghosts.images[0].get();
    CharaRenderRecord r;
    DrawFighter(r, f, 15, 1.0f);
    DrawShadowModel(r, f, 1.0f);
    DrawSkeletonModel(r, f, 1.0f);
    DrawAfterimages(r, f, true, 1.0f);
    EXPECT_TRUE(r.log.empty());
    const FighterDrawView* fighters[2] = {nullptr, &f};
    RunCharaDrawTask(r, fighters, {true, nullptr, 0, 1.0f}, nullptr);
    for (const std::string& entry : r.log) {
        EXPECT_EQ(entry.find("model"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("afterimage"), std::string::npos) << entry;
        EXPECT_EQ(entry.find("centre"), std::string::npos) << entry;
    }
}

TEST(CharaDrawTest, WithoutATextureListDraw15IsDraw13) {
    FighterDrawView f = MakeFighter(0);
    f.textureList = nullptr;
    CharaRenderRecord a;
    CharaRenderRecord b;
    DrawFighter(a, f, 15, 1.0f);
    DrawFighter(b, f, 13, 1.0f);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.log[1], "texture override off");
    f.materials = nullptr;  // bit 0 likewise needs the materials
    CharaRenderRecord c;
    DrawFighter(c, f, 1, 1.0f);
    EXPECT_EQ(c.log[0], "material override off");
}

TEST(CharaDrawTest, AfterimagePassesNeedTheModesAndRestoreTheSortKey) {
    Ghosts ghosts;
    FighterDrawView f = MakeFighter(1);
    f.afterimages[0] = ghosts.images[0].get();
    f.afterimages[1] = ghosts.images[1].get();
    CharaRenderRecord r;
    r.sortKey = {2, 7, 1, 9};
    DrawAfterimages(r, f, true, 1.0f);  // both modes clear: nothing, frames or not
    EXPECT_TRUE(r.log.empty());
    f.afterimagePulse = true;
    DrawAfterimages(r, f, true, 1.0f);
    // References lowered by the player index; the sort key rebuilt from the saved words.
    EXPECT_EQ(r.log[3], "group 13 stencil 249 mask 7");
    EXPECT_EQ(r.log[5], "group 14 stencil 247 mask 7");
    EXPECT_EQ(r.packedSortKey, Eva::EmPackSortKey({2, 7, 1, 9}));
    EXPECT_EQ(r.log.back(), "sort key " + std::to_string(r.packedSortKey));
    EXPECT_FALSE(r.centreSet);
}

TEST(CharaDrawTest, OutlineConstants) {
    struct Case {
        int32_t chara;
        int32_t facing;
        float expected[4];
    };
    const Case cases[] = {
        {1, 1, {8, 4, 5, 3}}, {1, 0, {8, 4, 6, 3}}, {43, 1, {8, 4, 10, 4}}, {42, 0, {8, 4, 5, 3}}};
    for (const Case& c : cases) {
        float out[4];
        GetOutlineConstants(c.chara, c.facing, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.chara;
    }
}

// The colour constants before the fighter's draw: the rim factor raised by the pulse except in
// colour 10; in colour 10 the outline too, unless a colour fade of its player runs, its width
// (the third value) widened by the pulse; fighters 42 and 43 keep their own outlines.
TEST(CharaDrawTest, TheColourConstantsFollowTheColourThePulseAndTheFade) {
    struct Case {
        int32_t colorId;
        int32_t charaId;
        int32_t facing;
        bool fade;
        float rim;         // the rim factor sent (0.5 given)
        float outline[4];  // {} when no outline is set
    };
    const Case cases[] = {
        {3, 1, 0, false, 0.55f, {}},              // the pulse of 0.5 raises the rim by a tenth
        {10, 1, 0, false, 0.5f, {8, 4, 6.9f, 3}},  // colour 10 keeps the rim, widens the outline
        {10, 1, 1, false, 0.5f, {8, 4, 5.75f, 3}},
        {10, 43, 0, false, 0.5f, {8, 4, 11.5f, 4}},
        {10, 42, 0, false, 0.5f, {8, 4, 5.75f, 3}},
        {10, 1, 0, true, 0.5f, {}},  // a running fade is all the fighter draws with
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour " << c.colorId << " fighter " << c.charaId
                                        << " facing " << c.facing << (c.fade ? " fading" : ""));
        FighterDrawView f = MakeFighter(0);
        f.colorId = c.colorId;
        f.charaId = c.charaId;
        f.facing = c.facing;
        f.fadeActive = c.fade;
        f.colors.color[3] = 0.5f;
        f.colors.outline[0] = 0.25f;
        EXPECT_FLOAT_EQ(PulsedColorConstants(f, 0.5f).color[3], c.rim);
        const FighterDrawView* fighters[2] = {&f, nullptr};
        CharaRenderRecord r;
        CharaDrawFrame frame;
        frame.pulse = 0.5f;
        RunCharaDrawTask(r, fighters, frame, nullptr);
        const Log outline = Starting(r.log, {"outline "});
        if (c.outline[0] == 0.0f) {
            EXPECT_TRUE(outline.empty());
            continue;
        }
        float sent[2][4];
        MakeOutlineVectors(f, 0.5f, sent);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(sent[0][k], c.outline[k]) << k;
        EXPECT_EQ(sent[1][0], 0.25f) << "the colour's own first components";
        EXPECT_EQ(sent[1][2], 0.2f);
        EXPECT_EQ(sent[1][3], 1.0f);
        ASSERT_EQ(outline.size(), 1u);
    }
}

TEST(CharaDrawTest, TheAlphaPlaneCentresUnderThePresentFighters) {
    FighterDrawView a = MakeFighter(0);
    a.groundPoint[0] = 3.0f;
    a.groundPoint[2] = -2.0f;
    FighterDrawView b = MakeFighter(1);
    b.groundPoint[0] = 5.0f;
    b.groundPoint[2] = 0.0f;
    float v[4][3];
    const FighterDrawView* none[2] = {nullptr, nullptr};
    EXPECT_FALSE(ComputeAlphaPlane(none, v));
    const FighterDrawView* lone[2] = {nullptr, &a};
    ASSERT_TRUE(ComputeAlphaPlane(lone, v));
    EXPECT_EQ(v[0][0], -2.0f);
    EXPECT_EQ(v[0][2], -1.0f);
    EXPECT_EQ(v[3][0], 8.0f);
    EXPECT_EQ(v[3][1], -0.02f);
    EXPECT_EQ(v[3][2], -3.0f);
    const FighterDrawView* both[2] = {&a, &b};
    ASSERT_TRUE(ComputeAlphaPlane(both, v));
    EXPECT_EQ(v[1][0], 9.0f);
    EXPECT_EQ(v[1][2], 0.0f);
}

TEST(CharaDrawTest, TheHooksComeAndGoAndDrawTheirPasses) {
    RenderPass::ClearPassHooks();
    for (int32_t pass : kCharaHookPasses) EXPECT_FALSE(IsCharaPassHookInstalled(pass));
    // A pass calls the fighters' draw with its slot, its player and its state flags, and keeps
    // what the draw leaves in the flags.
    static std::vector<int32_t> slots;
    slots.clear();
    InstallCharaPassHooks([](int32_t slot, CharaPassContext& c) {
        slots.push_back(slot * 100 + c.player);
        c.passFlags |= 0x200;
    });
    for (int32_t pass : kCharaHookPasses) EXPECT_TRUE(IsCharaPassHookInstalled(pass));
    EXPECT_FALSE(IsCharaPassHookInstalled(10));
    RenderPass::ClearPassList();
    RenderPass::Pass* flat = RenderPass::AddPass();
    ASSERT_NE(flat, nullptr);
    flat->params.sizeMode = 1;
    flat->stateFlags = 0x80;
    RenderPass::PassWork work{flat->id, 0};
    RenderPass::CallPassHook(7, nullptr, &work);
    RenderPass::CallPassHook(12, nullptr, &work);
    RenderPass::CallPassHook(10, nullptr, &work);  // not the fighters' slot
    EXPECT_EQ(slots, (std::vector<int32_t>{701, 1201}));
    EXPECT_EQ(flat->stateFlags, 0x280u);
    // Another unit's hook in a slot stays when the fighters leave.
    RenderPass::SetPassHook(5, [](Eva::EmRenderView*, RenderPass::PassWork*) {});
    RemoveCharaPassHooks();
    EXPECT_FALSE(IsCharaPassHookInstalled(12));
    EXPECT_NE(RenderPass::GetPassHook(5), nullptr);
    RenderPass::ClearPassHooks();
    RenderPass::ClearPassList();

    FighterDrawView f0 = MakeFighter(0);
    f0.hatching = true;
    FighterDrawView f1 = MakeFighter(1);
    f1.gimmickChanging = true;
    const FighterDrawView* fighters[2] = {&f0, &f1};
    struct Case {
        int32_t pass;
        int32_t option;
        Log expected;
    };
    const Case cases[] = {
        // Pass 6 skips the hatched fighter; option 1 draws the shadow caster.
        {6,
         1,
         {"shadow matrices light 0", "centre 1 1 0 1", "texture override off",
          "draw shadow model 1", "centre off"}},
        // Pass 5 draws both; option 2 draws the model with its object centre only.
        {5,
         2,
         {"shadow matrices light 1", "material override off", "texture override off",
          "object block", "centre -1 1 0 1", "fade neutral", "look 0 0 0 0", "draw model 0",
          "centre off", "overrides restored", "material override off", "texture override off",
          "object block", "centre 1 1 0 1", "fade neutral", "look 0 0 0 0", "draw model 1",
          "centre off", "overrides restored"}},
        {6, 0, {"shadow matrices light 0"}},
        // Pass 9: the changing fighter is left out, the hatched one gets its constant only.
        {9,
         1,
         {"group 2 pass defaults", "camera matrices", "object constant", "render state restored"}},
        {3, 1, {}},
    };
    for (const Case& c : cases) {
        CharaRenderRecord r;
        CharaPassContext context;
        context.shadowOption = c.option;
        context.secondShadowOption = c.option;
        RunCharaPass(r, c.pass, fighters, context);
        EXPECT_EQ(r.log, c.expected) << c.pass;
    }

    // Pass 12: both fighters drawn fully between the fade calls, bit 0x80 back at the end.
    CharaRenderRecord r;
    CharaPassContext context;
    context.passFlags = 0x81;
    RunCharaPass(r, 12, fighters, context);
    EXPECT_EQ(context.passFlags, 0x81u);
    ASSERT_GE(r.log.size(), 4u);
    EXPECT_EQ(r.log[1], "fade range 1");
    EXPECT_EQ(r.log[r.log.size() - 2], "fade colour 0");
    int models = 0;
    for (const std::string& e : r.log) models += e.rfind("draw model", 0) == 0;
    EXPECT_EQ(models, 2);
    context.unitPresent = false;
    r.log.clear();
    RunCharaPass(r, 12, fighters, context);
    EXPECT_TRUE(r.log.empty());

    // Passes 7 and 8 name a player.
    context.player = 1;
    f1.groundPoint[0] = 2.0f;
    f1.position[1] = 0.5f;
    RunCharaPass(r, 7, fighters, context);
    RunCharaPass(r, 8, fighters, context);
    EXPECT_EQ(r.log,
              (Log{"look down at 2 0 0 from height 4", "centre 1 1 0 1", "texture override off",
                   "draw shadow model 1", "centre off", "blur 128 spread 3 to constants 16 32",
                   "flat shadow canvas stage 0 filters 2 2 2 1", "quad 128 offset -0.5 -0.5"}));
}

// The fighter's colour-curve record reaches its model's drawing: with a curve table the blade's
// colours go to their four pixel registers; a record without a table (the sample fighters') and
// a fighter without a record leave them alone. Only fighter 43 writes the action entries, the
// frame moved by a million while mirrored; a reset drops the table and the entries.
TEST_F(CharaDrawDeviceTest, TheColourCurveRecordReachesTheBladesColours) {
    ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
    Eva::EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(Eva::CompileModelSource("node ROOT - 0 0 0\nmesh Sword\nlimb HOV_Blade_L ROOT - 0.1\n",
                                        &files, &error))
        << error;
    struct Release {
        void operator()(Eva::EmModel* m) const { m->Release(); }
    };
    std::unique_ptr<Eva::EmModel, Release> model(
        Eva::EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size()));
    ASSERT_NE(model, nullptr);
    for (int frame = 0; frame < 2; ++frame) {
        model->AdvancePose(Eva::kEmPoseAll);
        model->UpdateBones();
        model->CommitPose();
    }
    const std::map<std::string, std::vector<float>> table = {{"uc1_7_HOV_Blade_L", {0.0f, 2.0f}},
                                                             {"uc1_7_HOV_Blade_R", {0.0f, 0.5f}}};
    Eva::EmMeshColorCurve record;
    for (int c = 0; c < 4; ++c) {
        record.bladeColorA[c] = 1.0f;
        record.bladeScaleA[c] = 1.5f;
        record.bladeColorB[c] = 0.5f;
        record.bladeScaleB[c] = 1.0f;
        record.bladeConstantC[c] = 0.25f;
        record.bladeConstantD[c] = 4.0f;
    }
    StartColorCurveAction(record, 42, 7, "uc1", 1, false);
    EXPECT_FALSE(record.hasAnimation) << "only fighter 43 keeps action entries";
    StartColorCurveAction(record, kColorCurveCharaId, 7, "uc1", 1, false);
    EXPECT_TRUE(record.hasAnimation);
    EXPECT_EQ(record.frame, 1);

    FighterDrawView f = MakeFighter(0);
    f.model = nullptr;
    f.skeletalModel = model.get();
    // The lines of one draw of the fighter that write a mesh colour register.
    auto colours = [&] {
        StartCharaFrame();
        CharaRenderRecord r;
        r.logging = false;
        DrawFighter(r, f, 0, 1.0f);
        State()->EndCommandList();
        Log out;
        for (const std::string& line : Eva::Testing::DecodeArena(*System()->GetCommandArena()))
            for (const char* reg : {"PsFloat 82 ", "PsFloat 83 ", "PsFloat 86 ", "PsFloat 87 "})
                if (line.rfind(reg, 0) == 0) out.push_back(line);
        System()->GetCommandArena()->Reset();
        return out;
    };
    EXPECT_EQ(colours(), Log{}) << "no record";
    f.colorCurve = &record;
    EXPECT_EQ(colours(), Log{}) << "a record without a table";
    record.table = &table;
    EXPECT_EQ(colours(), (Log{"PsFloat 83 1: 3 3 3 3", "PsFloat 87 1: 1 1 1 1",
                              "PsFloat 82 1: 0.25 0.25 0.25 0.25", "PsFloat 86 1: 4 4 4 4"}));
    // Mirrored: the left blade reads the right blade's curve.
    StartColorCurveAction(record, kColorCurveCharaId, 7, "uc1", 1, true);
    EXPECT_EQ(record.frame, kColorCurveMirrored + 1);
    EXPECT_EQ(colours(), (Log{"PsFloat 83 1: 0.75 0.75 0.75 0.75",
                              "PsFloat 87 1: 0.25 0.25 0.25 0.25",
                              "PsFloat 82 1: 0.25 0.25 0.25 0.25", "PsFloat 86 1: 4 4 4 4"}));
    ResetColorCurve(record);
    EXPECT_EQ(record.table, nullptr);
    EXPECT_FALSE(record.hasAnimation);
    EXPECT_EQ(record.bladeConstantD[0], 4.0f) << "the actor's colours stay";
    EXPECT_EQ(colours(), Log{});
    model.reset();
    Eva::EmVertexFormatTable::GetInstance()->Release();
}

// Drawing with real models and materials: the shader tables hold the test programs.
class CharaBodiesTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Eva::EmVertexFormatTable::GetInstance()->Initialize(), 0);
    }
    void TearDown() override {
        Eva::EmVertexFormatTable::GetInstance()->Release();
        MaterialTest::TearDown();
    }
};

// Two fighters with real skinned models whose materials sort every triangle list by depth, as
// the sample fighters' do: each list lands in a command list of its own, and once the frame is
// merged, sorted and played (as the rendering thread plays it, long after the game thread
// recorded it) the lists of both fighters interleave in depth order. Every draw must find its own
// fighter's look, rim, outline and fade in the registers, whatever the other fighter's lists set
// before it, and what draws after the fighters finds none of them.
TEST_F(CharaBodiesTest, EachFightersDrawsSeeItsOwnLookRimOutlineAndFade) {
    // The program reads the world-view-projection matrix, which names the fighter a draw is of,
    // and the colour fade.
    ASSERT_EQ(Eva::EmShaderTable::GetInstance()->AddProgram("Body V_VS P_PS /MtxP WVP /GblP FadeColor"), 0);
    // The default camera, whatever the tests before left.
    View()->GetShaderGlobals()->Reset(1280, 720);
    // A body of three boxes in three materials, so the lists of each fighter lie at several
    // depths and interleave with the other fighter's.
    constexpr const char* kBody =
        "node ROOT - 0 1 0\nnode HEAD ROOT 0 0.6 0\nnode HAND ROOT 0.5 0 0.4\n"
        "material Skin Body\nmaterial Cloth Body\nmaterial Hair Body\n"
        "mesh Body\nlimb Skin ROOT HEAD 0.2\nlimb Hair HEAD - 0.15\nlimb Cloth HAND - 0.1\n";
    Eva::EmModelSourceFiles files;
    std::string error;
    ASSERT_TRUE(Eva::CompileModelSource(kBody, &files, &error)) << error;
    struct Release {
        void operator()(Eva::EmModel* m) const { m->Release(); }
    };
    struct Body {
        std::unique_ptr<Eva::EmModel, Release> model;
        std::unique_ptr<Eva::EmMaterialSet> materials;
    };
    Body bodies[2];
    FighterDrawView f[2] = {MakeFighter(0), MakeFighter(1)};
    for (int i = 0; i < 2; ++i) {
        bodies[i].model.reset(
            Eva::EmModel::Create(files.skinnedModel.data(), files.skinnedModel.size()));
        ASSERT_NE(bodies[i].model, nullptr);
        bodies[i].materials.reset(Eva::EmMaterialSet::Create());
        ASSERT_EQ(bodies[i].materials->Parse(files.materials.data(), files.materials.size()), 0);
        // The fighters stand apart, one nearer the camera.
        const Eva::EmMatrix world =
            Translation(i == 0 ? -0.6f : 0.6f, 0.0f, i == 0 ? 0.3f : -0.3f);
        for (int frame = 0; frame < 2; ++frame) {
            bodies[i].model->AdvancePose(Eva::kEmPoseAll);
            *bodies[i].model->GetCurrentPose()->GetWorld() = world;
            bodies[i].model->UpdateBones();
            bodies[i].model->CommitPose();
        }
        f[i].model = nullptr;
        f[i].skeletalModel = bodies[i].model.get();
        f[i].skeletalMaterials = bodies[i].materials.get();
    }
    // Fighter 0 in colour 10, outlined, with no look; fighter 1 in another colour with a rim of
    // its own, a special look and a hit flash.
    f[0].colorId = 10;
    f[0].colors.outline[0] = 0.6f;
    f[0].colors.outline[1] = 0.9f;
    f[1].colorId = 3;
    f[1].colors = CharaColorConstants{{0.1f, 0.2f, 0.3f, 0.5f}, {1.5f, 1.25f, 0.0f, 0.0f},
                                      {0.7f, 0.8f, 0.0f, 0.0f}};
    const float look[4] = {0.9f, 0.4f, 0.5f, 0.0f};
    std::copy(std::begin(look), std::end(look), f[1].lookValue);
    f[1].fadeActive = true;
    const float flash[12] = {1.0f, 0.25f, 0.25f, 0.75f, 0.5f, 0.0f, 0.0f, 0.75f,
                             0.0f, 0.0f, 0.0f, 0.75f};
    std::copy(std::begin(flash), std::end(flash), f[1].fade);

    // The registers as the played log writes them: look, rim colour and scale, outline
    // parameters and colour, then the fade's three.
    const auto text = [](const float* v) {
        char out[96];
        std::snprintf(out, sizeof out, "(%g,%g,%g,%g)", static_cast<double>(v[0]),
                      static_cast<double>(v[1]), static_cast<double>(v[2]),
                      static_cast<double>(v[3]));
        return std::string(out);
    };
    constexpr int kRegisters[] = {56, 100, 101, 102, 103, 51, 52, 53};
    const float none[4] = {};
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Log expected[2];
    for (int i = 0; i < 2; ++i) {
        const CharaColorConstants c = PulsedColorConstants(f[i], 0.0f);
        float outline[2][4] = {};
        if (f[i].colorId == 10) MakeOutlineVectors(f[i], 0.0f, outline);
        expected[i] = {text(f[i].lookValue), text(c.color), text(c.scale), text(outline[0]),
                       text(outline[1])};
        if (f[i].fadeActive)
            for (int k = 0; k < 3; ++k) expected[i].push_back(text(&f[i].fade[4 * k]));
        else
            expected[i].insert(expected[i].end(), {text(white), text(black), text(black)});
    }
    ASSERT_NE(expected[0][4], text(none)) << "fighter 0 is outlined";

    // One frame of the draw task with these fighters, played: per draw, the vertex registers
    // of its matrix and the pixel registers in force, and the pixel registers left at the end.
    struct Draw {
        std::string matrix;
        Log registers;
    };
    const auto play = [&](const FighterDrawView* fighters[2], std::map<int, std::string>* after) {
        View()->viewFlags |= 0x3;  // the models' materials and textures
        BeginCharaFrame(State());
        // The game's draw tasks run after the passes, under the main group's key.
        State()->SetSortKeyParts(0, RenderPass::kGroupMain, 0, 0);
        CharaRenderRecord r;
        r.logging = false;
        r.renderState = State();
        RunCharaDrawTask(r, fighters, CharaDrawFrame{true, nullptr, 0, 1.0f}, nullptr);
        State()->EndCommandList();
        std::map<int, std::string> pixel;
        std::string matrix;
        std::vector<Draw> draws;
        for (const std::string& line : PlayFrame()) {
            if (line.rfind("SetPixelShaderConstantF ", 0) == 0) {
                for (const auto& [reg, value] : PixelRegistersAfter({line})) pixel[reg] = value;
            } else if (line.rfind("SetVertexShaderConstantF 0 4 ", 0) == 0) {
                matrix = line;
            } else if (line.rfind("DrawIndexedPrimitive ", 0) == 0) {
                Draw d{matrix, {}};
                for (int reg : kRegisters)
                    d.registers.push_back(pixel.count(reg) != 0 ? pixel[reg] : "unset");
                draws.push_back(d);
            }
        }
        if (after != nullptr) *after = pixel;
        return draws;
    };
    // Each fighter drawn alone names its matrix.
    std::string matrixOf[2];
    for (int i = 0; i < 2; ++i) {
        const FighterDrawView* alone[2] = {i == 0 ? &f[0] : nullptr, i == 1 ? &f[1] : nullptr};
        const std::vector<Draw> draws = play(alone, nullptr);
        ASSERT_EQ(draws.size(), 3u) << "fighter " << i << " draws its three lists";
        matrixOf[i] = draws[0].matrix;
        for (const Draw& d : draws) EXPECT_EQ(d.registers, expected[i]) << "fighter " << i << " alone";
    }
    ASSERT_NE(matrixOf[0], matrixOf[1]);

    const FighterDrawView* both[2] = {&f[0], &f[1]};
    std::map<int, std::string> after;
    const std::vector<Draw> draws = play(both, &after);
    ASSERT_EQ(draws.size(), 6u);
    std::string order;
    for (const Draw& d : draws) {
        const int i = d.matrix == matrixOf[0] ? 0 : d.matrix == matrixOf[1] ? 1 : -1;
        ASSERT_NE(i, -1) << d.matrix;
        order += std::to_string(i);
        EXPECT_EQ(d.registers, expected[i]) << "a draw of fighter " << i << " in the order " << order;
    }
    EXPECT_NE(order, "000111") << "the depth sort interleaves the fighters' lists";
    // What draws after the fighters (the stage, with the same programs) sees no look, rim or
    // outline and the neutral fade.
    for (int reg : {56, 100, 102, 103}) EXPECT_EQ(after[reg], text(none)) << reg;
    EXPECT_EQ(after[101], "(1,1,0,0)");
    EXPECT_EQ(after[51], text(white));
    EXPECT_EQ(after[52], text(black));
    EXPECT_EQ(after[53], text(black));
}

}  // namespace
}  // namespace Prelk::Game::Battle::Chara
