// The stage loader: one cache per stage that requests the stage archive and its texture archive,
// counts the requests that want the stage and, through a cache resource stepped on the resource
// thread, registers the stage's textures and runs the stage's two set-up scripts.
//
// Every failure ends the build instead of waiting: a failed archive or texture archive, a faulty
// archive (entries or names outside it), a set-up script that raises an error or is not finished
// after kSetupScriptResumeLimit resumes, or one that runs more than kSetupScriptInstructionLimit
// instructions or kSetupScriptTimeLimit of processor time. The main thread waits for a build to
// end on the cache's idle signal, which the cache resource's destructor gives.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "battle/resource/battle_resource.h"
#include "battle/resource/loader_traverser.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::Game::Battle::Stage {

inline constexpr int32_t kStageCacheCount = 30;
inline constexpr uint32_t kStageTextureFileFlags = 0x4001;
inline constexpr uint32_t kStageArchiveFileFlags = 0x6001;
// A set-up script may yield, but must finish within this many resumes.
inline constexpr int32_t kSetupScriptResumeLimit = 256;
// ... and within this many Lua instructions in all, so a loop cannot hold the resource thread.
inline constexpr int32_t kSetupScriptInstructionLimit = 10'000'000;
// ... and within this much processor time, however its time goes (work in the string library's
// C code, where no instruction is counted, included).
inline constexpr std::chrono::milliseconds kSetupScriptTimeLimit{2000};
// Initialize's result when the caches cannot be allocated.
inline constexpr int32_t kStageLoaderNoMemory = -5;

// The stage files' paths for a stage code.
std::string MakeStageArchivePath(const char* code);
std::string MakeStageTexturePath(const char* code);

class Cache;

// The build of one stage, stepped by the resource manager's thread.
class CacheResource final : public BaseResource {
public:
    explicit CacheResource(Cache* cache) : cache_(cache) {}
    // Tells the cache it is idle.
    ~CacheResource() override;
    void Update() override;
    bool CanProgress() const override;
    // In state 1 while the stage archive or its textures are still on their way.
    bool IsWaitingForFile() const override;
    std::string GetPath() const override { return "Stage Resource"; }

private:
    // Fails the resource and the cache with the reason.
    void FailBuild(int32_t error, const std::string& why);
    // Each returns false after failing the resource.
    bool PollFiles();
    bool RegisterTextures();
    bool BuildStage();
    bool RunSetupScript(const char* name, const uint8_t* pack, size_t packSize);

    Cache* cache_;
};

class Cache {
public:
    Cache() = default;
    // A release with the count ignored.
    virtual ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // One more use of the stage: requests what is missing and starts a build when idle.
    void Acquire(int32_t stage);
    // One use less (all of them with force); at 0 the build ends and the files go.
    void Release(bool force);
    // Creates the build when the archive is requested but no build exists, then allows it.
    void Prepare();
    // Makes a running build stop at its next check and hands its resource back.
    void EndBuild();
    // Blocks until no build is alive, then clears the cancel, textures-done and ready flags.
    // Returns at once, changing nothing, while a build that was not ended is held.
    void WaitIdle();

    bool IsReady() const { return ready_.load(std::memory_order_acquire) != 0; }
    bool IsIdle() const { return idle_.load(std::memory_order_acquire) != 0; }
    bool IsSettled() const { return IsReady() || IsIdle(); }
    // 1 when the archive or the texture archive failed or the build failed; else 0.
    int32_t GetError() const;
    // What failed, when GetError is 1.
    std::string GetErrorText() const;
    int32_t GetUseCount() const { return useCount_; }
    int32_t GetStage() const { return stage_; }
    // The archive's bytes once the stage is ready; null otherwise.
    const uint8_t* GetArchive(size_t* size) const;
    // The state of the current build's resource; kNoBuild without one.
    static constexpr int32_t kNoBuild = -2;
    int32_t GetBuildState() const;

private:
    friend class CacheResource;

    void RequestTextures();  // under lock_
    void CreateResource();   // under lock_
    void ReleaseResource();
    Eva::IEmFile* GetArchiveRequest() const;
    Eva::IEmFile* GetTextureRequest() const;

    // Main thread only.
    int32_t useCount_ = 0;
    int32_t stage_ = -1;

    std::atomic<int32_t> cancel_{0};
    std::atomic<int32_t> idle_{1};
    std::atomic<int32_t> texturesDone_{0};
    std::atomic<int32_t> ready_{0};
    std::atomic<int32_t> resourceFailed_{0};

    // Guards the two file requests and the resource pointer, which both threads change (the
    // build releases and re-requests the texture archive; the resource forgets itself when
    // deleted), and carries the idle signal.
    mutable std::mutex lock_;
    std::condition_variable idleSignal_;
    Eva::IEmFile* archive_ = nullptr;
    Eva::IEmFile* textures_ = nullptr;
    CacheResource* resource_ = nullptr;
    std::string failure_;
};

class Loader final : public ILoader {
public:
    static Loader* GetInstance();

    // The stage most recently acquired; -1 before any.
    static int32_t GetCurrentStage();

    int32_t Initialize() override;
    void Finalize() override;
    void Acquire(const LoadRequest& request) override;
    void Release(const LoadRequest& request) override;
    void ReleaseAll() override;
    void Prepare(const LoadRequest& request) override;
    bool IsLoaded(const LoadRequest& request) override;
    int32_t GetError(const LoadRequest& request) override;

    // The stage unit's operations; stages outside 0..29 are ignored.
    const uint8_t* GetArchive(size_t* size, int32_t stage) const;
    void EndBuild(int32_t stage);
    void WaitIdle(int32_t stage);
    // Ready or idle (true for an ignored stage).
    bool IsSettled(int32_t stage) const;

    // Inspection; null before Initialize or for an ignored stage.
    Cache* GetCache(int32_t stage) const;

    // Tests: called on the resource thread after each texture entry is registered ("texture "
    // and its name) and before each set-up script runs ("script " and its name).
    static void SetBuildObserverForTesting(
        std::function<void(int32_t stage, const std::string& step)> observer);
    // Tests and fuzzing: the instruction budget of each set-up script (0 restores
    // kSetupScriptInstructionLimit), so that endless scripts cost little.
    static void SetScriptInstructionLimitForTesting(int32_t limit);
    // Tests: the processor time of each set-up script (0 restores kSetupScriptTimeLimit).
    static void SetScriptTimeLimitForTesting(std::chrono::milliseconds limit);

private:
    Loader();
    ~Loader() override;
    Cache* CacheFor(const LoadRequest& request) const;

    Cache* caches_ = nullptr;
};

}  // namespace Prelk::Game::Battle::Stage
