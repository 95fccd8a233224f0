// Stage loader, stage caches and the stage build.
#include "battle/world/stage/stage_loader.h"

#include <new>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "battle/resource/resource_manager.h"
#include "battle/view/render_param.h"
#include "battle/world/stage/stage_lens_flare.h"
#include "battle/world/stage/stage_pack.h"
#include "battle/world/stage/stage_script.h"
#include "battle/world/stage/stage_texture_pool.h"
#include "battle/world/stage/stage_unit.h"
#include "data/tables/stage_table.h"
#include "engine/em_file.h"
#include "engine/em_heap.h"
#include "engine/em_lua_script.h"
#include "render/assets/em_texture_list.h"
#include "render/core/em_bundle.h"

namespace Prelk::Game::Battle::Stage {

namespace {

// Loads a stage's two archives and turns them into a built stage, with one cache per stage index.
// The loader maps a request to its cache, which opens the files and hands a CacheResource to the
// resource manager; that resource polls the files, registers the textures and then runs the set-up
// scripts on the resource thread. The two sides share the cache: its lock guards the request and
// resource pointers and the failure text, and atomic flags carry progress and cancellation. A
// cache is acquired, prepared, polled until ready or failed, and released; its files go only after
// the resource has been destroyed.
constexpr const char* kStageFolder = "battle/stage/";
constexpr uint32_t kStageScriptLibraries = 31;
// Error codes of a failed build (the resource's error).
constexpr int32_t kBuildErrorBadArchive = -3;
constexpr int32_t kBuildErrorScript = -4;
constexpr int32_t kBuildErrorNoMemory = -5;

// Holds -1 until the first stage is acquired. Being a local static, it is made at first use,
// whatever the order in which other globals are set up.
std::atomic<int32_t>& CurrentStage() {
    static std::atomic<int32_t> stage{-1};
    return stage;
}

// The resource thread reads this without a lock, so change it only while no build is running.
std::function<void(int32_t, const std::string&)>& BuildObserver() {
    static std::function<void(int32_t, const std::string&)> observer;
    return observer;
}

std::atomic<int32_t>& ScriptInstructionLimit() {
    static std::atomic<int32_t> limit{kSetupScriptInstructionLimit};
    return limit;
}

std::atomic<int64_t>& ScriptTimeLimitMilliseconds() {
    static std::atomic<int64_t> limit{kSetupScriptTimeLimit.count()};
    return limit;
}

void Observe(int32_t stage, const std::string& step) {
    if (const auto& observer = BuildObserver()) observer(stage, step);
}

bool IsStage(int32_t stage) {
    return stage >= 0 && stage < kStageCacheCount;
}

// Either sign is enough: the failed state, or a nonzero error in some other state. A null request
// is not a failure here, so callers that need the file test for null themselves.
bool HasFailed(Eva::IEmFile* request) {
    return request != nullptr &&
           (request->GetState() == Eva::kEmFileStateFailed || request->GetError() != 0);
}

bool IsDone(Eva::IEmFile* request) {
    return request != nullptr && request->GetState() == Eva::kEmFileStateComplete;
}

// Takes the pointer by reference and nulls it, so a second call does nothing and a later Acquire
// sees that the file has to be opened again.
void ReleaseRequest(Eva::IEmFile*& request) {
    if (request != nullptr) request->Release();
    request = nullptr;
}

// An entry of a texture archive: a whole texture bundle, or an empty entry.
bool IsTextureBundleEntry(const Eva::EmBundleView& archive, uint32_t i) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!archive.GetEntry(i, &data, &size)) return false;
    // An entry without data passes, so a texture archive may have gaps.
    if (data == nullptr) return true;
    Eva::EmBundleView bundle;
    return bundle.Open(data, size) && bundle.CheckEntries(false);
}

// A stage archive holds the set-up scripts and the stage's models; one whose every entry is a
// texture bundle is the stage's texture archive given in its place.
bool IsTextureArchive(const Eva::EmBundleView& archive) {
    // Stays false for an archive with no filled entry, so an empty archive is not mistaken for a
    // texture archive. One entry that is no bundle, a script for instance, settles the answer at
    // once.
    bool any = false;
    for (uint32_t i = 0; i < archive.GetCount(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (!archive.GetEntry(i, &data, &size) || data == nullptr) continue;
        if (!IsTextureBundleEntry(archive, i)) return false;
        any = true;
    }
    return any;
}

}  // namespace

