// Helpers of the Flash layer's tests: the UI manager initialised for one test (and shut down
// after), file tables over movie scripts and pictures kept by the fixture, and the sample
// data's movie scripts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <sstream>
#include <string>

#include "engine/em_file_loader.h"
#include "engine/em_file_test_support.h"
#include "shim/gfx/gfx_kit_test_support.h"
#include "ui/gfx_manager.h"

namespace Prelk::GFx::Testing {

// A movie script of the sample data's sources ("" without the source folder).
inline std::string SampleScript(const char* file) {
    const char* source = std::getenv("PRELK_SOURCE_DIR");
    if (source == nullptr) return std::string();
    std::ifstream in(std::string(source) + "/data-src/ui/" + file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui->Shutdown();
        ui->Initialize(nullptr);
    }
    void TearDown() override { ui->Shutdown(); }

    // A table named `name` whose entries are the given files (the fixture keeps the bytes).
    FileTableHandle Table(const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& files) {
        FileTableHandle t;
        FileTable::Create(&t);
        t->SetName(name);
        for (const auto& [file, bytes] : files) {
            const std::string& kept = bytes_.emplace_back(bytes);
            t->AddFile(file.c_str(), kept.data(), static_cast<uint32_t>(kept.size()));
        }
        return t;
    }
    MovieHandle Movie(const std::string& script, int32_t slot = 0, const char* table = "ui\\t") {
        MovieHandle h;
        ui->CreateMovie(&h, "m.gfx", Table(table, {{"m.gfx", script}}), nullptr, slot);
        return h;
    }
    uint32_t Loads(int32_t slot) const { return ui->GetUiSystem()->loaders[slot].GetLoadCount(); }
    // The game's "$NormalFont" as one font movie with an empty glyph sheet, on every slot.
    void UseNormalFont() {
        FontConfigHandle fonts;
        FontConfig::Create(&fonts);
        fonts->AddFontMap("$NormalFont", "Main", 0, 1.0f);
        fonts->SetFileTable(Table("fonts", {{"fontfile0", "font{name='Main'}"}}));
        ui->SetupFonts(&fonts, 0, 0);
    }

    Manager* ui = Manager::GetInstance();

private:
    std::list<std::string> bytes_;
};

// The UI manager and the engine's file loader, both started for one test over its own folder.
class UiFileTest : public Eva::Testing::FileFixture {
protected:
    void SetUp() override {
        FileFixture::SetUp();
        Eva::EmFileLoader::Initialize(nullptr);
        ui->Shutdown();
        ui->Initialize(nullptr);
    }
    void TearDown() override {
        ui->Shutdown();
        Eva::EmFileLoader::Shutdown();
        FileFixture::TearDown();
    }

    Manager* ui = Manager::GetInstance();
};

}  // namespace Prelk::GFx::Testing
