// Save-data storage: moves the game's save files between memory and the cloud, each cloud file
// guarded by a ".0" companion holding its CRC-32, and copies the newest legacy local profile
// into the cloud. One request at a time runs as a task stepping through named steps.
//
// A save (or transfer) never touches the current files before the whole new set is in the
// cloud: each file's new bytes go to "<name>.new", then one commit record ("save.commit" in the
// save folder, see save_commit_record.h) makes the set current in a single replacing write;
// only then are the files and their companions rewritten and the record and staged copies
// removed. A load that finds a record reads the listed files through it (the file when it
// already holds the recorded bytes, else its staged copy), so wherever a save is cut off the
// next load gets the complete old save or the complete new one. The storage answers a write
// true only once its bytes are on the disk to stay (file and folder flushed), and the record is
// written only after every staged copy reads back with the size and checksum it records, so the
// record's arrival makes the save durable, not only atomic. The next request's start finishes
// a record left behind (a save or transfer does not stage while one is pending) and removes
// staged copies no record names. A record that cannot be read is set aside and the newest
// complete save made current (the staged copies beside it, else the files in place); one that
// names bytes no longer there fails loads with 12 until the next save's record replaces it.
//
// A file whose companion is missing reads as not synchronised (10), never as missing (11): its
// bytes cannot be checked, so they are not handed over, but reporting the file missing would
// invite a fresh save over it. While the cloud may still be delivering such a file, a load waits
// for it within kSyncWaitLimit of wall-clock time. A load that finds a file damaged (empty for
// good, failing its checksum, refused by the game, too large, or a folder in its place) sets it
// aside before a save can replace it, says so once (save_file_set_aside.h), and goes on with
// the next file, so that every intact one is loaded and only the damaged ones need replacing.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "services/save_commit_record.h"

namespace Prelk::Steam {
class ISteamRemoteStorage;
}

namespace Prelk::Eva {
class EmTaskList;
class EmTaskHandle;
class IEmFile;
}  // namespace Prelk::Eva

namespace Prelk::CsSys {

// Result codes.
constexpr int32_t kSaveRunning = 1;
constexpr int32_t kSaveSuccess = 2;
constexpr int32_t kSaveNoData = 4;
constexpr int32_t kSaveWriteFailed = 7;
constexpr int32_t kSaveUnavailable = 8;
constexpr int32_t kSaveNotSynced = 10;
constexpr int32_t kSaveMissing = 11;
constexpr int32_t kSaveCorrupt = 12;
constexpr int32_t kSaveQuota = 13;
constexpr int32_t kSaveOffline = 16;

constexpr int32_t kSyncProbeFrames = 120;
// How long a load waits for a file the cloud has not delivered whole (empty, or without its
// companion) before it takes the file for damaged. Wall-clock time: unpaced frames go by
// thousands a second, so a count of frames would be no bound at all.
inline constexpr std::chrono::seconds kSyncWaitLimit{10};

// Names in the save folder besides the files themselves.
inline constexpr const char kChecksumSuffix[] = ".0";
inline constexpr const char kStagedSuffix[] = ".new";
inline constexpr const char kCommitRecordFile[] = "save.commit";

// The save-data controller's buffer: fills a file's bytes for a save, takes them on a load.
class SaveDataBufferAccessor {
public:
    virtual ~SaveDataBufferAccessor() = default;
    virtual bool Write(const char* name, void* buffer, uint32_t size) = 0;
    virtual bool Read(const char* name, const void* buffer, uint32_t size) = 0;
};

struct SaveDataSettings {
    std::u16string title;
    std::string saveName;
    std::string relativeFolder;
    std::string legacyFolder;
    int32_t word = 0;
    int32_t reserved = 0;
    uint64_t requiredQuota = 0;
};

struct SaveFileEntry {
    std::string name;
    uint32_t size = 0;
    int32_t words[3] = {0, 0, 1};
    int32_t required = 1;
    int32_t word = 0;
};

struct TransferItem {
    std::string name;
    uint32_t size = 0;
};

class SaveDataIO {
public:
    virtual ~SaveDataIO() = default;
};

class SaveDataIO_Steam final : public SaveDataIO {
public:
    SaveDataIO_Steam();
    ~SaveDataIO_Steam() override;
    SaveDataIO_Steam(const SaveDataIO_Steam&) = delete;
    SaveDataIO_Steam& operator=(const SaveDataIO_Steam&) = delete;

    void Initialize(const SaveDataSettings& settings, SaveDataBufferAccessor* accessor);
    void Update();
    bool IsIdle() const { return result_ != kSaveRunning; }
    int32_t GetResult() const { return result_; }
    void StartLoad();
    void StartSave(int32_t value);
    void StartTransfer();
    int32_t ProbeExistingData();
    int32_t CheckQuota();

    std::vector<SaveFileEntry>& FileList() { return files_; }
    int32_t IsRemoteDataPresent() const { return remoteDataPresent_; }
    int32_t IsLegacyProfilePresent() const { return legacyProfilePresent_; }
    const std::string& GetNewestLegacyProfile() const { return newestLegacyProfile_; }
    int32_t GetSyncingDialog() const { return syncingDialog_; }
    // Files of the last load that could not be read (damaged, unreadable or missing while
    // required), by their file-list names, in list order; empty after a complete load.
    const std::vector<std::string>& GetUnreadFiles() const { return unreadFiles_; }
    // Tests shorten the synchronisation wait (kSyncWaitLimit otherwise).
    void SetSyncWaitLimit(std::chrono::steady_clock::duration limit) { syncWaitLimit_ = limit; }