// A code "ABC" gives battle/stage/STG_ABC.emz. A null code leaves the middle empty, STG_.emz,
// because building a string from a null pointer is undefined.
std::string MakeStageArchivePath(const char* code) {
    return std::string(kStageFolder) + "STG_" + (code != nullptr ? code : "") + ".emz";
}

std::string MakeStageTexturePath(const char* code) {
    return std::string(kStageFolder) + "STG_" + (code != nullptr ? code : "") + ".tex.emz";
}

// ---------------------------------------------------------------------------------------------
// Cache

Cache::~Cache() {
    // Forced, so the build is ended and the files are let go whatever the use count says.
    Release(true);
}

// Counts one use and starts whatever is not yet there. The checks for null make a repeated call
// cheap: a second use of the same stage opens no file again and adds no second resource.
void Cache::Acquire(int32_t stage) {
    ++useCount_;
    // A cache serves one stage: its index is written once, before any build reads it.
    if (stage_ != stage) stage_ = stage;
    std::lock_guard<std::mutex> hold(lock_);
    // Textures already in the stage's pool are not loaded again.
    if (textures_ == nullptr && texturesDone_.load(std::memory_order_acquire) == 0)
        RequestTextures();
    if (archive_ == nullptr)
        archive_ = OpenResourceFile(MakeStageArchivePath(GetStageCode(stage)).c_str(),
                                    kStageArchiveFileFlags);
    // A former resource may still be waiting for its deletion on the manager's side. No new one is
    // made until the cache is idle; Prepare tries again later.
    if (archive_ != nullptr && resource_ == nullptr && IsIdle()) CreateResource();
}

void Cache::RequestTextures() {
    textures_ = OpenResourceFile(MakeStageTexturePath(GetStageCode(stage_)).c_str(),
                                 kStageTextureFileFlags);
}

// Call with lock_ held, as both callers do. The flags are reset before Add, because the resource
// thread may start updating the resource as soon as the manager has it; a reset after that could
// wipe out its progress.
void Cache::CreateResource() {
    cancel_.store(0, std::memory_order_release);
    // Stays 0 until the destructor of the CacheResource sets it again, which is what WaitIdle
    // waits for.
    idle_.store(0, std::memory_order_release);
    ready_.store(0, std::memory_order_release);
    texturesDone_.store(0, std::memory_order_release);
    resourceFailed_.store(0, std::memory_order_release);
    failure_.clear();
    resource_ = new CacheResource(this);
    ResourceManager::GetInstance()->Add(resource_);
}

// Only the last use does any work: with two users the first Release brings the count to 1 and
// returns. The order after that matters, since the build reads straight from the files' memory:
// cancel, wait until the resource is gone, then release the files.
void Cache::Release(bool force) {
    useCount_ = force ? 0 : useCount_ - 1;
    if (useCount_ > 0) return;
    EndBuild();
    WaitIdle();
    std::lock_guard<std::mutex> hold(lock_);
    ReleaseRequest(textures_);
    ReleaseRequest(archive_);
    resourceFailed_.store(0, std::memory_order_release);
    failure_.clear();
    // A release without a matching use takes the count to -1; put back to 0, the next Acquire
    // counts from 1 again.
    useCount_ = 0;
}

// Lets the build go ahead. Until then the resource may read its files but stops at the loaded
// state, where Update checks IsBuildEnabled. Does nothing when there is neither a resource nor an
// archive request to make one for.
void Cache::Prepare() {
    CacheResource* resource = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (archive_ != nullptr && resource_ == nullptr && IsIdle()) CreateResource();
        resource = resource_;
    }
    // The resource lives until its release, which only this thread makes.
    if (resource != nullptr) resource->EnableBuild(0);
}

// Asks the build to stop and returns without waiting. The flag goes first so that a step already
// running sees it at its next check. Follow it with WaitIdle before the cache's files are touched.
void Cache::EndBuild() {
    cancel_.store(1, std::memory_order_release);
    ReleaseResource();
}

// The pointer is taken out under the lock but let go outside it: the destructor of CacheResource
// takes the same lock, so deleting the resource with the lock held would block this thread on
// itself.
void Cache::ReleaseResource() {
    CacheResource* resource = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        resource = resource_;
        resource_ = nullptr;
    }
    if (resource == nullptr) return;
    // Without a running manager nobody would delete it: the removal runs here.
    if (ResourceManager::GetInstance()->IsStarted())
        resource->Release();
    else
        delete resource;
}

