// Materials: program binding, parameter records, the sort key, Apply and Restore, writing.
#include "render/assets/em_material.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/core/em_render_system.h"
#include "render/core/em_shader_constants.h"
#include "render/core/em_shader_table.h"

namespace Prelk::Eva {
namespace {

// A name's position is its EmMaterialFlagNumber, so the two must change together: "TextureFilter0"
// stands at 13 and "AnimationChannel" at 17. The rows are zero-filled up to 32 bytes, which lets
// Write copy a whole row into a record's name field.
constexpr char kFlagNames[kEmMaterialFlagNames][32] = {
    "BackFace",       "TwoSidedRender", "AlphaTest",      "AlphaBlend",     "AlphaBlendType",
    "ZWriteMask",     "Glare",          "NoEdge",         "Shimmer",        "Blur",
    "LowRez",         "LowRezSmoke",    "AlphaSortMask",  "TextureFilter0", "TextureFilter1",
    "TextureFilter2", "TextureFilter3", "AnimationChannel",
};

// Pass group entries of the render state: blend-only, no-edge, blur, low resolution, smoke.
constexpr uint32_t kPassBlendOnly = 1, kPassNoEdge = 2, kPassBlur = 3, kPassLowRez = 4,
                   kPassSmoke = 5;
constexpr uint32_t kMaxTextureFilter = 4;

// The remembered order is one value for the whole process: an AlphaSortMask list sorts with the
// list set up just before it, whichever material that was. Materials apply on the main thread;
// the atomic only keeps a stray reader honest.
std::atomic<uint32_t> g_rememberedOrder{0};

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and other bytes pass
// unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Reads at most 32 bytes of each side, because a record's name field may use all 32 and then has
// no terminator. Otherwise it ends at the first difference or at a terminator both sides share.
bool EqualWithin32(const char* a, const char* b) {
    for (int i = 0; i < 32; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        if (a[i] == '\0') return true;
    }
    return true;
}

// The 33rd byte stays zero, so a name that fills all 32 bytes is still terminated. The clearing
// also gives Write zero padding behind shorter names. A null source leaves an empty name. The
// source must not lie inside dst, which is cleared before it is read.
void CopyField(char (&dst)[33], const char* src) {
    std::memset(dst, 0, sizeof dst);
    if (src != nullptr) std::strncpy(dst, src, 32);
}

// The render state seen through the engine half's interface, for Restore.
class StateAdapter final : public IEmRenderState {
public:
    // Borrows the render state without owning it; Apply and Restore each build an adapter on the
    // stack for the length of one call.
    explicit StateAdapter(EmRenderState* rs) : rs_(rs) {}
    void GetSortKey(int parts[4]) const override {
        const EmSortKeyParts& k = rs_->GetSortKeyParts();
        parts[0] = static_cast<int>(k.layer);
        parts[1] = static_cast<int>(k.group);
        parts[2] = static_cast<int>(k.subGroup);
        parts[3] = static_cast<int>(k.order);
    }
    void SetSortLayer(int v) override { rs_->SetSortLayer(static_cast<uint32_t>(v)); }
    void SetSortGroup(int v) override { rs_->SetSortGroup(static_cast<uint32_t>(v)); }
    void SetSortSubGroup(int v) override { rs_->SetSortSubGroup(static_cast<uint32_t>(v)); }
    void SetSortOrder(int v) override { rs_->SetSortOrder(static_cast<uint32_t>(v)); }
    void SetAlphaToCoverage(uint32_t enable) override { rs_->SetAlphaToCoverage(enable); }
    void SetAlphaTestEnable(int enable) override {
        rs_->SetAlphaTestEnable(static_cast<uint32_t>(enable));
    }
    void SetAlphaFunc(int function, int reference) override {
        rs_->SetAlphaFunc(static_cast<uint32_t>(function), static_cast<uint32_t>(reference));
    }
    void SetBlendState(int target, uint32_t packed) override {
        rs_->SetBlendState(static_cast<uint32_t>(target), packed);
    }
    void SetCullMode(int mode) override { rs_->SetCullMode(static_cast<uint32_t>(mode)); }
    void SetColorWriteMaskAt(uint32_t mask, int target) override {
        rs_->SetColorWriteMaskAt(mask, static_cast<uint32_t>(target));
    }
    void SetDepthState(int testEnable, int writeEnable) override {
        rs_->SetDepthState(static_cast<uint32_t>(testEnable), static_cast<uint32_t>(writeEnable));
    }
    void SetSamplerFilter(int sampler, int minFilter, int magFilter, int mipFilter,
                          int maxAnisotropy) override {
        rs_->SetSamplerFilter(static_cast<uint32_t>(sampler), static_cast<uint32_t>(minFilter),
                              static_cast<uint32_t>(magFilter), static_cast<uint32_t>(mipFilter),
                              static_cast<uint32_t>(maxAnisotropy));
    }

private:
    EmRenderState* rs_;
};

class GlobalsAdapter final : public IEmShaderGlobals {
public:
    explicit GlobalsAdapter(EmShaderGlobals* sg) : sg_(sg) {}
    // The word returned is the fadeEnable switch, the same field Apply tests before it commits the
    // fade.
    int GetFadeColorWord() const override { return static_cast<int>(sg_->fadeEnable); }
    int GetFadeRangeEnable() const override { return static_cast<int>(sg_->fadeRangeEnable); }
    void EnableFadeColor(int on) override { sg_->CommitFade(static_cast<uint32_t>(on)); }
    void EnableFadeRange(int on) override { sg_->CommitFadeRange(static_cast<uint32_t>(on)); }
    void SetFadeRange(int enable, const float* nearValue, const float* farValue,
                      int commit) override {
        sg_->SetFadeRange(static_cast<uint32_t>(enable), nearValue, farValue, commit);
    }

private:
    EmShaderGlobals* sg_;
};

// The view-space depth of the list's bounding centre.
float ViewDepth(EmShaderGlobals* sg, const EmMaterialListInfo* list) {
    EmVector4 p{0.0f, 0.0f, 0.0f, 1.0f};
    if (list != nullptr) p = {list->centre[0], list->centre[1], list->centre[2], 1.0f};
    if (list != nullptr && list->skinning != nullptr && sg->skinningEnable != 0) {
        EmMatrix affine = *list->skinning;
        // Works on a copy, so the pose's matrix stays as it was. With the fourth column forced to
        // 0, 0, 0, 1, whatever the pose holds there cannot reach the result.
        affine.m[0][3] = affine.m[1][3] = affine.m[2][3] = 0.0f;
        affine.m[3][3] = 1.0f;
        p = EmVector4Transform(p, affine);
        p.w = 1.0f;
    }
    EmMatrix worldView;
    sg->GetWorldView(&worldView);
    return EmVector4Transform(p, worldView).z;
}

// The order for a depth between the planes; a view without a usable depth range, or a list
// whose centre is not a number, sorts as the farthest.
void SortByDepth(EmRenderState* rs, float depth, float nearDepth, float farDepth) {
    // The comparison is written negated so that a NaN plane fails it as well, and equal planes,
    // such as 0 and 0, count as no range. Only NaN is refused for the depth itself; an infinite
    // depth goes on to SetSortOrderByDepth.
    if (!(farDepth > nearDepth) || !std::isfinite(nearDepth) || !std::isfinite(farDepth) ||
        std::isnan(depth)) {
        rs->SetSortOrder(1);
        return;
    }
    rs->SetSortOrderByDepth(depth, nearDepth, farDepth);
}

}  // namespace

const char* EmMaterialFlagName(int32_t number) {
    return number >= 0 && number < kEmMaterialFlagNames ? kFlagNames[number] : nullptr;
}

// The table is created on the first call and is not deleted, so a material destroyed during
// program exit can still free its handle.
EmMaterialTable* EmGetMaterialTable() {
    static EmMaterialTable* table = new EmMaterialTable(kEmMaterialTableIdentity);
    return table;
}

EmMaterialSetTable* EmGetMaterialSetTable() {
    static EmMaterialSetTable* table = new EmMaterialSetTable(kEmMaterialSetTableIdentity);
    return table;
}

uint32_t EmMaterial::GetRememberedOrder() {
    return g_rememberedOrder.load(std::memory_order_relaxed);
}

void EmMaterial::SetRememberedOrder(uint32_t order) {
    g_rememberedOrder.store(order, std::memory_order_relaxed);
}

EmMaterial::~EmMaterial() {
    params_.Release();
    Unregister();
}

// May be called repeatedly: once the handle is invalid it does nothing. Init relies on this for a
// first use, and the destructor for a material whose Init failed.
void EmMaterial::Unregister() {
    if (handle_ == kEmInvalidHandle) return;
    EmGetMaterialTable()->Free(handle_);
    handle_ = kEmInvalidHandle;
}

// Can be called again on a used material: the old parameter block and handle are given up before
// the lookup. After a failed lookup the new names and index remain, but the program index is -1,
// the masks are zero and the material is not in the table.
int32_t EmMaterial::Init(const char* nameField, const char* programName, int32_t index) {
    params_.Release();
    Unregister();
    index_ = index;
    CopyField(name_, nameField);
    CopyField(programName_, programName);
    programIndex_ = -1;
    std::memset(programMasks_, 0, sizeof programMasks_);
    EmProgramParams masks;
    int32_t program = -1;
    const int32_t result =
        EmShaderTable::GetInstance()->GetProgramParams(&program, &masks, programName_);
    if (result != 0) return result;
    programIndex_ = program;
    std::memcpy(programMasks_, masks.words, sizeof programMasks_);
    params_.BindToProgram(programMasks_);
    const uint32_t handle = EmGetMaterialTable()->Alloc();
    // With a full table there is no slot to fill; the material keeps the invalid handle and Init
    // still returns 0, so callers that need a handle must check GetHandle.
    if (EmMaterial** slot = EmGetMaterialTable()->Get(handle)) *slot = this;
    handle_ = handle;
    return 0;
}

int32_t EmMaterial::FindFlagName(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < kEmMaterialFlagNames; ++i)
        if (EqualWithin32(kFlagNames[i], name)) return i;
    return -1;
}

