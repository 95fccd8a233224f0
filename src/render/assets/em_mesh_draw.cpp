// Model mesh drawing: the shared draw objects of a resource and the draw of a posed instance.
#include "render/assets/em_mesh_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/em_heap.h"
#include "render/assets/em_material.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model_instance.h"
#include "render/assets/em_render_pools.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_manager.h"
#include "render/core/em_render_system.h"
#include "render/core/em_shader_table.h"
#include "render/core/em_view_culling.h"

namespace Prelk::Eva {
namespace {

// View flag bits model drawing reads.
constexpr uint32_t kViewTextures = 0x1;
constexpr uint32_t kViewMaterials = 0x2;
// With this bit a draw also fills the previous frame's placement: savedWorld in every case, and a
// second bone palette for a skinned pose.
constexpr uint32_t kViewMotionBlur = 0x20;
constexpr uint32_t kViewExtraTexture = 0x200;

// Device values.
constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kCullClockwise = 2;
constexpr uint8_t kUsageBlendIndices = 2;
// Sampler nibbles: address {wrap, mirror, clamp}, filter {point, point, linear}.
constexpr uint32_t kAddressModes[3] = {1, 2, 3};
// Filter nibbles 0 and 1 both mean point. BindSamplers clamps a larger nibble to 2, so it reads as
// linear, while an address nibble above 2 falls back to entry 0, wrap.
constexpr uint32_t kFilterModes[3] = {kEmFilterPoint, kEmFilterPoint, kEmFilterLinear};
// Bounds the loop in BindSamplers. Four samplers with two scales each fill its eight floats, which
// are the two registers it uploads.
constexpr int32_t kMaxSamplers = 4;
constexpr uint32_t kSamplerScaleRegister = 47;
// A bone takes three registers, so a full palette of 24 covers 104 to 175 and ends just below the
// previous frame's palette at 176. Moving either base or raising the bone limit means checking
// this spacing again.
constexpr uint32_t kPaletteRegister = 104;
constexpr uint32_t kPreviousPaletteRegister = 176;
constexpr uint32_t kDefaultMaterialFlags = kEmUploadGlobals | kEmUploadMaterial;

// Rounds up to a multiple of 16: 20 becomes 35 and then 32. Zero stays zero, so an empty array
// takes no room in the block.
constexpr std::size_t Align16(std::size_t n) {
    return (n + 15) & ~std::size_t{15};
}

// The vertex format whose identifier (its layout mask) equals the mesh's: the first in table
// order, -2 when none.
int32_t FindVertexFormat(uint16_t identifier) {
    for (int32_t i = 0; i < kEmVertexFormatCount; ++i)
        if (EmGetVertexLayout(i).mask == identifier) return i;
    return -2;
}

// A mesh whose identifier matched no format arrives here as -2 and gets kEmNoElement, which
// EmFindDominantSlot answers with -1.
uint32_t BlendIndexOffset(int32_t format) {
    if (format < 0) return kEmNoElement;
    const EmVertexLayout& layout = EmGetVertexLayout(format);
    for (uint32_t e = 0; e < layout.count; ++e)
        if (layout.elements[e].usage == kUsageBlendIndices) return layout.elements[e].offset;
    return kEmNoElement;
}

// A sphere around the vertices' positions (the first three floats of each vertex).
void BoundVertices(const EmSubmeshView& view, float sphere[4]) {
    const uint32_t count = view.VertexCount(), stride = view.VertexSize();
    sphere[0] = sphere[1] = sphere[2] = sphere[3] = 0.0f;
    // A mesh without vertices, or with a vertex too small for three floats, keeps a sphere of
    // radius zero at the model's origin.
    if (count == 0 || stride < 12) return;
    const uint8_t* v = view.Vertices();
    float lo[3], hi[3];
    for (uint32_t i = 0; i < count; ++i) {
        float p[3];
        // Copied rather than read through a float pointer, because the stride comes from the file
        // and need not keep the positions aligned.
        std::memcpy(p, v + static_cast<std::size_t>(i) * stride, sizeof p);
        for (int32_t c = 0; c < 3; ++c) {
            // Positions that are not numbers are left out of the bound.
            if (!std::isfinite(p[c])) p[c] = i == 0 ? 0.0f : lo[c];
            lo[c] = i == 0 ? p[c] : std::min(lo[c], p[c]);
            hi[c] = i == 0 ? p[c] : std::max(hi[c], p[c]);
        }
    }
    // The centre is the middle of the bounding box and the radius half its diagonal, so the sphere
    // holds the whole box. A box of 2 by 2 by 1 has the diagonal sqrt(4 + 4 + 1) = 3 and the
    // radius 1.5.
    float radius = 0.0f;
    for (int32_t c = 0; c < 3; ++c) {
        sphere[c] = (lo[c] + hi[c]) * 0.5f;
        radius += (hi[c] - lo[c]) * (hi[c] - lo[c]);
    }
    sphere[3] = std::sqrt(radius) * 0.5f;
}

struct Counts {
    int32_t parts = 0, groups = 0, meshes = 0, lists = 0;
};

// These totals size the single block of BuildDrawData, so this walk must visit the same records as
// the one that fills the block. A level counted short here would make the fill run past its array.
Counts CountModel(const EmModelResource& r) {
    Counts n;
    n.parts = r.GetMeshCount();
    for (int32_t p = 0; p < n.parts; ++p) {
        const EmMeshView part = r.GetMesh(p);
        n.groups += part.VariantCount();
        for (int32_t g = 0; g < part.VariantCount(); ++g) {
            const EmVariantView group = part.Variant(g);
            n.meshes += group.SubmeshCount();
            for (int32_t m = 0; m < group.SubmeshCount(); ++m) n.lists += group.Submesh(m).ListCount();
        }
    }
    return n;
}

// The caller must have pointed indexBuffers and dominantSlots at room for this mesh's lists, since
// both are written here by list number.
void BuildMesh(EmMeshData* mesh, const EmSubmeshView& view) {
    mesh->record = view.record;
    mesh->listCount = view.ListCount();
    mesh->vertexBuffer = EmVertexBufferPool::GetInstance()->Create(
        view.Vertices(), view.VertexCount(), view.VertexSize(), 0);
    mesh->formatIndex = FindVertexFormat(view.VertexFormat());
    const uint32_t blend = BlendIndexOffset(mesh->formatIndex);
    BoundVertices(view, mesh->sphere);
    std::vector<uint16_t> indices;
    for (int32_t l = 0; l < mesh->listCount; ++l) {
        const EmTriangleListView list = view.List(l);
        // The index buffer is made from the bytes that follow the list's header, while the
        // dominant slot is counted over values read through Index(). The scratch vector is shared
        // by the mesh's lists to save allocations.
        const uint16_t* data = reinterpret_cast<const uint16_t*>(list.record + kEmTriangleListHeaderSize);
        mesh->indexBuffers[l] = EmIndexBufferPool::GetInstance()->Create(data, list.IndexCount(), 0);
        indices.resize(list.IndexCount());
        for (int32_t i = 0; i < list.IndexCount(); ++i) indices[i] = list.Index(i);
        mesh->dominantSlots[l] =
            EmFindDominantSlot(view.Vertices(), view.VertexSize(), view.VertexCount(), blend,
                               indices.data(), list.IndexCount(), list.PaletteSize());
    }
}

EmModelDrawData* BuildDrawData(const EmModelResource& r) {
    const Counts n = CountModel(r);
    // The terms must match the take() calls below in size and rounding. The last one is doubled
    // because each list has two four-byte entries: its index buffer handle and its dominant slot.
    const std::size_t bytes = Align16(sizeof(EmModelDrawData)) +
                              Align16(sizeof(EmPartData) * n.parts) +
                              Align16(sizeof(EmGroupData) * n.groups) +
                              Align16(sizeof(EmMeshData) * n.meshes) +
                              2 * Align16(sizeof(int32_t) * n.lists);
    auto* block = static_cast<uint8_t*>(EmHeap::GetInstance()->Alloc(bytes, "EmModelDrawData", __LINE__));
    // On failure the resource keeps a null pointer, so the next EmGetModelDrawData tries the build
    // again.
    if (block == nullptr) return nullptr;
    std::memset(block, 0, bytes);
    uint8_t* at = block;
    auto take = [&at](std::size_t size) {
        uint8_t* p = at;
        at += Align16(size);
        return p;
    };
    // The header sits at the start of the block, so freeing it frees every array behind it. Each
    // record is constructed in place because some defaults, such as a format index of -2, are not
    // the zeros memset left.
    auto* data = new (take(sizeof(EmModelDrawData))) EmModelDrawData();
    data->partCount = n.parts;
    data->parts = reinterpret_cast<EmPartData*>(take(sizeof(EmPartData) * n.parts));
    auto* groups = reinterpret_cast<EmGroupData*>(take(sizeof(EmGroupData) * n.groups));
    auto* meshes = reinterpret_cast<EmMeshData*>(take(sizeof(EmMeshData) * n.meshes));
    auto* buffers = reinterpret_cast<uint32_t*>(take(sizeof(uint32_t) * n.lists));
    auto* slots = reinterpret_cast<int32_t*>(take(sizeof(int32_t) * n.lists));
    // Runs on through the whole model and is not reset per mesh. If the first mesh has 5 lists,
    // the second starts at firstList 5, the numbering GetListMaterial is asked with.
    int32_t list = 0;
    for (int32_t p = 0; p < n.parts; ++p) {
        const EmMeshView partView = r.GetMesh(p);
        EmPartData* part = new (&data->parts[p]) EmPartData();
        part->record = partView.record;
        part->groupCount = partView.VariantCount();
        // The part takes the cursor's position before its groups advance it, so its groups lie
        // next to each other from here. The meshes of a group are laid out in the same way.
        part->groups = groups;
        for (int32_t g = 0; g < part->groupCount; ++g) {
            const EmVariantView groupView = partView.Variant(g);
            EmGroupData* group = new (groups++) EmGroupData();
            group->record = groupView.record;
            group->node = groupView.AttachBone();
            group->meshCount = groupView.SubmeshCount();
            group->meshes = meshes;
            for (int32_t m = 0; m < group->meshCount; ++m) {
                const EmSubmeshView meshView = groupView.Submesh(m);
                EmMeshData* mesh = new (meshes++) EmMeshData();
                mesh->firstList = list;
                mesh->indexBuffers = buffers + list;
                mesh->dominantSlots = slots + list;
                // Comes after the slices are set, as BuildMesh writes through them, and before the
                // list counter moves, as BuildMesh is what fills in listCount.
                BuildMesh(mesh, meshView);
                list += mesh->listCount;
            }
        }
    }
    return data;
}

// What one draw of an instance carries down to its triangle lists.
struct DrawContext {
    EmRenderView* view;
    EmShaderGlobals* sg;
    EmRenderState* rs;
    EmModel* model;
    const EmPose* pose;
    // Not null during a draw: EmDrawModelPose puts the drawn pose here when it has no usable
    // previous one.
    const EmPose* previous;
    EmMaterialSet* set;
    EmTextureList* textures;
    const EmMeshColorCurve* curve;
    bool skinned;
    // Counts triangle lists, not device draws: a list drawn twice for its back faces adds one.
    int32_t drawn;
};

// A view drawing without materials (or without a set): the program the view names from the
// default set, with its matrices and globals.
void UseDefaultMaterial(EmRenderView* view) {
    // Without a default set nothing is applied here.
    if (EmMaterialSet* set = EmMaterialSet::GetDefaultSet())
        set->ApplyShader(view, view->materialIndex, kDefaultMaterialFlags);
}

void LoadPoseOverride(const DrawContext& c, int32_t material) {
    const EmMaterialOverride* records = c.pose->GetOverrides();
    // A pose without records, or with fewer slots than this material's number, leaves the colours
    // in the globals as they are. So does a record with an empty mask.
    if (records == nullptr || material >= c.pose->GetSlotCount()) return;
    const EmMaterialOverride& record = records[material];
    if (record.mask == 0) return;
    // Values 0 to 3 are colours and 4 to 7 scrolls. With mask 0x11, values 0 and 4 come from the
    // record, colours 1 to 3 turn white and scrolls 5 to 7 turn zero.
    for (uint32_t i = 0; i < 8; ++i) {
        EmVector4& out = c.sg->materialColors[i];
        // As the material set loads its own records: an unselected colour is white, an
        // unselected scroll zero.
        const float unset = i < 4 ? 1.0f : 0.0f;
        if ((record.mask >> i & 1u) != 0)
            out = {record.values[i][0], record.values[i][1], record.values[i][2], record.values[i][3]};
        else
            out = {unset, unset, unset, unset};
    }
}

void BindSamplers(const DrawContext& c, const uint8_t* samplers, const EmMaterial* material) {
    // A sampler the block does not describe keeps a scale of one. All four pairs are uploaded each
    // time, so no scale of an earlier list lingers.
    float scales[8] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    const int32_t count = std::min<int32_t>(EmReadU16(samplers), kMaxSamplers);
    // Bit i set means the material has chosen sampler i's filter itself, and the file's filter for
    // it is then skipped. Address mode, texture and scale still come from the file.
    const uint32_t keep = material != nullptr ? material->flags.textureFilterMask : 0u;
    for (int32_t i = 0; i < count; ++i) {
        // The block starts with a 16-bit count, and the entries begin at byte 4. In an entry, byte
        // 1 is the texture index, byte 2 the address nibbles, byte 3 the filter nibbles, and two
        // floats from byte 4 are the scales.
        const uint8_t* record = samplers + 4 + kEmSamplerEntrySize * static_cast<uint32_t>(i);
        const auto sampler = static_cast<uint32_t>(i);
        // An index beyond the list binds nothing (the fallback list is empty).
        if (const EmTexture* texture = c.textures->GetTexture(record[1])) texture->Bind(c.view, sampler);
        // U is in the high nibble and V in the low one: 0x21 gives U clamp and V mirror.
        const uint32_t u = record[2] >> 4, v = record[2] & 0xFu;
        c.rs->SetSamplerAddress(sampler, kAddressModes[u < 3 ? u : 0], kAddressModes[v < 3 ? v : 0]);
        if ((keep >> i & 1u) == 0) {
            // Here the low nibble comes first: 0x20 gives point for minification and linear for
            // magnification.
            const uint32_t min = record[3] & 0xFu, mag = record[3] >> 4;
            c.rs->SetSamplerFilter(sampler, kFilterModes[std::min(min, 2u)],
                                   kFilterModes[std::min(mag, 2u)], kEmFilterLinear, 1);
        }
        std::memcpy(&scales[2 * i], record + 4, 8);
    }
    c.sg->SetVsConstants(kSamplerScaleRegister, scales, 2);
}

void UploadPalette(const DrawContext& c, const EmTriangleListView& list, const EmPose* pose,
                   uint32_t reg) {
    const EmMatrix* skinning = pose->GetSkinning();
    const uint32_t n = list.PaletteSize();
    // The whole range of 3 * n registers is opened first, and the loop then has to write exactly
    // that many. When the range cannot be opened nothing is written.
    if (skinning == nullptr || n == 0 || c.rs->BeginVsConstants(reg, 3 * n) == 0) return;
    // The skinning matrices are stored transposed, so the first three rows hold the rotation and,
    // in their last column, the translation. The fourth row is constant and is not sent. The
    // palette maps the list's slot i to a bone of the skeleton.
    for (uint32_t i = 0; i < n; ++i) c.rs->WriteConstantData(&skinning[list.PaletteBone(i)].m[0][0], 3);
}

void ApplyColorCurve(const DrawContext& c, const char* name) {
    float colors[4][4];
    // The colours are not initialised, so they may be read only after the evaluation has returned
    // true.
    if (c.curve == nullptr || !EmEvaluateColorCurve(*c.curve, name, colors)) return;
    // The four registers are not consecutive, so each colour needs its own call.
    for (int32_t i = 0; i < 4; ++i) c.sg->SetPsConstants(kEmMeshColorRegisters[i], colors[i], 1);
}

// Order matters here: the material first, as its result decides whether and how often the list
// draws, then samplers, buffers, palettes and curve colours, then the draw, and last the
// material's restore.
void DrawSubMesh(DrawContext& c, const EmMeshData& mesh, int32_t index) {
    const EmSubmeshView meshView{mesh.record};
    const EmTriangleListView list = meshView.List(index);
    EmMaterial* material = nullptr;
    int32_t result = 0;
    if (c.set != nullptr && (c.view->viewFlags & kViewMaterials) != 0) {
        // The binding is kept per list across the whole model, hence the sum with firstList.
        // EmDrawModelPose has refreshed it for this set before any list is drawn.
        const int32_t slot = c.model->GetListMaterial(mesh.firstList + index);
        material = slot >= 0 ? c.set->GetMaterial(slot) : nullptr;
        if (material == nullptr) {
            // A list its set has no material for draws with the default program.
            const EmShaderTable* programs = EmShaderTable::GetInstance();
            // The material pointer stays null on this path, so the matrix has to be uploaded here,
            // and no filter is kept back and nothing restored further down.
            programs->Apply(c.view, programs->GetDefaultProgram());
            c.sg->UploadWVP();
        } else {
            // The pose's values must be in the globals before ApplyShader runs with
            // kEmUploadMaterial.
            LoadPoseOverride(c, slot);
            EmMaterialListInfo info;
            std::memcpy(info.centre, list.record, sizeof info.centre);
            EmMatrix skin;
            const int32_t dominant = mesh.dominantSlots[index];
            // Only a skinned list with a dominant slot hands a matrix to the material. The slot is
            // an entry of the list's palette, so PaletteBone turns it into a bone number first.
            // The info points at the local matrix, which therefore lives until Apply has returned.
            if (c.skinned && dominant >= 0 && c.pose->GetSkinning() != nullptr) {
                // The pose keeps its skinning matrices as the shaders read them (transposed).
                skin = c.pose->GetSkinning()[list.PaletteBone(dominant)];
                skin.Transpose();
                info.skinning = &skin;
            }
            result = material->Apply(c.view, &info);
            // This bit leaves the list out of the current view before its shader, buffers or
            // palette are touched, and it is not counted as drawn.
            if ((result & 2) != 0) return;
            material->ApplyShader(c.view, kDefaultMaterialFlags);
        }
    } else {
        UseDefaultMaterial(c.view);
    }
    // The block count is checked first because a mesh may have no sampler block for the list to
    // name.
    if ((c.view->viewFlags & kViewTextures) != 0 && c.textures != nullptr &&
        meshView.SamplerBlockCount() > 0)
        BindSamplers(c, meshView.SamplerBlock(list.SamplerBlock()), material);
    if ((c.view->viewFlags & kViewExtraTexture) != 0 && c.view->bindTexture != 0)
        EmTextureManager::GetInstance()->Bind(c.view, c.view->bindStage, c.view->bindTexture);
    EmVertexFormatTable::GetInstance()->Apply(c.view, mesh.formatIndex);
    EmVertexBufferPool::GetInstance()->Bind(c.view, mesh.vertexBuffer);
    EmIndexBufferPool::GetInstance()->Bind(c.view, mesh.indexBuffers[index]);
    // A list of 25 bones would need 75 registers from 104 on and reach 178, into the previous
    // palette at 176. Such a list is bound but not drawn.
    const bool drawable = !c.skinned || list.PaletteSize() <= kEmMaxPaletteBones;
    if (drawable && c.skinned) {
        UploadPalette(c, list, c.pose, kPaletteRegister);
        if ((c.view->viewFlags & kViewMotionBlur) != 0)
            UploadPalette(c, list, c.previous, kPreviousPaletteRegister);
    }
    if (drawable) {
        // The curve is chosen by the list's material name, not by the name of its mesh, and its
        // colours are set after the material's shader.
        ApplyColorCurve(c, list.Material());
        // The material's sort key has put this list where the object's registers set before
        // the model may no longer be in force.
        c.sg->UploadObjectPsConstants();
        // Seven indices of a triangle list make 7 / 3 = 2 triangles, and the leftover index is
        // ignored. A strip of 3 makes 1. The test for 3 keeps the unsigned count - 2 from wrapping
        // on a single index. Any other primitive value leaves zero and draws nothing.
        const uint32_t count = list.IndexCount();
        uint32_t type = 0, primitives = 0;
        if (meshView.Primitive() == 0) {
            type = kTriangleList;
            primitives = count / 3;
        } else if (meshView.Primitive() == 1 && count >= 3) {
            type = kTriangleStrip;
            primitives = count - 2;
        }
        if (primitives > 0) {
            // Back faces are drawn first and front faces over them. The mode is read at this point
            // because the material may have changed it, and it is put back before the second draw.
            if ((result & kEmDrawTwice) != 0) {
                const uint32_t cull = c.rs->GetCullMode();
                c.rs->SetCullMode(kCullClockwise);
                c.rs->DrawIndexedPrimitive(type, meshView.VertexCount(), primitives);
                c.rs->SetCullMode(cull);
            }
            c.rs->DrawIndexedPrimitive(type, meshView.VertexCount(), primitives);
            ++c.drawn;
        }
    }
    // The states a material changed go back even for a list left undrawn, so the next draws
    // start from the caller's states.
    if (material != nullptr) material->Restore(c.view);
}

void DrawGroup(DrawContext& c, const EmGroupData& group) {
    if (!c.skinned) {
        const EmMatrix* bones = c.pose->GetBones();
        // A group without a bone, or with a number the pose does not hold, is placed by the pose's
        // world matrix alone.
        const bool placed = group.node >= 0 && bones != nullptr && group.node < c.pose->GetBoneCount();
        EmMatrix world = *c.pose->GetWorld();
        if (placed) EmMatrixMultiply(world, bones[group.node], *c.pose->GetWorld());
        c.sg->SetWorld(world);
        if ((c.view->viewFlags & kViewMotionBlur) != 0) {
            // The current bone is combined with the previous root, so blur on a rigid group shows
            // the movement of the root and not that of the bone. With the bone at x 1 and the root
            // going from z 2 to z 5, world has x 1 and z 5, savedWorld x 1 and z 2.
            if (placed)
                EmMatrixMultiply(c.sg->savedWorld, bones[group.node], *c.previous->GetWorld());
            else
                c.sg->savedWorld = *c.previous->GetWorld();
        }
        EmRenderSystem::GetInstance()->AddDrawCount(1);
    }
    for (int32_t m = 0; m < group.meshCount; ++m) {
        const EmMeshData& mesh = group.meshes[m];
        // The mesh's sphere bounds the vertices as stored, which holds for a rigid group under the
        // world matrix just set. Bones move skinned vertices away from it, so a skinned pose is
        // tested once as a whole in ModelVisible.
        if (!c.skinned && (c.view->viewFlags & kEmViewFrustumValid) != 0) {
            const EmBoundingSphere sphere{mesh.sphere[0], mesh.sphere[1], mesh.sphere[2], mesh.sphere[3]};
            if (EmViewTestSphere(c.view, c.sg->world, sphere) == kEmSphereOutside) continue;
        }
        for (int32_t l = 0; l < mesh.listCount; ++l) DrawSubMesh(c, mesh, l);
    }
}

void DrawPart(DrawContext& c, const EmPartData& part, int32_t index) {
    const int32_t group = c.model->GetDrawnVariant(index, *c.pose);
    // A negative variant means the part is not shown. The check for no groups also protects the
    // fallback to group 0 below.
    if (group < 0 || part.groupCount == 0) return;
    // The palette places skinned vertices, so one world matrix, the root's, serves the whole part.
    // A rigid part sets its matrix and counts its draw in DrawGroup instead, which keeps the count
    // at one per drawn part.
    if (c.skinned) {
        c.sg->SetWorld(*c.pose->GetWorld());
        if ((c.view->viewFlags & kViewMotionBlur) != 0) c.sg->savedWorld = *c.previous->GetWorld();
        EmRenderSystem::GetInstance()->AddDrawCount(1);
    }
    c.sg->SetSkinningEnable(c.skinned ? 1u : 0u, 0);
    // A variant number beyond the part's groups falls back to the first: number 3 in a part of two
    // groups draws group 0.
    DrawGroup(c, part.groups[group < part.groupCount ? group : 0]);
}

// The instance's own test, for a skinned pose in a view with a culling volume: a sphere of the
// culling radius around its culling bone (the world origin of the model without one). A rigid
// pose is never left out: its meshes may reach far beyond the sphere.
bool ModelVisible(EmRenderView* view, const EmModel& model, const EmPose& pose) {
    if (pose.IsSkinned() == 0 || view->GetCullingVolume(nullptr, nullptr) == 0) return true;
    EmBoundingSphere sphere{0.0f, 0.0f, 0.0f, model.GetCullingRadius()};
    const int32_t bone = model.GetCullingBone();
    if (bone >= 0 && bone < pose.GetBoneCount() && pose.GetBones() != nullptr) {
        // Bones are stored untransposed, unlike the skinning matrices, so the position is in the
        // fourth row. It is in model space, and the pose's world matrix is applied in the sphere
        // test.
        const EmMatrix& m = pose.GetBones()[bone];
        sphere.x = m.m[3][0];
        sphere.y = m.m[3][1];
        sphere.z = m.m[3][2];
    }
    return EmViewTestSphere(view, *pose.GetWorld(), sphere) != kEmSphereOutside;
}

}  // namespace

int32_t EmFindDominantSlot(const uint8_t* vertices, uint32_t stride, uint32_t vertexCount,
                           uint32_t blendOffset, const uint16_t* indices, uint32_t indexCount,
                           uint32_t paletteSize) {
    if (blendOffset == kEmNoElement || vertices == nullptr || blendOffset >= stride) return -1;
    uint32_t counts[kEmMaxPaletteBones] = {};
    for (uint32_t i = 0; i < indexCount; ++i) {
        // Indices come from the file, and one beyond the vertices would read outside the buffer.
        if (indices[i] >= vertexCount) continue;
        const uint8_t slot = vertices[static_cast<std::size_t>(indices[i]) * stride + blendOffset];
        if (slot < kEmMaxPaletteBones) ++counts[slot];
    }
    int32_t best = -1;
    // Slots past the list's palette are counted above but cannot win, since PaletteBone is later
    // asked with the result.
    const uint32_t limit = std::min<uint32_t>(paletteSize, kEmMaxPaletteBones);
    // The strict comparison keeps the earlier slot on a tie. If the indexed vertices name slots 2,
    // 1 and 2, slot 2 wins with two counts; with only 2 and 1, slot 1 wins.
    for (uint32_t s = 0; s < limit; ++s)
        if (counts[s] > 0 && (best < 0 || counts[s] > counts[best])) best = static_cast<int32_t>(s);
    return best;
}

void EmModelResource::DestroyParts() {
    EmModelDrawData* data = drawData_;
    if (data == nullptr) return;
    // Cleared before the release, so a second call finds nothing to do and a later draw builds the
    // objects anew.
    drawData_ = nullptr;
    for (int32_t p = 0; p < data->partCount; ++p) {
        const EmPartData& part = data->parts[p];
        for (int32_t g = 0; g < part.groupCount; ++g) {
            const EmGroupData& group = part.groups[g];
            for (int32_t m = 0; m < group.meshCount; ++m) {
                const EmMeshData& mesh = group.meshes[m];
                for (int32_t l = 0; l < mesh.listCount; ++l)
                    EmIndexBufferPool::GetInstance()->Release(mesh.indexBuffers[l]);
                EmVertexBufferPool::GetInstance()->Release(mesh.vertexBuffer);
            }
        }
    }
    // Comes last, because the buffer handles released above are stored in this block. The records
    // own nothing else, so no destructors are run.
    EmHeap::GetInstance()->Free(data);
}

const EmModelDrawData* EmGetModelDrawData(EmModel* model) {
    if (model == nullptr) return nullptr;
    EmModelResource* resource = model->GetResource();
    // The objects hang on the resource, so the first instance to draw pays for the build and the
    // others find them ready.
    if (resource->GetDrawData() == nullptr) resource->SetDrawData(BuildDrawData(*resource));
    return resource->GetDrawData();
}

void EmVisitModel(EmModel* model, IEmMeshVisitor* visitor) {
    // May build the draw objects, so a visit before the first draw also creates the vertex and
    // index buffers.
    const EmModelDrawData* data = EmGetModelDrawData(model);
    if (data == nullptr || visitor == nullptr) return;
    visitor->VisitModel(*data);
    for (int32_t p = 0; p < data->partCount; ++p) {
        const EmPartData& part = data->parts[p];
        visitor->VisitPart(part, p);
        for (int32_t g = 0; g < part.groupCount; ++g) {
            visitor->VisitGroup(part.groups[g], g);
            for (int32_t m = 0; m < part.groups[g].meshCount; ++m)
                visitor->VisitMesh(part.groups[g].meshes[m], m);
        }
    }
}

bool EmEvaluateColorCurve(const EmMeshColorCurve& curve, const char* name, float colors[4][4]) {
    static constexpr const char* kBladeLeft = "HOV_Blade_L";
    static constexpr const char* kBladeRight = "HOV_Blade_R";
    static constexpr const char* kEyes = "HOV_Eyes";
    if (curve.table == nullptr || name == nullptr) return false;
    const bool left = std::strcmp(name, kBladeLeft) == 0, right = std::strcmp(name, kBladeRight) == 0;
    const bool eyes = std::strcmp(name, kEyes) == 0;
    // False leaves the caller's colours untouched. Every return after this point is true, with all
    // sixteen floats written.
    if (!left && !right && !eyes) return false;
    // The zeros are the result when there is no animation, no curve under the key, or no such
    // frame. They are still uploaded, so the mesh then shows none of the curve's colours.
    std::memset(colors, 0, sizeof(float) * 16);
    if (!curve.hasAnimation) return true;
    // Frames from 1000000 up mark a mirrored animation: 1000005 on the left blade reads frame 5 of
    // the right blade's curve. The eyes keep their own key.
    int64_t frame = curve.frame;
    const char* keyName = name;
    if (frame >= 1000000) {
        // A mirrored frame reads the other blade's curve.
        frame -= 1000000;
        keyName = left ? kBladeRight : right ? kBladeLeft : kEyes;
    }
    // Set "set", animation 3 and the right blade give "set_3_HOV_Blade_R".
    const std::string key =
        curve.animationSet + "_" + std::to_string(curve.animation) + "_" + keyName;
    const auto found = curve.table->find(key);
    if (found == curve.table->end() || frame < 0 ||
        frame >= static_cast<int64_t>(found->second.size()))
        return true;
    // The frame is known to be neither negative nor past the end here, which the unsigned cast
    // relies on.
    const float v = found->second[static_cast<std::size_t>(frame)];
    for (int32_t k = 0; k < 4; ++k) {
        // The eyes fill colour 0 and leave the rest zero. For a blade the curve scales colours 0
        // and 1, while 2 and 3 are passed as given. A value of 0.5 with colour 1 and scale 2 gives
        // 0.5 * 1 * 2 = 1.
        if (eyes) {
            colors[0][k] = v * curve.eyeColor[k] * curve.eyeScale[k];
        } else {
            colors[0][k] = v * curve.bladeColorA[k] * curve.bladeScaleA[k];
            colors[1][k] = v * curve.bladeColorB[k] * curve.bladeScaleB[k];
            colors[2][k] = curve.bladeConstantC[k];
            colors[3][k] = curve.bladeConstantD[k];
        }
    }
    return true;
}

int32_t EmDrawModel(EmRenderView* view, EmModel* model, EmMaterialSet* materials,
                    EmTextureList* textures, const EmMeshColorCurve* curve) {
    // Checked here as well as in EmDrawModelPose, because the model's poses are fetched before
    // that call.
    if (view == nullptr || model == nullptr) return 0;
    return EmDrawModelPose(view, model, model->GetPose(0), model->GetPose(1), materials, textures,
                           curve);
}

int32_t EmDrawModelPose(EmRenderView* view, EmModel* model, const EmPose* pose,
                        const EmPose* previous, EmMaterialSet* materials, EmTextureList* textures,
                        const EmMeshColorCurve* curve) {
    if (view == nullptr || model == nullptr) return 0;
    const EmModelDrawData* data = EmGetModelDrawData(model);
    if (data == nullptr || pose == nullptr || !ModelVisible(view, *model, *pose)) return 0;
    // A pose made for fewer bones or meshes would be read past its sections; a larger one (a
    // pool's pose made for the largest model it serves) holds this model's in its first ones.
    const auto fits = [&](const EmPose* p) {
        return p->GetBoneCount() >= model->GetBoneCount() &&
               p->GetMeshCount() >= model->GetMeshCount();
    };
    if (!fits(pose)) return 0;
    // A previous pose that does not fit costs the motion blur, not the draw.
    if (previous == nullptr || !fits(previous)) previous = pose;
    // The view's overrides count only while their switches are on.
    EmMaterialSet* set = materials != nullptr ? materials
                         : (view->viewFlags & kEmViewMaterialOverride) != 0
                             ? view->overrideMaterialSet
                             : nullptr;
    // The count is part of the binding's key together with the set, so a set whose number of
    // materials has changed is bound again. With both unchanged the lists keep their material
    // numbers and UpdateMeshes is skipped.
    const uint32_t setCount = set != nullptr ? set->GetMaterialCount() : 0;
    if (!model->IsBoundTo(set, setCount)) {
        model->UpdateMeshes(set);
        model->NoteBound(set, setCount);
    }
    EmTextureList* list = textures != nullptr ? textures
                          : (view->viewFlags & kEmViewTextureOverride) != 0
                              ? view->overrideTextureList
                              : nullptr;
    // The values follow the declaration order of DrawContext, so a field added there needs its
    // place here too.
    DrawContext c{view,
                  view->GetShaderGlobals(),
                  view->GetRenderState(),
                  model,
                  pose,
                  previous,
                  set,
                  list != nullptr ? list : GetFallbackTextureList(),
                  curve,
                  pose->IsSkinned() != 0,
                  0};
    for (int32_t p = 0; p < data->partCount; ++p) DrawPart(c, data->parts[p], p);
    return c.drawn;
}

// ---- The pose handlers ----

namespace {

using PoseHandler = int32_t (EmModel::*)(const EmPose*, const EmPose*);
// The position in this table is the handler number callers pass, so reordering the entries changes
// what they draw.
constexpr PoseHandler kPoseHandlers[EmModel::kPoseHandlerCount] = {&EmModel::DrawPose,
                                                                    &EmModel::DrawPoseSimple};

}  // namespace

int32_t EmModel::DrawPose(const EmPose* current, const EmPose* previous) {
    // Null materials and textures let the view's override set and list apply, each while its
    // switch is on. No colour curve is used on this path.
    return EmDrawModelPose(EmRenderSystem::GetInstance()->GetRenderView(), this, current, previous,
                           nullptr, nullptr);
}

int32_t EmModel::DrawPoseSimple(const EmPose* current, const EmPose* previous) {
    EmRenderView* view = EmRenderSystem::GetInstance()->GetRenderView();
    const EmShaderTable* programs = EmShaderTable::GetInstance();
    programs->Apply(view, programs->FindIndex("SimpleDif_W"));
    // Only this one bit is saved and cleared. With it off and no set given, every list takes the
    // branch that draws without materials. Putting it back with an OR leaves it off if it was off
    // before.
    const uint32_t overrides = view->viewFlags & kEmViewMaterialOverride;
    view->viewFlags &= ~kEmViewMaterialOverride;
    const int32_t drawn = DrawPose(current, previous);
    view->viewFlags |= overrides;
    return drawn;
}

int32_t EmModel::ApplyPoseHandler(int32_t n) {
    if (n < 0 || n >= kPoseHandlerCount) return 0;
    // Must come before the poses are fetched, so that a frame still open becomes the newest pose
    // and is the one drawn.
    CommitPose();
    return (this->*kPoseHandlers[n])(GetPose(0), GetPose(1));
}

int32_t EmModel::CallPoseHandler(const EmPose* pose, int32_t n) {
    if (n < 0 || n >= kPoseHandlerCount) return 0;
    // The given pose stands for both frames, so motion blur sees no movement. The model's own open
    // frame is not committed.
    return (this->*kPoseHandlers[n])(pose, pose);
}

}  // namespace Prelk::Eva