// Blocks until the destructor of the last CacheResource has run, then clears the progress flags
// for the next build. It needs EndBuild first; with a resource still in place it returns at once
// and leaves the flags as they are.
void Cache::WaitIdle() {
    {
        std::unique_lock<std::mutex> hold(lock_);
        // A build that was not ended would never go: waiting for it would never return.
        if (resource_ != nullptr) return;
        while (!IsIdle()) {
            // A manager that stopped has deleted every resource it held; one that never ran
            // held none. Either way nothing is left to wait for.
            if (!ResourceManager::GetInstance()->IsStarted()) break;
            // The lock is opened so that the resource's destructor can take it, and the manager is
            // woken so that it gets to the deletion.
            hold.unlock();
            ResourceManager::GetInstance()->Wake();
            hold.lock();
            // The destructor may have run and signalled while the lock was open. Waiting now would
            // miss that signal, and no other would follow.
            if (IsIdle()) break;
            idleSignal_.wait(hold);
        }
    }
    // Cleared only here, after the wait: an earlier reset would let a step that is still running
    // carry on as if it had not been cancelled.
    cancel_.store(0, std::memory_order_release);
    texturesDone_.store(0, std::memory_order_release);
    ready_.store(0, std::memory_order_release);
}

// Gives 1 for a failed build or a failed file and 0 otherwise, so 0 also covers a load still under
// way. The build's flag is read first and needs no lock.
int32_t Cache::GetError() const {
    if (resourceFailed_.load(std::memory_order_acquire) != 0) return 1;
    std::lock_guard<std::mutex> hold(lock_);
    // A texture archive counts only until its textures are in: the build releases it then.
    if (HasFailed(archive_) || (texturesDone_.load() == 0 && HasFailed(textures_))) return 1;
    return 0;
}

std::string Cache::GetErrorText() const {
    std::lock_guard<std::mutex> hold(lock_);
    // The build's own text comes first because it is the more exact one: it can name the bad entry
    // or the script's error, where the others name only the file.
    if (!failure_.empty()) return failure_;
    if (HasFailed(archive_)) return MakeStageArchivePath(GetStageCode(stage_)) + " failed";
    if (HasFailed(textures_)) return MakeStageTexturePath(GetStageCode(stage_)) + " failed";
    return {};
}

const uint8_t* Cache::GetArchive(size_t* size) const {
    // Zeroed at the start so that each early return with null also reports a size of 0.
    if (size != nullptr) *size = 0;
    if (!IsReady()) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    if (!IsDone(archive_)) return nullptr;
    const int bytes = archive_->GetSize();
    if (size != nullptr) *size = bytes > 0 ? static_cast<size_t>(bytes) : 0;
    // The bytes belong to the archive request, not to the caller, and last until the cache's final
    // release.
    return static_cast<const uint8_t*>(archive_->GetData());
}

int32_t Cache::GetBuildState() const {
    std::lock_guard<std::mutex> hold(lock_);
    return resource_ != nullptr ? resource_->GetState() : kNoBuild;
}

// The lock covers only the reading of the pointer. The resource may go on using the request
// afterwards, because Release frees the archive only once the resource is gone.
Eva::IEmFile* Cache::GetArchiveRequest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return archive_;
}

Eva::IEmFile* Cache::GetTextureRequest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return textures_;
}

// ---------------------------------------------------------------------------------------------
// CacheResource (resource thread)

CacheResource::~CacheResource() {
    // Runs when the manager deletes the resource, or directly from ReleaseResource when no manager
    // runs. Setting the idle flag and signalling under the lock keeps a thread in WaitIdle from
    // missing the change between its check and its wait.
    std::lock_guard<std::mutex> hold(cache_->lock_);
    if (cache_->resource_ == this) cache_->resource_ = nullptr;
    cache_->idle_.store(1, std::memory_order_release);
    cache_->idleSignal_.notify_all();
}

// Records the reason before it raises the flag, so whoever sees the flag finds the text already
// there. The lock is dropped before the base class is told.
void CacheResource::FailBuild(int32_t error, const std::string& why) {
    {
        std::lock_guard<std::mutex> hold(cache_->lock_);
        cache_->failure_ = why;
    }
    cache_->resourceFailed_.store(1, std::memory_order_release);
    Fail(error, why);
}