void EmMaterial::ApplyParameter(const EmMaterialParameterRecord& p) {
    if (p.parameterClass == 0) {
        const int32_t index = EmShaderConstants::FindParameter(p.name);
        // Only value types 0 and 1 are accepted. The value's raw 32 bits are passed on together
        // with the type, which tells SetParameter how to read them.
        if (index < 0 || p.valueType > kEmValueFloat) return;
        params_.SetParameter(index, &p.value, p.valueType);
        return;
    }
    if (p.parameterClass != 1) return;
    const int32_t number = FindFlagName(p.name);
    const uint32_t v = p.value;
    // Switch-like flags treat any nonzero value as on, so 1 and the bits of 1.0f mean the same.
    // AlphaTest, AlphaBlendType, the texture filters and AnimationChannel use the number itself.
    const int on = v != 0 ? 1 : 0;
    EmMaterialFlags& f = flags;
    auto set = [&](uint16_t bit) {
        f.flags = static_cast<uint16_t>(on ? f.flags | bit : f.flags & ~bit);
    };
    switch (number) {
        case kEmFlagBackFace: f.SetBackFace(on); break;
        case kEmFlagTwoSidedRender: f.SetTwoSidedRender(on); break;
        // The value is the reference, not a switch: a record with 0 still turns the test on, with
        // reference 0. No value of this record turns it off.
        case kEmFlagAlphaTest:
            f.flags |= EmMaterialFlags::kAlphaTest;
            f.alphaTestRef = static_cast<uint8_t>(v & 0xFF);
            break;
        case kEmFlagAlphaBlend: set(EmMaterialFlags::kAlphaBlend); break;
        case kEmFlagAlphaBlendType: f.alphaBlendType = static_cast<uint8_t>(v & 0xFF); break;
        case kEmFlagZWriteMask: f.SetZWriteMask(on); break;
        case kEmFlagGlare: set(EmMaterialFlags::kGlare); break;
        case kEmFlagNoEdge: set(EmMaterialFlags::kNoEdge); break;
        case kEmFlagShimmer: f.SetShimmer(on); break;
        case kEmFlagBlur: f.SetBlur(on); break;
        case kEmFlagLowRez: f.SetLowRez(on); break;
        case kEmFlagLowRezSmoke: f.SetLowRezSmoke(on); break;
        case kEmFlagAlphaSortMask: f.SetAlphaSortMask(on); break;
        case kEmFlagTextureFilter0:
        case kEmFlagTextureFilter0 + 1:
        case kEmFlagTextureFilter0 + 2:
        case kEmFlagTextureFilter0 + 3: {
            const int32_t sampler = number - kEmFlagTextureFilter0;
            // The mask bit records that a filter was given, since 0 is itself a valid filter.
            // "TextureFilter2" is number 15, so sampler 2 sets bit value 4.
            f.textureFilterMask = static_cast<uint8_t>(f.textureFilterMask | (1u << sampler));
            f.textureFilters[sampler] = static_cast<uint8_t>(v & 0xFF);
            break;
        }
        case kEmFlagAnimationChannel: f.animationChannels = v; break;
        default: break;
    }
}

