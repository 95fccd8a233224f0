#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/em_bytes.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/afx_gpu_resource.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva {
namespace {

void PutWord(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// A bundle of one entry "A_VS.vso" holding "code".
std::string OneEntryBundle() {
    std::string out(32, '\0');
    std::memcpy(out.data(), "#EMB", 4);
    PutWord(out, 12, 1);
    PutWord(out, 24, 32);
    PutWord(out, 28, 40);
    out.resize(44, '\0');
    PutWord(out, 40, 44);
    out += std::string("A_VS.vso") + '\0';
    PutWord(out, 32, static_cast<uint32_t>(out.size() - 32));
    PutWord(out, 36, 4);
    out += "code";
    return out;
}

// The shader tables on a graphics device of the stand-in, which keeps each shader's byte code.
class ShaderTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Device(), /*callLog=*/false), 0);
    }
    void TearDown() override {
        EmVertexShaderTable::GetInstance()->Release();
        EmPixelShaderTable::GetInstance()->Release();
        EmShaderTable::GetInstance()->Release();
        EmShaderNameMapClear();
        Device().Term();
        D3D9::ResetTestMachine();
    }
    static Afx::Device& Device() { return Afx::Device::GetInstance(); }
    static std::string CodeOf(const Afx::Shader* shader) {
        const auto* object = static_cast<const D3D9::Shader*>(
            static_cast<D3D9::Object*>(const_cast<Afx::Shader*>(shader)->GetD3DObject()));
        return std::string(object->Bytecode().begin(), object->Bytecode().end());
    }
};

TEST_F(ShaderTableTest, BundleEntriesBecomeDeviceShadersNamedUpToTheFirstDot) {
    EmVertexShaderTable* table = EmVertexShaderTable::GetInstance();
    const std::string bundle = OneEntryBundle();
    ASSERT_EQ(table->LoadBundle(bundle.data(), static_cast<uint32_t>(bundle.size())), 0);
    EXPECT_EQ(table->FindIndex("A_VS"), 0);
    EXPECT_EQ(table->FindIndex("a_vs"), -2);  // case-sensitive
    const Afx::Shader* shader = table->GetEntry(0)->shader;
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetKind(), Afx::Resource::kVertexShader);
    EXPECT_EQ(CodeOf(shader), "code");

    ASSERT_EQ(EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso"), 0);
    EXPECT_EQ(EmPixelShaderTable::GetInstance()->GetEntry(0)->shader->GetKind(),
              Afx::Resource::kPixelShader);
}

TEST_F(ShaderTableTest, ClearingLetsTheDeviceShadersGoAtTheNextPresent) {
    EmVertexShaderTable* table = EmVertexShaderTable::GetInstance();
    ASSERT_EQ(table->AddShader("v", 1, "V.vso"), 0);
    const size_t tracked = Device().GetResourceTracker()->GetCount();
    const int64_t live = D3D9::Object::LiveCount();
    table->Clear();
    EXPECT_EQ(table->GetCount(), 0);
    Device().Present(0.0f);
    EXPECT_EQ(Device().GetResourceTracker()->GetCount(), tracked - 1);
    EXPECT_EQ(D3D9::Object::LiveCount(), live - 1);
}

TEST_F(ShaderTableTest, WithoutADeviceNoShaderIsAdded) {
    Device().Term();
    EmVertexShaderTable* table = EmVertexShaderTable::GetInstance();
    const std::string bundle = OneEntryBundle();
    EXPECT_EQ(table->LoadBundle(bundle.data(), static_cast<uint32_t>(bundle.size())), -1);
    EXPECT_EQ(table->GetCount(), 0);
}

TEST_F(ShaderTableTest, MalformedBundlesAreRefusedWithoutReadingOutside) {
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 0x23424D45},  // "EMB#"
        {"entry count", 12, 0x10000000},
        {"data beyond the end", 36, 0x1000},
        {"name beyond the end", 40, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bundle = OneEntryBundle();
        PutWord(bundle, c.at, c.value);
        EmPixelShaderTable* table = EmPixelShaderTable::GetInstance();
        EXPECT_EQ(table->LoadBundle(bundle.data(), static_cast<uint32_t>(bundle.size())), -1);
        table->Clear();
    }
}

