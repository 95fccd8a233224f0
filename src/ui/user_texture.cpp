// User-content pictures and their caches.
#include "ui/user_texture.h"

#include <cstdio>
#include <new>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "render/assets/em_texture_list.h"
#include "ui/user_archives.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {

// Texture creation flags of a user picture.
constexpr uint32_t kUserTextureFlags = 3;

// Three is the least width, not a limit: 7 gives 007 and 1234 stays 1234. The longest int32,
// -2147483648, needs 12 bytes with its terminator, so 16 suffice.
std::string ThreeDigits(int32_t id) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03d", id);
    return buf;
}

}  // namespace

UserTexture::UserTexture(const std::string& path) : path_(path) {
    // Without a running loader no request is made and file_ stays null, which HasFailed reports as
    // a failure.
    if (Eva::EmFileLoader::GetInstance()->IsInitialized() != 0)
        file_ = Eva::EmRequestRead(path.c_str(), kUserTextureFileFlags);
}

UserTexture::~UserTexture() {
    // The textures are made in place from the file's bytes: they go first.
    if (textures_ != nullptr) textures_->Destroy();
    textures_ = nullptr;
    if (file_ != nullptr) file_->Release();
    file_ = nullptr;
}

bool UserTexture::IsReady() {
    // The bundle is tried at most once: success sets textures_, failure sets badBundle_, and
    // either one closes this branch for later polls.
    if (textures_ == nullptr && !badBundle_ && file_ != nullptr &&
        file_->GetState() == Eva::kEmFileStateComplete) {
        if (file_->GetData() != nullptr && file_->GetSize() > 0)
            textures_ = Eva::EmTextureList::CreateFromEmbKeep(
                file_->GetData(), static_cast<size_t>(file_->GetSize()), kUserTextureFlags,
                nullptr);
        // An empty file skips the creation above and so counts as a bad bundle as well.
        badBundle_ = textures_ == nullptr;
    }
    return textures_ != nullptr &&
           (file_ == nullptr || file_->GetState() == Eva::kEmFileStateComplete);
}

bool UserTexture::HasFailed() {
    // A refused request never arrives: it counts as failed rather than as still loading.
    if (file_ == nullptr) return true;
    // Called for its side effect: it tries the bundle and sets badBundle_, so a caller that polls
    // only HasFailed still learns of a bad one.
    IsReady();
    return badBundle_ || file_->GetState() == Eva::kEmFileStateFailed || file_->GetError() != 0;
}

UserTextureCache::UserTextureCache(Kind kind) : kind_(kind) {
    switch (kind_) {
        case kTitle:
            AcquireUserTitleArchives();
            break;
        case kIcon:
            AcquireUserIconArchives();
            break;
        case kFlag:
            AcquireUserFlagArchive();
            break;
        case kArea:
            AcquireUserAreaArchive();
            break;
    }
}

UserTextureCache::~UserTextureCache() {
    // The cache lets go of its textures while the archives are still mounted; handles held
    // elsewhere can outlive both.
    Clear();
    switch (kind_) {
        case kTitle:
            ReleaseUserTitleArchives();
            break;
        case kIcon:
            ReleaseUserIconArchives();
            break;
        case kFlag:
            ReleaseUserFlagArchive();
            break;
        case kArea:
            ReleaseUserAreaArchive();
            break;
    }
}

void UserTextureCache::Clear() {
    textures_.clear();
    recent_.clear();
}

std::string UserTextureCache::PathOf(int32_t id) const {
    switch (kind_) {
        case kTitle:
            return std::string("ui\\user_title\\") + GetUiLanguageCode() + "\\" + ThreeDigits(id) +
                   ".tex.emz";
        case kIcon:
            return "ui\\user_icon\\" + ThreeDigits(id) + ".tex.emz";
        case kFlag:
            return "ui\\user_flag\\" + ThreeDigits(id) + ".tex.emz";
        case kArea:
            return "ui\\user_area\\" + ThreeDigits(id) + ".tex.emz";
    }
    return {};
}

UserTextureHandle UserTextureCache::Get(int32_t id) {
    auto hit = textures_.find(id);
    // Eviction follows creation, not use: a hit leaves the order as it is.
    if (hit != textures_.end()) return hit->second;
    if (kind_ == kFlag) MountLaterUserFlagArchive();
    const std::string path = PathOf(id);
    // -1 turns the existence check off for flags and areas, whose missing files are requested like
    // any other.
    const int32_t fallback = kind_ == kTitle ? kDefaultTitleId : kind_ == kIcon ? kDefaultIconId : -1;
    // A missing title 700 becomes Get(645) and is cached under 645 only, so Contains(700) stays
    // false and the next request checks the file again. The id != fallback test ends the
    // recursion: a missing default is requested all the same.
    if (fallback >= 0 && id != fallback && !Eva::EmFileExists(path.c_str())) return Get(fallback);
    UserTexture* texture = new (std::nothrow) UserTexture(path);
    if (texture == nullptr) return nullptr;
    UserTextureHandle handle(texture);
    textures_.emplace(id, handle);
    recent_.push_front(id);
    // Only misses that made a texture get here, so recent_ and textures_ hold the same ids, once
    // each. Requests for 1, 2 and 3 leave 3 and 2; 1 is erased.
    if (recent_.size() > kCapacity) {
        textures_.erase(recent_.back());
        recent_.pop_back();
    }
    return handle;
}

}  // namespace Prelk::Game
