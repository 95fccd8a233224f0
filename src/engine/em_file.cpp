// File objects: opening through the file system with the signature rules, the container check,
// buffer allocation, and the read, inflate and write steps.
#include "engine/em_file.h"

#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/em_emz.h"
#include "engine/em_file_loader.h"
#include "engine/em_file_size_caps.h"
#include "engine/em_file_stream.h"
#include "engine/em_file_system.h"
#include "engine/em_heap.h"
#include "engine/em_refused_files.h"
#include "engine/em_signature.h"
#include "engine/em_sync.h"

namespace Prelk::Eva {

// Per compressed file: the zlib stream and the positions of the compressed bytes in the file.
struct EmInflateState {
    z_stream stream;
    std::uint32_t expectedCrc;
    std::uint32_t runningCrc;
    std::uint32_t endOffset;
    std::uint32_t readOffset;
    bool zlibOpen;  // inflateEnd not yet called
};

namespace {

// Output is inflated in chunks of this size so that the CRC reads bytes still in the cache.
constexpr std::uint32_t kInflateChunk = 0x100000;
constexpr std::uint32_t kTrailerScratchOffset = kEmContainerProbeSize;

// One scratch buffer and one lock for every header check and inflate step of the process.
struct Decompression {
    EmCriticalSection lock;
    std::uint8_t* scratch = nullptr;
};

Decompression& GetDecompression() {
    // Never destroyed: the file thread may still inflate while statics are torn down.
    static Decompression* d = [] {
        auto* made = new Decompression;
        made->scratch = static_cast<std::uint8_t*>(
            EmHeap::GetInstance()->Alloc(kEmFilePortionSize, "EmFile scratch", -1));
        return made;
    }();
    return *d;
}

voidpf ZAlloc(voidpf, uInt items, uInt size) {
    return EmHeap::GetInstance()->Alloc(static_cast<std::size_t>(items) * size, nullptr, -1);
}

void ZFree(voidpf, voidpf address) {
    EmHeap::GetInstance()->Free(address);
}

// Large data blocks are fresh memory that the load writes once from end to end; backing them
// with large pages saves most of the page faults of the first touch.
void AdviseLargeBlock(void* block, std::size_t size) {
    constexpr std::uintptr_t kLargePage = 0x200000;
    if (size < 2 * kLargePage) return;
    const auto start =
        (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kLargePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Paths the signature rules check when they are read: refused copies, must-be-signed files and
// the user-title set-up file. A write goes to the path as given (writes never search), which the
// rules compare in the form the file system resolves.
bool WriteGuardedByRules(const char* path) {
    const std::string p(path);
    return EmIsRefusedAssetPath(p) || EmIsMustBeSignedAssetPath(p) || EmIsUserTitleSetupPath(p);
}

}  // namespace

EmFile* EmFile::Create(const char* tag, int line, int) {
    void* memory = EmHeap::GetInstance()->Alloc(sizeof(EmFile), tag, line);
    if (memory == nullptr) return nullptr;
    return new (memory) EmFile;
}

EmFile::EmFile() = default;

EmFile::~EmFile() {
    EmFile::CloseStream();
    FreeData();
    FreeInflation();
}

int EmFile::Release() {
    this->~EmFile();
    EmHeap::GetInstance()->Free(this);
    return 1;
}

void EmFile::Fail(int error) {
    // The error first: a poller that sees the failed state also sees why.
    error_ = error;
    state_ = kEmFileStateFailed;
}

bool EmFile::StreamUsable() const {
    return stream_ != nullptr && !stream_->HasError();
}

int EmFile::CloseStream() {
    if (stream_ != nullptr) {
        stream_->Close();
        delete stream_;
        stream_ = nullptr;
    }
    return 1;
}

int EmFile::Reset() {
    CloseStream();
    path_[0] = '\0';
    state_ = kEmFileStateIdle;
    error_ = 0;
    block_ = nullptr;
    handle_ = nullptr;
    offset_ = 0;
    flags_ = kEmFileClosedFlags;
    size_ = 0;
    done_ = 0;
    inflation_ = nullptr;
    callerBuffer_ = nullptr;
    callerBufferSize_ = 0;
    return 0;
}

void EmFile::FreeData() {
    const bool writing = (flags_ & kEmFileModeMask) == kEmFileModeWrite;
    const bool closed = flags_ == kEmFileClosedFlags;
    if (callerBuffer_ == nullptr && !writing && !closed) {
        if (handle_ != nullptr)
            EmHeap::GetInstance()->FreeHandle(static_cast<EmHeapHandle*>(handle_));
        else if (block_ != nullptr)
            EmHeap::GetInstance()->Free(block_);
    }
    block_ = nullptr;
    handle_ = nullptr;
    flags_ = (flags_ & ~kEmFileBufferModeMask) | kEmFileBufferNone;
}

void EmFile::FreeInflation() {
    if (inflation_ == nullptr) return;
    if (inflation_->zlibOpen) inflateEnd(&inflation_->stream);
    EmHeap::GetInstance()->Free(inflation_);
    inflation_ = nullptr;
}

int EmFile::Close() {
    CloseStream();
    FreeData();
    FreeInflation();
    Reset();
    return 1;
}

void EmFile::SetSource(const void* data, std::uint32_t size) {
    block_ = const_cast<void*>(data);
    size_ = size;
}

int EmFile::GetError() {
    if (state_ == kEmFileStateFailed && error_ == 0) return kEmFileErrorFailed;
    return error_;
}

void* EmFile::DataPointer() const {
    void* base = nullptr;
    if (handle_ != nullptr)
        base = static_cast<EmHeapHandle*>(handle_)->address;
    else
        base = block_;
    return base == nullptr ? nullptr : static_cast<std::uint8_t*>(base) + offset_;
}

void* EmFile::GetData() {
    return state_ == kEmFileStateComplete ? DataPointer() : nullptr;
}

int EmFile::GetSize() {
    if (state_ >= kEmFileStateReady && state_ <= kEmFileStateComplete)
        return static_cast<int>(size_);
    return -1;
}

int EmFile::Open(const char* path, std::uint32_t flags) {
    return OpenImpl(path, flags, true);
}

int EmFile::OpenImpl(const char* path, std::uint32_t flags, bool applyRules) {
    CloseStream();
    if (applyRules) EmLoadAssetSignList();
    if (path == nullptr || path[0] == '\0') return 0;

    char normalized[kEmFilePathSize];
    EmNormalizePath(normalized, path);
    std::memcpy(path_, normalized, sizeof(path_));
    flags_ = flags;
    const std::uint32_t mode = flags & kEmFileModeMask;
    if (mode != kEmFileModeRead && mode != kEmFileModeWrite) {
        Fail(kEmFileErrorBadMode);
        return 0;
    }
    const bool writing = mode == kEmFileModeWrite;
    // A write creates its file empty before a byte is written, so the rules must refuse it before
    // anything is opened: checked afterwards, a refused save would already have destroyed the
    // guarded file. Nothing written here could carry a valid signature anyway.
    if (writing && applyRules && WriteGuardedByRules(path_)) {
        Fail(kEmFileErrorRefused);
        flags_ &= ~kEmFileOpened;
        return 0;
    }

    char resolved[kEmFilePathSize] = {};
    stream_ = EmFileOpen(path_, writing ? kEmFileOpenWrite : kEmFileOpenRead,
                         static_cast<int>(flags), resolved);
    if (!AdoptStream(writing)) return 0;

    std::string why;
    if (applyRules && !writing && !EmAssetRulesAccept(this, resolved, &why)) {
        CloseStream();
        size_ = 0;
        Fail(kEmFileErrorRefused);
        // The error code alone (-6) reads as a missing file: the reason goes out once per path,
        // ahead of any report of the failed read that follows.
        EmReportRefusedFile(path, why);
        return 0;
    }
    return 1;
}

int EmFile::AdoptStream(bool writing) {
    if (stream_ == nullptr)
        Fail(kEmFileErrorRefused);
    else if (stream_->HasError())
        Fail(stream_->GetError());
    else
        error_ = 0;
    if (state_ == kEmFileStateFailed || error_ != 0) {
        flags_ &= ~kEmFileOpened;
        return 0;
    }

    if (!writing && (flags_ & kEmFileOpened) == 0) {
        bool recognised = false;
        if (flags_ & kEmFileDetectCompression) recognised = CheckContainer();
        if (!recognised && state_ != kEmFileStateFailed) {
            size_ = stream_->GetSize();
            CheckSizeCap(size_);
        }
    }
    if (state_ == kEmFileStateFailed || error_ != 0) return 0;

    if (flags_ & kEmFileOpened) {
        state_ = kEmFileStateReady;
    } else {
        state_ = kEmFileStateOpened;
        flags_ |= kEmFileOpened;
    }
    return 1;
}

int EmFile::OpenMemory(const char* name, const void* data, std::uint32_t size,
                       std::uint32_t flags) {
    CloseStream();
    EmNormalizePath(path_, name != nullptr ? name : "");
    flags_ = flags;
    if ((flags & kEmFileModeMask) != kEmFileModeRead) {
        Fail(kEmFileErrorBadMode);
        return 0;
    }
    stream_ = new (std::nothrow) EmMemoryStream(data, size);
    return AdoptStream(false);
}

int EmFile::LoadMemory(const char* name, const void* data, std::uint32_t size, std::uint32_t flags,
                       void* buffer, std::uint32_t bufferSize) {
    Close();
    SetCallerBuffer(buffer, buffer != nullptr ? bufferSize : 0);
    if (!OpenMemory(name, data, size, flags & 0xFFFF)) {
        RecordLoaderError();
        return 0;
    }
    return RunToEnd(&EmFile::ReadStep);
}

// Recognises a container from the first bytes. A recognised container whose header does not fit
// the file, or whose inflation cannot start, fails the open: its stored bytes are never handed
// out as the file's data.
bool EmFile::CheckContainer() {
    Decompression& d = GetDecompression();
    EmScopedLock lock(&d.lock);
    if (d.scratch == nullptr) {
        Fail(kEmFileErrorNoMemory);
        return false;
    }
    const std::uint32_t fileSize = stream_->GetSize();
    const std::uint32_t probe = std::min(kEmContainerProbeSize, fileSize);
    if (probe == 0) return false;
    std::uint32_t count = probe;
    if (!stream_->Seek(0) || !stream_->Read(d.scratch, &count)) {
        Fail(stream_->GetError());
        return false;
    }
    const EmContainerKind kind = EmDetectContainer(d.scratch, count);
    if (kind == EmContainerKind::kNone) return false;

    std::uint8_t* trailer = nullptr;
    std::uint32_t trailerOffset = 0;
    if (kind == EmContainerKind::kGzip && EmGzipTrailerOffset(fileSize, &trailerOffset)) {
        trailer = d.scratch + kTrailerScratchOffset;
        std::uint32_t trailerCount = kGzipTrailerSize;
        if (!stream_->Seek(trailerOffset) || !stream_->Read(trailer, &trailerCount) ||
            trailerCount != kGzipTrailerSize) {
            Fail(stream_->GetError());
            return false;
        }
    }
    EmContainerInfo info;
    if (!EmParseContainerHeader(kind, d.scratch, count, fileSize, trailer, &info)) {
        Fail(kEmFileErrorCorrupt);
        return false;
    }
    if (!CheckSizeCap(info.size)) return false;

    auto* state = static_cast<EmInflateState*>(
        EmHeap::GetInstance()->Alloc(sizeof(EmInflateState), path_, -1));
    if (state == nullptr) {
        Fail(kEmFileErrorNoMemory);
        return false;
    }
    std::memset(state, 0, sizeof(*state));
    state->stream.zalloc = ZAlloc;
    state->stream.zfree = ZFree;
    const int init = inflateInit2(&state->stream, -15);
    if (init != Z_OK) {
        EmHeap::GetInstance()->Free(state);
        Fail(init == Z_MEM_ERROR ? kEmFileErrorNoMemory : kEmFileErrorCorrupt);
        return false;
    }
    state->zlibOpen = true;
    state->expectedCrc = info.expectedCrc;
    state->runningCrc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    state->endOffset = info.endOffset;
    state->readOffset = info.readOffset;
    inflation_ = state;
    size_ = info.size;
    return true;
}

std::uint32_t EmFile::GetSizeCap() const {
    return sizeCap_ != 0 ? sizeCap_ : EmFileSizeCapFor(path_);
}

bool EmFile::CheckSizeCap(std::uint32_t size) {
    const std::uint32_t cap = GetSizeCap();
    if (size <= cap) return true;
    EmReportRefusedFile(path_, "it holds " + std::to_string(size) + " bytes, over the cap of " +
                                   std::to_string(cap) + " bytes for its kind (" +
                                   EmFileKindFor(path_) + ")");
    Fail(kEmFileErrorNoMemory);
    return false;
}

bool EmFile::AllocateData() {
    if ((flags_ & kEmFileModeMask) == kEmFileModeWrite || flags_ == kEmFileClosedFlags)
        return false;
    std::uint32_t mode = flags_ & kEmFileBufferModeMask;
    if (mode != kEmFileBufferNone && (callerBuffer_ != nullptr || !EmHeap::IsActive()))
        mode = kEmFileBufferHeap;
    flags_ = (flags_ & ~kEmFileBufferModeMask) | mode;

    if (callerBuffer_ != nullptr) {
        if (callerBufferSize_ >= size_)
            block_ = callerBuffer_;
        else
            Fail(kEmFileErrorNoMemory);
    } else if (mode == kEmFileBufferHandle) {
        EmHeapHandle* handle = nullptr;
        EmHeap::GetInstance()->AllocHandle(&handle, size_, path_, -1);
        if (handle == nullptr)
            Fail(kEmFileErrorNoMemory);
        else
            handle_ = handle;
    } else if (mode == kEmFileBufferHeap) {
        block_ = EmHeap::GetInstance()->Alloc(size_, path_, -1);
        if (block_ == nullptr)
            Fail(kEmFileErrorNoMemory);
        else
            AdviseLargeBlock(block_, size_);
    }
    return DataPointer() != nullptr;
}

int EmFile::Step(std::uint32_t budget, std::uint32_t* processed) {
    std::uint32_t local = 0;
    if (processed == nullptr) processed = &local;
    *processed = 0;
    if (!StreamUsable()) return state_;
    if ((flags_ & kEmFileModeMask) == kEmFileModeWrite) return WriteStep(budget, processed);
    ReadStep(budget, processed);
    FreeFailedRead();
    return state_;
}

// Nothing reads a failed file again, so its bytes and inflation state go at once instead of
// waiting for the owner's Close: a file that is refused half-way costs its size only while it is
// being read.
void EmFile::FreeFailedRead() {
    if (state_ != kEmFileStateFailed || (flags_ & kEmFileModeMask) != kEmFileModeRead) return;
    FreeData();
    FreeInflation();
}

int EmFile::ReadStep(std::uint32_t budget, std::uint32_t* processed) {
    *processed = 0;
    if (DataPointer() == nullptr) {
        if (state_ == kEmFileStateFailed || !AllocateData()) {
            CloseStream();
            return state_;
        }
        state_ = kEmFileStateBusy;
    }
    if (inflation_ != nullptr) return InflateStep(budget, processed);

    std::uint32_t n = size_ - done_;
    if (budget != 0) n = std::min(n, budget);
    std::uint32_t count = n;
    if (!stream_->Seek(done_) ||
        !stream_->Read(static_cast<std::uint8_t*>(DataPointer()) + done_, &count)) {
        Fail(stream_->GetError());
        return state_;
    }
    done_ += count;
    state_ = done_ >= size_ ? kEmFileStateComplete : kEmFileStateBusy;
    *processed = count;
    return state_;
}

// Inflates straight into the data block, computing the CRC of each chunk as it is produced.
// With a budget, a step reads at most `budget` compressed bytes and produces at most `budget`
// bytes; input the step could not use is read again by the next step, since the scratch buffer
// serves every file between steps. zlib may take in the last compressed bytes long before it has
// given out everything they stand for (a long match), so inflation goes on after the input is
// used up for as long as it makes progress; only a call that can make none ends the step.
int EmFile::InflateStep(std::uint32_t budget, std::uint32_t* processed) {
    *processed = 0;
    if (state_ == kEmFileStateFailed || error_ != 0 || inflation_ == nullptr) return state_;
    Decompression& d = GetDecompression();
    EmScopedLock lock(&d.lock);
    EmInflateState& st = *inflation_;
    z_stream& z = st.stream;
    auto* out = static_cast<std::uint8_t*>(DataPointer());
    const std::uint64_t limit = budget == 0 ? UINT64_MAX : budget;
    std::uint64_t consumedTotal = 0;
    std::uint64_t producedTotal = 0;
    z.next_in = d.scratch;
    z.avail_in = 0;

    for (;;) {
        if (z.avail_in == 0 && st.readOffset < st.endOffset && consumedTotal < limit) {
            const auto portion = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                {st.endOffset - st.readOffset, kEmFilePortionSize, limit - consumedTotal}));
            std::uint32_t count = portion;
            if (!stream_->Seek(st.readOffset) || !stream_->Read(d.scratch, &count) || count == 0) {
                Fail(stream_->GetError());
                break;
            }
            z.next_in = d.scratch;
            z.avail_in = count;
        }
        const std::uint64_t room = size_ - z.total_out;
        const auto chunk = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({room, kInflateChunk, limit - producedTotal}));
        // This step's output budget is used; the rest waits. With no room left at all, zlib is
        // still called: the end of the stream, or data beyond the stated size, shows then.
        if (chunk == 0 && room > 0) break;
        const uLong before = z.total_out;
        const uInt inBefore = z.avail_in;
        z.next_out = out + before;
        z.avail_out = chunk;
        const int result = inflate(&z, Z_NO_FLUSH);
        const auto produced = static_cast<std::uint32_t>(z.total_out - before);
        const std::uint32_t consumed = inBefore - z.avail_in;
        if (produced > 0)
            st.runningCrc =
                static_cast<std::uint32_t>(crc32(st.runningCrc, out + before, produced));
        done_ += produced;
        producedTotal += produced;
        st.readOffset += consumed;
        consumedTotal += consumed;
        if (result == Z_STREAM_END) {
            st.zlibOpen = false;
            if (inflateEnd(&z) < 0)
                Fail(kEmFileErrorFailed);
            else if (st.runningCrc == st.expectedCrc && done_ == z.total_out && done_ == size_)
                state_ = kEmFileStateComplete;
            else
                Fail(kEmFileErrorCorrupt);  // CRC mismatch, or fewer bytes than stated
            break;
        }
        const bool stuck = produced == 0 && consumed == 0;
        // Stuck with compressed bytes still in the file that this step's budget kept out: the
        // next step goes on. Stuck otherwise: the data stops early, or holds more than stated.
        const bool waitsForInput = z.avail_in == 0 && st.readOffset < st.endOffset;
        if ((result != Z_OK && result != Z_BUF_ERROR) || (stuck && !waitsForInput)) {
            st.zlibOpen = false;
            inflateEnd(&z);
            Fail(kEmFileErrorCorrupt);
            break;
        }
        state_ = kEmFileStateBusy;
        if (stuck) break;
    }
    z.next_in = nullptr;
    z.avail_in = 0;
    if (state_ == kEmFileStateComplete) FreeInflation();
    *processed = static_cast<std::uint32_t>(std::min<std::uint64_t>(producedTotal, UINT32_MAX));
    return state_;
}

