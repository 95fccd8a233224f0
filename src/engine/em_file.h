// Engine file objects: the IEmFile interface, the stand-alone EmFile that loads or saves a whole
// file on the calling thread, and the pooled EmFileJob that the file thread drives in bounded
// steps. Opening finds the file through the file system, applies the asset signature rules and
// recognises #EMZ and gzip containers, which are inflated straight into the data block.
#pragma once

#include <atomic>
#include <cstdint>

namespace Prelk::Eva {

class IEmFileStream;

// Open and request flags.
inline constexpr std::uint32_t kEmFileShare = 0x0001;
inline constexpr std::uint32_t kEmFileBufferModeMask = 0x0006;
inline constexpr std::uint32_t kEmFileBufferHeap = 0x0000;
inline constexpr std::uint32_t kEmFileBufferHandle = 0x0002;
inline constexpr std::uint32_t kEmFileBufferNone = 0x0004;
inline constexpr std::uint32_t kEmFileQueueMask = 0x0018;
inline constexpr std::uint32_t kEmFileQueueNormal = 0x0000;
inline constexpr std::uint32_t kEmFileQueueAfterNormal = 0x0008;
inline constexpr std::uint32_t kEmFileQueueUrgent = 0x0010;
inline constexpr std::uint32_t kEmFileQueueBackground = 0x0018;
inline constexpr std::uint32_t kEmFileQuiet = 0x0800;
inline constexpr std::uint32_t kEmFileNoSearchFlag = 0x1000;
inline constexpr std::uint32_t kEmFileDetectCompression = 0x4000;
inline constexpr std::uint32_t kEmFileOpened = 0x10000;
inline constexpr std::uint32_t kEmFileModeMask = 0xC0000000;
inline constexpr std::uint32_t kEmFileModeRead = 0x00000000;
inline constexpr std::uint32_t kEmFileModeWrite = 0x40000000;
// The flags of a closed object.
inline constexpr std::uint32_t kEmFileClosedFlags = 0xC0000006;

// States.
inline constexpr int kEmFileStateIdle = 0;
inline constexpr int kEmFileStateOpened = 2;
inline constexpr int kEmFileStateReady = 3;
inline constexpr int kEmFileStateBusy = 4;
inline constexpr int kEmFileStateComplete = 6;
inline constexpr int kEmFileStateFailed = -1;

// Error codes of file objects (streams add -1, -6, -102 and -103).
inline constexpr int kEmFileErrorFailed = -1;
inline constexpr int kEmFileErrorBadMode = -2;
inline constexpr int kEmFileErrorCorrupt = -3;
inline constexpr int kEmFileErrorNothingToWrite = -4;
inline constexpr int kEmFileErrorNoMemory = -5;
inline constexpr int kEmFileErrorRefused = -6;

// The decompression scratch buffer's size, and the largest portion one read or inflate reads.
inline constexpr std::uint32_t kEmFilePortionSize = 0x200000;
// Engine paths: at most 255 characters in 256-byte fields.
inline constexpr int kEmFilePathSize = 256;

class IEmFile {
public:
    // Destroys the object (file objects) or releases the request.
    virtual int Release() = 0;
    // Loads a whole file synchronously; 1 on success.
    virtual int Load(const char* path, std::uint32_t flags, void* buffer,
                     std::uint32_t bufferSize) = 0;
    virtual int Close() = 0;
    // Saves a whole file synchronously; 1 on success.
    virtual int Save(const char* path, const void* data, std::uint32_t size) = 0;
    // The data once complete (state 6), else null.
    virtual void* GetData() = 0;
    // The size in states 3 to 6, else -1.
    virtual int GetSize() = 0;
    virtual const char* GetPath() = 0;
    virtual int GetState() = 0;
    // -1 when the state is -1 and no code was recorded.
    virtual int GetError() = 0;

protected:
    IEmFile() = default;
    virtual ~IEmFile() = default;
    IEmFile(const IEmFile&) = delete;
    IEmFile& operator=(const IEmFile&) = delete;
};

struct EmInflateState;

class EmFile : public IEmFile {
public:
    // An empty object on the engine heap, or null without memory. The third word is not used.
    static EmFile* Create(const char* tag, int line, int unused = 0);

    int Release() override;
    int Load(const char* path, std::uint32_t flags, void* buffer,
             std::uint32_t bufferSize) override;
    int Close() override;
    int Save(const char* path, const void* data, std::uint32_t size) override;
    void* GetData() override;
    int GetSize() override;
    const char* GetPath() override { return path_; }
    int GetState() override { return state_; }
    int GetError() override;

    // Opens for reading or writing (the mode in the top two bits of the flags); 1 on success.
    virtual int Open(const char* path, std::uint32_t flags);

    // Open and Load for a file image already in memory (read mode only): the same container
    // check, deflate bound, inflation and CRC check as a file, without the file system or the
    // signature rules (they guard what is found by path). `name` only labels the data in errors
    // and heap tags. The bytes are borrowed until the stream is closed: a load closes it before
    // returning; after OpenMemory they must live until the last Step or Close.
    int OpenMemory(const char* name, const void* data, std::uint32_t size, std::uint32_t flags);
    int LoadMemory(const char* name, const void* data, std::uint32_t size, std::uint32_t flags,
                   void* buffer, std::uint32_t bufferSize);
    // Closes the stream; the data stays.
    virtual int CloseStream();
    // Every field back to its initial value.
    virtual int Reset();

