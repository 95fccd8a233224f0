/*
 * Builds, feeds, reads and empties the two linked binder lists of a parameter block. Binding turns
 * set mask bits into binders taken from the shared EmBinderPool, and uploading walks the lists to
 * send their values through the writer of the view's shader globals. Setting and reading
 * parameters and writing records touch the material list alone. Binders go back to the pool
 * through Release, which the destructor also calls.
 */
#include "render/assets/em_material_params.h"

#include <cstddef>
#include <cstring>

#include "render/assets/em_binder_pool.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"
#include "render/core/em_shader_globals.h"

namespace Prelk::Eva {

// Adds to whatever the lists already hold, so binding a block again without Release in between
// appends a second set of binders. `masks` must point to six words.
void EmMaterialParams::BindToProgram(const uint32_t* masks) {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    // This order fixes the list order: matrices before values in globals_, vertex before pixel
    // constants in materials_. Uploads, written records and GetParameter's first-answer search
    // follow it.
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
        // Read once per upload, so a change to the view's channel bits shows at the next Upload.
        const uint32_t channels = view->animationChannel;
        for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next)
            b->UploadMaterial(sg, channels, writer);
    }
}

// Several constants can hold the same number, so the search does not stop at the first taker: 84
// changes both the vertex and the pixel ambient.
int32_t EmMaterialParams::SetParameter(int32_t number, const void* values, int32_t count,
                                       int32_t valueType) {
    if (valueType != kEmValueInteger && valueType != kEmValueFloat) return 0;
    // The caller's bytes may sit at any alignment (file records): copied into place first.
    const int32_t n = count < 4 ? count : 4;
    // Zero and negative counts must leave before the copy, where a negative n would turn into a
    // huge size. A count of 7 has already become 4, the size of the arrays.
    if (n < 1) return 0;
    float floats[4] = {};
    int32_t units[4] = {};
    if (valueType == kEmValueFloat)
        std::memcpy(floats, values, sizeof(float) * static_cast<std::size_t>(n));
    else
        std::memcpy(units, values, sizeof(int32_t) * static_cast<std::size_t>(n));
    int32_t taken = 0;
    // The |= does not short-circuit, so later binders still get the value after one has answered
    // 1.
    for (EmConstantBinder* b = materials_; b != nullptr; b = b->next)
        taken |= valueType == kEmValueFloat ? b->SetParameter(number, floats, n)
                                            : b->SetUnits(number, units, n);
    return taken;
}

int32_t EmMaterialParams::GetParameter(int32_t number, void* values, int32_t count,
                                       int32_t valueType) const {
    if (valueType != kEmValueInteger && valueType != kEmValueFloat) return 0;
    const int32_t n = count < 4 ? count : 4;
    if (n < 1) return 0;
    float floats[4] = {};
    int32_t units[4] = {};
    int32_t result = 0;
    for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next) {
        result = valueType == kEmValueFloat ? b->GetParameter(number, floats, n)
                                            : b->GetUnits(number, units, n);
        // Any other answer moves on to the next binder, but stays in `result` in case it is the
        // last.
        if (result != 1) continue;
        // A single number gives one value whatever the count.
        int32_t first = 0;
        // `given` can be smaller than n: number 28 read with count 4 copies one value and leaves
        // the caller's other three alone.
        const int32_t given = b->Reach(number, n, &first);
        if (valueType == kEmValueFloat)
            std::memcpy(values, floats, sizeof(float) * static_cast<std::size_t>(given));
        else
            std::memcpy(values, units, sizeof(int32_t) * static_cast<std::size_t>(given));
        return 1;
    }
    return result;
}

int32_t EmMaterialParams::WriteParameters(std::string* out) const {
    int32_t written = 0;
    for (const EmConstantBinder* b = materials_; b != nullptr; b = b->next)
        written += b->WriteParameters(out);
    return written;
}

// Leaves both heads null, so the destructor can follow an explicit call without returning a binder
// twice.
void EmMaterialParams::Release() {
    EmBinderPool* pool = EmBinderPool::GetInstance();
    for (EmConstantBinder** list : {&globals_, &materials_}) {
        while (*list != nullptr) {
            // Read before Destroy, since the slot belongs to the pool afterwards.
            EmConstantBinder* next = (*list)->next;
            pool->Destroy(*list);
            *list = next;
        }
    }
}

// Works from the masks and tables alone, so constants left out by a full pool are still counted.
// Either output pointer may be null.
void EmMaterialParams::CountParameterRecords(const uint32_t* masks, int32_t* globalCount,
                                             int32_t* materialCount) {
    int32_t counts[2] = {};
    // Categories 0 and 1 add to the global sum and the others to the material sum, so the split
    // relies on the enum keeping both global categories first.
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
