// The shared part of "#EMO" models: one reference-counted resource per file, held by the model
// factory and shared by every instance of that file. A resource keeps the checked skeleton, the
// bind pose and a view of the mesh section; the file's bytes stay with the caller and must
// outlive every instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/em_math.h"
#include "engine/em_sync.h"
#include "render/assets/em_model_skeleton.h"

namespace Prelk::Eva {

inline constexpr uint32_t kEmModelHeaderSize = 20;
inline constexpr uint32_t kEmTriangleListHeaderSize = 54;
inline constexpr uint32_t kEmSubmeshHeaderSize = 32;
inline constexpr uint32_t kEmSamplerEntrySize = 12;
// A triangle list whose palette is larger is never drawn.
inline constexpr int32_t kEmMaxPaletteBones = 24;

// Views of the mesh section's records, read from a checked file.
struct EmTriangleListView {
    const uint8_t* record = nullptr;
    uint16_t SamplerBlock() const { return EmReadU16(record + 16); }
    uint16_t IndexCount() const { return EmReadU16(record + 18); }
    uint16_t PaletteSize() const { return EmReadU16(record + 20); }
    const char* Material() const { return reinterpret_cast<const char*>(record + 22); }
    uint16_t Index(int32_t i) const { return EmReadU16(record + 54 + 2 * i); }
    uint16_t PaletteBone(int32_t i) const { return EmReadU16(record + 54 + 2 * (IndexCount() + i)); }
};

struct EmSubmeshView {
    const uint8_t* record = nullptr;
    uint16_t VertexFormat() const { return EmReadU16(record); }
    uint16_t SamplerBlockCount() const { return EmReadU16(record + 4); }
    const uint8_t* SamplerBlock(int32_t i) const {
        return record + EmReadU32(record + EmReadU32(record + 12) + 4 * i);
    }
    uint16_t VertexCount() const { return EmReadU16(record + 16); }
    uint16_t VertexSize() const { return EmReadU16(record + 18); }
    const uint8_t* Vertices() const { return record + EmReadU32(record + 20); }
    uint16_t Primitive() const { return EmReadU16(record + 24); }
    uint16_t ListCount() const { return EmReadU16(record + 26); }
    EmTriangleListView List(int32_t i) const {
        return {record + EmReadU32(record + EmReadU32(record + 28) + 4 * i)};
    }
    const char* Name() const { return reinterpret_cast<const char*>(record + 32); }
};

struct EmVariantView {
    const uint8_t* record = nullptr;
    int16_t AttachBone() const { return EmReadS16(record + 4); }
    uint16_t SubmeshCount() const { return EmReadU16(record + 6); }
    EmSubmeshView Submesh(int32_t i) const { return {record + EmReadU32(record + 8 + 4 * i)}; }
};

struct EmMeshView {
    const uint8_t* record = nullptr;
    int16_t VariantCount() const { return EmReadS16(record); }
    EmVariantView Variant(int32_t i) const { return {record + EmReadU32(record + 4 + 4 * i)}; }
};

struct EmModelDrawData;

class EmModelResource {
public:
    const uint8_t* GetData() const { return data_; }
    const EmSkeleton& GetSkeleton() const { return skeleton_; }
    int32_t GetBoneCount() const { return boneCount_; }
    int32_t GetMeshCount() const { return meshCount_; }
    int32_t GetMaterialSlotCount() const { return slotCount_; }
    // Every triangle list of every mesh, variant and submesh, counted in that order.
    int32_t GetTriangleListCount() const { return listCount_; }
    int32_t GetReferenceCount() const { return references_; }
    // Model-space bind matrices, one per bone.
    const EmMatrix* GetBindPose() const { return bindPose_; }
    EmMeshView GetMesh(int32_t mesh) const;
    const char* GetMeshName(int32_t mesh) const;
    int32_t FindMesh(const char* name) const;
    // Name lookups of model drawing (letter case ignored, -1 when absent): a bone of the
    // skeleton, a mesh of the mesh section.
    int32_t FindBoneName(const char* name) const { return skeleton_.FindBone(name); }
    int32_t FindNodeName(const char* name) const { return FindMesh(name); }

    // The shared objects of model drawing (em_mesh_draw.h): made by the first draw, gone with
    // the resource. DestroyParts releases every mesh's buffers and the objects.
    EmModelDrawData* GetDrawData() const { return drawData_; }
    void SetDrawData(EmModelDrawData* data) { drawData_ = data; }
    void DestroyParts();

private:
    friend class EmModelFactory;
    EmModelResource() = default;
    const uint8_t* data_ = nullptr;
    const uint8_t* meshSection_ = nullptr;
    EmSkeleton skeleton_;
    EmMatrix* bindPose_ = nullptr;
    int32_t boneCount_ = 0;
    int32_t meshCount_ = 0;
    int32_t slotCount_ = 256;
    int32_t listCount_ = 0;
    int32_t references_ = 1;
    EmModelResource* previous_ = nullptr;
    EmModelResource* next_ = nullptr;
    EmModelDrawData* drawData_ = nullptr;
};

class EmModel;

// The one list of model resources; every change to it is made under its lock, so resources may
// be made on the resource thread. An instance belongs to one thread.
class EmModelFactory {
public:
    static EmModelFactory* GetInstance();
    // A new instance of the "#EMO" data, ring depth extra + 3; null for null data, a wrong magic
    // or byte-order mark, a file that fails the checks (offsets, counts and indices outside the
    // file or the skeleton), or no memory.
    EmModel* CreateModel(const void* data, std::size_t size, int32_t extraFrames);
    void DestroyModel(EmModel* model);
    // Whether the bytes are a model the factory accepts; the skeleton is read into `skeleton`.
    static bool CheckModelFile(const void* data, std::size_t size, EmSkeleton* skeleton,
                               int32_t* listCount);
    EmModelResource* AcquireResource(const void* data, std::size_t size);
    void ReleaseResource(EmModelResource* resource);
    int32_t GetResourceCount();

private:
    EmModelFactory() = default;
    EmCriticalSection lock_;
    EmModelResource* first_ = nullptr;
    EmModelResource* last_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace Prelk::Eva