void EmMaterial::ApplyParameters(const uint8_t* record) {
    uint16_t count = 0;
    // The count follows the two 32-byte names. Parameter records start at byte 68 and are 40 bytes
    // apart, so the third lies at 68 + 2 * 40 = 148. Copying with memcpy avoids any demand on the
    // record's alignment. The count is not checked against a size here, so the caller must have
    // done that.
    std::memcpy(&count, record + 64, sizeof count);
    for (uint32_t i = 0; i < count; ++i) {
        EmMaterialParameterRecord p;
        std::memcpy(&p, record + kEmMaterialRecordSize + i * kEmMaterialParameterSize, sizeof p);
        ApplyParameter(p);
    }
}

int32_t EmMaterial::SetupSortKey(EmRenderView* view, const EmMaterialListInfo* list) {
    EmRenderState* rs = view->GetRenderState();
    EmShaderGlobals* sg = view->GetShaderGlobals();
    const uint32_t subGroup = rs->GetSortKeyParts().subGroup;
    // Any other sub-group means the key is left to the caller. This is also why Restore must
    // follow each drawn list: an alpha-tested list sets sub-group 4, and if that stayed, the next
    // material would return 0 here and not be sorted.
    if (subGroup != 0 && subGroup != 2) return 0;
    const EmMaterialFlags& f = flags;
    const uint32_t viewFlags = view->viewFlags;
    const bool blend = f.Has(EmMaterialFlags::kAlphaBlend);
    if ((f.flags & 0xF80) != 0) {
        if ((viewFlags & kEmViewSpecialPass) != 0) {
            // The first match wins, so a material with both Blur and LowRez goes to the blur
            // group. Outside the special pass, Blur, LowRez and LowRezSmoke materials are skipped,
            // while one with only other 0xF80 bits is drawn and keeps its group. None of the 0xF80
            // materials reach the blend-only group below, even when blended.
            const uint32_t entry = f.Has(EmMaterialFlags::kBlur)          ? kPassBlur
                                   : f.Has(EmMaterialFlags::kLowRez)      ? kPassLowRez
                                   : f.Has(EmMaterialFlags::kLowRezSmoke) ? kPassSmoke
                                                                          : kPassNoEdge;
            rs->SetSortGroup(rs->GetPassGroup(entry));
        } else if ((f.flags & (EmMaterialFlags::kBlur | EmMaterialFlags::kLowRez |
                               EmMaterialFlags::kLowRezSmoke)) != 0) {
            return kEmDrawSkipped;
        }
    } else if (blend && (viewFlags & kEmViewBlendGroup) != 0) {
        rs->SetSortGroup(rs->GetPassGroup(kPassBlendOnly));
    }
    float nearDepth = 0.0f, farDepth = 0.0f;
    sg->GetProjectionRange(&nearDepth, &farDepth);
    // Only blend type 0 sorts by plain depth. Types 1 and 2 take the other branch, with their own
    // sub-groups but the same reversed depth as opaque lists. A type above 2 keeps the sub-group
    // it came with.
    if (blend && f.alphaBlendType == 0) {
        rs->SetSortSubGroup(kEmSubGroupAlpha);
        if ((viewFlags & kEmViewDepthSort) == 0)
            rs->SetSortOrder(1);
        else if (f.Has(EmMaterialFlags::kAlphaSortMask))
            rs->SetSortOrder(GetRememberedOrder());
        else
            SortByDepth(rs, ViewDepth(sg, list), nearDepth, farDepth);
    } else {
        if (blend && f.alphaBlendType == 1)
            rs->SetSortSubGroup(kEmSubGroupAdd);
        else if (blend && f.alphaBlendType == 2)
            rs->SetSortSubGroup(kEmSubGroupSubtract);
        else if (!blend && f.Has(EmMaterialFlags::kAlphaTest))
            rs->SetSortSubGroup(4);
        // Opaque lists front to back.
        SortByDepth(rs, farDepth - ViewDepth(sg, list), nearDepth, farDepth);
    }
    rs->ApplySortKey();
    // Read back after the key is applied, so it is the order really in use. A run of AlphaSortMask
    // lists therefore stays on the order of the list before the run. Lists that return 0 or
    // kEmDrawSkipped leave the remembered order alone.
    SetRememberedOrder(rs->GetSortKeyParts().order);
    return kEmDrawSorted;
}

