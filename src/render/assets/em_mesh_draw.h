// Model mesh drawing: the per-instance draw records over a model's meshes (part, group and mesh
// records mirroring the file's mesh / variant / submesh nesting) and the draw of one posed
// instance. For every triangle list of the variant a pose selects, the drawing sets the world
// matrix (rigid) or uploads the bone palette (skinned), applies the list's material (program,
// parameters and render flags), binds the samplers, the vertex and index buffers, applies the
// colour curve of the three named fighter meshes and records the indexed draw.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/em_math.h"

namespace Prelk::Eva {

class EmRenderView;
class EmModel;
class EmPose;
class EmMaterialSet;
class EmTextureList;

// The colour curve a fighter may give for the object being drawn: per key ("set_n_name") one
// value per frame, and the four-component colours and scales the curve value multiplies.
struct EmMeshColorCurve {
    const std::map<std::string, std::vector<float>>* table = nullptr;
    bool hasAnimation = false;
    int32_t animation = 0;
    int32_t frame = 0;
    std::string animationSet;
    float bladeColorA[4] = {};
    float bladeScaleA[4] = {};
    float bladeColorB[4] = {};
    float bladeScaleB[4] = {};
    float bladeConstantC[4] = {};
    float bladeConstantD[4] = {};
    float eyeColor[4] = {};
    float eyeScale[4] = {};
};

// Shared draw objects of one "#EMO" resource, made in one block by the first draw of any of its
// instances and released with the resource: a part per mesh of the file, a group per variant, a
// mesh per submesh with its vertex buffer, one index buffer per triangle list, its vertex format
// and each list's dominant palette slot.
struct EmMeshData {
    const uint8_t* record = nullptr;  // the file's submesh record
    uint32_t vertexBuffer = 0xFFFFFFFFu;
    uint32_t* indexBuffers = nullptr;  // one per triangle list
    int32_t* dominantSlots = nullptr;  // one per triangle list; -1 none
    int32_t formatIndex = -2;          // -2: no vertex format has the mesh's identifier
    int32_t listCount = 0;
    int32_t firstList = 0;  // the model's number of the mesh's first triangle list
    float sphere[4] = {};   // bounding sphere of the vertices (centre, radius) in model space
};
struct EmGroupData {
    const uint8_t* record = nullptr;  // the file's variant record
    int32_t node = -1;                // the bone that places the group in a rigid pose
    int32_t meshCount = 0;
    EmMeshData* meshes = nullptr;
};
struct EmPartData {
    const uint8_t* record = nullptr;  // the file's mesh record
    int32_t groupCount = 0;
    EmGroupData* groups = nullptr;
};
struct EmModelDrawData {
    int32_t partCount = 0;
    EmPartData* parts = nullptr;
};

// The shared objects of the model's resource, made when missing; null for a null model or when
// the block cannot be had.
const EmModelDrawData* EmGetModelDrawData(EmModel* model);
// The dominant palette slot of a triangle list: the palette entry most of its indexed vertices
// name in their first blend-index byte (the lowest slot wins ties; bytes of 24 or more are not
// counted); -1 without a blend-index element (offset kEmNoElement) or when no index names an
// entry below the palette size.
int32_t EmFindDominantSlot(const uint8_t* vertices, uint32_t stride, uint32_t vertexCount,
                           uint32_t blendOffset, const uint16_t* indices, uint32_t indexCount,
                           uint32_t paletteSize);

// Visits the drawing's records: the model, then each part, each group of the part, each mesh of
// the group.
class IEmMeshVisitor {
public:
    virtual void VisitModel(const EmModelDrawData& model) = 0;
    virtual void VisitPart(const EmPartData& part, int32_t index) = 0;
    virtual void VisitGroup(const EmGroupData& group, int32_t index) = 0;
    virtual void VisitMesh(const EmMeshData& mesh, int32_t index) = 0;

protected:
    ~IEmMeshVisitor() = default;
};
void EmVisitModel(EmModel* model, IEmMeshVisitor* visitor);

// The mesh colour registers the colour curve writes (colours 0-3).
inline constexpr uint32_t kEmMeshColorRegisters[4] = {83, 87, 82, 86};
// The four mesh colours of a submesh under the curve; false for a name the curve leaves alone.
bool EmEvaluateColorCurve(const EmMeshColorCurve& curve, const char* name, float colors[4][4]);

// Draws the model's newest committed pose (the frame before it feeds motion blur) into the view:
// each part's selected group, each mesh that passes the view's culling, each triangle list with
// its material from `materials` (bound by name; null: the view's override set) and its textures
// from `textures` (null: the view's override list). The view's flag bits decide what is used:
// 1 textures, 2 materials, 0x20 motion blur, 0x200 the extra texture. Returns the number of
// triangle lists drawn (0 for a null view or model, or a model outside the view).
int32_t EmDrawModel(EmRenderView* view, EmModel* model, EmMaterialSet* materials,
                    EmTextureList* textures, const EmMeshColorCurve* curve = nullptr);
// The same with the poses given (a copy the owner keeps of an earlier frame, say): `pose` is
// drawn, `previous` feeds motion blur (null: `pose` again, so the copy shows no motion). Both
// must have been made for this model's counts.
int32_t EmDrawModelPose(EmRenderView* view, EmModel* model, const EmPose* pose,
                        const EmPose* previous, EmMaterialSet* materials, EmTextureList* textures,
                        const EmMeshColorCurve* curve = nullptr);

}  // namespace Prelk::Eva
