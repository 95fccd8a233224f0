// The script's SetMaterialParam over a prop whose material has two colour constants and a scroll
// constant: the values given reach the material in one call, so the material decides how many a
// parameter takes (a colour up to four, a scroll coordinate one). A material file the reader
// refuses leaves the prop without materials, its model kept.
#include "battle/world/stage/stage_script_object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "battle/world/stage/stage_object_manager.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_prop_source.h"
#include "battle/world/stage/stage_script_test_support.h"
#include "battle/world/stage/stage_unit.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_material_test_support.h"
#include "render/core/em_bundle.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Game::Battle::Stage {
namespace {

// The fixture builds one prop from source text, packs its files, loads it through the script
// library and keeps a plain pointer to its material. That pointer belongs to the object's material
// set, so it holds only while the stage lives.
class StageMaterialParamTest : public Eva::Testing::MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so without this
        // check the set-up would carry on over a half-made fixture.
        if (HasFatalFailure()) return;
        // The program name Colours is the one the material line of the source below asks for. Its
        // parameter words give the material the two colours and the scroll that the tests write.
        ASSERT_EQ(Eva::EmShaderTable::GetInstance()->AddProgram(
                      "Colours V_VS P_PS /PsP MatCol0_PS MatCol1_PS TexScrl0_PS"),
                  0);
        StagePropFiles files;
        std::string error;
        ASSERT_TRUE(CompileStagePropSource("node TRS - 0 0 0\nmaterial Body Colours\n"
                                           "box TRS 0.2 0.2 0.2 Body\nanimation IDLE 11\n"
                                           "key TRS 0 0 0 0 0.1 0\n",
                                           &files, &error))
            << error;
        // The stage reads the pack in place, so the bytes stay in a member that outlives `stage_`.
        pack_ = Eva::EmWriteBundle(
            {{"PROP.emo", files.model}, {"PROP.emm", files.materials}, {"PROP.ema", files.motions}});
        stage_ = std::make_unique<Testing::StandaloneStage>();
        (*stage_)->SetStagePack(reinterpret_cast<const uint8_t*>(pack_.data()), pack_.size());
        lua_ = std::make_unique<Testing::LuaRunner>();
        // `o` is a Lua global, so the later Run calls of a test can still name the object.
        ASSERT_EQ(lua_->Run(R"(
            o = Object.NewObject("Lamp")
            Object.SetResource(o, "PROP.emo", "PROP.emm", 0, "PROP.ema")
            Object.Create(o)
        )"),
                  "");
        // The script named the object "Lamp": finding it as "lamp" shows that the lookup ignores
        // case.
        Object* object = (*stage_)->GetObjectManager()->Find("lamp");
        ASSERT_NE(object, nullptr);
        Eva::EmMaterialSet* set = object->GetMaterialSet();
        ASSERT_NE(set, nullptr);
        material_ = set->GetMaterial(set->FindMaterial("Body"));
        ASSERT_NE(material_, nullptr);
    }
    // The Lua runner goes before the stage its scripts work on, and both go before the base
    // fixture. `pack_` is still alive at that point.
    void TearDown() override {
        lua_.reset();
        stage_.reset();
        MaterialTest::TearDown();
    }

    // Colour 0, colour 1 and the two scroll coordinates as the material holds them.
    std::string State() const {
        std::string out;
        // Each pair is a parameter number and its value count, with the numbers that
        // MaterialParameterFromName returns: 86 and 87 for MatColor0 and MatColor1, 19 and 20 for
        // TexScrl0_U and TexScrl0_V.
        for (const auto& [number, count] : {std::pair{86, 4}, std::pair{87, 4}, std::pair{19, 1},
                                           std::pair{20, 1}}) {
            // The -9 fill shows up in the text if GetParameter writes fewer values than asked for.
            float values[4] = {-9, -9, -9, -9};
            material_->GetParams().GetParameter(number, values, count, Eva::kEmValueFloat);
            for (int i = 0; i < count; ++i) {
                char text[24];
                // %g prints 1 as "1" and 0.25 as "0.25". The test values are exact binary
                // fractions, so the states can be compared as text.
                std::snprintf(text, sizeof text, "%g ", values[i]);
                out += text;
            }
            out += "| ";
        }
        return out;
    }

    std::string pack_;
    std::unique_ptr<Testing::StandaloneStage> stage_;
    std::unique_ptr<Testing::LuaRunner> lua_;
    Eva::EmMaterial* material_ = nullptr;
};

