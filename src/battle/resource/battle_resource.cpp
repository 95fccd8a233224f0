/*
 * Carries each battle resource from a file request to a usable object through an atomic state:
 * loading, loaded, then built or failed. Create issues the request through a replaceable opener,
 * and later Update calls poll it and, for models, materials and textures, wait for EnableBuild
 * before building; raw files need only pass their check. Failures store a code and a text before
 * the state changes. Texture lists are shared through a mutex-guarded cache keyed by path, so each
 * successful Acquire must be matched by one Release.
 */
#include "battle/resource/battle_resource.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "battle/resource/resource_manager.h"
#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "render/assets/em_material_set.h"
#include "render/assets/em_model.h"
#include "render/assets/em_texture_list.h"
#include "sound/sound_resource.h"

namespace Prelk::Game::Battle {

namespace {

void WakeResourceManager(Eva::EmFileRequest*) {
    ResourceManager::WakeForFile();
}

// The file thread calls back when the file has arrived or failed: the resource thread, asleep
// while its resources wait for files, then looks at them again.
Eva::IEmFile* OpenWithFileLoader(const char* path, uint32_t flags) {
    Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance();
    Eva::EmFileRequest* request = loader->RequestRead(
        path, flags, nullptr, 0, new Eva::FileCallback<void>(&WakeResourceManager));
    // Wakes the loader only when there is a request to serve; a null result travels back to
    // Request, which fails the resource.
    if (request != nullptr) loader->Wake();
    return request;
}

// The function-local static is initialised on first use, so the opener is valid however early it
// is asked for; the atomic lets one thread replace it while another requests files.
std::atomic<ResourceFileOpener>& Opener() {
    static std::atomic<ResourceFileOpener> opener{&OpenWithFileLoader};
    return opener;
}

bool ExistsInFileSystem(const char* path) {
    return path != nullptr && Eva::EmFileExists(path);
}

std::atomic<ResourceFileProbe>& Probe() {
    static std::atomic<ResourceFileProbe> probe{&ExistsInFileSystem};
    return probe;
}

}  // namespace

void SetResourceFileProbe(ResourceFileProbe probe) {
    // Null is replaced here, so the stored pointer is never null and ResourceFileExists can call
    // it without a check.
    Probe().store(probe != nullptr ? probe : &ExistsInFileSystem);
}

bool ResourceFileExists(const char* path) {
    return Probe().load()(path);
}

// Cue sheets the battle loads request their files the same way as its other resources.
void SetResourceFileOpener(ResourceFileOpener opener) {
    Opener().store(opener != nullptr ? opener : &OpenWithFileLoader);
    // Passes the argument on as given, so null reaches the sound side as null and not as this
    // file's own default.
    Game::Sound::SetSheetFileOpener(opener);
}

Eva::IEmFile* OpenResourceFile(const char* path, uint32_t flags) {
    return Opener().load()(path, flags);
}

// ---------------------------------------------------------------------------------------------

void BaseResource::Release() {
    ResourceManager::GetInstance()->Remove(this);
}

void BaseResource::EnableBuild(int32_t parameter) {
    buildParameter_.exchange(parameter, std::memory_order_acq_rel);
    buildFlag_.exchange(1, std::memory_order_acq_rel);
    ResourceManager::GetInstance()->Wake();
}

// A loaded resource without build permission would only repeat an empty step, so it reports false
// until EnableBuild sets the flag and wakes the manager.
bool BaseResource::CanProgress() const {
    const int32_t state = GetState();
    if (state == kResourceBuilt || state == kResourceFailed) return false;
    if (state == kResourceLoaded) return IsBuildEnabled();
    return true;
}

std::string BaseResource::GetErrorText() const {
    std::lock_guard<std::mutex> hold(textLock_);
    return errorText_;
}

void BaseResource::Fail(int32_t error, std::string text) {
    {
        // The text is a string and cannot be atomic, so it has its own lock, shared with
        // GetErrorText; the scope ends before the state is published.
        std::lock_guard<std::mutex> hold(textLock_);
        errorText_ = std::move(text);
    }
    // A failed resource always carries a non-zero code: 0 is turned into -1, while -3 stays -3.
    error_.store(error != 0 ? error : -1, std::memory_order_release);
    SetState(kResourceFailed);
}

// ---------------------------------------------------------------------------------------------

FileRequestResource::~FileRequestResource() {
    ReleaseRequest();
}

void FileRequestResource::Request(const char* path, uint32_t flags) {
    path_ = path != nullptr ? path : "";
    // A null path takes the same way out as a refused request: no request is kept and the resource
    // fails at once, with an empty path in its text.
    request_ = path != nullptr ? OpenResourceFile(path, flags) : nullptr;
    if (request_ == nullptr) {
        Fail(-1, "\"" + path_ + "\" could not be requested");
        return;
    }
    SetState(kResourceLoading);
}

void FileRequestResource::Poll() {
    if (request_ == nullptr) {
        Fail(-1, "\"" + path_ + "\" has no file request");
        return;
    }
    const int state = request_->GetState();
    const int error = request_->GetError();
    // Failure is tested before completion, and an error code alone is enough: a request that
    // reports complete with a non-zero error still fails. A failed state with code 0 is recorded
    // as -1.
    if (state == Eva::kEmFileStateFailed || error != 0) {
        Fail(error != 0 ? error : -1, "\"" + path_ + "\" could not be read (error " +
                                          std::to_string(error != 0 ? error : -1) + ")");
        return;
    }
    if (state == Eva::kEmFileStateComplete) SetState(kResourceLoaded);
}

// Mirrors the tests in Poll: as soon as the request is complete, failed or has an error this turns
// false, because the next Update then has something to do.
bool FileRequestResource::IsWaitingForFile() const {
    if (GetState() != kResourceLoading || request_ == nullptr) return false;
    const int state = request_->GetState();
    return state != Eva::kEmFileStateComplete && state != Eva::kEmFileStateFailed &&
           request_->GetError() == 0;
}

void FileRequestResource::ReleaseRequest() {
    if (request_ != nullptr) request_->Release();
    // Clearing the pointer lets this run more than once: TextureResource releases its request
    // after building, and the destructors call it again.
    request_ = nullptr;
}

const uint8_t* FileRequestResource::GetBytes() const {
    return request_ != nullptr ? static_cast<const uint8_t*>(request_->GetData()) : nullptr;
}

std::size_t FileRequestResource::GetByteSize() const {
    if (request_ == nullptr) return 0;
    const int size = request_->GetSize();
    // The request reports a signed size; zero or a negative value becomes 0 instead of wrapping to
    // a huge unsigned count.
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// ---------------------------------------------------------------------------------------------

TextureResource* TextureResource::Create(const char* path, uint32_t flags) {
    auto* resource = new TextureResource();
    resource->Request(path, flags);
    return resource;
}

TextureResource::~TextureResource() {
    ReleaseRequest();
    // The list is set only when Acquire succeeded, so a resource that failed or was never built
    // gives back no use it did not take. The path is still readable here because the base class
    // part is destroyed later.
    if (list_ != nullptr) TextureCache::Release(GetPath());
}

void TextureResource::Update() {
    switch (GetState()) {
        case kResourceLoading:
            Poll();
            break;
        case kResourceLoaded: {
            // The state stays at loaded until the owner allows the build, and the file's bytes are
            // kept for that moment.
            if (!IsBuildEnabled()) break;
            int32_t error = 0;
            list_ = TextureCache::Acquire(GetPath(), GetBytes(), GetByteSize(), GetBuildParameter(),
                                          &error);
            // Done on success and failure alike, since the cache works from its own copy of the
            // bytes and nothing below reads the request.
            ReleaseRequest();
            if (list_ == nullptr) {
                Fail(error != 0 ? error : kResourceErrorBadFile,
                     "\"" + GetPath() + "\" is not a texture bundle");
                break;
            }
            SetState(kResourceBuilt);
            break;
        }
        default:
            break;
    }
}

ObjectResource* ObjectResource::Create(const char* path, uint32_t flags) {
    auto* resource = new ObjectResource();
    resource->Request(path, flags);
    return resource;
}

ObjectResource::~ObjectResource() {
    // Runs before the base destructor releases the request, so the file's bytes outlive the model
    // made from them.
    delete model_;
}

void ObjectResource::Update() {
    UpdateBuiltFromBytes("a model", [this] {
        model_ = Eva::EmRecordModel::Create(GetBytes(), GetByteSize(), GetBuildParameter());
        return model_ != nullptr;
    });
}

MaterialResource* MaterialResource::Create(const char* path, uint32_t flags) {
    auto* resource = new MaterialResource();
    resource->Request(path, flags);
    return resource;
}

MaterialResource::~MaterialResource() {
    delete set_;
}

void MaterialResource::Update() {
    UpdateBuiltFromBytes("a material set", [this] {
        // Only a malformed library is refused: a material whose program this game's shader
        // table lacks stays in the set without a program, and its lists are not drawn.
        set_ = Eva::EmMaterialSet::Create();
        // The set is kept in the member even when the parse returns -1; the destructor then
        // deletes it, and GetMaterialSet gives null because the state is failed.
        return set_->Parse(GetBytes(), GetByteSize()) != -1;
    });
}

void RawFileResource::Update() {
    switch (GetState()) {
        case kResourceLoading:
            Poll();
            break;
        case kResourceLoaded: {
            std::string why;
            // The checker runs before the state becomes built, so GetData and GetSize never offer
            // bytes it refused.
            if (checker_ != nullptr && !checker_(GetBytes(), GetByteSize(), &why)) {
                Fail(kResourceErrorBadFile, "\"" + GetPath() + "\" is refused: " + why);
                break;
            }
            SetState(kResourceBuilt);
            break;
        }
        default:
            break;
    }
}

// Replaces the base rule because these files need no build permission: with the base version a
// loaded file would report false and wait for a flag its owner need not set.
bool RawFileResource::CanProgress() const {
    const int32_t state = GetState();
    return state != kResourceBuilt && state != kResourceFailed;
}

// ---------------------------------------------------------------------------------------------

namespace TextureCache {
namespace {

struct Entry {
    int32_t useCount = 0;
    Eva::EmTextureList* list = nullptr;
    std::vector<uint8_t> bundle;
};

struct Cache {
    std::mutex lock;
    std::map<std::string, Entry> entries;
};

Cache& Get() {
    static Cache cache;
    return cache;
}

}  // namespace

Eva::EmTextureList* Acquire(const std::string& path, const uint8_t* bytes, std::size_t size,
                            int32_t parameter, int32_t* error) {
    Cache& cache = Get();
    // Held through the load as well, so two threads asking for the same new path cannot both
    // create a list for it.
    std::lock_guard<std::mutex> hold(cache.lock);
    if (auto it = cache.entries.find(path); it != cache.entries.end()) {
        // On a hit the bytes and the parameter are ignored: every later user shares the list as
        // the first one loaded it.
        ++it->second.useCount;
        return it->second.list;
    }
    if (bytes == nullptr || size == 0) {
        if (error != nullptr) *error = kResourceErrorBadFile;
        return nullptr;
    }
    Entry entry;
    entry.bundle.assign(bytes, bytes + size);
    entry.list = Eva::EmTextureList::Create(__FILE__, __LINE__);
    if (entry.list == nullptr) {
        if (error != nullptr) *error = Eva::kEmFileErrorNoMemory;
        return nullptr;
    }
    // Loads from the entry's copy, not from the caller's bytes, because the textures go on using
    // that memory.
    const int32_t result = entry.list->Load(entry.bundle.data(), entry.bundle.size(),
                                            static_cast<uint32_t>(parameter));
    if (result != 0) {
        // Nothing has entered the cache yet, so the failed list is destroyed here and a later
        // Acquire of the path tries afresh.
        entry.list->Destroy();
        if (error != nullptr) *error = result;
        return nullptr;
    }
    entry.useCount = 1;
    Eva::EmTextureList* list = entry.list;
    // The bundle has to be moved, not copied: a moved vector keeps its buffer, so the addresses
    // the list took during the load stay valid, and map entries do not move afterwards.
    cache.entries.emplace(path, std::move(entry));
    return list;
}

void Release(const std::string& path) {
    Cache& cache = Get();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.entries.find(path);
    if (it == cache.entries.end()) return;
    // With two users the count goes from 2 to 1 and the list stays; the second release reaches 0
    // and destroys it. The list goes before the entry, whose bundle holds the bytes it uses.
    if (--it->second.useCount <= 0) {
        it->second.list->Destroy();
        cache.entries.erase(it);
    }
}

int32_t GetUseCount(const std::string& path) {
    Cache& cache = Get();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto it = cache.entries.find(path);
    return it != cache.entries.end() ? it->second.useCount : 0;
}

void Clear() {
    Cache& cache = Get();
    std::lock_guard<std::mutex> hold(cache.lock);
    // Destroys the lists whatever their use counts, so pointers obtained from Acquire are no
    // longer valid afterwards.
    for (auto& [path, entry] : cache.entries) entry.list->Destroy();
    cache.entries.clear();
}

}  // namespace TextureCache

}  // namespace Prelk::Game::Battle
