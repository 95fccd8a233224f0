// The HUD's resource kinds: a sprite layout built without a build flag once the layout check
// passes, a HUD texture list built at once with the HUD's parameter, both seen through the sprite
// system's interfaces, and their failures.
#include "battle/resource/hud_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "battle/resource/resource_manager.h"
#include "battle/resource/resource_test_support.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_test_support.h"
#include "ui/sprite/sprite_layout_text.h"

namespace Prelk::Game::Battle::Hud {
namespace {

// A one-node layout made by the sprite layout compiler, its signature replaced when asked.
std::string Layout(const char* signature) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Eva::EmCompileSpriteLayout("node root\n", &bytes, &error)) << error;
    // Exactly four bytes are copied and no terminator, so the rest of the compiled layout stays as
    // it was.
    std::memcpy(bytes.data(), signature, 4);
    return std::string(bytes.begin(), bytes.end());
}

// The same layout with its node number spoiled: the layout check refuses it.
std::string BrokenLayout() {
    std::string bytes = Layout("#EMS");
    // The signature stays right, so the refusal has to come from the deeper node check: the layout
    // has one node, found at index 0, and 5 cannot agree with that.
    bytes[bytes.size() - 64 + 20] = 5;
    return bytes;
}

// The texture device is set up before the manager starts and torn down after it ends, because the
// manager's Finalize deletes leftover resources and clears the texture cache, which must happen
// while the device still exists.
class HudResourceTest : public Eva::Testing::TextureDeviceTest {
protected:
    void SetUp() override {
        Eva::Testing::TextureDeviceTest::SetUp();
        ASSERT_EQ(Manager()->Initialize(), 1);
    }
    void TearDown() override {
        Manager()->Finalize();
        Eva::Testing::TextureDeviceTest::TearDown();
    }
    static ResourceManager* Manager() { return ResourceManager::GetInstance(); }
    // As a member it exists before SetUp starts the manager's thread and goes away only after
    // TearDown has stopped it.
    Testing::FakeFileSystem files_;
};

TEST_F(HudResourceTest, LayoutsAndTexturesBuildWithoutTheirOwnersFlag) {
    files_.Add("a.ems", Layout("#EMS"));
    files_.Add("a.tex", Eva::Testing::MakeBundle({Eva::Testing::MakeDds(4, 4)}));
    SpriteResource* layout = SpriteResource::Create("a.ems");
    TextureResource* textures = TextureResource::Create("a.tex");
    const Sprite::ISpriteResource& sprites = *layout;
    const Sprite::ITextureResource& list = *textures;
    // These checks come before Add, so the manager's thread is not stepping the resource yet and
    // the results do not depend on timing.
    EXPECT_EQ(sprites.GetData(), nullptr);
    EXPECT_FALSE(sprites.IsReady());
    EXPECT_TRUE(textures->IsBuildEnabled());
    EXPECT_EQ(textures->GetBuildParameter(), kHudTextureBuildParameter);
    Manager()->Add(layout);
    Manager()->Add(textures);
    // Add marks the manager busy under its lock, so this wait cannot end before the thread has
    // taken both commands.
    Manager()->WaitIdle();
    EXPECT_TRUE(sprites.IsReady());
    EXPECT_FALSE(sprites.IsError());
    ASSERT_NE(sprites.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(sprites.GetData(), "#EMS", 4), 0);
    ASSERT_NE(layout->GetLayout(), nullptr);
    EXPECT_EQ(Eva::EmSpriteLayout::FindNode(layout->GetLayout(), "root"), 0);
    EXPECT_TRUE(list.IsReady());
    ASSERT_NE(list.GetTextureList(), nullptr);
    EXPECT_EQ(list.GetTextures(), list.GetTextureList());
    EXPECT_EQ(list.GetTextureList()->GetCount(), 1);
    EXPECT_EQ(TextureCache::GetUseCount("a.tex"), 1);
    layout->Release();
    textures->Release();
    // The manager deletes resources on its own thread, so the count is read only after another
    // wait.
    Manager()->WaitIdle();
    EXPECT_EQ(TextureCache::GetUseCount("a.tex"), 0);
}

TEST_F(HudResourceTest, BadOrMissingFilesFail) {
    // Only the signature differs from a good layout.
    files_.Add("b.ems", Layout("#EMA"));
    files_.Add("d.ems", BrokenLayout());
    // The file is present but its read fails with -5, unlike "none.ems" below, which is never
    // added.
    files_.Add("c.tex")->FailWith(-5);
    SpriteResource* wrong = SpriteResource::Create("b.ems");
    SpriteResource* broken = SpriteResource::Create("d.ems");
    Manager()->Add(broken);
    SpriteResource* absent = SpriteResource::Create("none.ems");
    TextureResource* failed = TextureResource::Create("c.tex");
    // The casts give the braced list a single element type, which two different resource classes
    // would not.
    for (BaseResource* r : {static_cast<BaseResource*>(wrong), static_cast<BaseResource*>(absent),
                            static_cast<BaseResource*>(failed)})
        Manager()->Add(r);
    Manager()->WaitIdle();
    EXPECT_TRUE(wrong->IsError());
    EXPECT_EQ(wrong->GetData(), nullptr);
    // This prefix is added by the file check in front of the layout check's own reason.
    EXPECT_NE(wrong->GetErrorText().find("not a sprite layout"), std::string::npos);
    EXPECT_TRUE(broken->IsError());
    EXPECT_NE(broken->GetErrorText().find("node number disagrees"), std::string::npos);
    broken->Release();
    EXPECT_TRUE(absent->IsError());
    EXPECT_TRUE(failed->IsError());
    EXPECT_EQ(failed->GetError(), -5);
    EXPECT_EQ(failed->GetTextureList(), nullptr);
    wrong->Release();
    absent->Release();
    failed->Release();
    Manager()->WaitIdle();
    // Failed resources stay in the manager's failed list until released, so the count returns to 0
    // only once all four are removed.
    EXPECT_EQ(Manager()->GetFailedCount(), 0);
}

}  // namespace
}  // namespace Prelk::Game::Battle::Hud
