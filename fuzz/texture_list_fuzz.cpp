// Fuzzes the texture readers on a graphics device of the stand-in: the DDS header readers (the
// renderer's field reader and the texture helper's whole-header check, which must agree on every
// field both read), one texture made from the bytes, and the texture list made from an "#EMB"
// bundle (both one-call creations, a reload and an append of the same bundle), at once or through
// the loader's queue. The last input byte picks the creation flags. An accepted bundle gives one
// valid texture per entry, each made from bytes inside the bundle and as large as its header
// says; whatever is accepted or refused, every texture object goes back to the pool and every
// device object is released once the lists are gone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/em_bytes.h"
#include "platform/afx_device.h"
#include "platform/afx_device_test_support.h"
#include "render/assets/em_dds.h"
#include "render/assets/em_texture.h"
#include "render/assets/em_texture_list.h"
#include "render/assets/em_texture_loader.h"
#include "render/assets/em_texture_pool.h"
#include "render/core/em_bundle.h"
#include "shim/d3d9/d3d9_device.h"
#include "shim/d3d9/d3d9_objects.h"
#include "shim/d3d9/d3dx_texture.h"
#include "fuzz_check.h"

namespace {

using namespace Prelk;
using namespace Prelk::Eva;
using Prelk::Fuzz::Check;

void CheckDdsHeaders(const std::uint8_t* data, std::size_t size) {
    EmDdsInfo info;
    const bool read = EmReadDdsInfo(data, size, &info);
    Check(EmIsDds(data, size) == (size >= 4 && std::memcmp(data, "DDS ", 4) == 0));
    Check(read == (EmIsDds(data, size) && size >= kDdsHeaderSize));
    D3D9::DdsHeader header;
    const bool whole = D3D9::ReadDdsHeader(data, size, &header);
    if (!whole) return;
    Check(read && header.size == 124 && header.pfSize == 32);
    Check(info.flags == header.flags && info.width == header.width &&
          info.height == header.height && info.mipCount == header.mipMapCount &&
          info.caps2 == header.caps2);
    Check(info.MipLevels() >= 1);
}

// The texture made from bytes inside the bundle, with the size its header gives.
void CheckTexture(const EmTexture* texture, const std::uint8_t* data, std::size_t size) {
    Check(texture != nullptr && texture->IsValid());
    const auto* source = static_cast<const std::uint8_t*>(texture->GetSourceData());
    Check(source >= data && source - data + std::uint64_t{texture->GetSourceSize()} <= size);
    Check(texture->GetWidth() > 0 && texture->GetHeight() > 0);
    EmDdsInfo info;
    if (EmReadDdsInfo(source, texture->GetSourceSize(), &info)) {
        Check(texture->GetSourceWidth() == info.width);
        Check(texture->GetSourceHeight() == info.height);
        Check(texture->IsCube() == info.IsCube());
    }
}

// The list holds `rounds` loads of the bundle, one after the other.
void CheckList(const EmTextureList* list, const std::uint8_t* data, std::size_t size,
               std::uint32_t rounds = 1) {
    EmBundleView view;
    Check(view.Open(data, size));
    const std::uint32_t count = view.GetCount();
    Check(static_cast<std::uint32_t>(list->GetCount()) == rounds * count);
    std::uint64_t total = 0;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        CheckTexture(list->GetTexture(i), data, size);
        Check(list->GetTexture(i)->GetRefCount() >= 1);
        const std::uint8_t* entry = nullptr;
        std::uint32_t length = 0;
        Check(view.GetEntry(static_cast<std::uint32_t>(i) % count, &entry, &length));
        Check(list->GetTexture(i)->GetSourceData() == entry);
        total += length;
    }
    Check(list->GetTotalBytes() == static_cast<std::uint32_t>(total));
    Check(list->GetTexture(list->GetCount()) == nullptr && list->GetWidth(-1) == 0);
}

// Runs the loader's queue when the flags sent the creations there.
void Pump(std::uint32_t flags) {
    if ((flags & kEmTextureDeferred) != 0) EmTextureLoader::GetInstance()->Pump(0xFFFFFFFFu);
    Check(EmTextureLoader::GetInstance()->GetQueuedCount() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (Afx::Testing::StartStandInDevice(Afx::Device::GetInstance(), /*callLog=*/false, 1280,
                                         720) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint32_t poolBefore = EmTexturePool::GetInstance()->GetUsedCount();
    const int64_t liveBefore = D3D9::Object::LiveCount();
    const std::uint32_t flags =
        size > 0 ? data[size - 1] & (kEmTextureSizeAsStored | kEmTextureSingleMip) : 0;
    const bool deferred = size > 0 && (data[size - 1] & 0x80) != 0;

    CheckDdsHeaders(data, size);
    if (EmIsDds(data, size)) {
        int32_t error = 0;
        EmTexture* texture =
            EmTexture::CreateFromMemory(data, static_cast<std::uint32_t>(size), flags, &error);
        Check((texture != nullptr) == (error == 0));
        if (texture != nullptr) {
            CheckTexture(texture, data, size);
            texture->Destroy();
        }
    }

    const std::uint32_t listFlags = flags | (deferred ? kEmTextureDeferred : 0u);
    int32_t error = 0;
    EmTextureList* list = EmTextureList::CreateFromEmb(data, size, listFlags, &error);
    Check((list != nullptr) == (error == 0));
    Pump(listFlags);
    // A list never holds a texture that went back to the pool (a queued creation that failed).
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        EmTexture* texture = list->GetTexture(i);
        Check(EmTexturePool::GetInstance()->Get(texture->GetHandle()) == texture);
    }
    int32_t keepError = 0;
    EmTextureList* kept = EmTextureList::CreateFromEmbKeep(data, size, listFlags, &keepError);
    Check(keepError == error && (kept != nullptr) == (list != nullptr));
    Pump(listFlags);
    if (list != nullptr && !deferred) {
        CheckList(list, data, size);
        CheckList(kept, data, size);
        // Loading the same bundle again keeps what the list holds and adds the entries once
        // more, as appending does (within the pool: 4 loads of at most 256 entries).
        if (list->GetCount() <= 256) {
            Check(list->Load(data, size, flags) == 0);
            CheckList(list, data, size, 2);
            Check(list->Append(data, size, flags) == 0);
            CheckList(list, data, size, 3);
        }
    }
    if (list != nullptr) list->Destroy();
    if (kept != nullptr) kept->Destroy();
    Check(EmTexturePool::GetInstance()->GetUsedCount() == poolBefore);
    Check(D3D9::Object::LiveCount() == liveBefore);
    return 0;
}
