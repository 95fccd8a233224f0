// The hatching texture holder.
#include "render/hatching_texture.h"

#include <new>

#include "engine/em_file.h"
#include "engine/em_heap.h"
#include "render/em_render_state.h"
#include "render/em_render_system.h"
#include "render/em_texture.h"
#include "render/em_texture_list.h"

namespace Prelk {

// Keeps one holder in engine-heap memory and reads its texture bundle from disk on request. Create
// must come first, then Load on the instance, after which Bind can attach the list's first texture
// to a view. Create and Load can be repeated, since each first drops what the previous call left.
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
    // Placement new built the object in heap memory, so the destructor is called by hand before
    // that memory is freed.
    instance_->~HatchingTexture();
    Eva::EmHeap::GetInstance()->Free(instance_);
    instance_ = nullptr;
}

HatchingTexture::~HatchingTexture() {
    ReleaseList();
}

void HatchingTexture::ReleaseList() {
    // The list goes before the bytes, because its textures use the bundle in place.
    if (list_ != nullptr) {
        list_->Release();
        delete list_;
        list_ = nullptr;
    }
    bundle_.clear();
    bundle_.shrink_to_fit();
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
    int32_t result = kErrorNoFile;
    // Any other state leaves kErrorNoFile as the result and no list.
    if (file->GetState() == Eva::kEmFileStateComplete) {
        const auto* data = static_cast<const uint8_t*>(file->GetData());
        const int size = file->GetSize();
        // Copied, because the file object is released below while the textures still need the
        // bytes.
        if (data != nullptr && size > 0) bundle_.assign(data, data + size);
        list_ = Eva::EmTextureList::Create(__FILE__, __LINE__);
        if (list_ == nullptr)
            result = Eva::kEmTextureErrorOutOfMemory;
        else if (bundle_.empty())
            result = -1;  // an empty file is no bundle
        else
            result = list_->Load(bundle_.data(), bundle_.size(), kLoadFlags);
    }
    result_ = result;
    file->Release();
    return result_;
}

void HatchingTexture::Bind(Eva::EmRenderView* view) const {
    if (list_ == nullptr || view == nullptr) return;
    view->GetRenderState()->SetSamplerFilter(kSampler, Eva::kEmFilterLinear, Eva::kEmFilterLinear,
                                             Eva::kEmFilterNone, 1);
    // An empty list leaves the sampler filter set but binds nothing.
    if (Eva::EmTexture* first = list_->GetTexture(0)) first->Bind(view, kSampler);
}

}  // namespace Prelk