// A two-value colour call must leave the other two components alone (0.375 0.625 1 1), and a
// second value given to TexScrl0_U must not spill into TexScrl0_V.
TEST_F(StageMaterialParamTest, EveryValueReachesTheMaterialInOneCall) {
    const std::string untouched = State();
    struct Case {
        const char* call;
        const char* state;  // empty: the material is as it was
    };
    // Each call starts from the previous one's state.
    const Case cases[] = {
        {"'Body', 'MatColor0', 0.25, 0.5, 0.75, 0.125", "0.25 0.5 0.75 0.125 | 1 1 1 1 | 0 | 0 | "},
        {"'Body', 'matcolor1', 0.375, 0.625", "0.25 0.5 0.75 0.125 | 0.375 0.625 1 1 | 0 | 0 | "},
        {"'Body', 'TexScrl0_U', 0.5, 0.75", "0.25 0.5 0.75 0.125 | 0.375 0.625 1 1 | 0.5 | 0 | "},
        {"'Body', 'TexScrl0_V', 0.25", "0.25 0.5 0.75 0.125 | 0.375 0.625 1 1 | 0.5 | 0.25 | "},
        // An unknown parameter or material, or no values, changes nothing.
        {"'Body', 'Glow', 0.5", ""},
        {"'Nobody', 'MatColor0', 0, 0, 0, 0", ""},
        {"'Body', 'MatColor0'", ""},
    };
    // The cases are written against this starting state, so a different default stops the test
    // here instead of failing each case.
    ASSERT_EQ(untouched, "1 1 1 1 | 1 1 1 1 | 0 | 0 | ");
    std::string expected = untouched;
    for (const Case& c : cases) {
        ASSERT_EQ(lua_->Run(std::string("Object.SetMaterialParam(o, ") + c.call + ")"), "")
            << c.call;
        // An empty state keeps the last expected text, so the calls that must change nothing are
        // compared with the result of the calls before them.
        if (c.state[0] != '\0') expected = c.state;
        EXPECT_EQ(State(), expected) << c.call;
    }
}

TEST_F(StageMaterialParamTest, ARefusedMaterialFileLeavesThePropWithoutMaterials) {
    // Copies one entry out of the fixture's pack, so it can be packed again under another name.
    const auto entry = [this](const char* name) {
        uint32_t size = 0;
        const uint8_t* data = GetPackEntry(pack_.data(), pack_.size(), name, &size);
        return std::string(reinterpret_cast<const char*>(data), size);
    };
    const std::string model = entry("PROP.emo");
    const std::string materials = entry("PROP.emm");
    ASSERT_FALSE(materials.empty());
    std::string garbled = materials;
    // Only the first 16 bytes are overwritten: the size stays right and the content is wrong,
    // unlike the "cut short" case.
    for (size_t i = 0; i < garbled.size() && i < 16; ++i) garbled[i] = static_cast<char>(0xA5);
    const struct {
        const char* what;
        std::string materials;
        bool kept;
    } cases[] = {
        {"whole", materials, true},
        {"cut short", materials.substr(0, materials.size() / 3), false},
        {"garbled", garbled, false},
        {"empty", "", false},
    };
    // The stage reads its pack in place: every pack lives to the end of the test.
    std::vector<std::string> packs;
    // Growing the vector moves the earlier strings, but a string too long for its inline buffer
    // keeps its heap block when moved, so the addresses given to the stage stay good.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string& pack =
            packs.emplace_back(Eva::EmWriteBundle({{"M.emo", model}, {"M.emm", c.materials}}));
        (*stage_)->SetStagePack(reinterpret_cast<const uint8_t*>(pack.data()), pack.size());
        // The 0 in the texture place is a number, which ArgTextures turns into no texture list.
        ASSERT_EQ(lua_->Run("p = Object.NewObject('P') "
                            "Object.SetResource(p, 'M.emo', 'M.emm', 0) Object.Create(p)"),
                  "");
        Object* p = (*stage_)->GetObjectManager()->Find("P");
        ASSERT_NE(p, nullptr);
        // The model is expected in every case, since only the material file varies.
        EXPECT_NE(p->GetModel(), nullptr);
        EXPECT_EQ(p->GetMaterialSet() != nullptr, c.kept);
        (*stage_)->GetObjectManager()->DestroyObject(p);
    }
}

}  // namespace
}  // namespace Prelk::Game::Battle::Stage
