// The renderer's material: a shader program, the parameter block bound to that program and the
// render flags of an "#EMM" record. Applying a material before a triangle list decides the list's
// sort position (render pass group, blend sub-group, depth order) and sets blending, alpha test,
// culling, depth writing, colour masks, the fade and texture filters; Restore puts back what
// Apply changed once the list is drawn. Every material is registered in the material table.
//
// "#EMM" records (little-endian, used in place):
//   material record: name[32], program name[32], u16 parameter count, u16 0, then the records;
//   parameter record (40 bytes): name[32], u16 value type (0 integer, 1 float), u16 class (0 a
//   shader parameter, 1 a render flag), 32-bit value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/em_material.h"
#include "render/assets/em_handle_table.h"
#include "render/assets/em_material_params.h"

namespace Prelk::Eva {

class EmRenderView;
class EmMaterial;
class EmMaterialSet;

inline constexpr uint32_t kEmMaterialRecordSize = 68;
inline constexpr uint32_t kEmMaterialParameterSize = 40;
inline constexpr int32_t kEmMaterialFlagNames = 18;

struct EmMaterialParameterRecord {
    char name[32];
    uint16_t valueType;
    uint16_t parameterClass;
    uint32_t value;  // a signed integer or a float's bits, per the value type
};
static_assert(sizeof(EmMaterialParameterRecord) == kEmMaterialParameterSize);

// Render flag numbers (the index of the name in the flag table).
enum EmMaterialFlagNumber : int32_t {
    kEmFlagBackFace = 0,
    kEmFlagTwoSidedRender,
    kEmFlagAlphaTest,
    kEmFlagAlphaBlend,
    kEmFlagAlphaBlendType,
    kEmFlagZWriteMask,
    kEmFlagGlare,
    kEmFlagNoEdge,
    kEmFlagShimmer,
    kEmFlagBlur,
    kEmFlagLowRez,
    kEmFlagLowRezSmoke,
    kEmFlagAlphaSortMask,
    kEmFlagTextureFilter0,  // to 3
    kEmFlagAnimationChannel = 17,
};
const char* EmMaterialFlagName(int32_t number);

// View flag bits a material reads.
inline constexpr uint32_t kEmViewDepthSort = 1u << 2;     // blended lists sort by depth
inline constexpr uint32_t kEmViewBlendGroup = 0x10u;      // blended lists go to their own group
inline constexpr uint32_t kEmViewStencil = 0x40u;         // re-apply the stencil states
inline constexpr uint32_t kEmViewSpecialPass = 1u << 7;   // the pass of the special effects
inline constexpr uint32_t kEmViewAlphaCoverage = 0x100u;  // alpha test through coverage

// Apply results: bit 0 asks the caller to draw the list twice (back faces, then front faces with
// the saved culling); bit 1 (6) says the list is not drawn in this view; bit 2 that it sorts by
// its key.
inline constexpr int32_t kEmDrawTwice = 1;
inline constexpr int32_t kEmDrawSkipped = 6;
inline constexpr int32_t kEmDrawSorted = 4;

// What Apply needs of the triangle list: its bounding centre in model space and, for a skinned
// list, the current pose's skinning matrix of the palette entry its dominant palette slot names
// (used only while the view's skinning switch is on).
struct EmMaterialListInfo {
    float centre[3] = {};
    const EmMatrix* skinning = nullptr;
};

class EmMaterial : public EmMaterialBase {
public:
    EmMaterial() = default;
    // The parameter block goes back to the binder pool and the handle is freed.
    virtual ~EmMaterial();
    EmMaterial(const EmMaterial&) = delete;
    EmMaterial& operator=(const EmMaterial&) = delete;

    // Takes the 32-byte material name field and the program's name, looks the program up in the
    // shader table and binds the parameter block to it, then registers the material. 0, or the
    // lookup's error (the material then has no program).
    int32_t Init(const char* nameField, const char* programName, int32_t index);
    // The record's parameters in order: shader parameters by name, render flags by name; names
    // that match nothing and other classes are skipped. `record` is a checked material record.
    void ApplyParameters(const uint8_t* record);
    void ApplyParameter(const EmMaterialParameterRecord& parameter);
    // Sort position for the list (0 leaves the caller's key, 4 applied, 6 not drawn here).
    int32_t SetupSortKey(EmRenderView* view, const EmMaterialListInfo* list);
    // Before the list: the draw flags for the caller (see the results above). Null list: its
    // centre is the model's origin.
    int32_t Apply(EmRenderView* view, const EmMaterialListInfo* list);
    // After the list: undoes Apply from the saved values and sets the saved key parts again.
    void Restore(EmRenderView* view);
    // The program's shaders and the parameter block's upload (kEmUploadGlobals and/or
    // kEmUploadMaterial).
    void ApplyShader(EmRenderView* view, uint32_t passFlags) const;
    // Every one of the 81 parameters the other material answers, as floats; then its render
    // flags.
    void CopyParametersFrom(const EmMaterial& other);
    // -1 when no render flag has that name (32 bytes, letter case ignored).
    static int32_t FindFlagName(const char* name);
    // Appends the material's record (names, parameters, render flags); returns its size.
    uint32_t Write(std::string* out) const;
    // The parameter records Write writes.
    int32_t CountWrittenParameters() const;

    const char* GetName() const { return name_; }
    const char* GetProgramName() const { return programName_; }
    uint32_t GetHandle() const { return handle_; }
    int32_t GetProgramIndex() const { return programIndex_; }
    int32_t GetIndex() const { return index_; }
    EmMaterialParams& GetParams() { return params_; }
    const EmMaterialParams& GetParams() const { return params_; }
    // The order the last key-applying material used: an AlphaSortMask material draws with it.
    static uint32_t GetRememberedOrder();
    static void SetRememberedOrder(uint32_t order);

private:
    void Unregister();

    EmMaterialParams params_;
    char name_[33] = {};
    char programName_[33] = {};
    uint32_t handle_ = kEmInvalidHandle;
    int32_t programIndex_ = -1;
    uint32_t programMasks_[6] = {};
    int32_t index_ = 0;
    int32_t depthSorted_ = 1;
};

// The tables every material and material set is registered in (a full table gives the handle
// kEmInvalidHandle). Both lock themselves.
using EmMaterialTable = EmHandleTable<EmMaterial*, 4096>;
using EmMaterialSetTable = EmHandleTable<EmMaterialSet*, 512>;
inline constexpr uint8_t kEmMaterialTableIdentity = 246;
inline constexpr uint8_t kEmMaterialSetTableIdentity = 247;
EmMaterialTable* EmGetMaterialTable();
EmMaterialSetTable* EmGetMaterialSetTable();

}  // namespace Prelk::Eva
