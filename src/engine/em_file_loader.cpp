// The file loader: request, job and command pools, the command queue, the active list ordered by
// queue class, and the file thread's budgeted passes.
#include "engine/em_file_loader.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "engine/em_archive.h"
#include "engine/em_file_size_caps.h"
#include "engine/em_file_system.h"
#include "engine/em_heap.h"

namespace Prelk::Eva {
namespace {

// Only the low 16 bits of a caller's read flags are kept; RequestRead drops the rest before they
// reach a job.
constexpr std::uint32_t kRequestFlagMask = 0xFFFF;
constexpr char kThreadName[] = "Em File Thread";

// Returns raw storage with no objects in it. InitializeImpl constructs the elements in place, and
// FreePools must run the destructors of jobs and requests by hand before the memory goes back.
template <class T>
T* AllocArray(std::uint32_t count) {
    return static_cast<T*>(EmHeap::GetInstance()->Alloc(sizeof(T) * count, "EmFileLoader", -1));
}

// Lowers the counter without wrapping below zero: 100 minus 150 gives 0, not a huge unsigned
// value. When another thread changes the counter in between, the failed exchange reloads current
// and the result is worked out again.
void SubtractSaturating(std::atomic<std::uint32_t>& counter, std::uint32_t value) {
    std::uint32_t current = counter.load();
    while (!counter.compare_exchange_weak(current, current > value ? current - value : 0)) {
    }
}

}  // namespace

// --- EmFileRequest ---------------------------------------------------------------------------

EmFileRequest::~EmFileRequest() {
    delete callback_;
}

// Prepares a request for the free ring. The job pointer is only forgotten here, so ProcessCommand
// has to give the job back first. released_ is left alone and cleared by TakeRequest.
void EmFileRequest::ResetFields() {
    job_ = nullptr;
    path_[0] = '\0';
    flags_ = kEmFileClosedFlags;
    buffer_ = nullptr;
    bufferSize_ = 0;
    sizeCap_ = 0;
    inUse_ = 0;
    active_ = false;
    previous_ = nullptr;
    next_ = nullptr;
    SetCallback(nullptr);
}

// Replaces and deletes the old callback. Complete holds the same lock during Invoke, so a release
// from another thread waits here until a running callback has returned. A callback that releases
// its own request re-enters the lock on the file thread, so the lock must allow that.
void EmFileRequest::SetCallback(FileCallbackBase* callback) {
    EmScopedLock hold(&lock_);
    FileCallbackBase* old = callback_;
    callback_ = callback;
    if (old == nullptr || old == callback) return;
    // The old callback is executing right now, further up this thread's stack. Deleting it would
    // destroy the object under its own Invoke, so it is parked for Complete to delete.
    if (old == invoking_)
        orphan_ = old;
    else
        delete old;
}

int EmFileRequest::Release() {
    // A second release returns 0. This also keeps the request's single embedded command from being
    // queued twice, which would corrupt the links of the command queue.
    if (inUse_ == 0 || released_) return 0;
    // From here on no completion is reported, even when the file thread is just finishing it.
    SetCallback(nullptr);
    released_ = true;
    releaseCommand_.kind = 2;
    releaseCommand_.request = this;
    // Only queues the release and does not wake the thread. The job and the request stay taken
    // until a later pass processes the command.
    EmFileLoader::GetInstance()->QueueCommand(&releaseCommand_);
    return 1;
}

// The job pointer is loaded once, so the null test and the call use the same value even if the
// file thread changes job_ in between. Null means that no job is attached yet or that the release
// has been processed.
void* EmFileRequest::GetData() {
    EmFileJob* job = job_.load();
    return job != nullptr ? job->GetData() : nullptr;
}
int EmFileRequest::GetSize() {
    EmFileJob* job = job_.load();
    // With no job the size is -1, which a caller can tell apart from an empty file's 0.
    return job != nullptr ? job->GetSize() : -1;
}
int EmFileRequest::GetState() {
    EmFileJob* job = job_.load();
    return job != nullptr ? job->GetState() : 0;
}
int EmFileRequest::GetError() {
    EmFileJob* job = job_.load();
    return job != nullptr ? job->GetError() : 0;
}

// --- EmFileLoader: set-up --------------------------------------------------------------------

EmFileLoader::EmFileLoader() = default;

EmFileLoader::~EmFileLoader() {
    ShutdownImpl();
}

EmFileLoader* EmFileLoader::GetInstance() {
    static EmFileLoader instance;
    return &instance;
}

// Unlike RequestRead, this also wakes the file thread, so the read starts without waiting for
// someone else's Wake.
EmFileRequest* EmRequestRead(const char* path, std::uint32_t flags) {
    EmFileLoader* loader = EmFileLoader::GetInstance();
    EmFileRequest* request = loader->RequestRead(path, flags, nullptr, 0, nullptr);
    if (request != nullptr) loader->Wake();
    return request;
}

EmFileRequest* EmFileLoader::RequestWithoutCallback(const char* path, std::uint32_t flags) {
    // The callback object exists but holds a null function, which its Invoke skips. The caller
    // still has to wake the loader, poll the state and release the request.
    return RequestRead(path, flags, nullptr, 0, new FileCallback<void>(nullptr));
}

void EmFileLoader::Initialize(const EmFileLoaderSettings* settings) {
    GetInstance()->InitializeImpl(settings);
}

void EmFileLoader::Shutdown() {
    GetInstance()->ShutdownImpl();
}

void EmFileLoader::InitializeImpl(const EmFileLoaderSettings* settings) {
    // A second Initialize without a Shutdown in between changes nothing, and its settings are
    // ignored.
    if (initialized_.load()) return;
    EmSetBaseFolder(nullptr);
    const EmFileLoaderSettings defaults;
    const EmFileLoaderSettings& s = settings != nullptr ? *settings : defaults;
    // Pool counts of 0 are raised to 1, which keeps the ring's modulo from dividing by zero.
    // bytesPerPass is taken as given and must be above zero, since Pass steps jobs only while its
    // byte sum is below it.
    const std::uint32_t jobs = s.jobCount > 0 ? s.jobCount : 1;
    const std::uint32_t requests = s.requestCount > 0 ? s.requestCount : 1;
    const std::uint32_t commands = s.commandCount > 0 ? s.commandCount : 1;
    bytesPerPass_ = s.bytesPerPass;

    jobs_ = AllocArray<EmFileJob>(jobs);
    freeJobs_ = AllocArray<EmFileJob*>(jobs);
    requests_ = AllocArray<EmFileRequest>(requests);
    requestRing_ = AllocArray<EmFileRequest*>(requests);
    commands_ = AllocArray<Command>(commands);
    freeCommands_ = AllocArray<Command*>(commands);
    // Nothing has been constructed yet, so a partial failure only has to return the raw arrays.
    // initialized_ stays 0, and later requests get null.
    if (!jobs_ || !freeJobs_ || !requests_ || !requestRing_ || !commands_ || !freeCommands_) {
        FreeArrays();
        lastError_.store(kEmFileErrorNoMemory);
        return;
    }
    // Every free list starts full, with entry i pointing at element i. The in-use counts of zero
    // set below rely on that.
    for (std::uint32_t i = 0; i < jobs; ++i) freeJobs_[i] = new (&jobs_[i]) EmFileJob;
    for (std::uint32_t i = 0; i < requests; ++i)
        requestRing_[i] = new (&requests_[i]) EmFileRequest;
    for (std::uint32_t i = 0; i < commands; ++i) freeCommands_[i] = new (&commands_[i]) Command;
    jobCapacity_ = static_cast<int>(jobs);
    requestCapacity_ = static_cast<int>(requests);
    commandCapacity_ = static_cast<int>(commands);
    jobsInUse_ = 0;
    requestsInUse_ = 0;
    commandsInUse_ = 0;
    ringRead_ = 0;
    ringWrite_ = 0;
    firstActive_ = lastActive_ = nullptr;
    oldestCommand_ = newestCommand_ = nullptr;
    activeCount_.store(0);
    commandsQueued_.store(false);
    bytesTotal_ = 0;
    bytesDone_ = 0;
    lastError_ = 0;
    paused_ = 0;
    // Must be set before the thread starts, because Pass ends the thread as soon as it finds this
    // flag at 0.
    initialized_ = 1;

    archives_ = new EmArchiveList(static_cast<int>(s.archiveSlots));
    EmSetArchiveList(archives_);

    // The event has to exist before the thread does, since the first Pass waits on it.
    wake_.Create();
    thread_ = EmThread::Create(nullptr, -1);
    EmThreadDesc desc;
    desc.body = new EmThreadFunc<EmFileLoader>(this, &EmFileLoader::Pass);
    desc.name = kThreadName;
    if (thread_ == nullptr || !thread_->Start(&desc)) {
        // The thread has not taken the body over when Start fails, so it is deleted here.
        delete desc.body;
        lastError_.store(kEmFileErrorFailed);
        ShutdownImpl();
    }
}

void EmFileLoader::ShutdownImpl() {
    // The exchange lets one caller through, so an explicit Shutdown followed by the destructor
    // tears down once. It also stops new requests and tells Pass to end.
    if (!initialized_.exchange(0)) return;
    if (thread_ != nullptr) {
        Wake();
        // The thread looks at the cleared flag only at the start of a Pass and may be asleep in
        // its wait, so it is woken repeatedly until it has stopped. Reads still unfinished are
        // abandoned.
        while (!thread_->IsStopped()) {
            EmSleep(0);
            Wake();
        }
        thread_->Stop();
        thread_->Release();
        thread_ = nullptr;
    }
    {
        // Taking the lock before notifying closes a gap: a waiter that saw the loader still
        // initialized is by now really waiting and cannot miss the call.
        std::lock_guard<std::mutex> hold(passLock_);
        passDone_.notify_all();
    }
    // Safe only after the thread has stopped, as Pass uses these arrays. Every request handle
    // still held by a caller is dangling from here on, and remaining callbacks are deleted with
    // their requests.
    FreePools();
    // The shared pointer is cleared before the list it points to is deleted.
    EmSetArchiveList(nullptr);
    delete archives_;
    archives_ = nullptr;
    wake_.Close();
    EmSetBaseFolder(nullptr);
}

void EmFileLoader::FreeArrays() {
    EmHeap* heap = EmHeap::GetInstance();
    heap->Free(jobs_);
    heap->Free(freeJobs_);
    heap->Free(requests_);
    heap->Free(requestRing_);
    heap->Free(commands_);
    heap->Free(freeCommands_);
    jobs_ = nullptr;
    freeJobs_ = nullptr;
    requests_ = nullptr;
    requestRing_ = nullptr;
    commands_ = nullptr;
    freeCommands_ = nullptr;
}

void EmFileLoader::FreePools() {
    // The capacities say how many objects were constructed. Commands hold only plain values and
    // pointers, so they need no destructor call.
    for (int i = 0; i < jobCapacity_; ++i) jobs_[i].~EmFileJob();
    for (int i = 0; i < requestCapacity_; ++i) requests_[i].~EmFileRequest();
    FreeArrays();
    jobCapacity_ = requestCapacity_ = commandCapacity_ = 0;
    jobsInUse_ = requestsInUse_ = commandsInUse_ = 0;
    firstActive_ = lastActive_ = nullptr;
    oldestCommand_ = newestCommand_ = nullptr;
    activeCount_.store(0);
    commandsQueued_.store(false);
}

// --- Requests from any thread ----------------------------------------------------------------

void EmFileLoader::Wake() {
    wake_.Set();
}
void EmFileLoader::SetPaused(int paused) {
    // Pass reads this between jobs, so a step already running finishes. Commands are still
    // processed during a pause: requests get jobs and releases are served. Clearing the pause does
    // not wake the thread.
    paused_.store(paused);
}
int EmFileLoader::GetPaused() {
    return paused_.load();
}

// Free requests form a ring, taken at ringRead_ and returned at ringWrite_, so the one returned
// longest ago is reused first. With 512 requests, index 511 is followed by 0. The in-use count
// tells an empty ring from a full one, since both have equal indices.
EmFileRequest* EmFileLoader::TakeRequest() {
    EmScopedLock hold(&ringLock_);
    if (requestsInUse_ >= requestCapacity_) return nullptr;
    EmFileRequest* request = requestRing_[ringRead_];
    ringRead_ = (ringRead_ + 1) % static_cast<std::uint32_t>(requestCapacity_);
    ++requestsInUse_;
    request->inUse_ = 1;
    request->released_ = false;
    return request;
}

EmFileLoader::Command* EmFileLoader::TakeCommand() {
    EmScopedLock hold(&commandLock_);
    if (commandsInUse_ >= commandCapacity_) return nullptr;
    // freeCommands_ is a stack whose free entries start at index commandsInUse_. With 3 in use,
    // slot 3 is taken and the count becomes 4; the next PushCommand lowers it to 3 and writes its
    // node there. The job pool works the same way.
    Command* node = freeCommands_[commandsInUse_];
    ++commandsInUse_;
    return node;
}

void EmFileLoader::PushCommand(Command* node) {
    EmScopedLock hold(&commandLock_);
    --commandsInUse_;
    freeCommands_[commandsInUse_] = node;
}

// Appends at the newest end, so commands are served in order of arrival and a request's release
// always follows its read or write. The thread is not woken, which lets callers queue several
// requests for one Wake.
void EmFileLoader::QueueCommand(Command* node) {
    EmScopedLock hold(&queueLock_);
    node->next = nullptr;
    node->previous = newestCommand_;
    if (newestCommand_ != nullptr)
        newestCommand_->next = node;
    else
        oldestCommand_ = node;
    newestCommand_ = node;
    commandsQueued_.store(true);
}

void EmFileLoader::ReturnRequest(EmFileRequest* request) {
    // The fields are cleared before the request enters the ring, because another thread may take
    // it the moment the ring lock is dropped.
    request->ResetFields();
    EmScopedLock hold(&ringLock_);
    requestRing_[ringWrite_] = request;
    ringWrite_ = (ringWrite_ + 1) % static_cast<std::uint32_t>(requestCapacity_);
    --requestsInUse_;
}

EmFileRequest* EmFileLoader::QueueRequest(int kind, const char* path, std::uint32_t flags,
                                          void* buffer, std::uint32_t size,
                                          FileCallbackBase* callback, std::uint32_t sizeCap) {
    // The callback is ours from the call on: when no request can be made it is deleted here.
    if (!initialized_.load()) {
        delete callback;
        return nullptr;
    }
    EmFileRequest* request = TakeRequest();
    if (request == nullptr) {
        delete callback;
        return nullptr;
    }
    Command* node = TakeCommand();
    if (node == nullptr) {
        // The callback is not attached to the request yet, so returning the request does not
        // delete it and the next line does so exactly once.
        ReturnRequest(request);
        delete callback;
        return nullptr;
    }
    EmNormalizePath(request->path_, path != nullptr ? path : "");
    request->flags_ = flags;
    request->buffer_ = buffer;
    request->bufferSize_ = size;
    // A cap of 0 selects the default for the path, not unlimited size. The lookup uses the
    // normalized path, so it has to come after the normalization.
    request->sizeCap_ = sizeCap != 0 ? sizeCap : EmFileSizeCapFor(request->path_);
    request->SetCallback(callback);
    node->kind = kind;
    node->request = request;
    // Must come last: once queued, the file thread may read the request at any moment.
    QueueCommand(node);
    return request;
}

EmFileRequest* EmFileLoader::RequestRead(const char* path, std::uint32_t flags, void* buffer,
                                         std::uint32_t bufferSize, FileCallbackBase* callback,
                                         std::uint32_t sizeCap) {
    if (path == nullptr || path[0] == '\0') {
        delete callback;
        return nullptr;
    }
    flags &= kRequestFlagMask;
    // With all buffer-mode bits set at once, the field is cleared and the request continues with
    // none of them.
    if ((flags & kEmFileBufferModeMask) == kEmFileBufferModeMask) flags &= ~kEmFileBufferModeMask;
    return QueueRequest(0, path, flags, buffer, bufferSize, callback, sizeCap);
}

EmFileRequest* EmFileLoader::RequestWrite(const char* path, const void* data, std::uint32_t size,
                                          std::uint32_t flags) {
    // Only the queue class survives from the caller's flags; the mode is forced to write. The file
    // thread picks up the data pointer in a later pass, so the data must stay valid after this
    // call returns.
    return QueueRequest(1, path, (flags & kEmFileQueueMask) | kEmFileModeWrite,
                        const_cast<void*>(data), size, nullptr);
}

int EmFileLoader::Release(EmFileRequest* request) {
    return request != nullptr ? request->Release() : 0;
}

// --- The file thread -------------------------------------------------------------------------

std::int32_t EmFileLoader::Pass(EmThreadRunRecord* record) {
    // Returning 1 ends the thread and 0 asks for another pass. The test comes before the wait, so
    // a shutdown seen here does not need another Wake.
    if (!initialized_.load() || record->stopRequested.load()) return 1;
    wake_.WaitAndReset();

    Command* node = nullptr;
    {
        // Takes the whole queue in one step and leaves it empty. Commands queued while this batch
        // runs, for example by a completion callback, wait for the next pass.
        EmScopedLock hold(&queueLock_);
        node = oldestCommand_;
        oldestCommand_ = newestCommand_ = nullptr;
        commandsQueued_.store(false);
    }
    while (node != nullptr) {
        // Read before processing, because afterwards the node may be back in the pool or its
        // request handed to another thread, and its links overwritten.
        Command* next = node->next;
        ProcessCommand(node);
        node = next;
    }

    {
        // Held for the whole reading loop, callbacks included, so RecountBytes on another thread
        // waits until the loop ends.
        EmScopedLock hold(&activeLock_);
        std::uint32_t sum = 0;
        EmFileRequest* request = firstActive_;
        while (request != nullptr && sum < bytesPerPass_ && paused_.load() == 0 &&
               initialized_.load()) {
            AttachJob(request);
            EmFileJob* job = request->job_.load();
            if (job == nullptr) break;  // requests wait in list order for a free job
            std::uint32_t processed = 0;
            // A job gets only what is left of the pass budget. With a budget of 2,097,152 bytes
            // and 1,500,000 already read, the next job may process 597,152. Whatever remains
            // unread needs another Wake.
            const int state = job->Step(bytesPerPass_ - sum, &processed);
            sum += processed;
            // Each request sharing the job added the full size to bytesTotal_, so progress counts
            // once per reference: 400 bytes read for two requests add 800.
            bytesDone_ += processed * static_cast<std::uint32_t>(job->GetReferenceCount());
            if (state == kEmFileStateFailed) {
                // Quiet requests still fail and complete, but leave the loader's last error
                // untouched.
                if ((job->GetFlags() & kEmFileQuiet) == 0)
                    SetError(job->GetError(), request->path_);
                // A failure is final: the request leaves the list and its owner is told.
                EmFileRequest* next = request->next_;
                job->CloseStream();
                Complete(request);
                request = next;
            } else if (state == kEmFileStateComplete) {
                job->CloseStream();
                Complete(request);
                // Starts again at the head, so unfinished requests nearer the front get another
                // turn at the remaining budget.
                request = firstActive_;
            } else {
                request = request->next_;
            }
        }
    }

    {
        std::lock_guard<std::mutex> hold(passLock_);
        // Counted under the lock so that a thread between its test and its wait in WaitForPasses
        // cannot miss the notification.
        ++passes_;
    }
    passDone_.notify_all();
    return 0;
}

void EmFileLoader::WaitForPasses(std::uint64_t count) {
    std::unique_lock<std::mutex> hold(passLock_);
    // The count is a running total that Initialize does not reset: with 7 passes done, waiting for
    // 8 returns after the next one. A shutdown also ends the wait, so returning does not prove the
    // count was reached. Calling this from a completion callback would block the very pass it
    // waits for.
    passDone_.wait(hold, [&] { return passes_.load() >= count || !initialized_.load(); });
}

// Runs for failures as well as successes, so a callback has to look at the request's state. The
// caller holds activeLock_. The job stays attached, keeping its data readable, until the request
// is released.
void EmFileLoader::Complete(EmFileRequest* request) {
    UnlinkActive(request);
    EmScopedLock hold(&request->lock_);
    FileCallbackBase* callback = request->callback_;
    if (callback == nullptr) return;
    request->invoking_ = callback;
    // The request stays valid even if the callback releases it, since that only queues a command
    // which this same thread processes in a later pass.
    callback->Invoke(request);
    request->invoking_ = nullptr;
    if (request->orphan_ == callback) {
        request->orphan_ = nullptr;
        delete callback;
    }
}

void EmFileLoader::ProcessCommand(Command* node) {
    EmFileRequest* request = node->request;
    if (node->kind == 2) {
        {
            EmScopedLock hold(&activeLock_);
            if (EmFileJob* job = request->job_.load()) {
                ReleaseJob(job);
                request->job_ = nullptr;
            }
            if (request->active_) UnlinkActive(request);
        }
        // Comes last because the command node lives inside the request, which another thread may
        // reuse as soon as it is in the ring.
        ReturnRequest(request);
        return;  // the release command belongs to the request, not to the pool
    }
    {
        EmScopedLock hold(&activeLock_);
        // Jobs are handed out as commands arrive. If none is free, the request still joins the
        // active list, and Pass tries again for it there.
        AttachJob(request);
        InsertActive(request);
    }
    PushCommand(node);
}

void EmFileLoader::AttachJob(EmFileRequest* request) {
    // Pass calls this for each request it visits, so a request that already has a job ends here.
    if (EmFileJob* job = request->job_.load()) {
        const int state = job->GetState();
        if (state == kEmFileStateReady || state == kEmFileStateBusy) job->Reopen();
        return;
    }
    const bool writing = (request->flags_ & kEmFileModeMask) == kEmFileModeWrite;
    EmFileJob* job = nullptr;
    {
        EmScopedLock hold(&jobLock_);
        if (!writing && (request->flags_ & kEmFileShare) != 0) {
            for (int i = 0; i < jobCapacity_; ++i) {
                EmFileJob& candidate = jobs_[i];
                // A job is shared only if it is in use, was itself opened for sharing, reads, has
                // not failed and fits this reader's size cap. A reader with a smaller cap gets its
                // own job instead, as does a retry after a failure. Paths match without regard to
                // case.
                if (candidate.GetReferenceCount() > 0 && (candidate.GetFlags() & kEmFileShare) &&
                    (candidate.GetFlags() & kEmFileModeMask) == kEmFileModeRead &&
                    candidate.GetState() != kEmFileStateFailed &&
                    candidate.GetRawSize() <= request->sizeCap_ &&
                    strcasecmp(candidate.GetPath(), request->path_) == 0) {
                    candidate.AddReference();
                    request->job_ = &candidate;
                    bytesTotal_ += candidate.GetRawSize();
                    bytesDone_ += candidate.GetDone();
                    return;
                }
            }
        }
        // Leaves job_ null, which callers read as no job free. Finished requests hold their jobs
        // until released, so releases are what refill this pool.
        if (jobsInUse_ >= jobCapacity_) return;
        job = freeJobs_[jobsInUse_];
        ++jobsInUse_;
    }
    if (!writing && request->buffer_ != nullptr)
        job->SetCallerBufferOf(request->buffer_, request->bufferSize_);
    // The cap is set before Open so that an oversized file can be refused before its data is
    // allocated.
    job->SetSizeCap(request->sizeCap_);
    job->Open(request->path_, request->flags_);
    if (writing) job->SetSourceOf(request->buffer_, request->bufferSize_);
    request->job_ = job;
    bytesTotal_ += job->GetRawSize();
    bytesDone_ += job->GetDone();
}

void EmFileLoader::ReleaseJob(EmFileJob* job) {
    // Finished jobs stay in the byte totals, while unfinished ones are taken out. RecountBytes may
    // have rebuilt the totals without this job, hence the saturating subtraction.
    if (job->GetState() != kEmFileStateComplete) {
        SubtractSaturating(bytesTotal_, job->GetRawSize());
        SubtractSaturating(bytesDone_, job->GetDone());
    }
    job->Close();
    // Close drops one reference. The slot returns to the pool only when no other request shares
    // the job.
    if (job->GetReferenceCount() <= 0) {
        EmScopedLock hold(&jobLock_);
        --jobsInUse_;
        freeJobs_[jobsInUse_] = job;
    }
}

// Urgent requests go first (newest first), background ones last; normal and after-normal
// requests keep their order of arrival within their class.
void EmFileLoader::InsertActive(EmFileRequest* request) {
    const std::uint32_t cls = request->flags_ & kEmFileQueueMask;
    EmFileRequest* before = nullptr;
    if (cls == kEmFileQueueUrgent) {
        before = firstActive_;
    } else if (cls != kEmFileQueueBackground) {
        for (EmFileRequest* r = firstActive_; r != nullptr; r = r->next_) {
            const std::uint32_t other = r->flags_ & kEmFileQueueMask;
            if (other == kEmFileQueueUrgent) continue;
            // Urgent and background are tested by name; among the other classes a larger value
            // goes later. A normal request added to urgent, normal, background passes the first
            // two and lands before the background one. With no match, before stays null and the
            // request goes to the tail.
            if (other == kEmFileQueueBackground || other > cls) {
                before = r;
                break;
            }
        }
    }
    request->next_ = before;
    request->previous_ = before != nullptr ? before->previous_ : lastActive_;
    if (request->previous_ != nullptr)
        request->previous_->next_ = request;
    else
        firstActive_ = request;
    if (before != nullptr)
        before->previous_ = request;
    else
        lastActive_ = request;
    request->active_ = true;
    activeCount_.fetch_add(1);
}

void EmFileLoader::UnlinkActive(EmFileRequest* request) {
    // A completed request has already left the list, so a repeated call must neither touch the
    // links nor lower activeCount_ twice.
    if (!request->active_) return;
    if (request->previous_ != nullptr)
        request->previous_->next_ = request->next_;
    else
        firstActive_ = request->next_;
    if (request->next_ != nullptr)
        request->next_->previous_ = request->previous_;
    else
        lastActive_ = request->previous_;
    request->previous_ = request->next_ = nullptr;
    request->active_ = false;
    activeCount_.fetch_sub(1);
}

// --- Errors, counters and forwarding ---------------------------------------------------------

void EmFileLoader::SetError(int error, const char* path) {
    {
        std::lock_guard<std::mutex> hold(errorPathLock_);
        // The path is stored before the code, so a thread that sees the new code does not read an
        // older path. ClearError resets only the code and leaves this path in place.
        lastErrorPath_ = path != nullptr ? path : "";
    }
    lastError_.store(error);
}

std::string EmFileLoader::GetErrorPath() {
    std::lock_guard<std::mutex> hold(errorPathLock_);
    return lastErrorPath_;
}

// Rebuilds both counters from the active list alone, which drops requests already completed. A
// shared job counts once for each active request, matching how AttachJob adds it.
void EmFileLoader::RecountBytes() {
    EmScopedLock hold(&activeLock_);
    std::uint32_t total = 0;
    std::uint32_t done = 0;
    for (EmFileRequest* r = firstActive_; r != nullptr; r = r->next_) {
        EmFileJob* job = r->job_.load();
        if (job == nullptr) continue;
        total += job->GetRawSize();
        done += job->GetDone();
    }
    bytesTotal_ = total;
    bytesDone_ = done;
}

EmFileJobInfo* EmFileLoader::GetJobInfo(EmFileJobInfo* out, int index) {
    *out = EmFileJobInfo{};
    EmScopedLock hold(&jobLock_);
    // An index out of range, or any index before Initialize when the capacity is 0, returns the
    // default values already stored in out.
    if (index < 0 || index >= jobCapacity_) return out;
    EmFileJob& job = jobs_[index];
    out->path = job.GetPath();
    out->flags = job.GetFlags();
    out->write = (out->flags & kEmFileModeMask) == kEmFileModeWrite ? 1 : 0;
    out->state = job.GetState();
    out->error = job.GetError();
    out->size = job.GetRawSize();
    out->done = job.GetDone();
    return out;
}

void EmFileLoader::ScanDirectory(const char* folder, std::vector<EmDirectoryEntry>& out) {
    EmScanDirectory(folder, out);
}

void EmFileLoader::MountArchive(const char* archivePath, const char* mountPrefix) {
    // The list exists only between Initialize and Shutdown; a mount outside that time is silently
    // ignored and not remembered.
    if (archives_ != nullptr) archives_->Mount(archivePath, mountPrefix);
}

void EmFileLoader::UnmountArchive(const char* archivePath) {
    if (archives_ != nullptr) archives_->Unmount(archivePath);
}

}  // namespace Prelk::Eva
