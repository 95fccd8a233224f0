// The hatching texture holder.
#include "render/assets/hatching_texture.h"

#include <new>

#include "engine/em_file.h"
#include "engine/em_heap.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_render_state.h"
#include "render/core/em_render_system.h"

namespace Prelk {

// Owns the single holder object, which lives in engine heap memory, and through it a texture list
// and the file whose bytes that list reads. Loading first drops the earlier pair, then keeps the
// new file only if the list accepted its bytes. Replacement, destruction and reloading all go
// through the same release step, which keeps the order of freeing in one place.
HatchingTexture* HatchingTexture::instance_ = nullptr;

HatchingTexture* HatchingTexture::Create() {
    Destroy();
    void* memory = Eva::EmHeap::GetInstance()->Alloc(sizeof(HatchingTexture), __FILE__, __LINE__);
    if (memory == nullptr) return nullptr;
    instance_ = new (memory) HatchingTexture;
    return instance_;
}

void HatchingTexture::Destroy() {
    if (instance_ == nullptr) return;
    // The object was built by placement new in heap memory, so the destructor is run by hand and
    // the memory goes back to the same heap.
    instance_->~HatchingTexture();
    Eva::EmHeap::GetInstance()->Free(instance_);
    instance_ = nullptr;
}

HatchingTexture::~HatchingTexture() {
    ReleaseList();
}

void HatchingTexture::ReleaseList() {
    // The textures go before the bytes they were made from.
    if (list_ != nullptr) {
        list_->Release();
        delete list_;
        list_ = nullptr;
    }
    if (file_ != nullptr) {
        file_->Release();
        file_ = nullptr;
    }
}

int32_t HatchingTexture::Load() {
    ReleaseList();
    result_ = -1;
    Eva::EmFile* file = Eva::EmFile::Create(__FILE__, __LINE__);
    if (file == nullptr) {
        result_ = kErrorNoFile;
        return result_;
    }
    file->Load(kPath, kLoadFlags, nullptr, 0);
    // This value stands if the load did not reach the complete state, and in that case no list is
    // created.
    int32_t result = kErrorNoFile;
    if (file->GetState() == Eva::kEmFileStateComplete) {
        const void* data = file->GetData();
        const int size = file->GetSize();
        list_ = Eva::EmTextureList::Create(__FILE__, __LINE__);
        if (list_ == nullptr)
            result = Eva::kEmTextureErrorOutOfMemory;
        else if (data == nullptr || size <= 0)
            result = -1;  // an empty file is no bundle
        else
            result = list_->Load(data, static_cast<size_t>(size), kLoadFlags);
    }
    if (result == 0) {
        // The local reference passes to the holder here, and ReleaseList gives it up later. On the
        // other path file_ stays null and the local reference is released at once.
        file_ = file;
    } else {
        // Nothing may keep pointing into the bytes about to be freed: textures made before the
        // failure go, and the list forgets the bundle.
        if (list_ != nullptr) list_->Load(nullptr, 0, 0);
        file->Release();
    }
    result_ = result;
    return result_;
}

void HatchingTexture::Bind(Eva::EmRenderView* view) const {
    if (list_ == nullptr || view == nullptr) return;
    view->GetRenderState()->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                             Eva::kEmFilterNone, 1);
    // A list can remain without textures after a refused bundle, so a list alone does not promise
    // a first texture.
    if (Eva::EmTexture* first = list_->GetTexture(0)) first->Bind(view, kSampler);
}

}  // namespace Prelk
