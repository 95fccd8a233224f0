// An ordered list of texture objects, loaded from the entries of one "#EMB" bundle held in
// memory (textures are created in place from the bundle's bytes, which must outlive them).
// Every list holding a texture holds one reference to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Prelk::D3D9 {
class Texture;
}

namespace Prelk::Eva {

class EmBundleView;
class EmTexture;

class EmTextureList {
public:
    // A new empty list on the engine heap (the source tag and line name the allocation); null
    // when the heap cannot supply it. Lists made here are deleted with `delete` or Destroy.
    static EmTextureList* Create(const char* tag, int line, int unused = 0);
    // Builds an empty list in the caller's memory.
    static EmTextureList* Construct(void* memory);
    // Create plus Load. On a non-zero result the list is released and deleted, the result is
    // stored in *error when asked for, and null is returned.
    static EmTextureList* CreateFromEmb(const void* bundle, size_t size, uint32_t flags,
                                        int32_t* error);
    // The same; kept as the name its callers use.
    static EmTextureList* CreateFromEmbKeep(const void* bundle, size_t size, uint32_t flags,
                                            int32_t* error);

    EmTextureList() { textures_.reserve(1); }
    virtual ~EmTextureList();
    EmTextureList(const EmTextureList&) = delete;
    EmTextureList& operator=(const EmTextureList&) = delete;
    static void operator delete(void* p);

    // When the bundle differs from the list's current one the list's textures are released
    // first and the new bundle is remembered. 0 for a null bundle; -1 when the data is not an
    // "#EMB" bundle or its entry table lies outside it; otherwise the first creation error (the
    // textures made before it stay) or 0.
    int32_t Load(const void* bundle, size_t size, uint32_t flags);
    // Like Load, but keeps the textures already in the list.
    int32_t Append(const void* bundle, size_t size, uint32_t flags);
    // Remembers the data as the list's source; 0 for null data, -1 when it is not DDS, else
    // the result of adding one texture made from it.
    int32_t AddDds(const void* data, uint32_t size, uint32_t flags);
    // One texture created from the bytes, at the end; 0 or the creation error.
    int32_t AddTexture(const void* data, uint32_t size, uint32_t flags);
    // Appends a texture another list already holds, raising its reference count by one (this
    // list then holds it too); the entries double their room when full. Null is ignored.
    void AddShared(EmTexture* texture);
    // One texture wrapping a device texture (its reference passes to the list's texture).
    int32_t AddDeviceTexture(D3D9::Texture* texture, int32_t cube, uint32_t sourceWidth,
                             uint32_t sourceHeight, uint32_t size);

    // Drops one reference of every texture, in order, and empties the list (the bundle pointer
    // stays). Without the render thread a texture nobody holds any more goes back to the pool.
    void Release();
    // Release, then delete the list.
    void Destroy();

    int32_t GetCount() const { return static_cast<int32_t>(textures_.size()); }
    // Sum of the textures' counted data sizes.
    uint32_t GetTotalBytes() const;
    // Null for an index outside the list.
    EmTexture* GetTexture(int32_t index) const;
    // Level-0 size of a texture as created; 0 for an index outside the list.
    uint32_t GetWidth(int32_t index) const;
    uint32_t GetHeight(int32_t index) const;
    const void* GetBundle() const { return bundle_; }
    size_t GetCapacity() const { return textures_.capacity(); }

private:
    int32_t LoadEntries(const EmBundleView& view, uint32_t flags);
    void Add(EmTexture* texture);

    std::vector<EmTexture*> textures_;
    const void* bundle_ = nullptr;
};

}  // namespace Prelk::Eva
