// Picture archives of the menu movies.
#include "scenes/menu/menu_image_archive.h"

#include <cstdio>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game {

// Checks an archive as a whole, then hands out its first picture, its textures or a shared copy of
// its bytes. Request starts a read, Poll waits for it and gives the data to Accept, and each
// settled attempt leaves either bytes_ set or failed_ set. CheckMenuImageArchive is the common
// gate: the other free functions and Accept run it themselves, so none relies on the caller having
// done so. Release drops the pending file and the result, and Request calls it first.
bool CheckMenuImageArchive(const uint8_t* data, size_t size) {
    Eva::EmBundleView view;
    if (data == nullptr || !view.Open(data, size) || view.GetCount() == 0) return false;
    if (!view.CheckEntries(view.HasNames())) return false;
    const uint8_t* first = nullptr;
    uint32_t bytes = 0;
    return view.GetEntry(0, &first, &bytes) && first != nullptr && bytes != 0;
}

bool GetFirstMenuImage(const uint8_t* data, size_t size, const uint8_t** image, uint32_t* bytes) {
    Eva::EmBundleView view;
    if (!CheckMenuImageArchive(data, size) || !view.Open(data, size)) return false;
    return view.GetEntry(0, image, bytes);
}

Eva::EmTextureList* MakeMenuImageTextures(const uint8_t* data, size_t size) {
    if (!CheckMenuImageArchive(data, size)) return nullptr;
    Eva::EmTextureList* list = Eva::EmTextureList::CreateFromEmb(data, size, 0, nullptr);
    // A list without textures counts as a refusal. It is destroyed here, so callers have only null
    // to test for.
    if (list != nullptr && list->GetCount() == 0) {
        list->Destroy();
        return nullptr;
    }
    return list;
}

MenuImageArchive::~MenuImageArchive() {
    Release();
}

void MenuImageArchive::Request(const std::string& path) {
    Release();
    path_ = path;
    // Release left file_ null, so with no initialized loader the check below fails the request at
    // once and Poll does not wait forever.
    if (Eva::EmFileLoader::GetInstance()->IsInitialized() != 0)
        file_ = Eva::EmRequestRead(path.c_str(), kMenuImageFileFlags);
    if (file_ == nullptr) Fail();
}

bool MenuImageArchive::Accept(const uint8_t* data, size_t size) {
    if (!CheckMenuImageArchive(data, size)) {
        Fail();
        return false;
    }
    // Copied: the movie's pictures point into bytes that live as long as their holders.
    bytes_ = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    failed_ = false;
    return true;
}

bool MenuImageArchive::Poll() {
    if (bytes_ != nullptr || failed_) return true;
    // Nothing was requested, so there is nothing to settle and polling goes on answering false.
    if (file_ == nullptr) return false;
    const int state = file_->GetState();
    if (state != Eva::kEmFileStateComplete && state != Eva::kEmFileStateFailed &&
        file_->GetError() == 0)
        return false;
    const auto* data = static_cast<const uint8_t*>(file_->GetData());
    const int size = file_->GetSize();
    if (state == Eva::kEmFileStateComplete && file_->GetError() == 0 && data != nullptr &&
        size > 0)
        Accept(data, static_cast<size_t>(size));
    else
        Fail();
    // Released only after Accept has copied the bytes out of the file's buffer.
    file_->Release();
    file_ = nullptr;
    return true;
}

void MenuImageArchive::Fail() {
    // Bytes handed over directly (tests, the fuzz target) have no path to tell.
    if (!failed_ && !path_.empty()) {
        std::printf("main menu: the picture archive %s did not load or was refused\n",
                    path_.c_str());
        std::fflush(stdout);
    }
    failed_ = true;
    bytes_.reset();
}

void MenuImageArchive::Release() {
    if (file_ != nullptr) file_->Release();
    file_ = nullptr;
    bytes_.reset();
    failed_ = false;
}

}  // namespace Prelk::Game
