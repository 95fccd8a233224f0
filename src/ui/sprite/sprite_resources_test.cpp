// Sprite resources: bound files in either order and under any name holding the two kinds, every
// way a bound file can be unusable (reported as an error, never as a wait), layouts and texture
// bundles from memory, and files through the file loader.
#include "ui/sprite/sprite_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "render/core/em_bundle.h"
#include "ui/sprite/sprite_node.h"
#include "ui/sprite/sprite_test_support.h"

namespace Prelk::Game::Sprite {
namespace {

// The smallest layout these tests need: one node, "panel", playing one action. Tests ask the
// factory for "panel" by that name. The 8 by 8 rect and cell match the 8 by 8 texture made in
// SetUp.
constexpr const char* kLayout = R"(
action quad rect=0,0,8,8
track cell
key 0 step 0 0 0 8 8
node panel action=quad
)";

// Holds valid layout and texture bytes for the tests to bundle, shorten or write to disk. They are
// members because resources made from memory point into them and must not outlive them.
class SpriteResourcesTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        Eva::Testing::SpriteTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the code below would run with no device or renderer.
        if (HasFatalFailure()) return;
        const Eva::EmSpriteLayout* layout = Compile(kLayout);
        // The size comes from the newest entry of layouts_, so it must be read before another
        // Compile call adds one.
        layoutBytes_.assign(reinterpret_cast<const char*>(layout), layouts_.back().size());
        textureBytes_ = Eva::Testing::MakeBundle({Eva::Testing::MakeDds(8, 8)});
    }
    // Returns a copy, so a test can cut it freely but must keep it alive while a BindResource
    // points into it. Passing false for names writes the bundle without a name table.
    std::string Bound(const std::vector<Eva::EmBundleEntry>& entries, bool names = true) {
        return bound_.emplace_back(Eva::EmWriteBundle(entries, names));
    }
    std::string layoutBytes_, textureBytes_;
    std::list<std::string> bound_;
};

TEST_F(SpriteResourcesTest, BoundFilesInEitherOrderAndNameForm) {
    struct Case {
        const char* first;
        const char* second;
        bool layoutFirst;
    } cases[] = {
        {"panel.tex.emb", "panel.ems", false},
        {"panel.ems", "panel.tex.emb", true},
        {"panel.ems.emz", "panel.tex.emb", true},  // ".ems" anywhere in the name
        {"x/panel.tex.emb.emz", "x/panel.ems", false},
    };
    for (const Case& c : cases) {
        // The readme takes entry 0, so neither wanted entry comes first and a lookup by fixed
        // position would fail.
        const std::string file = Bound(
            {{"readme.txt", "text"},
             {c.first, c.layoutFirst ? layoutBytes_ : textureBytes_},
             {c.second, c.layoutFirst ? textureBytes_ : layoutBytes_}});
        // The bundle is declared before the resource that points into it, so it is destroyed after
        // it at the end of the pass.
        auto bind = std::make_shared<BindResource>(file.data(), file.size());
        ASSERT_TRUE(bind->IsReady()) << c.first;
        EXPECT_FALSE(bind->IsError());
        // With the readme at 0, a layout listed first is entry 1 and one listed second is entry 2.
        EXPECT_EQ(BindResource::FindEntry(file.data(), file.size(), ".ems"), c.layoutFirst ? 1 : 2);
        Factory factory(bind);
        ASSERT_TRUE(factory.IsReady());
        NodeHandle node = factory.CreateNode("panel");
        ASSERT_NE(node, nullptr) << c.first;
        node->Update();
        // A node can be made from the layout alone. A texture in the draw state after Update shows
        // that the bundle's texture list reached the player too.
        EXPECT_NE(node->GetPlayer()->GetDrawState()->texture, nullptr) << "the bundle's texture";
    }
}

