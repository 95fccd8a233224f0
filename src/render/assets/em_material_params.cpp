#include "render/assets/em_material_params.h"

#include "render/assets/em_binder_pool.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {

void EmMaterialParams::BindToProgram(const uint32_t* masks) {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    static constexpr EmConstantCategory kOrder[4] = {
        EmConstantCategory::kGlobalMatrix, EmConstantCategory::kGlobalValue,
        EmConstantCategory::kVertexMaterial, EmConstantCategory::kPixelMaterial};
    for (EmConstantCategory category : kOrder) {
        uint32_t count = 0;
        EmGetConstantTable(category, &count);
        for (uint32_t bit = 0; bit < count; ++bit) {
            if (!EmMaskTest(masks, category, bit)) continue;
            const int32_t kind = static_cast<int32_t>(bit);
            switch (category) {
                case EmConstantCategory::kGlobalMatrix:
                    EmBinderPool::AppendBinder(&globals_, pool->CreateGlobalMatrixBinder(kind));
                    break;
                case EmConstantCategory::kGlobalValue:
                    EmBinderPool::AppendBinder(&globals_, pool->CreateGlobalValueBinder(kind));
                    break;
                case EmConstantCategory::kVertexMaterial:
                    EmBinderPool::AppendBinder(&materials_, pool->CreateVsConstantBinder(kind));
                    break;
                case EmConstantCategory::kPixelMaterial:
                    EmBinderPool::AppendBinder(&materials_, pool->CreatePsConstantBinder(kind));
                    break;
            }
        }
    }
}

void EmMaterialParams::Upload(EmRenderView* view, uint32_t flags) const {
    if (view == nullptr) return;
    // The writer and the channels are the same for every binder of the block.
    EmShaderGlobals* sg = view->GetShaderGlobals();
    Afx::CommandBuffer* writer = sg->GetUploadWriter();
    if ((flags & kEmUploadGlobals) != 0)
        for (const EmConstantBinder* b = globals_; b != nullptr; b = b->next)
            b->UploadGlobal(sg, writer);
    if ((flags & kEmUploadMaterial) != 0) {
        const uint32_t channels = view->animationChannel;
        for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next)
            b->UploadMaterial(sg, channels, writer);
    }
}

int32_t EmMaterialParams::SetParameter(int32_t index, const void* value, int32_t valueType) {
    int32_t taken = 0;
    for (EmConstantBinder* b = materials_; b != nullptr; b = b->next)
        taken |= b->SetParameter(index, value, valueType);
    return taken;
}

int32_t EmMaterialParams::GetParameter(int32_t index, void* out, int32_t valueType) const {
    int32_t result = 0;
    for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next) {
        result = b->GetParameter(index, out, valueType);
        if (result == 1) return 1;
    }
    return result;
}

int32_t EmMaterialParams::WriteParameters(std::string* out) const {
    int32_t written = 0;
    for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next)
        written += b->WriteParameters(out);
    return written;
}

void EmMaterialParams::Release() {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    for (EmConstantBinder** list : {&globals_, &materials_}) {
        while (*list != nullptr) {
            EmConstantBinder* next = (*list)->next;
            pool->Destroy(*list);
            *list = next;
        }
    }
}

void EmMaterialParams::CountParameterRecords(const uint32_t* masks, int32_t* globalCount,
                                             int32_t* materialCount) {
    int32_t counts[2] = {};
    for (uint32_t c = 0; c < kEmConstantCategories; ++c) {
        const auto category = static_cast<EmConstantCategory>(c);
        uint32_t count = 0;
        const EmShaderConstant* table = EmGetConstantTable(category, &count);
        for (uint32_t bit = 0; bit < count; ++bit)
            if (EmMaskTest(masks, category, bit))
                counts[c < 2 ? 0 : 1] += static_cast<int32_t>(table[bit].floats);
    }
    if (globalCount != nullptr) *globalCount = counts[0];
    if (materialCount != nullptr) *materialCount = counts[1];
}

int32_t EmMaterialParams::CountBinders() const {
    int32_t n = 0;
    for (const EmConstantBinder* list : {globals_, materials_})
        for (const EmConstantBinder* b = list; b != nullptr; b = b->next) ++n;
    return n;
}

}  // namespace Prelk::Eva
