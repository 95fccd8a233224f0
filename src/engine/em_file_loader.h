// The process-wide file loader: requests from any thread are queued as commands and served by
// the "Em File Thread" in passes of bounded size after every Wake. Requests for one path may
// share one job (one open file); completion callbacks run on the file thread. Every pool is sized
// at Initialize, so no request allocates.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/em_crc32.h"
#include "engine/em_file.h"
#include "engine/em_sync.h"
#include "engine/em_thread.h"

namespace Prelk::Eva {

class EmArchiveList;
class EmFileRequest;
struct EmDirectoryEntry;

// Argument of EmFileLoader::Initialize.
struct EmFileLoaderSettings {
    std::uint32_t jobCount = 512;
    std::uint32_t requestCount = 512;
    std::uint32_t commandCount = 512;
    std::uint32_t bytesPerPass = 0x200000;
    std::uint32_t archiveSlots = 10;
};
static_assert(sizeof(EmFileLoaderSettings) == 20);

// Completion callback of a request. Callers make it with `new` and hand it to RequestRead, which
// owns it from then on, whatever it returns: a request deletes its callback when it is released
// or reused, and RequestRead deletes it at once when no request can be made (null result). The
// caller never deletes a callback it has handed over.
class FileCallbackBase {
public:
    virtual void Invoke(EmFileRequest* request) = 0;
    virtual ~FileCallbackBase() = default;
};

template <class T>
class FileCallback : public FileCallbackBase {
public:
    using Member = void (T::*)(EmFileRequest*);
    FileCallback(T* object, Member member) : object_(object), member_(member) {}
    void Invoke(EmFileRequest* request) override {
        if (object_ != nullptr && member_ != nullptr) (object_->*member_)(request);
    }

private:
    T* object_;
    Member member_;
};

template <>
class FileCallback<void> : public FileCallbackBase {
public:
    using Function = void (*)(EmFileRequest*);
    explicit FileCallback(Function function) : function_(function) {}
    void Invoke(EmFileRequest* request) override {
        if (function_ != nullptr) function_(request);
    }

private:
    Function function_;
};

// What GetJobInfo reports of one job.
struct EmFileJobInfo {
    std::string path;
    int write = 0;
    std::uint32_t flags = 0;
    int state = 0;
    int error = 0;
    std::uint32_t size = 0;
    std::uint32_t done = 0;
};

// The handle RequestRead returns; it answers through its job.
class EmFileRequest final : public IEmFile {
public:
    EmFileRequest() = default;
    ~EmFileRequest() override;

    // Both queue the request's release (always possible: every request keeps its own command).
    int Release() override;
    int Close() override { return Release(); }
    int Load(const char*, std::uint32_t, void*, std::uint32_t) override { return 0; }
    int Save(const char*, const void*, std::uint32_t) override { return 0; }
    void* GetData() override;
    int GetSize() override;
    const char* GetPath() override { return path_; }
    int GetState() override;
    int GetError() override;

    EmFileJob* GetJob() const { return job_.load(); }
    std::uint32_t GetFlags() const { return flags_; }
    std::uint32_t GetSizeCap() const { return sizeCap_; }

private:
    friend class EmFileLoader;

    struct Command {
        int kind = 0;  // 0 read, 1 write, 2 release
        EmFileRequest* request = nullptr;
        Command* previous = nullptr;
        Command* next = nullptr;
    };

    void ResetFields();
    void SetCallback(FileCallbackBase* callback);

    std::atomic<EmFileJob*> job_{nullptr};  // set by the file thread, polled by owners
    char path_[kEmFilePathSize] = {};
    std::uint32_t flags_ = kEmFileClosedFlags;
    void* buffer_ = nullptr;
    std::uint32_t bufferSize_ = 0;
    std::uint32_t sizeCap_ = 0;  // the largest data the reader accepts
    int inUse_ = 0;
    bool active_ = false;  // in the active list
    bool released_ = false;
    EmFileRequest* previous_ = nullptr;
    EmFileRequest* next_ = nullptr;
    FileCallbackBase* callback_ = nullptr;
    // The callback being invoked, and one that was replaced during its own Invoke (a callback
    // that releases its request): deleted once Invoke has returned.
    FileCallbackBase* invoking_ = nullptr;
    FileCallbackBase* orphan_ = nullptr;
    EmCriticalSection lock_;
    Command releaseCommand_;
};

class EmFileLoader {
public:
    using Command = EmFileRequest::Command;

    static EmFileLoader* GetInstance();
    // Null selects the built-in settings. Errors land in the last error.
    static void Initialize(const EmFileLoaderSettings* settings);
    static void Shutdown();