bool CacheResource::CanProgress() const {
    if (cache_->cancel_.load(std::memory_order_acquire) != 0) return false;
    return BaseResource::CanProgress();
}

bool CacheResource::IsWaitingForFile() const {
    if (GetState() != kResourceLoading) return false;
    // A failed request does not count as pending, which leaves it to PollFiles to turn the failure
    // into a build error.
    const auto pending = [](Eva::IEmFile* request) {
        return request != nullptr && !IsDone(request) && !HasFailed(request);
    };
    if (pending(cache_->GetArchiveRequest())) return true;
    return cache_->texturesDone_.load(std::memory_order_acquire) == 0 &&
           pending(cache_->GetTextureRequest());
}

// Moves the build on by at most one stage of work per call. From the loaded state, one call
// registers the textures and a later one builds the stage, because texturesDone_ is read before
// either starts. A failed or cancelled step leaves ready_ at 0, so the built state is never set by
// mistake.
void CacheResource::Update() {
    Cache& cache = *cache_;
    switch (GetState()) {
        case kResourceConstructed:
            SetState(kResourceLoading);
            [[fallthrough]];
        case kResourceLoading:
            PollFiles();
            break;
        case kResourceLoaded:
            if (!IsBuildEnabled()) break;
            if (cache.IsReady() || cache.cancel_.load(std::memory_order_acquire) != 0) break;
            if (cache.texturesDone_.load(std::memory_order_acquire) == 0) {
                if (!RegisterTextures()) break;
            } else if (!BuildStage()) {
                break;
            }
            if (cache.IsReady()) SetState(kResourceBuilt);
            break;
        default:
            break;
    }
}

// Returns false only after it has failed the build; true means that the files are in or still on
// their way. The state moves to loaded once both files are there and nobody has cancelled.
bool CacheResource::PollFiles() {
    Cache& cache = *cache_;
    Eva::IEmFile* textures = nullptr;
    {
        std::lock_guard<std::mutex> hold(cache.lock_);
        // Acquire skips the texture file when the flag from an earlier build is still set, and
        // CreateResource then clears that flag. Without a request here, this build would have no
        // texture file to wait for.
        if (cache.textures_ == nullptr && cache.texturesDone_.load() == 0) cache.RequestTextures();
        textures = cache.textures_;
    }
    Eva::IEmFile* archive = cache.GetArchiveRequest();
    const std::string code =
        GetStageCode(cache.stage_) != nullptr ? GetStageCode(cache.stage_) : "";
    if (archive == nullptr || HasFailed(archive)) {
        // No request at all gives -1, and so does a failed request whose own error is 0, so a
        // failed build does not carry 0 as its error.
        const int32_t error = archive != nullptr ? archive->GetError() : -1;
        FailBuild(error != 0 ? error : -1,
                  MakeStageArchivePath(code.c_str()) + " could not be read");
        return false;
    }
    if (cache.texturesDone_.load() == 0 && (textures == nullptr || HasFailed(textures))) {
        // The build would otherwise wait for ever for textures that never come.
        const int32_t error = textures != nullptr ? textures->GetError() : -1;
        FailBuild(error != 0 ? error : -1,
                  MakeStageTexturePath(code.c_str()) + " could not be read");
        return false;
    }
    const bool texturesReady = cache.texturesDone_.load() != 0 || IsDone(textures);
    if (IsDone(archive) && texturesReady && cache.cancel_.load() == 0) SetState(kResourceLoaded);
    return true;
}

