// Fuzzes the material library reader ("#EMM") and the developer reload, on a graphics device of
// the stand-in with a few programs (two reading every vertex and every pixel material constant,
// one "White"). What must hold: Check agrees with Parse's refusal (-1); a refused library leaves the
// set empty and unregistered; an accepted one gives every material a program of the table (the
// record's or "White") and a name of at most 32 bytes; a set written out parses again to the
// same names, programs and the flag records the writer keeps; reloading the same
// bytes into the set neither adds nor removes a slot; nothing of the material and binder tables
// is left behind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_binder_pool.h"
#include "render/assets/em_material_set.h"
#include "render/core/em_shader_table.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

// A program reading every constant of one material table (a definition line is read through a
// 512-byte buffer, so each table gets its own program).
std::string AllConstants(const char* name, EmConstantCategory category, const char* marker) {
    std::string line = std::string(name) + " V_VS P_PS " + marker;
    uint32_t count = 0;
    const EmShaderConstant* table = EmGetConstantTable(category, &count);
    for (uint32_t i = 0; i < count; ++i) line += std::string(" ") + table[i].name;
    return line;
}

// What the writer keeps of a flag record: the blend type with blending, the animation channels
// when any of their 20 bits is set.
bool SameFlags(const EmMaterialFlags& a, const EmMaterialFlags& b) {
    const bool blend = a.Has(EmMaterialFlags::kAlphaBlend);
    const bool channels = (a.animationChannels & EmMaterialFlags::kAnimationChannelMask) != 0;
    return a.flags == b.flags && a.alphaTestRef == b.alphaTestRef &&
           a.textureFilterMask == b.textureFilterMask &&
           std::memcmp(a.textureFilters, b.textureFilters, sizeof a.textureFilters) == 0 &&
           (!blend || a.alphaBlendType == b.alphaBlendType) &&
           (!channels || a.animationChannels == b.animationChannels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false) != 0)
        std::abort();
    if (EmVertexShaderTable::GetInstance()->AddShader("v", 1, "V_VS.vso") != 0 ||
        EmPixelShaderTable::GetInstance()->AddShader("p", 1, "P_PS.pso") != 0)
        std::abort();
    EmShaderTable* programs = EmShaderTable::GetInstance();
    if (programs->AddProgram("White V_VS P_PS") != 0 ||
        programs->AddProgram(
            AllConstants("Full", EmConstantCategory::kVertexMaterial, "/VsP").c_str()) != 0 ||
        programs->AddProgram(
            AllConstants("FullPs", EmConstantCategory::kPixelMaterial, "/PsP").c_str()) != 0 ||
        programs->AddProgram("Plain V_VS P_PS /MtxP WVP WIT /GblP LightVec0_VS EyePos_PS") != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const uint32_t materialsBefore = EmGetMaterialTable()->GetUsedCount();
    const uint32_t bindersBefore = EmBinderPool::GetInstance()->GetUsedCount();
    // An exact copy, so reading past the input shows.
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    {
        std::unique_ptr<EmMaterialSet> set(EmMaterialSet::Create());
        const int32_t result = set->Parse(copy.get(), size);
        const bool accepted = EmMaterialSet::Check(copy.get(), size);
        Check(accepted == (result != -1));
        if (!accepted) {
            Check(set->GetMaterialCount() == 0 && set->GetHandle() == kEmInvalidHandle);
        } else {
            for (uint32_t m = 0; m < set->GetMaterialCount(); ++m) {
                const EmMaterial* material = set->GetMaterial(static_cast<int32_t>(m));
                Check(material != nullptr && material->GetProgramIndex() >= 0);
                Check(std::strlen(material->GetName()) <= 32);
                float value = 0.0f;
                for (int32_t p = 0; p < kEmParameterCount; ++p)
                    material->GetParams().GetParameter(p, &value, kEmValueFloat);
            }
            const std::string written = set->Write();
            std::unique_ptr<EmMaterialSet> again(
                EmMaterialSet::Load(written.data(), written.size()));
            Check(again != nullptr && again->GetMaterialCount() == set->GetMaterialCount());
            for (uint32_t m = 0; m < set->GetMaterialCount(); ++m) {
                const EmMaterial* a = set->GetMaterial(static_cast<int32_t>(m));
                const EmMaterial* b = again->GetMaterial(static_cast<int32_t>(m));
                Check(std::strncmp(a->GetName(), b->GetName(), 32) == 0);
                Check(a->GetProgramIndex() == b->GetProgramIndex());
                Check(SameFlags(a->flags, b->flags));
            }
            Check(set->ReloadFromBytes(copy.get(), size) == 0);
            Check(set->GetMaterialCount() == again->GetMaterialCount());
        }
    }
    Check(EmGetMaterialTable()->GetUsedCount() == materialsBefore);
    Check(EmBinderPool::GetInstance()->GetUsedCount() == bindersBefore);
    return 0;
}