    virtual void Wake();
    // Whether a pass has something to do: a command queued or a request on the active list
    // (reading, waiting for a job, or held back by a pause).
    bool HasWork() const { return activeCount_.load() > 0 || commandsQueued_.load(); }
    // Wake, only when there is work: the game's frame end calls this, so a loader with nothing
    // to read costs no thread switch a frame. Work queued after the check waits one frame.
    void WakeIfBusy() {
        if (HasWork()) Wake();
    }
    virtual void SetPaused(int paused);
    virtual int GetPaused();
    // Queues a read; null for an empty path, before Initialize, or when no request or command is
    // free. The request is served after the next Wake. The callback (may be null) passes to the
    // loader in every case: the request owns it, and a null result has already deleted it.
    // `sizeCap` is the largest data the reader accepts (0: the cap of the path's kind of file);
    // a file stating more fails with -5 before its data is allocated.
    virtual EmFileRequest* RequestRead(const char* path, std::uint32_t flags, void* buffer,
                                       std::uint32_t bufferSize, FileCallbackBase* callback,
                                       std::uint32_t sizeCap = 0);
    virtual EmFileRequest* RequestWrite(const char* path, const void* data, std::uint32_t size,
                                        std::uint32_t flags);
    // A read whose completion does nothing: for files that are only warmed ahead of their use,
    // and whose state the caller polls.
    EmFileRequest* RequestWithoutCallback(const char* path, std::uint32_t flags);
    virtual int Release(EmFileRequest* request);
    virtual int GetJobsInUse() { return jobsInUse_; }
    virtual int GetJobCapacity() { return jobCapacity_; }
    virtual int GetRequestsInUse() { return requestsInUse_; }
    virtual int GetRequestCapacity() { return requestCapacity_; }
    virtual int GetCommandsInUse() { return commandsInUse_; }
    virtual int GetCommandCapacity() { return commandCapacity_; }
    virtual int IsInitialized() { return initialized_.load(); }
    virtual void ScanDirectory(const char* folder, std::vector<EmDirectoryEntry>& out);
    virtual int HasError() { return lastError_.load() != 0; }
    virtual int GetError() { return lastError_.load(); }
    virtual void ClearError() { lastError_.store(0); }
    virtual std::string GetErrorPath();
    virtual void MountArchive(const char* archivePath, const char* mountPrefix);
    virtual void UnmountArchive(const char* archivePath);
    virtual void RecountBytes();
    virtual std::uint32_t GetBytesDone() { return bytesDone_.load(); }
    virtual std::uint32_t GetBytesTotal() { return bytesTotal_.load(); }
    virtual ~EmFileLoader();

    EmFileJobInfo* GetJobInfo(EmFileJobInfo* out, int index);
    EmArchiveList* GetArchiveList() { return archives_; }

    // Records a failure as the loader's last error (synchronous loads and the file thread).
    void SetError(int error, const char* path);

    // Passes the file thread has finished; WaitForPasses blocks until at least `count` are done
    // (for callers that must know a Wake has been served, such as tests and tools).
    std::uint64_t GetPassCount() const { return passes_.load(); }
    void WaitForPasses(std::uint64_t count);

    EmFileLoader(const EmFileLoader&) = delete;
    EmFileLoader& operator=(const EmFileLoader&) = delete;

private:
    friend class EmFileRequest;

    EmFileLoader();

    void InitializeImpl(const EmFileLoaderSettings* settings);
    void ShutdownImpl();
    void FreePools();
    // Frees the six pool arrays (constructed or not) and forgets them.
    void FreeArrays();
    std::int32_t Pass(EmThreadRunRecord* record);
    void ProcessCommand(Command* command);
    void AttachJob(EmFileRequest* request);
    void InsertActive(EmFileRequest* request);
    void UnlinkActive(EmFileRequest* request);
    void ReleaseJob(EmFileJob* job);
    void ReturnRequest(EmFileRequest* request);
    void Complete(EmFileRequest* request);
    Command* TakeCommand();
    void PushCommand(Command* node);
    void QueueCommand(Command* node);
    EmFileRequest* TakeRequest();
    EmFileRequest* QueueRequest(int kind, const char* path, std::uint32_t flags, void* buffer,
                                std::uint32_t size, FileCallbackBase* callback,
                                std::uint32_t sizeCap = 0);

    EmFileJob* jobs_ = nullptr;
    EmFileJob** freeJobs_ = nullptr;
    EmFileRequest* requests_ = nullptr;
    EmFileRequest** requestRing_ = nullptr;
    std::uint32_t ringRead_ = 0;
    std::uint32_t ringWrite_ = 0;
    Command* commands_ = nullptr;
    Command** freeCommands_ = nullptr;

    std::atomic<int> jobsInUse_{0};
    int jobCapacity_ = 0;
    std::atomic<int> requestsInUse_{0};
    int requestCapacity_ = 0;
    std::atomic<int> commandsInUse_{0};
    int commandCapacity_ = 0;

    EmFileRequest* firstActive_ = nullptr;
    EmFileRequest* lastActive_ = nullptr;
    Command* oldestCommand_ = nullptr;
    Command* newestCommand_ = nullptr;
    // Mirrors of the two lists for HasWork, read without their locks.
    std::atomic<int> activeCount_{0};
    std::atomic<bool> commandsQueued_{false};

    std::atomic<int> initialized_{0};
    std::atomic<int> paused_{0};
    std::uint32_t bytesPerPass_ = 0x200000;
    std::atomic<std::uint32_t> bytesTotal_{0};
    std::atomic<std::uint32_t> bytesDone_{0};
    std::atomic<int> lastError_{0};
    std::mutex errorPathLock_;
    std::string lastErrorPath_;

    EmArchiveList* archives_ = nullptr;
    EmThread* thread_ = nullptr;
    EmEvent wake_;
    EmCriticalSection jobLock_;
    EmCriticalSection ringLock_;
    EmCriticalSection commandLock_;
    EmCriticalSection activeLock_;
    EmCriticalSection queueLock_;

    std::atomic<std::uint64_t> passes_{0};
    std::mutex passLock_;
    std::condition_variable passDone_;
};

// Queues a read into a buffer of the loader's own and wakes the loader for it; null as RequestRead
// gives it. What resources and cue sheets request their files with.
EmFileRequest* EmRequestRead(const char* path, std::uint32_t flags);

}  // namespace Prelk::Eva