// Checks the whole archive before it adds anything, so a bad file leaves no half set of textures
// in the pool. Returns false only after failing the build; a cancelled run returns true with
// texturesDone_ still 0.
bool CacheResource::RegisterTextures() {
    Cache& cache = *cache_;
    Eva::IEmFile* textures = cache.GetTextureRequest();
    Eva::EmBundleView view;
    const auto* bytes =
        textures != nullptr ? static_cast<const uint8_t*>(textures->GetData()) : nullptr;
    const int size = textures != nullptr ? textures->GetSize() : 0;
    uint32_t bad = 0;
    if (bytes == nullptr || size <= 0 || !view.Open(bytes, static_cast<size_t>(size)) ||
        !view.CheckEntries(true, &bad)) {
        FailBuild(kBuildErrorBadArchive, MakeStageTexturePath(GetStageCode(cache.stage_)) +
                                             " is not a texture archive (entry " +
                                             std::to_string(bad) + ")");
        return false;
    }
    // Every entry is a texture bundle: anything else is another kind of file in its place (a
    // stage archive swapped with it holds scripts and models).
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        if (IsTextureBundleEntry(view, i)) continue;
        // The message names the entry when it has a name and falls back to its index, since adding
        // a null name to a string is undefined.
        const char* name = view.GetName(i);
        FailBuild(kBuildErrorBadArchive, MakeStageTexturePath(GetStageCode(cache.stage_)) +
                                             " is not a texture archive (entry " +
                                             (name != nullptr ? name : std::to_string(i)) +
                                             " is no texture bundle)");
        return false;
    }
    Unit* unit = GetStageUnit();
    TexturePool* pool = unit != nullptr ? unit->GetTexturePool() : nullptr;
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        view.GetEntry(i, &data, &length);
        if (pool != nullptr) pool->Add(view.GetName(i), data, length);
        Observe(cache.stage_, std::string("texture ") + view.GetName(i));
        // Cancelled: the entries so far stay in the pool.
        if (cache.cancel_.load(std::memory_order_acquire) != 0) return true;
    }
    // Set before the request is dropped. Acquire takes a null request with this flag at 0 to mean
    // that the textures were never asked for, and would open the file a second time.
    cache.texturesDone_.store(1, std::memory_order_release);
    std::lock_guard<std::mutex> hold(cache.lock_);
    ReleaseRequest(cache.textures_);
    return true;
}

// Sets up the stage from its archive once the textures are in the pool, as the cube map and the
// lens flare are looked up there by name. False means that the build has failed; true with ready_
// still 0 means that it was cancelled or has nothing to read yet.
bool CacheResource::BuildStage() {
    Cache& cache = *cache_;
    Eva::IEmFile* archive = cache.GetArchiveRequest();
    if (!IsDone(archive)) return true;
    const char* code = GetStageCode(cache.stage_);
    const auto* pack = static_cast<const uint8_t*>(archive->GetData());
    const size_t packSize = archive->GetSize() > 0 ? static_cast<size_t>(archive->GetSize()) : 0;
    Eva::EmBundleView view;
    uint32_t bad = 0;
    if (!view.Open(pack, packSize) || !view.CheckEntries(true, &bad)) {
        FailBuild(kBuildErrorBadArchive, MakeStageArchivePath(code) +
                                             " is not a stage archive (entry " +
                                             std::to_string(bad) + ")");
        return false;
    }
    // Such a file opens and passes the entry check like any other bundle. Without this test its
    // missing scripts would run as empty ones and the build would count as a success with nothing
    // set up.
    if (IsTextureArchive(view)) {
        FailBuild(
            kBuildErrorBadArchive,
            MakeStageArchivePath(code) + " is not a stage archive (it holds texture bundles only)");
        return false;
    }
    Unit* unit = GetStageUnit();
    if (unit != nullptr) unit->SetStagePack(pack, packSize, true);

    const std::string cubeName = std::string(code) + "_CUBE.emb";
    Eva::EmTextureList* cube = TexturePool::Find(cubeName.c_str());
    // Called with null too when the stage has no cube texture, instead of being skipped. For a
    // code "ABC" the list looked up is ABC_CUBE.emb.
    RenderParam::SetCubeMap(cube != nullptr ? cube->GetTexture(0) : nullptr);
    if (cache.cancel_.load(std::memory_order_acquire) != 0) return true;

    if (Eva::EmTextureList* flare = TexturePool::Find("LENSFLARE.emb"))
        if (unit != nullptr && unit->GetLensFlare() != nullptr)
            unit->GetLensFlare()->Setup(flare, 8, nullptr);
    if (cache.cancel_.load(std::memory_order_acquire) != 0) return true;

    // The parameter script runs to its end before the object script starts, each in a script state
    // of its own, so Lua globals do not pass from one to the other. A failure in the first keeps
    // the second from running.
    for (const char* suffix : {"_SetupParam.lua", "_SetupObj.lua"}) {
        if (!RunSetupScript((std::string(code) + suffix).c_str(), pack, packSize)) return false;
    }
    // Comes last, because this flag is what opens the archive to other threads through GetArchive
    // and lets Update move to the built state.
    cache.ready_.store(1, std::memory_order_release);
    return true;
}

