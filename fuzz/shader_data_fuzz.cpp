// Fuzzes the shader data the boot reads, on a graphics device of the stand-in: a vertex and a
// pixel shader bundle ("#EMB", each entry's byte code becoming a device shader named up to its
// first '.'), added after the built-in shaders, then the program definitions, as the container
// the boot reads and as text lines, added after the built-in programs. The input is split in
// three at the two lengths its bytes 1 to 4 give (byte 0 picks the definitions' form and whether
// the built-ins come first). A faulty bundle or a refused container adds nothing, a bundle whose
// shader the device refuses keeps the shaders before it; every program names shaders the tables hold (and holds their
// device shaders), keeps its name terminated and sets only bits its constant tables define; the
// name map finds every program by its name; clearing the tables leaves them empty and no device
// object behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "platform/afx_device.h"
#include "platform/afx_device_resource.h"
#include "platform/afx_device_test_support.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"
#include "shim/d3d9/d3d9_objects.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

// An exact copy, so reading past the piece shows.
std::string Piece(const uint8_t* data, std::size_t size, std::size_t from, std::size_t to) {
    from = from < size ? from : size;
    to = to < from ? from : to < size ? to : size;
    return std::string(reinterpret_cast<const char*>(data) + from, to - from);
}

void LoadShaders(EmShaderEntryTable* table, const std::string& bundle) {
    const int32_t before = table->GetCount();
    // A faulty bundle adds nothing; one whose shader the device refuses keeps those before it.
    static_cast<void>(table->LoadBundle(bundle.data(), static_cast<uint32_t>(bundle.size())));
    Check(table->GetCount() >= before);
    for (int32_t i = 0; i < table->GetCount(); ++i) {
        const EmShaderEntry* entry = table->GetEntry(i);
        Check(entry != nullptr && entry->shader != nullptr);
    }
}

// The bits a category's table defines, per word of the constant set.
uint32_t DefinedBits(uint32_t word) {
    const auto low = [](uint32_t n) { return n >= 32 ? ~0u : (1u << n) - 1; };
    uint32_t count = 0;
    switch (word) {
        case 0:
            EmGetConstantTable(EmConstantCategory::kGlobalMatrix, &count);
            return low(count);
        case 1:
            EmGetConstantTable(EmConstantCategory::kGlobalValue, &count);
            return low(count);
        case 2:
            EmGetConstantTable(EmConstantCategory::kVertexMaterial, &count);
            return low(count);
        case 4:
            EmGetConstantTable(EmConstantCategory::kPixelMaterial, &count);
            return low(count);
        default:
            return 0;  // the second words of the material sets: no table has 64 entries
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const int64_t liveBefore = D3D9::Object::LiveCount();
    const std::size_t first = 5 + data[1] + 256u * data[2];
    const std::size_t second = first + data[3] + 256u * data[4];
    const bool fromTable = (data[0] & 1) != 0;
    EmVertexShaderTable* vertex = EmVertexShaderTable::GetInstance();
    EmPixelShaderTable* pixel = EmPixelShaderTable::GetInstance();
    EmShaderTable* programs = EmShaderTable::GetInstance();
    // Byte 0 with bit 1 set and bits 2 to 6 clear starts from the built-ins, as the boot does:
    // making them costs as much as twenty inputs without them, and they are the same each time,
    // so one input in 64 takes them.
    const bool builtIns = (data[0] & 0x7E) == 0x02;
    if (builtIns) {
        vertex->Initialize();
        pixel->Initialize();
        programs->Initialize();
        Check(programs->GetProgramCount() == kEmBuiltInPrograms);
    }
    const int32_t programsBefore = programs->GetProgramCount();

    LoadShaders(vertex, Piece(data, size, 5, first));
    LoadShaders(pixel, Piece(data, size, first, second));
    const std::string definitions = Piece(data, size, second, size);
    const int32_t result = programs->LoadDefinitions(
        definitions.data(), static_cast<uint32_t>(definitions.size()), fromTable ? 1 : 0);
    if (fromTable && result == -1) Check(programs->GetProgramCount() == programsBefore);
    EmShaderNameMapBuild();
    for (int32_t i = 0; i < programs->GetProgramCount(); ++i) {
        const EmShaderProgram* program = programs->GetProgram(i);
        Check(program != nullptr && program->index == i);
        Check(std::memchr(program->name, 0, sizeof program->name) != nullptr);
        const EmShaderEntry* vs = vertex->GetEntry(program->vertexShader);
        const EmShaderEntry* ps = pixel->GetEntry(program->pixelShader);
        Check(vs != nullptr && ps != nullptr);
        Check(program->vertexShaderObject == vs->shader &&
              program->pixelShaderObject == ps->shader);
        for (uint32_t w = 0; w < kEmProgramParamWords; ++w)
            Check((program->params.words[w] & ~DefinedBits(w)) == 0);
        // Programs may share a name; the map keeps one of them.
        const int32_t mapped = EmShaderNameMapFind(program->name);
        Check(mapped >= 0 && std::strcmp(programs->GetProgram(mapped)->name, program->name) == 0);
    }
    EmShaderNameMapClear();
    vertex->Clear();
    pixel->Clear();
    programs->Clear();
    Check(vertex->GetCount() == 0 && pixel->GetCount() == 0 && programs->GetProgramCount() == 0);
    // Unreferenced device shaders go at the next present; collected now, none is left over.
    Afx::Device::GetInstance().GetResourceTracker()->Collect();
    Check(D3D9::Object::LiveCount() == liveBefore);
    return 0;
}