int32_t EmMaterial::Apply(EmRenderView* view, const EmMaterialListInfo* list) {
    EmRenderState* rs = view->GetRenderState();
    EmShaderGlobals* sg = view->GetShaderGlobals();
    StateAdapter adapter(rs);
    GlobalsAdapter globals(sg);
    const EmDrawContext context{&adapter, &globals,
                                static_cast<int>(view->viewFlags & kEmViewAlphaCoverage)};
    // Has to come first, because SetupSortKey overwrites parts of the key.
    SaveSortKey(context);
    int32_t r = SetupSortKey(view, list);
    // Bit 1 is tested before the sorted bit because kEmDrawSkipped is 6 and contains both. The key
    // is put back here, before any other state is saved or changed, so the caller gets the result
    // with nothing to undo.
    if ((r & 2) != 0) {
        RestoreSortKey(context);
        return r;
    }
    depthSorted_ = (r & kEmDrawSorted) != 0 ? 1 : 0;
    // Despite the name this holds 1 or 0, for whether the key was applied, and not a blend state.
    savedBlend = static_cast<uint32_t>(depthSorted_);
    const EmMaterialFlags& f = flags;

    if (f.Has(EmMaterialFlags::kAlphaTest)) {
        if ((view->viewFlags & kEmViewAlphaCoverage) != 0) rs->SetAlphaToCoverage(1);
        uint32_t func = 0, ref = 0;
        // The old values must be read before the two setters below replace them, since Restore
        // works from the saved ones.
        savedAlphaTestEnable = static_cast<int>(rs->GetAlphaTestEnable());
        rs->GetAlphaFunc(&func, &ref);
        savedAlphaFunc = static_cast<int>(func);
        savedAlphaRef = static_cast<int>(ref);
        rs->SetAlphaTestEnable(1);
        rs->SetAlphaFunc(7, f.alphaTestRef);
    } else {
        rs->ReapplyAlphaTestEnable();
        rs->ReapplyAlphaFunc();
    }
    if (depthSorted_ == 0) {
        if (f.Has(EmMaterialFlags::kAlphaBlend)) {
            static constexpr uint32_t kBlends[3] = {kEmBlendAlpha, kEmBlendAdd, kEmBlendSubtract};
            // Reached only when SetupSortKey left the key to the caller. The bound keeps a type
            // from a record, which can be up to 255, inside the three entries; a larger one leaves
            // the blend state alone.
            if (f.alphaBlendType < 3) rs->SetBlendState(0, kBlends[f.alphaBlendType]);
        } else {
            rs->ReapplyBlendState(0);
        }
    }
    if ((view->viewFlags & kEmViewStencil) != 0) {
        rs->ReapplyStencilEnable();
        rs->ReapplyStencilFunc();
        rs->ReapplyStencilOp();
    }
    if (f.Has(EmMaterialFlags::kBackFace)) {
        savedCullMode = static_cast<int>(rs->GetCullMode());
        // For a two-sided material the cull mode stays as it is and bit 0 asks the caller for two
        // draws. Without TwoSidedRender, one draw with culling off shows both sides. The mode is
        // saved in both cases.
        if (f.Has(EmMaterialFlags::kTwoSidedRender))
            r |= kEmDrawTwice;
        else
            rs->SetCullMode(kEmCullNone);
    } else {
        rs->ReapplyCullMode();
    }
    bool maskSaved = false;
    if (f.Has(EmMaterialFlags::kShimmer)) {
        savedColorWriteMask = rs->GetColorWriteMask(1);
        maskSaved = true;
        rs->SetColorWriteMaskAt(8, 1);
    }
    if (f.Has(EmMaterialFlags::kZWriteMask)) {
        uint32_t test = 0, write = 0;
        rs->GetDepthState(&test, &write);
        savedDepthTest = static_cast<int>(test);
        savedDepthWrite = static_cast<int>(write);
        rs->SetDepthState(1, 0);
        // When Shimmer is set too, target 1 was already changed to 8 above, so the mask read there
        // is kept. The mask of 7 set below then replaces the 8.
        if (!maskSaved) savedColorWriteMask = rs->GetColorWriteMask(1);
        maskSaved = true;
        rs->SetColorWriteMaskAt(7, 1);
    } else {
        rs->ReapplyDepthState();
        rs->ReapplyColorWriteMask(1);
    }
    // EmConstantBinder::Upload reads this from the view to choose between material values and
    // animated colours, so Apply must run before the constants are uploaded.
    view->animationChannel = f.animationChannels;
    const bool glare = f.Has(EmMaterialFlags::kGlare);
    if (sg->fadeEnable != 0 && glare) sg->CommitFade(1);
    // Taken before the block below can switch the range off, so that the earlier setting is not
    // lost.
    savedFade = static_cast<int>(sg->fadeRangeEnable);
    if (sg->fadeEnable != 0 && sg->fadeRangeEnable != 0 && glare &&
        (f.Has(EmMaterialFlags::kAlphaTest) || f.Has(EmMaterialFlags::kAlphaBlend))) {
        sg->SetFadeRange(0, nullptr, nullptr, 0);
        if (!f.Has(EmMaterialFlags::kZWriteMask)) savedColorWriteMask = rs->GetColorWriteMask(1);
        rs->SetColorWriteMaskAt(7, 1);
    }
    if (sg->fadeRangeEnable != 0) sg->CommitFadeRange(1);
    for (uint32_t s = 0; s < 4; ++s) {
        if ((f.textureFilterMask >> s & 1u) == 0) continue;
        // Values above 4 count as 4, so the anisotropy 1 << f stays defined.
        const uint32_t filter = std::min<uint32_t>(f.textureFilters[s], kMaxTextureFilter);
        // Filter 0 gives point minification without mips and an anisotropy of 1; filter 3 gives
        // anisotropic minification, linear mips and 1 << 3 = 8. Magnification is linear in both
        // cases.
        rs->SetSamplerFilter(s, filter == 0 ? kEmFilterPoint : kEmFilterAnisotropic,
                             kEmFilterLinear, filter == 0 ? kEmFilterNone : kEmFilterLinear,
                             1u << filter);
    }
    return r;
}