int EmFile::WriteStep(std::uint32_t budget, std::uint32_t* processed) {
    *processed = 0;
    if (block_ == nullptr) {
        Fail(kEmFileErrorNothingToWrite);
        return state_;
    }
    std::uint32_t n = size_ - done_;
    if (budget != 0) n = std::min(n, budget);
    std::uint32_t count = n;
    if (!stream_->Seek(done_) ||
        !stream_->Write(static_cast<const std::uint8_t*>(block_) + done_, &count)) {
        Fail(stream_->GetError());
        return state_;
    }
    done_ += count;
    state_ = done_ >= size_ ? kEmFileStateComplete : kEmFileStateBusy;
    *processed = count;
    return state_;
}

void EmFile::RecordLoaderError() {
    if ((flags_ & kEmFileQuiet) != 0 || GetError() == 0) return;
    EmFileLoader::GetInstance()->SetError(GetError(), path_);
}

int EmFile::Load(const char* path, std::uint32_t flags, void* buffer, std::uint32_t bufferSize) {
    Close();
    SetCallerBuffer(buffer, buffer != nullptr ? bufferSize : 0);
    if (!Open(path, flags & 0xFFFF)) {
        RecordLoaderError();
        return 0;
    }
    return RunToEnd(&EmFile::ReadStep);
}