// A table file is checked whole before anything of it is used: a bundle with one faulty entry
// or name, or a definitions container with one line outside the file (or that is a shader
// bundle), adds nothing at all.
TEST_F(ShaderTableTest, AFaultyFileAddsNothing) {
    const std::string two = EmWriteBundle({{"A_VS.vso", "code"}, {"B_VS.vso", "more code"}});
    const uint32_t entries = EmReadLe32(reinterpret_cast<const uint8_t*>(two.data()) + 24);
    const uint32_t names = EmReadLe32(reinterpret_cast<const uint8_t*>(two.data()) + 28);
    std::string badData = two;
    PutWord(badData, entries + 8 + 4, 0x10000);  // the second entry's size
    std::string badName = two;
    PutWord(badName, names + 4, 0x10000);  // the second entry's name offset
    // Well formed, but with no byte code for the device in its second entry.
    std::string absent = EmWriteBundle({{"A_VS.vso", "code"}, {"B_VS.vso", "", false}});
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    for (const std::string* bundle : {&badData, &badName, &absent}) {
        EXPECT_EQ(vertex->LoadBundle(bundle->data(), static_cast<uint32_t>(bundle->size())), -1);
        EXPECT_EQ(vertex->GetCount(), 0);
    }
    ASSERT_EQ(vertex->LoadBundle(two.data(), static_cast<uint32_t>(two.size())), 0);
    EXPECT_EQ(vertex->GetCount(), 2);
    EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso");

    // Two lines, the second one's offset past the end.
    std::string definitions(28, '\0');
    PutWord(definitions, 12, 2);
    PutWord(definitions, 16, 20);
    PutWord(definitions, 20, 28);
    PutWord(definitions, 24, 0x1000);
    definitions += std::string("Model A_VS A_PS") + '\0';
    EmShaderTable* programs = EmShaderTable::GetInstance();
    EXPECT_EQ(programs->LoadDefinitions(definitions.data(),
                                        static_cast<uint32_t>(definitions.size()), 1),
              -1);
    EXPECT_EQ(programs->GetProgramCount(), 0);
    EXPECT_EQ(programs->LoadDefinitions(two.data(), static_cast<uint32_t>(two.size()), 1), -1);
    EXPECT_EQ(programs->GetProgramCount(), 0);
    PutWord(definitions, 12, 1);
    EXPECT_EQ(programs->LoadDefinitions(definitions.data(),
                                        static_cast<uint32_t>(definitions.size()), 1),
              0);
    EXPECT_EQ(programs->GetProgramCount(), 1);
}

TEST_F(ShaderTableTest, ProgramsNeedBothShadersAndAreFoundIgnoringCase) {
    const std::string bundle = OneEntryBundle();
    EmVertexShaderTable::GetInstance()->LoadBundle(bundle.data(),
                                                   static_cast<uint32_t>(bundle.size()));
    EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso");
    EmShaderTable* programs = EmShaderTable::GetInstance();
    const char text[] = "Model A_VS A_PS\nMissing A_VS B_PS\n";
    EXPECT_EQ(programs->LoadDefinitions(text, sizeof text - 1, 0), -2);  // stops at B_PS
    EXPECT_EQ(programs->GetProgramCount(), 1);
    EXPECT_EQ(programs->FindIndex("MODEL"), 0);
    EXPECT_EQ(programs->AddProgram("OnlyName A_VS"), -2);
    EmShaderNameMapBuild();
    EXPECT_EQ(EmShaderNameMapFind("Model"), 0);
    EXPECT_EQ(EmShaderNameMapFind("Missing"), -1);
}

}  // namespace
}  // namespace Prelk::Eva