TEST_F(SpriteResourcesTest, UnusableBoundFilesReportErrors) {
    const std::string noTextures = Bound({{"panel.ems", layoutBytes_}});
    const std::string noLayout = Bound({{"panel.tex.emb", textureBytes_}});
    // The name ".ems" can be found here, but the entry behind it is null, so finding a name is not
    // enough to make the file usable.
    const std::string nullLayout = Bound(
        {{"panel.tex.emb", textureBytes_}, {"panel.ems", "", false}});
    const std::string badTextures = Bound(
        {{"panel.tex.emb", "#EMB but nothing else"}, {"panel.ems", layoutBytes_}});
    const std::string badLayout = Bound(
        {{"panel.tex.emb", textureBytes_}, {"panel.ems", "#EMS truncated"}});
    // Both entries are good, but without names there is nothing to tell the layout from the
    // textures.
    const std::string unnamed = Bound(
        {{"panel.tex.emb", textureBytes_}, {"panel.ems", layoutBytes_}}, false);
    std::string cut = Bound({{"panel.tex.emb", textureBytes_}, {"panel.ems", layoutBytes_}});
    // The start of the bundle stays as written and its last 64 bytes are gone, so a check of the
    // opening bytes alone would accept it.
    cut.resize(cut.size() - 64);
    const std::string notABundle = "#EMS and not a bundle at all";
    struct Case {
        const char* what;
        const std::string* file;
    } cases[] = {
        {"no texture entry", &noTextures}, {"no layout entry", &noLayout},
        {"null layout entry", &nullLayout}, {"bad texture bundle", &badTextures},
        {"bad layout", &badLayout},         {"no names", &unnamed},
        {"cut short", &cut},                {"not a bundle", &notABundle},
    };
    for (const Case& c : cases) {
        // Memory files are parsed in the constructor, so the state is final here and no polling
        // loop is needed.
        BindResource bind(c.file->data(), c.file->size());
        EXPECT_FALSE(bind.IsReady()) << c.what;
        EXPECT_TRUE(bind.IsError()) << c.what;
        auto shared = std::make_shared<BindResource>(c.file->data(), c.file->size());
        Factory factory(shared);
        // The factory has to pass the file's error on. If it were merely not ready, a caller
        // waiting for either answer would poll forever.
        EXPECT_FALSE(factory.IsReady()) << c.what;
        EXPECT_TRUE(factory.IsError()) << c.what;
        EXPECT_EQ(factory.CreateNode("panel"), nullptr) << c.what;
    }
    EXPECT_EQ(BindResource::FindEntry(nullptr, 0, ".ems"), -1);
    // This bundle does have a ".ems" entry, so the null text alone accounts for the -1.
    EXPECT_EQ(BindResource::FindEntry(noTextures.data(), noTextures.size(), nullptr), -1);
    EXPECT_EQ(BindResource::FindEntry(unnamed.data(), unnamed.size(), ".ems"), -1);
}

TEST_F(SpriteResourcesTest, MemoryResourcesAreReadyAtOnceOrFailed) {
    SpriteResource layout(layoutBytes_.data(), layoutBytes_.size());
    EXPECT_TRUE(layout.IsReady());
    EXPECT_NE(layout.GetLayout(), nullptr);
    // The first 16 bytes of a valid layout, to show that the check respects the given size
    // although the rest of the layout follows in memory.
    SpriteResource shortLayout(layoutBytes_.data(), 16);
    EXPECT_FALSE(shortLayout.IsReady());
    EXPECT_TRUE(shortLayout.IsError());
    EXPECT_EQ(shortLayout.GetData(), nullptr) << "unchecked bytes are never handed out";
    SpriteResource none(nullptr, 0);
    EXPECT_TRUE(none.IsError());

    TextureResource textures(textureBytes_.data(), textureBytes_.size());
    EXPECT_TRUE(textures.IsReady());
    ASSERT_NE(textures.GetTextureList(), nullptr);
    EXPECT_EQ(textures.GetTextures(), textures.GetTextureList());
    // Four bytes leave just the tag, with nothing after it to build a list from.
    TextureResource broken("#EMB", 4);
    EXPECT_FALSE(broken.IsReady());
    EXPECT_TRUE(broken.IsError());
}