// Runs one script from the archive to its end within limits on instructions, time, memory and
// resumes. It works synchronously, so the resource thread does nothing else meanwhile. An error,
// or a script left unfinished, fails the build with a text that starts with the script's name.
bool CacheResource::RunSetupScript(const char* name, const uint8_t* pack, size_t packSize) {
    auto* script = static_cast<Eva::EmLuaScript*>(
        Eva::EmCreateLuaScript(__FILE__, __LINE__, Eva::EmLuaLibraryAccess::Data));
    if (script == nullptr || script->GetState() == Eva::kEmLuaError) {
        // The state can exist and still be in error, and then it has to be released here as well.
        if (script != nullptr) script->Release();
        FailBuild(kBuildErrorNoMemory, std::string(name) + ": no memory for its script state");
        return false;
    }
    Observe(cache_->stage_, std::string("script ") + name);
    script->OpenLibraries(kStageScriptLibraries);
    RegisterScriptLibraries(script);
    uint32_t size = 0;
    const uint8_t* text = GetPackEntry(pack, packSize, name, &size);
    // A script missing from the archive runs as an empty one.
    static const char kEmpty[] = "";
    script->SetName(name);
    script->StartBuffer(text != nullptr ? reinterpret_cast<const char*>(text) : kEmpty,
                        text != nullptr ? size : 0, name);
    // One budget and one deadline for the whole script, its coroutines included: once either is
    // spent, every instruction fails, so no pcall, xpcall handler or coroutine can hold the
    // resource thread.
    script->StartLimits(static_cast<uint64_t>(ScriptInstructionLimit().load()),
                        std::chrono::milliseconds(ScriptTimeLimitMilliseconds().load()));
    Eva::EmLuaState thread;
    script->GetThread(&thread);
    int32_t resumes = 0;
    int state = script->GetState();
    // A script that yields is resumed straight away, so one that yields twice ends after 3
    // resumes. The resume limit stops a script that yields for ever while spending little of its
    // other budgets.
    while (state != Eva::kEmLuaFinished && state != Eva::kEmLuaError &&
           resumes < kSetupScriptResumeLimit) {
        state = script->Run();
        ++resumes;
        if (state != Eva::kEmLuaStarted && state != Eva::kEmLuaSuspended &&
            state != Eva::kEmLuaFinished && state != Eva::kEmLuaError)
            break;  // a state the script cannot leave (never started)
    }
    std::string why;
    const Lua::Limits* limits = script->GetLimits();
    // Lua's own memory error says nothing about the cap. The text is replaced only when the cap
    // really refused a request and the error is the memory one; a script that caught a refusal and
    // failed later for another reason keeps its own message.
    if (state == Eva::kEmLuaError && limits != nullptr && limits->memoryRefused &&
        script->GetError() == LUA_ERRMEM) {
        // The cap is in bytes, and shifting it by 20 bits gives MiB: 33554432 would read as 32.
        why = std::string(name) + ": the script needed more than its " +
              std::to_string(limits->memoryCap >> 20) + " MiB of memory";
    } else if (state == Eva::kEmLuaError) {
        // Lua leaves the error value on top of the thread's stack, but it need not be a string,
        // hence the fallback text.
        const char* message = thread.IsValid() ? thread.ToString(-1) : nullptr;
        why = std::string(name) + ": " + (message != nullptr ? message : "script error");
    } else if (state != Eva::kEmLuaFinished) {
        why = std::string(name) + ": not finished after " + std::to_string(resumes) + " resumes";
    }
    // Released only now that `why` holds a copy of the message, which lives in the script's own
    // memory.
    script->Release();
    if (!why.empty()) {
        FailBuild(kBuildErrorScript, why);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loader

Loader* Loader::GetInstance() {
    static Loader instance;
    return &instance;
}

// The resource manager is made first so that it outlives this loader, whose destructor still
// hands builds back to it at exit.
Loader::Loader() {
    ResourceManager::GetInstance();
}

Loader::~Loader() {
    Finalize();
}

// The stage last acquired, not necessarily one that is loaded: Release does not set it back.
int32_t Loader::GetCurrentStage() {
    return CurrentStage().load(std::memory_order_acquire);
}

void Loader::SetBuildObserverForTesting(std::function<void(int32_t, const std::string&)> observer) {
    BuildObserver() = std::move(observer);
}

// Zero or a negative value restores the default. RunSetupScript reads the limit as each script
// starts, so a change does not affect one that is already running.
void Loader::SetScriptInstructionLimitForTesting(int32_t limit) {
    ScriptInstructionLimit().store(limit > 0 ? limit : kSetupScriptInstructionLimit);
}

void Loader::SetScriptTimeLimitForTesting(std::chrono::milliseconds limit) {
    ScriptTimeLimitMilliseconds().store(limit.count() > 0 ? limit.count()
                                                          : kSetupScriptTimeLimit.count());
}

// Repeated calls return 0 and keep the caches there are. The caches are built in place in one raw
// block from the engine heap, which is why Finalize has to run each destructor by hand before it
// frees the block.
int32_t Loader::Initialize() {
    if (caches_ != nullptr) return 0;
    void* memory =
        Eva::EmHeap::GetInstance()->Alloc(sizeof(Cache) * kStageCacheCount, __FILE__, __LINE__);
    if (memory == nullptr) return kStageLoaderNoMemory;
    auto* caches = static_cast<Cache*>(memory);
    for (int32_t i = 0; i < kStageCacheCount; ++i) new (&caches[i]) Cache();
    caches_ = caches;
    return 0;
}

void Loader::Finalize() {
    if (caches_ == nullptr) return;
    Cache* caches = caches_;
    // Cleared first, so that lookups through GetCache give null while the caches are being
    // destroyed.
    caches_ = nullptr;
    // Each destructor forces a release and may block until the resource thread has let go of that
    // stage.
    for (int32_t i = 0; i < kStageCacheCount; ++i) caches[i].~Cache();
    Eva::EmHeap::GetInstance()->Free(caches);
}

Cache* Loader::GetCache(int32_t stage) const {
    return caches_ != nullptr && IsStage(stage) ? &caches_[stage] : nullptr;
}

// Requests of other kinds, and stages out of range, give null. The calls built on this then do
// nothing, and IsLoaded and GetError answer as if such a request were done and without error.
Cache* Loader::CacheFor(const LoadRequest& request) const {
    return request.Kind == kLoadStage ? GetCache(request.Target) : nullptr;
}

void Loader::Acquire(const LoadRequest& request) {
    Cache* cache = CacheFor(request);
    if (cache == nullptr) return;
    // Stored before the cache starts its work, so a build begun by this call already finds its own
    // stage as the current one.
    CurrentStage().store(request.Target, std::memory_order_release);
    cache->Acquire(request.Target);
}

void Loader::Release(const LoadRequest& request) {
    if (Cache* cache = CacheFor(request)) cache->Release(false);
}

// Takes one use from each cache in use, not all of them: a stage acquired twice drops to 1 and
// stays loaded.
void Loader::ReleaseAll() {
    if (caches_ == nullptr) return;
    for (int32_t i = 0; i < kStageCacheCount; ++i)
        if (caches_[i].GetUseCount() > 0) caches_[i].Release(false);
}

void Loader::Prepare(const LoadRequest& request) {
    if (Cache* cache = CacheFor(request)) cache->Prepare();
}

// A request that has no cache counts as loaded, so a caller waiting on a mixed list of requests is
// not held up by the ones this loader does not handle.
bool Loader::IsLoaded(const LoadRequest& request) {
    Cache* cache = CacheFor(request);
    return cache == nullptr || cache->IsReady();
}

int32_t Loader::GetError(const LoadRequest& request) {
    Cache* cache = CacheFor(request);
    return cache != nullptr ? cache->GetError() : 0;
}

const uint8_t* Loader::GetArchive(size_t* size, int32_t stage) const {
    Cache* cache = GetCache(stage);
    if (cache == nullptr) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    return cache->GetArchive(size);
}

// Only starts the end of the build and keeps the use count and the files; WaitIdle for the same
// stage completes it.
void Loader::EndBuild(int32_t stage) {
    if (Cache* cache = GetCache(stage)) cache->EndBuild();
}

void Loader::WaitIdle(int32_t stage) {
    if (Cache* cache = GetCache(stage)) cache->WaitIdle();
}

// A stage without a cache has nothing under way and so counts as settled.
bool Loader::IsSettled(int32_t stage) const {
    Cache* cache = GetCache(stage);
    return cache == nullptr || cache->IsSettled();
}

}  // namespace Prelk::Game::Battle::Stage