// Needs the view that was given to Apply, with the same coverage flag: the context is built afresh
// from the view, while the saved values come from this material.
void EmMaterial::Restore(EmRenderView* view) {
    StateAdapter adapter(view->GetRenderState());
    GlobalsAdapter globals(view->GetShaderGlobals());
    const EmDrawContext context{&adapter, &globals,
                                static_cast<int>(view->viewFlags & kEmViewAlphaCoverage)};
    RestoreRenderState(context);
}

void EmMaterial::ApplyShader(EmRenderView* view, uint32_t passFlags) const {
    // A material whose Init failed, or was not called, sends neither shaders nor constants.
    if (programIndex_ < 0) return;
    EmShaderTable::GetInstance()->Apply(view, programIndex_);
    params_.Upload(view, passFlags);
}

// Values go across by parameter number, so the two materials may use different programs. A
// parameter the other does not answer keeps its value here, whereas the flags are replaced as a
// whole.
void EmMaterial::CopyParametersFrom(const EmMaterial& other) {
    for (int32_t i = 0; i < kEmParameterCount; ++i) {
        float value = 0.0f;
        if (other.params_.GetParameter(i, &value, kEmValueFloat) == 1)
            params_.SetParameter(i, &value, kEmValueFloat);
    }
    flags = other.flags;
}

