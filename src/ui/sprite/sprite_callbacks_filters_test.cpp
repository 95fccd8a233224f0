// The filter callbacks: each class's constants in register 136 over its texture's size, the
// program pair chosen by flag bit 0, the second output of flag bit 1 switched on and off around
// the quad, Stroke's second sampler and outline texture, and a missing program.
#include "ui/sprite/sprite_callbacks_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/core/em_shader_table.h"
#include "ui/sprite/sprite_callbacks_test_support.h"

namespace Prelk::Game::Sprite::Callback {
namespace {

using Testing::SpriteCallbackTest;

// Writes small layouts as text, plays them and reads back the recorded device calls of a single
// draw.
class SpriteFilterTest : public SpriteCallbackTest {
protected:
    // One quad of texture 0 with a step callback key (index, p1, p2, p3) at frame 0.
    static std::string Layout(int32_t index, int32_t p1, int32_t p2, int32_t p3,
                              int32_t texture = 0) {
        // Layout(kDirBlur, 4, 0, 255) ends in "key 0 step 1 4 0 255". The cell is 16 x 16 while
        // the constants are expected over the whole texture, so a filter dividing by the cell
        // would be caught.
        return "action a rect=-64,-32,64,32\ntrack cell\nkey 0 step " + std::to_string(texture) +
               " 0 0 16 16\ntrack callback\nkey 0 step " + std::to_string(index) + " " +
               std::to_string(p1) + " " + std::to_string(p2) + " " + std::to_string(p3) + "\n";
    }
    // Draws the player alone and answers the lines of the constants upload.
    std::vector<std::string> DrawConstants(Eva::EmSpriteActionPlayer* player) {
        // Clearing first drops what was recorded earlier, so the lines returned belong to this
        // draw alone.
        ClearArena();
        player->Draw(View());
        return Lines({"PsFloat 136 "});
    }
    // Searches the table directly instead of going through FilterPrograms, which gives the tests
    // an index independent of the cached one.
    static int32_t Program(const std::string& name) {
        return Eva::EmShaderTable::GetInstance()->FindIndex(name.c_str());
    }
};

TEST_F(SpriteFilterTest, EachClassUploadsItsConstantsOverItsTextureSize) {
    // The unequal texture sides expose a swapped divisor: the edge rows expect 510 / 256 / 255 and
    // 255 / 128 / 255, both 0.0078125, where swapped sides would give 0.015625 and 0.00390625.
    // Stroke's row does not depend on the size.
    struct Case {
        int32_t index, p1, p2, p3;
        const char* constants;  // as recorded (six significant digits)
    };
    // Texture 0 is 256 x 128.
    const Case cases[] = {
        {kStroke, 51, 102, 200, "0.2 0.4 56 0"},
        {kDirBlur, 4, 0, 255, "0.015625 0 -1 1"},
        {kRadialBlur, 128, 64, 51, "0.5 0.5 -1 0.2"},
        {kTwistBlur, 2, 1, 180, "0.0078125 0.0078125 -1 3.14159"},
        {kGaussianBlur, 255, 255, 255, "0.00390625 0.0078125 2 0"},
        {kSobelEdge, 510, 255, 51, "0.0078125 0.0078125 0.2 0"},
        {kPrewittEdge, 510, 255, 51, "0.0078125 0.0078125 0.2 0"},
        {kLaplacian4Edge, 510, 255, 51, "0.0078125 0.0078125 0.2 0"},
        {kLaplacian8Edge, -510, 0, 0, "-0.0078125 0 0 0"},
    };
    Eva::EmTextureList* textures = Textures({{256, 128}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Eva::EmSpriteActionPlayer* player = Play(Layout(c.index, c.p1, c.p2, c.p3), textures);
        ASSERT_NE(player, nullptr);
        // Comparing the whole vector also proves that the draw uploads the constants exactly once.
        EXPECT_EQ(DrawConstants(player),
                  std::vector<std::string>{"PsFloat 136 1: " + std::string(c.constants)});
        player->Release();
    }
    // Without a texture the size is 1 x 1.
    Eva::EmSpriteActionPlayer* bare = Play(Layout(kDirBlur, 4, 2, 51, -1), textures);
    ASSERT_NE(bare, nullptr);
    // Dividing by 1 leaves p1 and p2 as they are, and 51 / 255 gives the 0.2 on both sides.
    EXPECT_EQ(DrawConstants(bare), std::vector<std::string>{"PsFloat 136 1: 4 2 -0.2 0.2"});
    bare->Release();
}

TEST_F(SpriteFilterTest, FlagBitZeroSelectsTheMrtProgramOfEachClass) {
    Eva::EmTextureList* textures = Textures({{16, 16}});
    // In the order of the program names.
    const int32_t indices[] = {kStroke,      kDirBlur,        kRadialBlur,
                               kTwistBlur,   kGaussianBlur,   kSobelEdge,
                               kPrewittEdge, kLaplacian4Edge, kLaplacian8Edge};
    // Pairs indices[i] with kFilterProgramNames[i], so the two arrays must keep the same order.
    for (int32_t i = 0; i < 9; ++i) {
        const std::string name = Testing::kFilterProgramNames[i];
        SCOPED_TRACE(name);
        Eva::EmSpriteActionPlayer* player = Play(Layout(indices[i], 1, 1, 1), textures);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetDrawState()->shader, Program(name));
        player->GetCallbackParams()->flags = kFilterMrtProgram;
        // The program is chosen in OnBind, so the new flag shows in the draw state only after an
        // update has bound the key again.
        player->Update();
        EXPECT_EQ(player->GetDrawState()->shader, Program("Mrt" + name));
        // Clearing the flag must bring back the plain program, which shows that the two cached
        // indices do not overwrite each other.
        player->GetCallbackParams()->flags = 0;
        player->Update();
        EXPECT_EQ(player->GetDrawState()->shader, Program(name));
        player->Release();
    }
}

TEST_F(SpriteFilterTest, FlagBitOneWritesTheSecondTargetAroundTheQuadOnly) {
    Eva::EmTextureList* textures = Textures({{256, 128}});
    // One blur and one edge detector cover the draw code shared through Filter; Stroke is added
    // because it has its own.
    for (const int32_t index : {kDirBlur, kSobelEdge, kStroke}) {
        SCOPED_TRACE(index);
        Eva::EmSpriteActionPlayer* player = Play(Layout(index, 0, 0, 0), textures);
        ASSERT_NE(player, nullptr);
        const std::vector<std::string> watched = {"PsFloat 136 ", "PsFloat 48 ", "PsBool 3 ",
                                                  "Blend 1 ", "DrawPrimitiveUP"};
        ClearArena();
        player->Draw(View());
        const std::vector<std::string> without = Lines(watched);
        // Just the constants and the quad: neither the fade nor the blend state may be touched
        // without the flag.
        ASSERT_EQ(without.size(), 2u);
        EXPECT_EQ(without[1].rfind("DrawPrimitiveUP", 0), 0u) << "no second output without bit 1";

        // No update is needed this time, because bit 1 is read during the draw itself.
        player->GetCallbackParams()->flags = kFilterSecondOutput;
        ClearArena();
        player->Draw(View());
        const std::vector<std::string> with = Lines(watched);
        // One line for the constants, three that switch the second output on, the quad, and two
        // that switch it off. The order matters, as state set after the quad would not affect it.
        ASSERT_EQ(with.size(), 7u);
        EXPECT_EQ(with[0].rfind("PsFloat 136 1: ", 0), 0u) << "constants first";
        EXPECT_EQ(with[1], "PsBool 3 1: 1");
        EXPECT_EQ(with[2], "PsFloat 48 1: 1 1 1 0") << "white at intensity 0";
        EXPECT_EQ(with[3], "Blend 1 0x06250625");
        EXPECT_EQ(with[4].rfind("DrawPrimitiveUP", 0), 0u);
        // Switching off records only the bool; the fade colour register is not written again.
        EXPECT_EQ(with[5], "PsBool 3 1: 0");
        EXPECT_EQ(with[6], "Blend 1 0x01220122");
        // Checks the values held by the view and the render state too, not just the recorded
        // calls.
        EXPECT_EQ(View()->GetShaderGlobals()->fadeEnable, 0u);
        EXPECT_EQ(State()->GetBlendState(1), Eva::kEmBlendOff);
        player->Release();
    }
}

TEST_F(SpriteFilterTest, StrokeBindsItsOutlineOnSamplerOneAndRestoresIt) {
    // Two textures make 1 the last valid number, 2 the first one past the end and -1 the first
    // below the range.
    Eva::EmTextureList* textures = Textures({{256, 128}, {32, 32}});
    Eva::EmSpriteActionPlayer* player = Play(Layout(kStroke, 255, 0, 0), textures);
    ASSERT_NE(player, nullptr);
    const std::vector<std::string> watched = {"SamplerAddress 1 ", "SamplerFilter 1 ",
                                              "SamplerAnisotropy 1 ", "Texture 1 ",
                                              "TextureResource 1 ", "PsFloat 136 ",
                                              "DrawPrimitiveUP"};
    // Number 1 is the second texture of the list; numbers outside it leave sampler 1 empty.
    for (const int32_t number : {1, 2, -1}) {
        SCOPED_TRACE(number);
        // Stroke reads this word at each draw, so one player can serve all three numbers without a
        // new bind.
        player->GetCallbackParams()->words[0] = number;
        ClearArena();
        player->Draw(View());
        const std::vector<std::string> lines = Lines(watched);
        // Three sampler lines, the texture, the constants and the quad, then the three sampler
        // lines again.
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[0], "SamplerAddress 1 0x00010101") << "wrap, wrap";
        EXPECT_EQ(lines[1], "SamplerFilter 1 257") << "point, point, no mips";
        EXPECT_EQ(lines[2], "SamplerAnisotropy 1 1");
        const std::string texture = lines[3];
        ASSERT_EQ(texture.rfind("Texture 1 ", 0), 0u);
        // "Texture 1 " is ten characters long; what follows is the number under which the arena
        // recorded the object.
        const void* bound = arena_.GetObject(static_cast<uint32_t>(std::stoul(texture.substr(10))));
        EXPECT_EQ(bound, number == 1 ? textures->GetTexture(1)->GetDeviceTexture() : nullptr);
        // p1 = 255 gives 1, p2 = 0 gives 0, and p3 = 0 gives 256 - 0.
        EXPECT_EQ(lines[4], "PsFloat 136 1: 1 0 256 0");
        EXPECT_EQ(lines[5].rfind("DrawPrimitiveUP", 0), 0u);
        EXPECT_EQ(lines[6], "SamplerAddress 1 0x00010101");
        // The earlier 257 is 0x00000101, so the two filter values differ only in the third byte,
        // the mip filter.
        EXPECT_EQ(lines[7], "SamplerFilter 1 0x00020101") << "point, point, linear mips again";
        EXPECT_EQ(lines[8], "SamplerAnisotropy 1 1");
    }
    player->Release();
}

TEST_F(SpriteFilterTest, AMissingProgramKeepsThePlayersProgram) {
    // A table without the filter programs: only the three sprite programs.
    Eva::EmShaderTable* programs = Eva::EmShaderTable::GetInstance();
    // The program pairs are function statics that outlive a test, so an index cached by an earlier
    // one may name another program in this new table. The name check in FilterPrograms::Get makes
    // them search again.
    programs->Release();
    programs->Initialize();
    for (const char* line :
         {"Sprite SimpleDif_VS SimpleDif_PS", "SpriteFillColor SimpleDif_VS White_PS",
          "SpriteLine SimpleDif_VS White_PS", "MrtSpriteDirBlur SimpleDif_VS SimpleDif_PS"})
        ASSERT_EQ(programs->AddProgram(line), 0) << line;
    Eva::EmTextureList* textures = Textures({{256, 128}});
    Eva::EmSpriteActionPlayer* player = Play(Layout(kDirBlur, 4, 0, 255), textures);
    ASSERT_NE(player, nullptr);
    // The search for "SpriteDirBlur" answers a negative index, so BindProgram leaves the shader as
    // the player had set it.
    EXPECT_EQ(player->GetDrawState()->shader, Program("Sprite"));
    ClearArena();
    player->Draw(View());
    EXPECT_EQ(Lines({"DrawPrimitiveUP"}).size(), 1u) << "the quad still draws";
    // The twin is there: flag bit 0 finds it although the plain program is missing.
    player->GetCallbackParams()->flags = kFilterMrtProgram;
    player->Update();
    // Each twin has its own cached index, so the failed search for the plain name does not block
    // this one.
    EXPECT_EQ(player->GetDrawState()->shader, Program("MrtSpriteDirBlur"));
    player->Release();
}

}  // namespace
}  // namespace Prelk::Game::Sprite::Callback
