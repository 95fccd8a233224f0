// Material sets: an "#EMM" library parsed into material slots. Each slot holds the material made
// for its own program (variant 0) and variants of it made for other programs on demand (shadow
// and special passes draw the same material with another program). A default set holds one
// material per program of the shader table, named like the program. Every set is registered in
// the material-set table.
//
// "#EMM" (little-endian, used in place; the data must outlive the set):
//   0  "#EMM" (not tested), 4 u16 0xFFFE, 6 u16 header length 12 or 16, 8 u32 0 (a 16-byte
//   header with another value is refused), 12 (12-byte header) the material table, or (16-byte
//   header) u32 offset of the material table;
//   material table: u16 count, u16 0, count u32 offsets of the records, relative to the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/assets/em_material.h"

namespace Prelk::Eva {

class EmRenderView;
class EmShaderTable;

inline constexpr uint32_t kEmMaterialOverrideSize = 144;

class EmMaterialSlot {
public:
    EmMaterial* GetCurrent() const { return current_; }
    int32_t GetVariantCount() const { return static_cast<int32_t>(variants_.size()); }
    EmMaterial* GetVariant(int32_t i) const {
        return i >= 0 && i < GetVariantCount() ? variants_[i].get() : nullptr;
    }

private:
    friend class EmMaterialSet;
    EmMaterial* current_ = nullptr;
    std::vector<std::unique_ptr<EmMaterial>> variants_;
};

class EmMaterialSet {
public:
    // An empty set (handle kEmInvalidHandle).
    static EmMaterialSet* Create();
    // Create and Parse; null (the set deleted) when Parse gives anything but 0.
    static EmMaterialSet* Load(const void* data, std::size_t size);
    virtual ~EmMaterialSet();
    EmMaterialSet(const EmMaterialSet&) = delete;
    EmMaterialSet& operator=(const EmMaterialSet&) = delete;

    // Replaces the content with the library's materials. A library whose header, table, counts,
    // record offsets or parameter counts do not fit the data is refused with -1 before anything
    // changes. A material whose program the shader table lacks becomes "White" without the
    // record's parameters; when "White" fails too the set's result is that error. 0 otherwise.
    int32_t Parse(const void* data, std::size_t size);
    // Whether the bytes are a library Parse would read.
    static bool Check(const void* data, std::size_t size);
    // Appends a slot with a material of that name made for that program; its Init result.
    int32_t AddMaterial(const char* name, const char* programName);
    // The slot of that material name (32 bytes, letter case ignored), -1 when none.
    int32_t FindMaterial(const char* name) const;
    // The slot's current variant; null outside the set.
    EmMaterial* GetMaterial(int32_t n) const;
    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(slots_.size()); }
    const EmMaterialSlot* GetSlot(int32_t n) const;
    // The current variant's names; "" outside the set.
    const char* GetMaterialName(int32_t n) const;
    const char* GetShaderName(int32_t n) const;
    // Makes the slot's variant for that program current, made first when missing (a variant
    // whose program cannot be had is not kept and the current one stays). 0, or the error.
    int32_t SelectVariant(int32_t slot, int32_t programIndex);
    // The current variant's program and parameter upload.
    void ApplyShader(EmRenderView* view, int32_t slot, uint32_t passFlags) const;
    // What model drawing does around one triangle list of slot n: the current variant applied
    // (a list it does not draw in this view is left out), its program and parameters uploaded
    // (passFlags as ApplyShader's), the slot's override record loaded, then `draw()` once, or
    // twice for a two-sided list (back faces first, then front faces with the saved culling),
    // and the render states restored. The Apply result; -1 for a slot outside the set.
    template <typename Draw>
    int32_t DrawList(EmRenderView* view, int32_t n, const EmMaterialListInfo& list,
                     uint32_t passFlags, Draw&& draw) {
        EmMaterial* material = GetMaterial(n);
        if (material == nullptr) return -1;
        const int32_t r = material->Apply(view, &list);
        if ((r & 2) != 0) return r;
        material->ApplyShader(view, passFlags);
        LoadOverrideRecord(view, n);
        if ((r & kEmDrawTwice) != 0) {
            const uint32_t cull = CullModeOf(view);
            SetCullMode(view, kEmCullClockwiseMode);
            draw();
            SetCullMode(view, cull);
        }
        draw();
        material->Restore(view);
        return r;
    }
    // Copies material count x 144 bytes of a material animation's output (animation kind 3)
    // into the override records: 1 when copied, else 0.
    int32_t SetOverrideRecords(int32_t animationKind, const void* output, std::size_t size);
    // Record n's eight values into the view's material colours: 0-3 from the record where its
    // mask bits 0-3 are set, else ones; 4-7 where bits 4-7 are set, else zeros.
    void LoadOverrideRecord(EmRenderView* view, int32_t n) const;
    // Every slot and variant deleted, the handle freed, the override records released.
    void Clear();
    // The library in the 16-byte header form.
    std::string Write() const;
    // Writes Write's bytes to a file (replacing it whole); false when it cannot be written.
    bool WriteFile(const char* path) const;
    // Developer reload: for each record of the file whose name matches a slot and whose program
    // is in the shader table, that slot's variant for the program gets the record's flags and
    // parameters afresh. Nothing is created or removed. 0; -1 for an unreadable file or one
    // Parse would refuse.
    int32_t ReloadFromFile(const char* path);
    int32_t ReloadFromBytes(const void* data, std::size_t size);
    // A 20-bit key of slot n's current variant: program (bits 0-5), slot (6-12), the low 7 bits
    // of the set's handle (13-19); 0xFFFFF becomes 0.
    uint32_t MakeOrderKey(int32_t n) const;
    // Finds the material's slot by name and copies its parameters into that slot's variant for
    // its program (made when missing).
    void CopyParametersByName(const EmMaterial& material);
    // A second set over the same source data, with its own materials.
    EmMaterialSet* Duplicate() const;

    uint32_t GetHandle() const { return handle_; }
    const void* GetSource() const { return source_; }
    std::size_t GetSourceSize() const { return sourceSize_; }

    // The default set: one material per program of the shader table, named like it; the first
    // error stops the build. Rebuilt whenever the shader tables load.
    static EmMaterialSet* GetDefaultSet();
    static int32_t BuildDefaultSet(const EmShaderTable* programs);
    static void ClearDefaultSet();

private:
    static constexpr uint32_t kEmCullClockwiseMode = 2;
    static uint32_t CullModeOf(EmRenderView* view);
    static void SetCullMode(EmRenderView* view, uint32_t mode);
    EmMaterialSet() = default;
    EmMaterial* MakeVariant(const char* nameField, const char* programName, int32_t index,
                            int32_t* result);

    std::vector<EmMaterialSlot> slots_;
    const void* source_ = nullptr;
    std::size_t sourceSize_ = 0;
    uint32_t handle_ = kEmInvalidHandle;
    std::vector<uint8_t> overrides_;
};

}  // namespace Prelk::Eva
