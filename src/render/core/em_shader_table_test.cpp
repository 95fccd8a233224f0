#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/em_bytes.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "platform/afx_gpu_resource.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"
#include "shim/d3d9/d3d9_call_log.h"
#include "shim/d3d9/d3d9_device.h"

namespace Prelk::Eva {
namespace {

// Overwrites four bytes in place and never grows the string, so at + 4 must not exceed its size.
// The bytes go in host order, while the file fields are read as little-endian, so the two agree on
// a little-endian machine.
void PutWord(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// A bundle of one entry "A_VS.vso" holding "code".
std::string OneEntryBundle() {
    // The header takes 32 bytes: the entry count at 12, the offset of the entry table at 24 and
    // that of the name table at 28. One 8-byte entry then fills 32 to 39 and one name offset 40 to
    // 43.
    std::string out(32, '\0');
    std::memcpy(out.data(), "#EMB", 4);
    PutWord(out, 12, 1);
    PutWord(out, 24, 32);
    PutWord(out, 28, 40);
    out.resize(44, '\0');
    // Name offsets count from the start of the file: the text begins at 44, right behind the name
    // table.
    PutWord(out, 40, 44);
    out += std::string("A_VS.vso") + '\0';
    // The data offset counts from the entry itself, not from the file start. With the name and its
    // terminator the string is 53 bytes long here, so the field gets 53 - 32 = 21 and the code
    // lands at byte 53. This has to run before the code is appended, or the size would no longer
    // mark where the code begins.
    PutWord(out, 32, static_cast<uint32_t>(out.size() - 32));
    PutWord(out, 36, 4);
    out += "code";
    return out;
}

// The shader tables on a graphics device of the stand-in, which keeps each shader's byte code.
class ShaderTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a device
        // that did not start; TearDown still runs.
        ASSERT_EQ(Afx::Testing::StartStandInDevice(Device(), /*callLog=*/false), 0);
    }
    void TearDown() override {
        // The shader tables hold a reference to their device shaders, so they are emptied while
        // the device still exists. The program table merely borrows those shader pointers. The
        // vertex-format table is not released here; the test that fills it does that itself.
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
    // The entry is called "A_VS.vso" in the bundle, but the lookups below use "A_VS", as the
    // extension is dropped when the shader is added.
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
    // Both counts are taken after the add, so they include the new shader, and a drop of exactly
    // one shows that this shader went and nothing else.
    const size_t tracked = Device().GetResourceTracker()->GetCount();
    const int64_t live = D3D9::Object::LiveCount();
    table->Clear();
    EXPECT_EQ(table->GetCount(), 0);
    // Clear gives up the table's reference, but the device frees the object later, once no
    // recorded command can still use it. Presenting a frame gives it that chance, so the counts
    // are compared after this call.
    Device().Present(0.0f);
    EXPECT_EQ(Device().GetResourceTracker()->GetCount(), tracked - 1);
    EXPECT_EQ(D3D9::Object::LiveCount(), live - 1);
}

TEST_F(ShaderTableTest, WithoutADeviceNoShaderIsAdded) {
    // The bundle below is well formed, so its -1 comes from the missing device and not from the
    // file check. TearDown will call Term a second time on the device ended here.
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
    // Each case damages one word of a valid 57-byte bundle. A count of 0x10000000 would need 2 GiB
    // of 8-byte entries; a code size or name offset of 0x1000 reaches 4096 bytes, far past the
    // end.
    const Case cases[] = {
        {"magic", 0, 0x23424D45},  // "EMB#"
        {"entry count", 12, 0x10000000},
        {"data beyond the end", 36, 0x1000},
        {"name beyond the end", 40, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps the damage to a single field, so a refusal can be put
        // down to that field.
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
    // The table positions are read back from the header, so the test does not depend on where the
    // writer places them.
    const uint32_t entries = EmReadLe32(reinterpret_cast<const uint8_t*>(two.data()) + 24);
    const uint32_t names = EmReadLe32(reinterpret_cast<const uint8_t*>(two.data()) + 28);
    std::string badData = two;
    // Skips the first 8-byte entry, then the 4-byte data offset of the second, to reach its size
    // field.
    PutWord(badData, entries + 8 + 4, 0x10000);  // the second entry's size
    std::string badName = two;
    PutWord(badName, names + 4, 0x10000);  // the second entry's name offset
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    // The first entry is intact in both files, so a loader that added shaders while still checking
    // would leave a count of 1 here.
    for (const std::string* bundle : {&badData, &badName}) {
        EXPECT_EQ(vertex->LoadBundle(bundle->data(), static_cast<uint32_t>(bundle->size())), -1);
        EXPECT_EQ(vertex->GetCount(), 0);
    }
    // The undamaged bundle loads, which shows that the refusals above came from the changed words.
    // It also supplies the A_VS that the definition line below needs.
    ASSERT_EQ(vertex->LoadBundle(two.data(), static_cast<uint32_t>(two.size())), 0);
    EXPECT_EQ(vertex->GetCount(), 2);
    EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso");

    // Two lines, the second one's offset past the end.
    std::string definitions(28, '\0');
    // A container with two lines: the offset table starts at byte 20, the first line at 28, and
    // the second offset, 0x1000, points far outside the 44-byte file.
    PutWord(definitions, 12, 2);
    PutWord(definitions, 16, 20);
    PutWord(definitions, 20, 28);
    PutWord(definitions, 24, 0x1000);
    definitions += std::string("Model A_VS A_PS") + '\0';
    EmShaderTable* programs = EmShaderTable::GetInstance();
    EXPECT_EQ(
        programs->LoadDefinitions(definitions.data(), static_cast<uint32_t>(definitions.size()), 1),
        -1);
    EXPECT_EQ(programs->GetProgramCount(), 0);
    // A shader bundle also carries an entry count at byte 12, so it could pass for a container by
    // that field alone; it must be refused all the same.
    EXPECT_EQ(programs->LoadDefinitions(two.data(), static_cast<uint32_t>(two.size()), 1), -1);
    EXPECT_EQ(programs->GetProgramCount(), 0);
    // With the count lowered to 1 the bad second offset is no longer part of the table, so the
    // same bytes now load.
    PutWord(definitions, 12, 1);
    EXPECT_EQ(
        programs->LoadDefinitions(definitions.data(), static_cast<uint32_t>(definitions.size()), 1),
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
    // The size leaves out the terminating zero, so the last line ends at its newline. Unlike a
    // container with a bad offset, a file whose line fails to resolve keeps the programs made
    // before that line, hence the count of 1.
    EXPECT_EQ(programs->LoadDefinitions(text, sizeof text - 1, 0), -2);  // stops at B_PS
    EXPECT_EQ(programs->GetProgramCount(), 1);
    EXPECT_EQ(programs->FindIndex("MODEL"), 0);
    EXPECT_EQ(programs->AddProgram("OnlyName A_VS"), -2);
    // The map is built after the programs exist, as it takes its names from them. It reports an
    // unknown name as -1, where the table's own FindIndex gives -2.
    EmShaderNameMapBuild();
    EXPECT_EQ(EmShaderNameMapFind("Model"), 0);
    EXPECT_EQ(EmShaderNameMapFind("Missing"), -1);
}

// The tables the engine starts with: the built-in shaders in table order and the built-in
// programs with their constant sets.
TEST_F(ShaderTableTest, TheBuiltInsFillTheTablesInOrder) {
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    EmPixelShaderTable* pixel = EmPixelShaderTable::GetInstance();
    EmShaderTable* programs = EmShaderTable::GetInstance();
    // The order matters: the programs look their shaders up by name, so both shader tables must be
    // filled before the program table starts.
    vertex->Initialize();
    pixel->Initialize();
    programs->Initialize();
    EXPECT_EQ(vertex->GetCount(), 23);
    EXPECT_EQ(pixel->GetCount(), 31);
    ASSERT_EQ(programs->GetProgramCount(), kEmBuiltInPrograms);
    EXPECT_EQ(programs->GetDefaultProgram(), 4);
    EXPECT_STREQ(programs->GetName(4), "VdotN_W");
    // Indices run from 0 to 56, so 57 is the first one outside the table.
    EXPECT_EQ(programs->GetName(57), nullptr);

    const struct {
        int32_t index;
        const char* name;
        const char* vertexShader;
        const char* pixelShader;
    } rows[] = {
        {0, "SimpleDif", "SimpleDif_VS", "SimpleDif_PS"},
        {5, "White", "Position_VS", "White_PS"},
        {21, "Sampler0_W", "Decal_W_VS", "Sampler0_PS"},
        {35, "SamplerAlpha3_W", "Decal_W_VS", "SamplerAlpha3_PS"},
        {47, "SamplerBlue3", "Decal_VS", "SamplerBlue3_PS"},
        {48, "Color", "Color_VS", "Color_PS"},
        {50, "Decal", "Decal_VS", "Decal_PS"},
        {52, "DecalColor", "DecalColor_VS", "DecalColor_PS"},
        {56, "SamplerDepth", "Decal_VS", "SamplerDepth_PS"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const EmShaderProgram* program = programs->GetProgram(row.index);
        ASSERT_NE(program, nullptr);
        EXPECT_STREQ(program->name, row.name);
        EXPECT_STREQ(vertex->GetEntry(program->vertexShader)->name, row.vertexShader);
        EXPECT_STREQ(pixel->GetEntry(program->pixelShader)->name, row.pixelShader);
        // The program keeps the very pointer the shader table holds, not a second shader made from
        // the same code. It is therefore valid just as long as that table entry.
        EXPECT_EQ(program->vertexShaderObject, vertex->GetEntry(program->vertexShader)->shader);
        EXPECT_EQ(program->pixelShaderObject, pixel->GetEntry(program->pixelShader)->shader);
    }
    // Letter case: shader names are exact, program names are not.
    EXPECT_EQ(vertex->FindIndex("simpledif_vs"), -2);
    EXPECT_EQ(programs->FindIndex("simpledif"), 0);

    // Constant sets: the projection on every program but the screen-space one, skinning on the
    // "_W" ones, the light and eye vectors where the shaders read them.
    const auto bit = [](EmConstantCategory category, const char* name) {
        return static_cast<uint32_t>(EmFindShaderConstant(category, name));
    };
    const uint32_t wvp = 1u << bit(EmConstantCategory::kGlobalMatrix, "WVP");
    const uint32_t projScale = 1u << bit(EmConstantCategory::kGlobalValue, "ProjScale");
    const uint32_t skinning = 1u << bit(EmConstantCategory::kGlobalValue, "SkinningEnable");
    const uint32_t light = 1u << bit(EmConstantCategory::kGlobalValue, "LightVec0_VS");
    const uint32_t eye = 1u << bit(EmConstantCategory::kGlobalValue, "EyePos_VS");
    const struct {
        const char* name;
        uint32_t matrices;
        uint32_t globals;
    } sets[] = {
        {"SimpleDif_W", wvp, projScale | skinning | light},
        {"SimpleDifColor_W", wvp, projScale | skinning | light},
        {"VdotN", wvp, projScale | eye},
        {"Depth", wvp, projScale},
        {"DecalColor_W", wvp, projScale | skinning},
        {"ScreenDecalColor", 0, 0},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        int32_t index = -1;
        EmProgramParams params;
        ASSERT_EQ(programs->GetProgramParams(&index, &params, set.name), 0);
        EXPECT_EQ(index, programs->FindIndex(set.name));
        EXPECT_EQ(params.words[0], set.matrices);
        EXPECT_EQ(params.words[1], set.globals);
        // Words 2 to 5 are the vertex and pixel material constants, and none of these programs
        // asks for any.
        for (int w = 2; w < 6; ++w) EXPECT_EQ(params.words[w], 0u);
    }
    // The name lookup fails first, so the error comes back even with no place to store the index
    // and constant set.
    EXPECT_EQ(programs->GetProgramParams(nullptr, nullptr, "NoSuchProgram"), -2);
}

// A shader of a well-formed bundle that the device refuses ends the load with its error: the
// shaders before it stay in the table and can be found, the ones after it are not made.
TEST_F(ShaderTableTest, ARefusedShaderEndsTheBundleAndKeepsTheOnesBeforeIt) {
    const std::string three = EmWriteBundle(
        {{"A_VS.vso", "code a"}, {"B_VS.vso", "code b"}, {"C_VS.vso", "code c"}});
    D3D9::Device* raw = Device().GetD3DDevice();
    // Queued results are used up one per shader creation, with separate queues for vertex and
    // pixel shaders. The second vertex shader is refused, so A_VS stays and C_VS is not tried; the
    // pixel table gets one shader further.
    raw->VertexShaderResults() = {D3D9::kOk, D3D9::kErrInvalidCall};
    raw->PixelShaderResults() = {D3D9::kOk, D3D9::kOk, D3D9::kErrInvalidCall};
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    EXPECT_EQ(vertex->LoadBundle(three.data(), static_cast<uint32_t>(three.size())), -1);
    EXPECT_EQ(vertex->GetCount(), 1);
    EXPECT_EQ(vertex->FindIndex("A_VS"), 0);
    EXPECT_EQ(vertex->FindIndex("B_VS"), -2);
    EXPECT_EQ(vertex->FindIndex("C_VS"), -2);
    EmPixelShaderTable* pixel = EmPixelShaderTable::GetInstance();
    EXPECT_EQ(pixel->LoadBundle(three.data(), static_cast<uint32_t>(three.size())), -1);
    EXPECT_EQ(pixel->GetCount(), 2);
    EXPECT_EQ(pixel->FindIndex("B_VS"), 1);
    EXPECT_EQ(pixel->FindIndex("C_VS"), -2);
    // An entry without byte code is one the device cannot make: the same.
    vertex->Clear();
    // The false marks the second entry as having no byte code. The vertex queue was used up by the
    // first load, so A_VS is accepted again and the refusal is due to the empty entry.
    const std::string absent = EmWriteBundle({{"A_VS.vso", "code"}, {"B_VS.vso", "", false}});
    EXPECT_EQ(vertex->LoadBundle(absent.data(), static_cast<uint32_t>(absent.size())), -1);
    EXPECT_EQ(vertex->GetCount(), 1);
    EXPECT_EQ(vertex->FindIndex("A_VS"), 0);
}

// A built-in vertex shader the device refuses ends the vertex list; a refused pixel shader is
// left out and the list goes on.
TEST_F(ShaderTableTest, RefusedBuiltInsStopTheVertexListAndAreSkippedInThePixelList) {
    D3D9::Device* raw = Device().GetD3DDevice();
    // Five acceptances and then a refusal: the vertex list stops at five shaders, at indices 0 to
    // 4.
    for (int i = 0; i < 5; ++i) raw->VertexShaderResults().push_back(D3D9::kOk);
    raw->VertexShaderResults().push_back(D3D9::kErrInvalidCall);
    raw->PixelShaderResults() = {D3D9::kOk, D3D9::kOk, D3D9::kErrInvalidCall};
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    EmPixelShaderTable* pixel = EmPixelShaderTable::GetInstance();
    vertex->Initialize();
    pixel->Initialize();
    EXPECT_EQ(vertex->GetCount(), 5);
    EXPECT_EQ(vertex->FindIndex("Depth_VS"), -2);
    EXPECT_EQ(pixel->GetCount(), 30);
    EXPECT_EQ(pixel->FindIndex("Black_PS"), -2);
    // Black_PS was refused as the third pixel shader, so Red_PS moves up into index 2 and the
    // shaders after it shift by one as well. A shader index is thus not fixed; the name is what
    // identifies a shader.
    EXPECT_EQ(pixel->FindIndex("Red_PS"), 2);
    // Programs naming a missing shader are not made; the others keep their shaders.
    EmShaderTable* programs = EmShaderTable::GetInstance();
    // Started after the shortened lists, so each program line is resolved against what really
    // loaded.
    programs->Initialize();
    EXPECT_EQ(programs->FindIndex("White"), -2);  // Position_VS never came
    EXPECT_EQ(programs->FindIndex("Black"), -2);
    const EmShaderProgram* vdotn = programs->GetProgram(programs->FindIndex("VdotN"));
    ASSERT_NE(vdotn, nullptr);
    EXPECT_STREQ(pixel->GetEntry(vdotn->pixelShader)->name, "Color_PS");
    // VdotN still finds Color_PS although its index is now 5 and not 6, because the line names the
    // shader instead of numbering it.
    EXPECT_EQ(vdotn->pixelShader, 5);  // one place earlier than in the full list
}

TEST_F(ShaderTableTest, DefinitionLinesFollowTheGrammar) {
    const std::string bundle = OneEntryBundle();
    EmVertexShaderTable::GetInstance()->LoadBundle(bundle.data(),
                                                   static_cast<uint32_t>(bundle.size()));
    EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso");
    EmShaderTable* programs = EmShaderTable::GetInstance();
    // The code -2 covers both a missing token and an unknown shader, -3 a bad constant list. In
    // the long line, tab, carriage return and newline separate tokens like spaces do. Its matrices
    // WVP and W are bits 0 and 7, giving 0x81; Brush_VS is bit 31 of word 2 and brush_ps, accepted
    // in lower case, bit 30 of word 4.
    const struct {
        const char* line;
        int32_t result;
        uint32_t words[6];
    } cases[] = {
        {"P A_VS", -2, {}},
        {"", -2, {}},
        {"P B_VS A_PS", -2, {}},
        {"P A_VS A_PS", 0, {}},
        {"P\tA_VS\r\nA_PS  /MtxP WVP W /GblP UserFlag3_VS /VsP Brush_VS /PsP brush_ps",
         0,
         {0x81, 1u << 21, 1u << 31, 0, 1u << 30, 0}},
        {"P A_VS A_PS /GblP NoSuchGlobal", -3, {}},
        {"P A_VS A_PS WVP", -3, {}},       // a name before any marker
        {"P A_VS A_PS /MtxP", -3, {}},     // a marker with nothing after it
        {"P A_VS A_PS /Bad WVP", -3, {}},  // an unknown marker selects nothing
        {"P A_VS A_PS /MtxP WVP /Bad VP", 0, {3, 0, 0, 0, 0, 0}},  // ... and keeps the category
        {"P A_VS A_PS /MtxPx WVP", 0, {1, 0, 0, 0, 0, 0}},         // four characters decide
        {"P A_VS A_PS /VsPx MatDif0_VS", -3, {}},                  // "VsP" must end the token
        {"P A_VS A_PS /mtxp WVP", -3, {}},                         // markers keep their case
        {"P A_VS A_PS /PsP MatDif0_VS", -3, {}},                   // another category's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptying the table first puts the program of this line, if it is made, at index 0, where
        // the checks below read it.
        programs->Clear();
        EXPECT_EQ(programs->AddProgram(c.line), c.result);
        ASSERT_EQ(programs->GetProgramCount(), c.result == 0 ? 1 : 0);
        // A failed line appends nothing, so there is no program 0 whose words could be compared.
        if (c.result != 0) continue;
        for (int w = 0; w < 6; ++w) EXPECT_EQ(programs->GetProgram(0)->params.words[w], c.words[w]);
    }
}

// A line is read through a 512-byte buffer: what lies beyond it is cut, in text and in the
// container alike.
TEST_F(ShaderTableTest, LongDefinitionLinesAreCutAtTheBuffer) {
    const std::string bundle = OneEntryBundle();
    EmVertexShaderTable::GetInstance()->LoadBundle(bundle.data(),
                                                   static_cast<uint32_t>(bundle.size()));
    EmPixelShaderTable::GetInstance()->AddShader("p", 1, "A_PS.pso");
    std::string line = "Long A_VS A_PS /MtxP WVP";
    // Pads the valid part to 511 characters, the most that fits in 512 bytes with a terminator.
    // What follows names a constant that does not exist, so reading it would turn the result into
    // -3.
    line.resize(kEmDefinitionLineBuffer - 1, ' ');
    line += " NoSuchMatrix";  // past the buffer: never read
    std::string container(24, '\0');
    PutWord(container, 12, 1);
    PutWord(container, 16, 20);
    // The offset table has one word, at byte 20, so the line starts directly behind it at 24.
    PutWord(container, 20, 24);
    container += line + '\0';
    EmShaderTable* programs = EmShaderTable::GetInstance();
    EXPECT_EQ(programs->AddProgram(line.c_str()), 0);
    EXPECT_EQ(
        programs->LoadDefinitions(container.data(), static_cast<uint32_t>(container.size()), 1), 0);
    // Both loads carry the program name "Long", and the second is appended as a program of its
    // own: a repeated name is not refused.
    EXPECT_EQ(programs->GetProgramCount(), 2);
    EXPECT_EQ(programs->GetProgram(1)->params.words[0], 1u);
}

TEST_F(ShaderTableTest, VertexFormatsOffsetsAndRefusals) {
    EmVertexFormatTable* formats = EmVertexFormatTable::GetInstance();
    D3D9::Device* raw = Device().GetD3DDevice();
    // The fixture starts the device with its call log off, so the log is switched on before the
    // layouts are made.
    raw->Log().SetEnabled(true);
    ASSERT_EQ(formats->Initialize(), 0);
    ASSERT_EQ(formats->GetCount(), kEmVertexFormatCount);
    // Every layout reaches the device as its declaration, in index order.
    std::vector<std::string> declarations;
    // Keeps the lines that begin with the call name, which is 23 characters long. Searching for a
    // space from position 24 passes the one behind the name and finds the one after the next
    // token, so what remains starts with the element count.
    for (const std::string& line : D3D9::DecodeCallLog(raw->Log()))
        if (line.rfind("CreateVertexDeclaration", 0) == 0)
            declarations.push_back(line.substr(line.find(' ', 24) + 1));
    ASSERT_EQ(declarations.size(), static_cast<size_t>(kEmVertexFormatCount));
    EXPECT_EQ(declarations[0], "1 POSITION:FLOAT3@0");
    EXPECT_EQ(declarations[4], "3 POSITION:FLOAT3@0 COLOR:D3DCOLOR@12 TEXCOORD:FLOAT2@16");
    EXPECT_EQ(declarations[6],
              "4 POSITION:FLOAT3@0 COLOR:D3DCOLOR@12 COLOR1:D3DCOLOR@16 TEXCOORD:FLOAT2@20");
    EXPECT_EQ(declarations[24], "3 POSITION:FLOAT3@0 BLENDINDICES:UBYTE4@12 BLENDWEIGHT:FLOAT3@16");
    EXPECT_EQ(declarations[35],
              "8 POSITION:FLOAT3@0 NORMAL:FLOAT3@12 TEXCOORD:FLOAT2@24 TEXCOORD1:FLOAT2@32 "
              "TANGENT:FLOAT3@40 COLOR:D3DCOLOR@52 BLENDINDICES:UBYTE4@56 BLENDWEIGHT:FLOAT3@60");
    // The offsets follow from the sizes of the elements before: in layout 35 the tangent at 40
    // takes 12 bytes, the colour at 52 and the blend indices at 56 take 4 each, which puts the
    // blend weights at 60. A component the layout lacks and a number that is no component both
    // give kEmNoElement.
    const struct {
        int32_t format;
        uint32_t component;
        uint32_t offset;
    } offsets[] = {
        {2, kEmComponentNormal, kEmNoElement},
        {12, kEmComponentNormal, 12},
        {4, kEmComponentTexCoord, 16},
        {5, kEmComponentColor, 20},  // the first colour
        {24, kEmComponentBlendIndices, 12},
        {35, kEmComponentBlendWeight, 60},
        {35, kEmComponentTangent, 40},
        {35, kEmComponentBinormal, kEmNoElement},
        {0, 8, kEmNoElement},  // no such component
    };
    for (const auto& o : offsets) {
        SCOPED_TRACE(o.format);
        EXPECT_EQ(formats->GetFormat(o.format)->GetElementOffset(o.component), o.offset);
    }
    // 0x2CF is 0x200 + 0x80 + 0x40 + 0x8 + 0x4 + 0x2 + 0x1: each layout bit but that of the second
    // colour.
    EXPECT_EQ(formats->GetFormat(35)->GetMask(), 0x2CFu);
    EXPECT_EQ(formats->GetFormat(36), nullptr);
    formats->Release();
    EXPECT_EQ(formats->GetCount(), 0);

    // The first declaration the device refuses ends the table there.
    for (int i = 0; i < 10; ++i) raw->DeclarationResults().push_back(D3D9::kOk);
    raw->DeclarationResults().push_back(D3D9::kErrOutOfVideoMemory);
    EXPECT_EQ(formats->Initialize(), -1);
    EXPECT_EQ(formats->GetCount(), 10);
    // The partly filled table still holds ten declarations, and the fixture does not release it,
    // so they are let go here, before TearDown ends the device.
    formats->Release();
}

}  // namespace
}  // namespace Prelk::Eva