    // One read or write step of at most `budget` bytes (0: no limit); *processed receives the
    // bytes read, inflated or written. Returns the state.
    int Step(std::uint32_t budget, std::uint32_t* processed);

    // The signature rules (asset sign list, detached signature of the user-title set-up file).
    static bool VerifyAssetSignature(EmFile* file, const char* resolvedPath);
    static bool VerifyDetachedSignature(EmFile* file, const char* resolvedPath);

    // The largest data this object accepts: a compressed file stating more, or a plain file
    // larger, fails its open with -5 before anything is allocated. 0 (the initial value) takes
    // the cap of the path's kind of file (em_file_size_caps.h). It survives Close and Reset, so
    // a stand-alone object keeps it for its later loads; the file thread sets each job's from
    // its request.
    void SetSizeCap(std::uint32_t cap) { sizeCap_ = cap; }
    std::uint32_t GetSizeCap() const;

    std::uint32_t GetFlags() const { return flags_; }
    std::uint32_t GetDone() const { return done_; }
    std::uint32_t GetRawSize() const { return size_; }
    bool IsCompressed() const { return inflation_ != nullptr; }
    IEmFileStream* GetStream() const { return stream_; }

    EmFile();
    ~EmFile() override;

protected:
    // Opens with the rules; `applyRules` false serves the signature files themselves.
    int OpenImpl(const char* path, std::uint32_t flags, bool applyRules);
    // Takes the stream just opened (null when none could be): checks it, recognises a container
    // and moves to state 2 (3 on a re-open); 1 on success.
    int AdoptStream(bool writing);
    // The stream exists and reports no error.
    bool StreamUsable() const;
    // Sets the caller buffer (null for none).
    void SetCallerBuffer(void* buffer, std::uint32_t size) {
        callerBuffer_ = buffer;
        callerBufferSize_ = size;
    }
    // The source block of a write.
    void SetSource(const void* data, std::uint32_t size);
    void Fail(int error);
    void SetState(int state) { state_ = state; }
    void FreeData();
    void FreeInflation();
    // Frees the data block and inflation state of a read that failed.
    void FreeFailedRead();

private:
    bool CheckContainer();
    // False (the open failed, the refusal reported) when `size` exceeds the cap.
    bool CheckSizeCap(std::uint32_t size);
    bool AllocateData();
    void* DataPointer() const;
    int ReadStep(std::uint32_t budget, std::uint32_t* processed);
    int InflateStep(std::uint32_t budget, std::uint32_t* processed);
    int WriteStep(std::uint32_t budget, std::uint32_t* processed);
    // Synchronous load or save: runs the step without a budget until the file is no longer
    // busy, closes the stream and answers 1 when it completed (else records the error, 0).
    int RunToEnd(int (EmFile::*step)(std::uint32_t, std::uint32_t*));
    void RecordLoaderError();

    char path_[kEmFilePathSize] = {};
    IEmFileStream* stream_ = nullptr;
    std::atomic<int> state_{kEmFileStateIdle};  // polled by other threads
    std::atomic<int> error_{0};                 // read by pollers beside the state
    void* block_ = nullptr;
    void* handle_ = nullptr;
    std::uint32_t offset_ = 0;
    std::uint32_t flags_ = kEmFileClosedFlags;
    std::uint32_t size_ = 0;
    std::uint32_t done_ = 0;
    EmInflateState* inflation_ = nullptr;
    void* callerBuffer_ = nullptr;
    std::uint32_t callerBufferSize_ = 0;
    std::uint32_t sizeCap_ = 0;
};

// The pooled file object of the file thread; one job serves every request sharing its path.
class EmFileJob : public EmFile {
public:
    EmFileJob() = default;

    int Load(const char*, std::uint32_t, void*, std::uint32_t) override { return 0; }
    int Save(const char*, const void*, std::uint32_t) override { return 0; }
    // Drops one reference; the last one closes the job.
    int Close() override;
    // Reference count 1, then the open; success leaves the job ready (state 3).
    int Open(const char* path, std::uint32_t flags) override;
    int Reset() override;

    // Re-opens the stream of a job that lost it (states -1, 3 and 4), keeping its progress.
    void Reopen();

    int GetReferenceCount() const { return references_; }
    void AddReference() { ++references_; }
    void SetCallerBufferOf(void* buffer, std::uint32_t size) { SetCallerBuffer(buffer, size); }
    void SetSourceOf(const void* data, std::uint32_t size) { SetSource(data, size); }

private:
    int references_ = 0;
};

// Whether the path opens (through the search folders, or exactly as given for the NoSearch
// forms); the Resolve forms also copy the path finally tried into `resolved` (256 bytes).
bool EmFileExists(const char* path);
bool EmResolveFilePath(const char* path, char* resolved);
bool EmFileExistsNoSearch(const char* path);
bool EmResolveFilePathNoSearch(const char* path, char* resolved);

}  // namespace Prelk::Eva