    // The cloud name of a file ("<relative>\<save name>\<file>").
    std::string CloudName(const std::string& file) const;
    // Whether the transfer copies a file of this name.
    static bool IsAcceptedSaveFileName(const std::string& name);
    // The payload of a legacy save file (a 32-bit little-endian length n, then n bytes, then at
    // least one more byte); false when the length word and payload do not end before the file.
    static bool ExtractLegacyPayload(const uint8_t* bytes, uint64_t size,
                                     std::vector<uint8_t>* out);

    int32_t CheckRemoteData();
    int32_t FindNewestLegacyProfile();
    // A one-file save: staged, committed and applied as a request's save would (2 once the new
    // bytes are what a load finds and on the disk to stay, else 7, or 4 for no bytes). Not while
    // a request runs.
    int32_t WriteRemoteFile(const std::string& name, const void* data, uint32_t size);
    int32_t ReadRemoteFile(const std::string& name);
    std::string GetRemoteFolder();
    // Finishes a save whose commit record is still there and removes staged copies no record
    // names: 2 when nothing is left pending, 7 when the storage refused a change, 12 when the
    // record or the bytes it names are damaged, 8 without remote storage.
    int32_t RecoverPendingCommit();

private:
    using Step = void (SaveDataIO_Steam::*)(Eva::EmTaskHandle*);
    void Begin(Step step, const char* name, int32_t value, bool resetIndex);
    void Next(Eva::EmTaskHandle* handle, Step step, const char* name);
    void End(int32_t result);
    int32_t SaveFile(const SaveFileEntry& entry);
    void ReleaseTransferBuffer();
    bool CurrentIndexValid() const;
    // The start of a save or transfer: what an earlier one left is finished or cleared first.
    bool PrepareToStage();
    int32_t StageRemoteFile(const std::string& name, const void* data, uint32_t size);
    int32_t CommitStaged();
    void DiscardStaged();
    int32_t HandOver(const std::string& name, const std::vector<uint8_t>& bytes);
    // A load's file found damaged (empty, failing its checksum, refused by the game, a folder
    // in its place): the reason is kept for SetAsideDamaged and `code` is returned.
    int32_t Damaged(const char* why, int32_t code);
    // Sets the damaged file aside (save_file_set_aside.h) and says so on the standard error,
    // once per file and run.
    void SetAsideDamaged(const std::string& name);
    std::string HostPathOfCloudName(const std::string& name);
    // A save's write the storage refused, or whose bytes did not come back: named on the
    // standard error with the reason.
    void ReportWriteFailure(const std::string& name, const std::string& why);
    // A commit record that cannot be read is set aside (and said so); the newest complete save
    // becomes current: the staged copies beside it when there are any, else the files in place.
    int32_t ReplaceDamagedRecord(Steam::ISteamRemoteStorage* rs, const std::string& recordName);

    void LoadStart(Eva::EmTaskHandle* handle);
    void LoadWaitForMounted(Eva::EmTaskHandle* handle);
    void LoadDoLoad(Eva::EmTaskHandle* handle);
    void LoadNext(Eva::EmTaskHandle* handle);
    // The current file could not be read (`code`): it is set aside when damaged, noted as
    // unread, and the load goes on with the next file so that every intact one is loaded.
    void LoadFailed(Eva::EmTaskHandle* handle, int32_t code);
    void LoadWaitForSteamSync(Eva::EmTaskHandle* handle);
    void SaveStart(Eva::EmTaskHandle* handle);
    void SaveWaitForMounted(Eva::EmTaskHandle* handle);
    void SaveDoSave(Eva::EmTaskHandle* handle);
    void SaveNext(Eva::EmTaskHandle* handle);
    void TransferStart(Eva::EmTaskHandle* handle);
    void TransferCopy(Eva::EmTaskHandle* handle);
    void TransferWait(Eva::EmTaskHandle* handle);

    std::deque<TransferItem> transferQueue_;
    std::vector<uint8_t> payload_;
    Eva::IEmFile* transferFile_ = nullptr;
    Eva::EmTaskList* tasks_ = nullptr;
    SaveDataBufferAccessor* accessor_ = nullptr;
    int32_t result_ = 0;
    SaveDataSettings settings_;
    std::vector<SaveFileEntry> files_;
    int32_t currentIndex_ = 0;
    int32_t remoteDataPresent_ = 0;
    int32_t legacyProfilePresent_ = 0;
    std::string newestLegacyProfile_;
    int32_t syncingDialog_ = 0;
    int32_t syncCountdown_ = 0;
    std::chrono::steady_clock::time_point syncDeadline_{};
    std::chrono::steady_clock::duration syncWaitLimit_ = kSyncWaitLimit;
    std::string syncWhy_;  // why the file waited for is not readable yet
    std::vector<std::string> unreadFiles_;
    int32_t loadFailure_ = 0;  // the first failure of the running load, 0 while none
    std::vector<SaveCommitEntry> staged_;  // files of the running save written under staged names
    std::string damage_;                   // why the last file read is damaged, "" when it is not
    std::set<std::string> reportedDamage_;  // files set aside and reported in this run
};

}  // namespace Prelk::CsSys
