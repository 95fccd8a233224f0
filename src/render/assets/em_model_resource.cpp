/*
 * Turns the bytes of a model file into one shared resource and builds model instances on it.
 * CheckModelFile walks the skeleton and the mesh section and holds their offsets and counts
 * against the file size; the record views later follow those offsets with no tests of their own,
 * so nothing may read a file that has not passed. AcquireResource reuses the resource of a known
 * data address or checks, allocates and links a new one, and ReleaseResource undoes this at the
 * last reference. The resource list, its count and the references change under one lock.
 */
#include "render/assets/em_model_resource.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/em_heap.h"
#include "render/assets/em_model_instance.h"

namespace Prelk::Eva {
namespace {

// Rounds up to the next multiple of 16 by adding 15 and clearing the low four bits: 16 stays 16,
// 20 becomes 35 and then 32.
constexpr std::size_t Align16(std::size_t n) {
    return (n + 15) & ~std::size_t{15};
}

// Bounds of the file for the mesh-section checks.
struct FileBounds {
    const uint8_t* file;
    std::size_t size;
    // `base` must already point into the file, or the subtraction means nothing. Offsets are
    // widened to 64 bits, so adding a 32-bit file offset cannot wrap.
    bool Inside(const uint8_t* base, uint64_t offset, uint64_t length) const {
        const uint64_t start = static_cast<uint64_t>(base - file) + offset;
        // Compares with the room left instead of adding `length` to `start`, which could wrap.
        // With size 100 and start 96, length 4 passes and length 8 fails; a start of 100 passes
        // only with length 0.
        return start <= size && length <= size - start;
    }
    bool Name(const uint8_t* name) const {
        const std::size_t at = static_cast<std::size_t>(name - file);
        // The position is tested first, so the search has at least one byte and stops at the end
        // of the file when no terminator comes.
        return at < size && std::memchr(name, '\0', size - at) != nullptr;
    }
};

// Checks one submesh and what hangs off it, adding its triangle lists to `*lists`. Offsets in the
// record count from `sub`, except that the name sits directly behind the 32-byte header. Each
// table is proved to be inside the file before an entry of it is read, so the order of the tests
// matters.
bool CheckSubmesh(const FileBounds& f, const uint8_t* sub, int32_t bones, int32_t* lists) {
    if (!f.Inside(sub, 0, kEmSubmeshHeaderSize) || !f.Name(sub + 32)) return false;
    const EmSubmeshView view{sub};
    const uint16_t blocks = view.SamplerBlockCount();
    if (blocks > 0) {
        if (!f.Inside(sub, EmReadU32(sub + 12), uint64_t{4} * blocks)) return false;
        for (int32_t b = 0; b < blocks; ++b) {
            const uint64_t at = uint64_t{EmReadU32(sub + EmReadU32(sub + 12) + 4 * b)};
            // A block is a 4-byte head whose first two bytes are the entry count, then 12 bytes an
            // entry: 3 entries need 4 + 36 = 40 bytes. The head must pass before the count is read
            // from it.
            if (!f.Inside(sub, at, 4) ||
                !f.Inside(sub, at + 4, uint64_t{kEmSamplerEntrySize} * EmReadU16(sub + at)))
                return false;
        }
    }
    // Widened before multiplying: both factors are 16-bit and would promote to int, which cannot
    // hold 65535 * 65535.
    const uint64_t vertexBytes = uint64_t{view.VertexCount()} * view.VertexSize();
    if (!f.Inside(sub, EmReadU32(sub + 20), vertexBytes)) return false;
    const uint16_t count = view.ListCount();
    if (count > 0 && !f.Inside(sub, EmReadU32(sub + 28), uint64_t{4} * count)) return false;
    for (int32_t l = 0; l < count; ++l) {
        const uint64_t at = EmReadU32(sub + EmReadU32(sub + 28) + 4 * l);
        if (!f.Inside(sub, at, kEmTriangleListHeaderSize)) return false;
        const EmTriangleListView list{sub + at};
        // Indices and palette share one run of 16-bit values behind the header. With 6 indices and
        // 2 palette bones the run is 16 bytes, and the palette starts at 54 + 12 = 66.
        const uint64_t entries = uint64_t{list.IndexCount()} + list.PaletteSize();
        if (!f.Inside(sub, at + kEmTriangleListHeaderSize, 2 * entries)) return false;
        // The name field takes bytes 22 to 53, the rest of the header, so its terminator must come
        // within 32 bytes.
        if (std::memchr(list.Material(), '\0', 32) == nullptr) return false;
        // Without sampler blocks the list's block number goes unchecked, so readers must look at
        // the block count before using it.
        if (blocks > 0 && list.SamplerBlock() >= blocks) return false;
        for (int32_t i = 0; i < list.IndexCount(); ++i)
            if (list.Index(i) >= view.VertexCount()) return false;
        for (int32_t i = 0; i < list.PaletteSize(); ++i)
            if (list.PaletteBone(i) >= bones) return false;
    }
    *lists += count;
    return true;
}

}  // namespace

// Does no range check: `mesh` must be from 0 to the mesh count less one, and the resource must
// have a mesh section.
EmMeshView EmModelResource::GetMesh(int32_t mesh) const {
    return {meshSection_ + EmReadU32(meshSection_ + 8 + 4 * mesh)};
}

const char* EmModelResource::GetMeshName(int32_t mesh) const {
    // Also covers a file without a mesh section, where the count is 0 and `meshSection_` is null.
    if (mesh < 0 || mesh >= meshCount_) return "";
    const uint8_t* names = meshSection_ + EmReadU32(meshSection_ + 4);
    // Entries of the name table are offsets from the section start, not from the table.
    return reinterpret_cast<const char*>(meshSection_ + EmReadU32(names + 4 * mesh));
}

// The first match wins when names repeat or differ only in letter case.
int32_t EmModelResource::FindMesh(const char* name) const {
    if (name == nullptr) return -1;
    for (int32_t m = 0; m < meshCount_; ++m)
        if (EmNamesEqual(GetMeshName(m), name)) return m;
    return -1;
}

EmModelFactory* EmModelFactory::GetInstance() {
    static EmModelFactory factory;
    return &factory;
}

// On a false return `skeleton` may already be filled and `listCount` may hold part of the total,
// so use both only after true.
bool EmModelFactory::CheckModelFile(const void* data, std::size_t size, EmSkeleton* skeleton,
                                    int32_t* listCount) {
    const auto* file = static_cast<const uint8_t*>(data);
    *listCount = 0;
    if (file == nullptr || size < kEmModelHeaderSize || std::memcmp(file, "#EMO", 4) != 0 ||
        EmReadU16(file + 4) != 0xFFFE)
        return false;
    // The skeleton comes first because its bone count is the limit for attach bones and palettes
    // below.
    if (!skeleton->Read(file, size, EmReadU32(file + 16))) return false;
    const FileBounds f{file, size};
    const uint32_t sectionAt = EmReadU32(file + 12);
    if (sectionAt == 0) return true;  // no meshes
    if (!f.Inside(file, sectionAt, 8)) return false;
    const uint8_t* section = file + sectionAt;
    const int16_t meshes = EmReadS16(section);
    if (meshes < 0 || !f.Inside(section, 8, uint64_t{4} * meshes)) return false;
    if (meshes > 0) {
        const uint32_t names = EmReadU32(section + 4);
        if (!f.Inside(section, names, uint64_t{4} * meshes)) return false;
        for (int32_t m = 0; m < meshes; ++m) {
            const uint32_t name = EmReadU32(section + names + 4 * m);
            if (!f.Inside(section, name, 1) || !f.Name(section + name)) return false;
        }
    }
    const int32_t bones = skeleton->GetBoneCount();
    for (int32_t m = 0; m < meshes; ++m) {
        // Offsets nest: a mesh counts from the section, a variant from its mesh and a submesh from
        // its variant. Each start is proved before the pointer to it is formed.
        const uint32_t meshAt = EmReadU32(section + 8 + 4 * m);
        if (!f.Inside(section, meshAt, 4)) return false;
        const uint8_t* mesh = section + meshAt;
        const int16_t variants = EmReadS16(mesh);
        if (variants < 0 || !f.Inside(mesh, 4, uint64_t{4} * variants)) return false;
        for (int32_t v = 0; v < variants; ++v) {
            const uint32_t variantAt = EmReadU32(mesh + 4 + 4 * v);
            if (!f.Inside(mesh, variantAt, 8)) return false;
            const uint8_t* variant = mesh + variantAt;
            const int16_t attach = EmReadS16(variant + 4);
            const uint16_t submeshes = EmReadU16(variant + 6);
            // Only the upper end is tested, so a negative attach bone passes; in a file without
            // bones no other value does.
            if (attach >= bones || !f.Inside(variant, 8, uint64_t{4} * submeshes)) return false;
            for (int32_t s = 0; s < submeshes; ++s) {
                const uint32_t subAt = EmReadU32(variant + 8 + 4 * s);
                if (!f.Inside(variant, subAt, 0) ||
                    !CheckSubmesh(f, variant + subAt, bones, listCount))
                    return false;
            }
        }
    }
    return true;
}

EmModelResource* EmModelFactory::AcquireResource(const void* data, std::size_t size) {
    // Held through the search, the check and the linking, so two threads asking for the same data
    // cannot both add a resource.
    EmScopedLock hold(&lock_);
    for (EmModelResource* r = first_; r != nullptr; r = r->next_) {
        // The address alone is the key. A hit skips the file checks and ignores `size`, so the
        // bytes must stay in place and unchanged while the resource lives.
        if (r->data_ == data) {
            ++r->references_;
            return r;
        }
    }
    EmSkeleton skeleton;
    int32_t lists = 0;
    if (!CheckModelFile(data, size, &skeleton, &lists)) return nullptr;
    const int32_t bones = skeleton.GetBoneCount();
    // One block holds the object and, from the next multiple of 16, 64 bytes for each bone's
    // matrix, so a single Free returns both.
    const std::size_t bytes = Align16(sizeof(EmModelResource)) + 64 * static_cast<std::size_t>(bones);
    void* block = EmHeap::GetInstance()->Alloc(bytes, "EmModelResource", __LINE__);
    if (block == nullptr) return nullptr;
    auto* r = new (block) EmModelResource();
    const auto* file = static_cast<const uint8_t*>(data);
    r->data_ = file;
    r->skeleton_ = skeleton;
    r->boneCount_ = bones;
    r->listCount_ = lists;
    const uint32_t sectionAt = EmReadU32(file + 12);
    if (sectionAt != 0) {
        r->meshSection_ = file + sectionAt;
        r->meshCount_ = EmReadS16(r->meshSection_);
        const int16_t slots = EmReadS16(r->meshSection_ + 2);
        // A slot count of zero or less falls back to 256.
        r->slotCount_ = slots > 0 ? slots : 256;
    }
    r->bindPose_ = reinterpret_cast<EmMatrix*>(static_cast<uint8_t*>(block) + Align16(sizeof(EmModelResource)));
    // Bind pose, parents first: a child listed before its parent waits for it, so no matrix is
    // read before it is made (parent chains are checked to end at a root).
    std::vector<uint8_t> done(static_cast<std::size_t>(bones), 0);
    std::vector<int32_t> chain;
    for (int32_t b = 0; b < bones; ++b) {
        // Collects the bone and its unfinished ancestors, then works from the back. If bone 2 has
        // root 5 as parent, the chain is 2, 5: 5 is made first, then 2 from it, and the later turn
        // of 5 finds it done and adds nothing.
        for (int32_t at = b; at >= 0 && done[at] == 0; at = skeleton.GetParent(at)) chain.push_back(at);
        while (!chain.empty()) {
            const int32_t bone = chain.back();
            chain.pop_back();
            EmMatrix local;
            skeleton.GetLocalMatrix(bone, &local.m[0][0]);
            const int32_t parent = skeleton.GetParent(bone);
            if (parent >= 0)
                EmMatrixMultiply(r->bindPose_[bone], local, r->bindPose_[parent]);
            else
                r->bindPose_[bone] = local;
            done[bone] = 1;
        }
    }
    // Appends at the tail; a new resource starts with one reference, which belongs to the caller.
    r->previous_ = last_;
    if (last_ != nullptr)
        last_->next_ = r;
    else
        first_ = r;
    last_ = r;
    ++count_;
    return r;
}

void EmModelFactory::ReleaseResource(EmModelResource* resource) {
    if (resource == nullptr) return;
    EmScopedLock hold(&lock_);
    // The count drops under the lock, so AcquireResource cannot pick up a resource that is on its
    // way out.
    if (--resource->references_ > 0) return;
    if (resource->previous_ != nullptr)
        resource->previous_->next_ = resource->next_;
    else
        first_ = resource->next_;
    if (resource->next_ != nullptr)
        resource->next_->previous_ = resource->previous_;
    else
        last_ = resource->previous_;
    --count_;
    // The parts go while the object is still alive. The destructor is called by hand because the
    // object was built by placement new in heap memory, which Free then takes back.
    resource->DestroyParts();
    resource->~EmModelResource();
    EmHeap::GetInstance()->Free(resource);
}

int32_t EmModelFactory::GetResourceCount() {
    EmScopedLock hold(&lock_);
    return count_;
}

EmModel* EmModelFactory::CreateModel(const void* data, std::size_t size, int32_t extraFrames) {
    EmModelResource* resource = AcquireResource(data, size);
    if (resource == nullptr) return nullptr;
    EmModel* model = EmModel::Construct(resource, extraFrames);
    // Gives back the reference just taken; otherwise the resource would stay in the list with no
    // instance to release it.
    if (model == nullptr) ReleaseResource(resource);
    return model;
}

void EmModelFactory::DestroyModel(EmModel* model) {
    if (model == nullptr) return;
    // Fetched before the model is destroyed, and released after it, so the resource outlasts the
    // instance.
    EmModelResource* resource = model->GetResource();
    model->Destroy();
    ReleaseResource(resource);
}

}  // namespace Prelk::Eva