// Resources over files: requested at construction, built when polled after the load; a file
// that cannot be read, or whose bytes are unusable, reports an error.
class SpriteResourceFilesTest : public SpriteResourcesTest {
protected:
    void SetUp() override {
        SpriteResourcesTest::SetUp();
        if (HasFatalFailure()) return;
        // Made here and not in the constructor so that the folder changes after the base setup.
        // folder_ is declared after dir_, so it would also be destroyed first.
        folder_.emplace(dir_.Path());
        Eva::EmSetBaseFolder(nullptr);
        Eva::EmAssetSignList::SetForTesting({});
        Eva::EmFileLoader::Initialize(nullptr);
    }
    // Resources are locals of the test body, so their destructors have run by now and the loader
    // can stop. The working folder is restored before dir_ is destroyed.
    void TearDown() override {
        Eva::EmFileLoader::Shutdown();
        Eva::EmAssetSignList::ResetForTesting();
        Eva::EmSetBaseFolder(nullptr);
        folder_.reset();
        SpriteResourcesTest::TearDown();
    }
    template <typename R>
    static void Settle(const R& resource) {
        // The IsReady call does the work as well as the waiting: it builds the resource on this
        // thread once the load has completed. The limit turns a load that never finishes into a
        // failed expectation instead of a hang.
        for (int i = 0; i < 2000000 && !resource.IsReady() && !resource.IsError(); ++i)
            std::this_thread::yield();
    }
    Prelk::Testing::TempDir dir_;
    std::optional<Prelk::Testing::ScopedWorkingFolder> folder_;
};

TEST_F(SpriteResourceFilesTest, FilesLoadOrFail) {
    // Files are written with forward slashes and requested below with backslashes, so the loader
    // has to resolve both to the same file.
    dir_.Write("ui/sprite/panel.ems", layoutBytes_);
    dir_.Write("ui/sprite/panel.tex.emb", textureBytes_);
    dir_.Write("ui/sprite/panel.emb",
               Bound({{"panel.ems", layoutBytes_}, {"panel.tex.emb", textureBytes_}}));
    // A well-formed bundle without a texture entry: it loads, then fails when parsed.
    dir_.Write("ui/sprite/broken.emb", Bound({{"panel.ems", layoutBytes_}}));
    dir_.Write("ui/sprite/broken.ems", "#EMS and nothing");
    dir_.Write("ui/sprite/broken.tex.emb", "#EMB and nothing");

    // All three are requested before the first wait, so their loads may overlap.
    SpriteResource layout("ui\\sprite\\panel.ems");
    TextureResource textures("ui\\sprite\\panel.tex.emb");
    auto bind = std::make_shared<BindResource>("ui\\sprite\\panel.emb");
    Settle(layout);
    Settle(textures);
    Settle(*bind);
    EXPECT_TRUE(layout.IsReady());
    EXPECT_NE(layout.GetLayout(), nullptr);
    EXPECT_TRUE(textures.IsReady());
    EXPECT_NE(textures.GetTextureList(), nullptr);
    ASSERT_TRUE(bind->IsReady());
    // The factory takes the pair when it is constructed, so it is made after the bound file has
    // settled. Made earlier, it would stay without resources.
    EXPECT_NE(Factory(bind).CreateNode("panel"), nullptr);

    struct Case {
        const char* what;
        // The three resource classes share no base, so each case wraps its own check in a
        // function.
        std::function<bool()> error;
    };
    SpriteResource missingLayout("ui\\sprite\\none.ems");
    TextureResource missingTextures("ui\\sprite\\none.tex.emb");
    BindResource missingBind("ui\\sprite\\none.emb");
    SpriteResource badLayout("ui\\sprite\\broken.ems");
    TextureResource badTextures("ui\\sprite\\broken.tex.emb");
    BindResource halfBind("ui\\sprite\\broken.emb");
    Settle(missingLayout);
    Settle(missingTextures);
    Settle(missingBind);
    Settle(badLayout);
    Settle(badTextures);
    Settle(halfBind);
    // The lambdas capture by reference and run in this scope, while the resources are alive. Every
    // resource was settled above, so they read a finished state.
    const Case cases[] = {
        {"missing layout", [&] { return missingLayout.IsError() && !missingLayout.IsReady(); }},
        {"missing textures",
         [&] { return missingTextures.IsError() && !missingTextures.IsReady(); }},
        {"missing bound file", [&] { return missingBind.IsError() && !missingBind.IsReady(); }},
        {"bad layout", [&] { return badLayout.IsError() && badLayout.GetData() == nullptr; }},
        {"bad textures", [&] { return badTextures.IsError() && !badTextures.IsReady(); }},
        {"bound file without textures", [&] { return halfBind.IsError() && !halfBind.IsReady(); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.error()) << c.what;
}

}  // namespace
}  // namespace Prelk::Game::Sprite