// Parameters are counted by writing them to a string that is thrown away, flags by a separate
// count. A new kind of flag record in Write must therefore be added to CountParameters too.
int32_t EmMaterial::CountWrittenParameters() const {
    std::string scratch;
    return params_.WriteParameters(&scratch) + flags.CountParameters();
}

uint32_t EmMaterial::Write(std::string* out) const {
    const std::size_t start = out->size();
    out->append(name_, 32);
    out->append(programName_, 32);
    // The records are gathered apart because their count stands in front of them. The size
    // returned is 68 + 40 * count, so three records give 188 bytes.
    std::string records;
    int32_t count = params_.WriteParameters(&records);
    auto flag = [&](int32_t number, uint32_t value) {
        EmMaterialParameterRecord p{};
        std::memcpy(p.name, kFlagNames[number], sizeof p.name);
        // The value is stored as a plain integer despite the float type; ApplyParameter does not
        // look at the type of a class 1 record, so it reads back unchanged.
        p.valueType = kEmValueFloat;
        p.parameterClass = 1;
        p.value = value;
        records.append(reinterpret_cast<const char*>(&p), sizeof p);
        ++count;
    };
    const EmMaterialFlags& f = flags;
    static constexpr struct {
        int32_t number;
        uint16_t bit;
    } kBooleans[] = {
        {kEmFlagBackFace, EmMaterialFlags::kBackFace},
        {kEmFlagTwoSidedRender, EmMaterialFlags::kTwoSidedRender},
        {kEmFlagAlphaTest, EmMaterialFlags::kAlphaTest},
        {kEmFlagAlphaBlend, EmMaterialFlags::kAlphaBlend},
        {kEmFlagZWriteMask, EmMaterialFlags::kZWriteMask},
        {kEmFlagGlare, EmMaterialFlags::kGlare},
        {kEmFlagNoEdge, EmMaterialFlags::kNoEdge},
        {kEmFlagShimmer, EmMaterialFlags::kShimmer},
        {kEmFlagBlur, EmMaterialFlags::kBlur},
        {kEmFlagLowRez, EmMaterialFlags::kLowRez},
        {kEmFlagLowRezSmoke, EmMaterialFlags::kLowRezSmoke},
        {kEmFlagAlphaSortMask, EmMaterialFlags::kAlphaSortMask},
    };
    for (const auto& b : kBooleans) {
        if (!f.Has(b.bit)) continue;
        flag(b.number, b.number == kEmFlagAlphaTest ? f.alphaTestRef : 1u);
        // The blend type is written only along with AlphaBlend, so a type set on an unblended
        // material is not kept in the record.
        if (b.number == kEmFlagAlphaBlend) flag(kEmFlagAlphaBlendType, f.alphaBlendType);
    }
    for (int32_t s = 0; s < 4; ++s)
        if ((f.textureFilterMask >> s & 1u) != 0)
            flag(kEmFlagTextureFilter0 + s, f.textureFilters[s]);
    // The mask only decides whether a record is needed; the value goes out whole, including bits
    // outside the mask.
    if ((f.animationChannels & EmMaterialFlags::kAnimationChannelMask) != 0)
        flag(kEmFlagAnimationChannel, f.animationChannels);
    const uint16_t count16 = static_cast<uint16_t>(count), zero = 0;
    out->append(reinterpret_cast<const char*>(&count16), 2);
    out->append(reinterpret_cast<const char*>(&zero), 2);
    out->append(records);
    return static_cast<uint32_t>(out->size() - start);
}

}  // namespace Prelk::Eva