int EmFile::Save(const char* path, const void* data, std::uint32_t size) {
    Close();
    if (!Open(path, kEmFileModeWrite)) {
        RecordLoaderError();
        return 0;
    }
    SetSource(data, size);
    return RunToEnd(&EmFile::WriteStep);
}

int EmFile::RunToEnd(int (EmFile::*step)(std::uint32_t, std::uint32_t*)) {
    state_ = kEmFileStateReady;
    do {
        std::uint32_t n = 0;
        (this->*step)(0, &n);
    } while (state_ == kEmFileStateBusy);
    const bool complete = state_ == kEmFileStateComplete;
    if (!complete) {
        RecordLoaderError();
        FreeFailedRead();
    }
    CloseStream();
    return complete ? 1 : 0;
}

int EmFileJob::Close() {
    if (--references_ <= 0) EmFile::Close();
    return 1;
}

int EmFileJob::Open(const char* path, std::uint32_t flags) {
    references_ = 1;
    const int opened = OpenImpl(path, flags, true);
    if (opened) SetState(kEmFileStateReady);
    return opened;
}

int EmFileJob::Reset() {
    EmFile::Reset();
    references_ = 0;
    return 0;
}

void EmFileJob::Reopen() {
    if (StreamUsable()) return;
    SetState(kEmFileStateReady);
    char path[kEmFilePathSize];
    std::memcpy(path, GetPath(), sizeof(path));
    OpenImpl(path, GetFlags(), true);
}

namespace {

bool Probe(const char* path, int flags, char* resolved) {
    if (path == nullptr) return false;
    char normalized[kEmFilePathSize];
    EmNormalizePath(normalized, path);
    char out[kEmFilePathSize] = {};
    IEmFileStream* stream = EmFileOpen(normalized, kEmFileOpenRead, flags, out);
    const bool found = stream != nullptr && !stream->HasError();
    if (resolved != nullptr && stream != nullptr) std::memcpy(resolved, out, sizeof(out));
    if (stream != nullptr) {
        stream->Close();
        delete stream;
    }
    return found;
}

}  // namespace

bool EmFileExists(const char* path) {
    return Probe(path, kEmFileDetectCompression, nullptr);
}
bool EmResolveFilePath(const char* path, char* resolved) {
    return Probe(path, kEmFileDetectCompression, resolved);
}
bool EmFileExistsNoSearch(const char* path) {
    return Probe(path, kEmFileNoSearchFlag, nullptr);
}
bool EmResolveFilePathNoSearch(const char* path, char* resolved) {
    return Probe(path, kEmFileNoSearchFlag, resolved);
}

}  // namespace Prelk::Eva
