// Texture lists.
#include "render/assets/em_texture_list.h"

#include <new>

#include "engine/em_heap.h"
#include "render/assets/em_dds.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_bundle.h"
#include "render/core/em_render_system.h"

namespace Prelk::Eva {

EmTextureList* EmTextureList::Create(const char* tag, int line, int) {
    void* memory = EmHeap::GetInstance()->Alloc(sizeof(EmTextureList), tag, line);
    // Checked here because Construct builds straight into the memory it is given and does not test
    // for null.
    return memory != nullptr ? Construct(memory) : nullptr;
}

// A list built in memory that did not come from the engine heap must not be passed to delete or
// Destroy, because operator delete returns the block to that heap.
EmTextureList* EmTextureList::Construct(void* memory) {
    return new (memory) EmTextureList;
}

void EmTextureList::operator delete(void* p) {
    EmHeap::GetInstance()->Free(p);
}

EmTextureList* EmTextureList::CreateFromEmb(const void* bundle, size_t size, uint32_t flags,
                                            int32_t* error) {
    EmTextureList* list = Create(__FILE__, __LINE__);
    if (list == nullptr) {
        if (error != nullptr) *error = kEmTextureErrorOutOfMemory;
        return nullptr;
    }
    const int32_t result = list->Load(bundle, size, flags);
    if (error != nullptr) *error = result;
    if (result == 0) return list;
    // Entries loaded before the failing one are already in the list; its destructor drops their
    // references.
    list->Destroy();
    return nullptr;
}

EmTextureList* EmTextureList::CreateFromEmbKeep(const void* bundle, size_t size, uint32_t flags,
                                                int32_t* error) {
    // Nobody can reach a list that is not returned, so a failed one is deleted here too.
    return CreateFromEmb(bundle, size, flags, error);
}

EmTextureList::~EmTextureList() {
    // Plain delete therefore gives up the textures just as Destroy does.
    Release();
}

int32_t EmTextureList::Load(const void* bundle, size_t size, uint32_t flags) {
    // The comparison is by address, not content. Loading the same address again keeps the present
    // textures and adds the entries after them; another address, null included, empties the list
    // first.
    if (bundle != bundle_) {
        Release();
        bundle_ = bundle;
    }
    if (bundle == nullptr) return 0;
    EmBundleView view;
    // The old textures are gone by now, so a bad bundle leaves an empty list that already
    // remembers the new address.
    if (!view.Open(bundle, size)) return -1;
    if ((flags & kEmTextureListReserved) == 0) textures_.reserve(view.GetCount());
    return LoadEntries(view, flags);
}

int32_t EmTextureList::Append(const void* bundle, size_t size, uint32_t flags) {
    if (bundle == nullptr) return 0;
    EmBundleView view;
    if (!view.Open(bundle, size)) return -1;
    // Room is made for both parts in one step: 3 textures held and a bundle of 5 reserve 8. The
    // remembered bundle is not changed.
    textures_.reserve(textures_.size() + view.GetCount());
    return LoadEntries(view, flags | kEmTextureListReserved);
}

int32_t EmTextureList::LoadEntries(const EmBundleView& view, uint32_t flags) {
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        // An entry whose bytes lie outside the bundle stops the load like a bad bundle.
        if (!view.GetEntry(i, &data, &size)) return -1;
        // The first failure ends the loop. If the third of five entries fails, the first two
        // remain in the list.
        const int32_t result = AddTexture(data, size, flags);
        if (result != 0) return result;
    }
    return 0;
}

int32_t EmTextureList::AddDds(const void* data, uint32_t size, uint32_t flags) {
    // Stored before the checks, so even refused data becomes the remembered source. Unlike Load,
    // this keeps the textures already held.
    bundle_ = data;
    if (data == nullptr) return 0;
    if (!EmIsDds(data, size)) return -1;
    return AddTexture(data, size, flags);
}

int32_t EmTextureList::AddTexture(const void* data, uint32_t size, uint32_t flags) {
    int32_t error = 0;
    EmTexture* texture = EmTexture::CreateFromMemory(data, size, flags, &error);
    // A null texture must not be reported as success, so an error value of 0 is replaced by the
    // general failure.
    if (texture == nullptr) return error != 0 ? error : kEmTextureErrorFailed;
    // The texture arrives with a count of 0 and this list's reference makes it 1.
    Add(texture);
    return 0;
}

int32_t EmTextureList::AddDeviceTexture(D3D9::Texture* device, int32_t cube, uint32_t sourceWidth,
                                        uint32_t sourceHeight, uint32_t size) {
    EmTexturePool* pool = EmTexturePool::GetInstance();
    const uint32_t handle = pool->Alloc();
    EmTexture* texture = pool->Get(handle);
    if (texture == nullptr) return kEmTextureErrorOutOfMemory;
    texture->ResetForPool(handle);
    const int32_t result = texture->Wrap(device, cube, sourceWidth, sourceHeight, size, 0);
    if (result != 0) {
        // Wrap adopts the device texture even when it fails, so Destroy gives back that reference
        // along with the pool slot.
        texture->Destroy();
        return result;
    }
    Add(texture);
    return 0;
}

void EmTextureList::Add(EmTexture* texture) {
    // The entry is stored before the count is raised, so a failed growth of the vector leaves the
    // count unchanged.
    textures_.push_back(texture);
    texture->AddRef();
}

void EmTextureList::AddShared(EmTexture* texture) {
    if (texture == nullptr) return;
    // Growth is set explicitly and does not depend on the library's own policy: a capacity of 4
    // becomes 8.
    if (textures_.size() == textures_.capacity())
        textures_.reserve(textures_.capacity() == 0 ? 1 : textures_.capacity() * 2);
    Add(texture);
}

void EmTextureList::Release() {
    const bool renderThread = EmRenderSystem::GetInstance()->IsThreaded() != 0;
    for (EmTexture* texture : textures_) {
        texture->Release();
        // The test for the render thread comes first on purpose. In threaded mode the slot may
        // already be free or waiting in the queue, so the texture is not looked at again after
        // Release.
        if (!renderThread && texture->GetRefCount() <= 0) texture->Destroy();
    }
    // Clearing keeps the vector's capacity, so a refill of the same size needs no new allocation.
    textures_.clear();
}

void EmTextureList::Destroy() {
    // The object no longer exists after this line, so neither this method nor its caller may touch
    // the list.
    delete this;
}

uint32_t EmTextureList::GetTotalBytes() const {
    uint32_t total = 0;
    // A texture still waiting in the loader's queue counts as 0, and one shared between lists is
    // counted in each of them.
    for (const EmTexture* texture : textures_) total += texture->GetCountedSize();
    return total;
}

EmTexture* EmTextureList::GetTexture(int32_t index) const {
    // Negative values are refused before the cast, which would turn -1 into a huge index. With 3
    // textures the valid range is 0 to 2.
    if (index < 0 || index >= GetCount()) return nullptr;
    return textures_[static_cast<size_t>(index)];
}

uint32_t EmTextureList::GetWidth(int32_t index) const {
    const EmTexture* texture = GetTexture(index);
    // A 0 can also mean a texture in the list that has not been created yet.
    return texture != nullptr ? texture->GetWidth() : 0;
}

uint32_t EmTextureList::GetHeight(int32_t index) const {
    const EmTexture* texture = GetTexture(index);
    return texture != nullptr ? texture->GetHeight() : 0;
}

}  // namespace Prelk::Eva
