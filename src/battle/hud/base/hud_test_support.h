// Test support for the HUD: the sprite engine's test device and renderer, and the HUD packages
// compiled from the sample data's layout texts (data-src/hud/layouts, through the same
// compiler the sample data uses) and handed to the sub-units as their package source. Packages
// without a text get a one-node layout named after the package.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "battle/hud/base/hud_packages.h"
#include "battle/hud/hud_loader.h"
#include "ui/sprite/sprite_test_support.h"
#include "ui/sprite_factory.h"

namespace Prelk::Game::Battle::Hud::Testing {

// A layout already compiled and checked, held in memory.
class MemorySpriteResource final : public Sprite::ISpriteResource {
public:
    explicit MemorySpriteResource(const Eva::EmSpriteLayout* layout) : layout_(layout) {}
    const void* GetData() const override { return layout_; }
    bool IsReady() const override { return layout_ != nullptr; }
    bool IsError() const override { return layout_ == nullptr; }

private:
    const Eva::EmSpriteLayout* layout_;
};

class MemoryTextureResource final : public Sprite::ITextureResource {
public:
    explicit MemoryTextureResource(Eva::EmTextureList* list) : list_(list) {}
    Eva::EmTextureList* GetTextureList() const override { return list_; }
    Eva::EmTextureList* GetTextures() const override { return list_; }
    bool IsReady() const override { return true; }
    bool IsError() const override { return false; }

private:
    Eva::EmTextureList* list_;
};

// The packages of one test: present ones answer factories, missing ones an empty handle.
class TestPackages final : public IPackageSource {
public:
    std::shared_ptr<Sprite::Factory> factories[kPackageCount];
    bool textures[kPackageCount] = {};

    void CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t package) override {
        *out = package >= 0 && package < kPackageCount ? factories[package] : nullptr;
    }
    bool HasTextures(int32_t package) override {
        return package >= 0 && package < kPackageCount && textures[package];
    }
    std::shared_ptr<Sprite::ITextureResource> GetTextureResource(int32_t package) override {
        return HasTextures(package) ? textureResources[package] : nullptr;
    }
    std::shared_ptr<Sprite::ITextureResource> textureResources[kPackageCount];
};

inline std::string ReadLayoutText(const std::string& name) {
    const char* root = std::getenv("PRELK_SOURCE_DIR");
    if (root == nullptr) return {};
    std::ifstream in(std::string(root) + "/data-src/hud/layouts/" + name + ".txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HudSpriteTest : public Eva::Testing::SpriteTest {
protected:
    void SetUp() override {
        Eva::Testing::SpriteTest::SetUp();
        if (HasFatalFailure()) return;
        if (std::getenv("PRELK_SOURCE_DIR") == nullptr)
            GTEST_SKIP() << "PRELK_SOURCE_DIR is not set";
        // The program the cockpit gives its main group.
        ASSERT_EQ(Eva::EmShaderTable::GetInstance()->AddProgram(
                      "MrtSpriteSceneMask SimpleDif_VS SimpleDif_PS"),
                  0);
        textureList_ = Textures({{64, 64}});
        for (int32_t p = 0; p < kPackageCount; ++p) {
            const PackageRow row = GetPackageRow(p, kPartLayout);
            std::string text = ReadLayoutText(row.name);
            if (text.empty()) text = std::string("node ") + row.name + "\n";
            const Eva::EmSpriteLayout* layout = Compile(text);
            packages_.factories[p] = std::make_shared<Sprite::Factory>(
                std::make_shared<MemorySpriteResource>(layout),
                std::make_shared<MemoryTextureResource>(textureList_));
            packages_.textures[p] = true;
            packages_.textureResources[p] = std::make_shared<MemoryTextureResource>(textureList_);
        }
        SetPackageSource(&packages_);
    }
    void TearDown() override {
        SetPackageSource(nullptr);
        for (auto& f : packages_.factories) f.reset();
        for (auto& t : packages_.textureResources) t.reset();
        Eva::Testing::SpriteTest::TearDown();
    }

    TestPackages packages_;
    Eva::EmTextureList* textureList_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Hud::Testing
