// Save-data storage over the Steam remote storage.
#include "services/save_data_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/em_crc32.h"
#include "engine/em_file.h"
#include "engine/em_task.h"
#include "services/cs_sys.h"
#include "services/platform_host.h"
#include "services/save_file_set_aside.h"
#include "shim/steam/steam_interfaces.h"

namespace Prelk::CsSys {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAllGroups = 0xFFFFFFFFu;
constexpr uint32_t kLoadPlainPathNoBuffer = 0x9000;
constexpr int kFileLoaded = 6;
constexpr int kMaxUserFolder = 260;
constexpr uint32_t kSyncingDialogFlags = 4;
constexpr int32_t kReplaySlots = 310;
constexpr const char* kSyncingDialogText = "ID_Q_SAVE_SYNCING";

// Host folders arrive with '\' between names.
std::string HostPath(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

void PutLe32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLe32(const uint8_t* in, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

uint32_t Crc(const std::vector<uint8_t>& bytes) {
    return Eva::EmCrc32(bytes.data(), static_cast<int>(bytes.size()));
}

// The whole of a cloud file; false when it is missing, empty or reads short.
bool ReadWhole(Steam::ISteamRemoteStorage* rs, const std::string& name, std::vector<uint8_t>* out) {
    const int32_t size = rs->GetFileSize(name.c_str());
    if (size <= 0) return false;
    out->resize(static_cast<size_t>(size));
    return rs->FileRead(name.c_str(), out->data(), size) == size;
}

// Whether a cloud file holds exactly the bytes an entry of a commit record names.
bool HoldsEntry(Steam::ISteamRemoteStorage* rs, const std::string& name, const SaveCommitEntry& e,
                std::vector<uint8_t>* bytes) {
    return rs->GetFileSize(name.c_str()) == static_cast<int32_t>(e.size) &&
           ReadWhole(rs, name, bytes) && Crc(*bytes) == e.crc;
}

bool HoldsChecksum(Steam::ISteamRemoteStorage* rs, const std::string& name, uint32_t crc) {
    uint8_t stored[4] = {};
    return rs->GetFileSize(name.c_str()) == 4 && rs->FileRead(name.c_str(), stored, 4) == 4 &&
           GetLe32(stored, 4) == crc;
}

enum class CommitState { None, Pending, Damaged };

CommitState ReadCommitRecord(Steam::ISteamRemoteStorage* rs, const std::string& recordName,
                             std::vector<SaveCommitEntry>* entries) {
    entries->clear();
    if (!rs->FileExists(recordName.c_str())) return CommitState::None;
    std::vector<uint8_t> bytes;
    if (!ReadWhole(rs, recordName, &bytes) ||
        !ParseSaveCommitRecord(bytes.data(), bytes.size(), entries)) {
        return CommitState::Damaged;
    }
    return CommitState::Pending;
}

// Rewrites every file a commit record names, and its companion, with the recorded bytes, then
// removes the record and the staged copies. Safe to repeat from any point: while the record is
// there each file is checked against it, and the staged copies go only after the record.
int32_t ApplyCommit(Steam::ISteamRemoteStorage* rs, const std::string& recordName,
                    const std::vector<SaveCommitEntry>& entries) {
    std::vector<uint8_t> bytes;
    for (const SaveCommitEntry& e : entries) {
        if (!HoldsEntry(rs, e.name, e, &bytes)) {
            if (!HoldsEntry(rs, e.name + kStagedSuffix, e, &bytes)) return kSaveCorrupt;
            if (!rs->FileWrite(e.name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()))) {
                return kSaveWriteFailed;
            }
        }
        const std::string checksumName = e.name + kChecksumSuffix;
        if (!HoldsChecksum(rs, checksumName, e.crc)) {
            uint8_t checksum[4];
            PutLe32(checksum, e.crc);
            if (!rs->FileWrite(checksumName.c_str(), checksum, sizeof checksum)) {
                return kSaveWriteFailed;
            }
        }
    }
    if (!rs->FileDelete(recordName.c_str())) return kSaveWriteFailed;
    // A copy that stays (a failed delete) is a stray one, removed at the next start.
    for (const SaveCommitEntry& e : entries) rs->FileDelete((e.name + kStagedSuffix).c_str());
    return kSaveSuccess;
}

enum class RecordWrite { Durable, Absent, Undecided };

// Writes the commit record so that it is on the disk to stay (the storage answers true only
// then). A write that answered false may still have put the record in place without making it
// last: the same bytes are written once more, and failing that the record is taken back.
RecordWrite WriteCommitRecord(Steam::ISteamRemoteStorage* rs, const std::string& recordName,
                              const std::vector<uint8_t>& record) {
    const auto size = static_cast<int32_t>(record.size());
    if (rs->FileWrite(recordName.c_str(), record.data(), size)) return RecordWrite::Durable;
    std::vector<uint8_t> landed;
    if (!ReadWhole(rs, recordName, &landed) || landed != record) return RecordWrite::Absent;
    if (rs->FileWrite(recordName.c_str(), record.data(), size)) return RecordWrite::Durable;
    rs->FileDelete(recordName.c_str());
    return rs->FileExists(recordName.c_str()) ? RecordWrite::Undecided : RecordWrite::Absent;
}

// The names of the save folder `folder` ("<relative>\\<save name>\\") as the storage lists them,
// each as the file's name within the folder.
std::vector<std::string> SaveFolderFiles(Steam::ISteamRemoteStorage* rs, std::string folder) {
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::vector<std::string> files;
    const int32_t count = rs->GetFileCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t size = 0;
        const char* listed = rs->GetFileNameAndSize(i, &size);
        if (listed == nullptr) continue;
        std::string name(listed);
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
            name.find('/', folder.size()) == std::string::npos) {
            files.push_back(name.substr(folder.size()));
        }
    }
    return files;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a name of the save folder is a save file of its own (or the commit record that makes
// a staged set current), not a companion, a staged copy or a copy set aside.
bool IsSaveDataFile(const std::string& file) {
    return !EndsWith(file, kChecksumSuffix) && !EndsWith(file, kStagedSuffix) &&
           file.find(".damaged") == std::string::npos;
}

// The system's reason for the storage's last refusal.
std::string RefusalReason(int error) {
    return error != 0 ? std::strerror(error) : "the storage refused it";
}

}  // namespace

SaveDataIO_Steam::SaveDataIO_Steam() {
    Eva::EmTaskListConfig config{256, 32, 32, 16, 0};
    tasks_ = Eva::EmTaskManager::GetInstance().CreateTaskList(nullptr, -1, &config);
    if (tasks_ != nullptr) tasks_->SetListName("SAVEDATA I/O");
}

SaveDataIO_Steam::~SaveDataIO_Steam() {
    if (tasks_ != nullptr) tasks_->Release();
    ReleaseTransferBuffer();
}

void SaveDataIO_Steam::Initialize(const SaveDataSettings& settings,
                                  SaveDataBufferAccessor* accessor) {
    settings_ = settings;
    accessor_ = accessor;
    syncCountdown_ = kSyncProbeFrames;
}

void SaveDataIO_Steam::Update() {
    if (tasks_ != nullptr) tasks_->Update();
}

std::string SaveDataIO_Steam::CloudName(const std::string& file) const {
    return settings_.relativeFolder + "\\" + settings_.saveName + "\\" + file;
}

bool SaveDataIO_Steam::CurrentIndexValid() const {
    return currentIndex_ >= 0 && static_cast<size_t>(currentIndex_) < files_.size();
}

void SaveDataIO_Steam::Begin(Step step, const char* name, int32_t value, bool resetIndex) {
    if (tasks_ == nullptr || tasks_->GetTaskCount() > 0) return;
    result_ = kSaveRunning;
    if (resetIndex) currentIndex_ = 0;
    Eva::EmTaskHandle handle;
    tasks_->AddTask(&handle, 0, 1, 0);
    if (handle.IsNull()) {
        result_ = kSaveNoData;
        return;
    }
    handle.SetFunctor(new Eva::EmTaskFunctor<SaveDataIO_Steam>(this, step));
    handle.SetName(name);
    if (void* work = handle.GetWork()) std::memcpy(work, &value, sizeof value);
}

void SaveDataIO_Steam::Next(Eva::EmTaskHandle* handle, Step step, const char* name) {
    handle->SetFunctor(new Eva::EmTaskFunctor<SaveDataIO_Steam>(this, step));
    if (name != nullptr) handle->SetName(name);
}

void SaveDataIO_Steam::End(int32_t result) {
    // A request that stops before its commit leaves the current save as it was.
    if (!staged_.empty()) DiscardStaged();
    result_ = result;
    tasks_->KillTasksInRange(0, 0xFFFFFFFFu, kAllGroups);
}

void SaveDataIO_Steam::StartLoad() {
    Begin(&SaveDataIO_Steam::LoadStart, "load_start", 0, true);
}

void SaveDataIO_Steam::StartSave(int32_t value) {
    if (accessor_ == nullptr) return;
    Begin(&SaveDataIO_Steam::SaveStart, "save_start", value, true);
}

void SaveDataIO_Steam::StartTransfer() {
    if (accessor_ == nullptr) return;
    Begin(&SaveDataIO_Steam::TransferStart, "transfer_gfwl_profile_to_steam_start", 0, false);
}

int32_t SaveDataIO_Steam::ProbeExistingData() {
    remoteDataPresent_ = CheckRemoteData() == kSaveSuccess ? 1 : 0;
    const int32_t code = FindNewestLegacyProfile();
    legacyProfilePresent_ = code == kSaveSuccess ? 1 : 0;
    return code;
}

int32_t SaveDataIO_Steam::CheckQuota() {
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    uint64_t total = 0;
    uint64_t available = 0;
    if (rs == nullptr || !rs->GetQuota(&total, &available)) return kSaveQuota;
    return total < settings_.requiredQuota ? kSaveQuota : kSaveSuccess;
}

std::string SaveDataIO_Steam::GetRemoteFolder() {
    Steam::ISteamUser* user = Steam::SteamUser();
    char folder[kMaxUserFolder] = {};
    if (user == nullptr || !user->GetUserDataFolder(folder, sizeof folder)) return {};
    fs::path path = fs::path(folder) / ".." / "remote" / HostPath(settings_.relativeFolder) /
                    settings_.saveName;
    return path.lexically_normal().string() + "/";
}

int32_t SaveDataIO_Steam::CheckRemoteData() {
    if (GetSignInPad() == -1) return kSaveNoData;
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    if (rs == nullptr) return kSaveUnavailable;
    // Only the save's own files count: what a first creation cut off part way left (staged
    // copies, a companion) is no save data, and neither are copies set aside.
    const std::vector<std::string> files = SaveFolderFiles(rs, CloudName(""));
    if (std::none_of(files.begin(), files.end(), IsSaveDataFile)) return kSaveMissing;
    if (rs->IsCloudEnabledForApp()) return kSaveSuccess;
    // Steam's local copy: every required file of the list must be there.
    const std::string folder = GetRemoteFolder();
    if (folder.empty() || files_.empty()) return kSaveMissing;
    std::error_code ec;
    for (const SaveFileEntry& entry : files_) {
        if (entry.required != 0 && !fs::is_regular_file(fs::path(folder) / entry.name, ec)) {
            return kSaveMissing;
        }
    }
    return kSaveSuccess;
}

int32_t SaveDataIO_Steam::FindNewestLegacyProfile() {
    const fs::path root(HostPath(settings_.legacyFolder));
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return ec == std::errc::no_such_file_or_directory ? kSaveMissing : kSaveUnavailable;
    fs::file_time_type best = fs::file_time_type::min();
    bool found = false;
    std::string winner;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return kSaveUnavailable;
        if (!it->is_directory(ec)) continue;
        const fs::path save = it->path() / "save.dat";
        std::error_code timeError;
        const auto time = fs::last_write_time(save, timeError);
        if (timeError) continue;
        if (!found || time > best) {
            best = time;
            winner = it->path().filename().string();
            found = true;
        }
    }
    if (ec) return kSaveUnavailable;
    if (!found) return kSaveMissing;
    newestLegacyProfile_ = winner;
    return kSaveSuccess;
}

int32_t SaveDataIO_Steam::StageRemoteFile(const std::string& name, const void* data,
                                          uint32_t size) {
    // An empty file could never be loaded back (a load reads it as not synchronised).
    if (size == 0) return kSaveNoData;
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    if (rs == nullptr || size > 0x7FFFFFFFu) return kSaveWriteFailed;
    errno = 0;
    if (!rs->FileWrite((name + kStagedSuffix).c_str(), data, static_cast<int32_t>(size))) {
        const int error = errno;
        ReportWriteFailure(name, RefusalReason(error));
        return kSaveWriteFailed;
    }
    SaveCommitEntry entry{name, size, Eva::EmCrc32(data, static_cast<int>(size))};
    for (SaveCommitEntry& e : staged_) {
        if (e.name == name) {
            e = entry;
            return kSaveSuccess;
        }
    }
    staged_.push_back(std::move(entry));
    return kSaveSuccess;
}

int32_t SaveDataIO_Steam::CommitStaged() {
    if (staged_.empty()) return kSaveSuccess;
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::vector<uint8_t> record = BuildSaveCommitRecord(staged_);
    if (rs == nullptr || record.empty()) {
        DiscardStaged();
        return kSaveWriteFailed;
    }
    // Every staged copy must read back as the record will name it: a write whose bytes were lost
    // at its flush or close must never become part of the current save.
    std::vector<uint8_t> bytes;
    for (const SaveCommitEntry& e : staged_) {
        if (!HoldsEntry(rs, e.name + kStagedSuffix, e, &bytes)) {
            ReportWriteFailure(e.name, "its new bytes did not read back as written");
            DiscardStaged();
            return kSaveWriteFailed;
        }
    }
    const std::string recordName = CloudName(kCommitRecordFile);
    errno = 0;
    const RecordWrite written = WriteCommitRecord(rs, recordName, record);
    const int error = errno;
    if (written != RecordWrite::Durable) ReportWriteFailure(recordName, RefusalReason(error));
    switch (written) {
        case RecordWrite::Durable:
            break;
        case RecordWrite::Absent:
            DiscardStaged();
            return kSaveWriteFailed;
        case RecordWrite::Undecided:
            // The record is there but not known to last, and it could not be taken back: the
            // copies it names stay for the next start to finish, and no success is claimed.
            staged_.clear();
            return kSaveWriteFailed;
    }
    const std::vector<SaveCommitEntry> committed = std::move(staged_);
    staged_.clear();
    // From here on the new save is what a load finds; rewriting the files in place can fail or be
    // cut off without changing that (the next start finishes it). Only bytes the record names
    // going missing leave a save that cannot be read.
    return ApplyCommit(rs, recordName, committed) == kSaveCorrupt ? kSaveCorrupt : kSaveSuccess;
}

void SaveDataIO_Steam::DiscardStaged() {
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    if (rs != nullptr) {
        for (const SaveCommitEntry& e : staged_) rs->FileDelete((e.name + kStagedSuffix).c_str());
    }
    staged_.clear();
}

int32_t SaveDataIO_Steam::RecoverPendingCommit() {
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    if (rs == nullptr) return kSaveUnavailable;
    const std::string recordName = CloudName(kCommitRecordFile);
    std::vector<SaveCommitEntry> entries;
    switch (ReadCommitRecord(rs, recordName, &entries)) {
        case CommitState::Pending:
            return ApplyCommit(rs, recordName, entries);
        case CommitState::Damaged:
            return ReplaceDamagedRecord(rs, recordName);
        case CommitState::None:
            break;
    }
    // Staged copies without a record belong to a save that never committed.
    for (const std::string& file : SaveFolderFiles(rs, CloudName(""))) {
        if (EndsWith(file, kStagedSuffix)) rs->FileDelete(CloudName(file).c_str());
    }
    return kSaveSuccess;
}

int32_t SaveDataIO_Steam::ReplaceDamagedRecord(Steam::ISteamRemoteStorage* rs,
                                               const std::string& recordName) {
    const std::string host = HostPathOfCloudName(recordName);
    const std::string aside = SetAsideSaveFile(rs, recordName, host);
    if (aside.empty()) {
        std::fprintf(stderr,
                     "The save's commit record %s is damaged and could not be set aside: no save "
                     "is loaded until one replaces it.\n",
                     host.c_str());
        std::fflush(stderr);
        return kSaveCorrupt;
    }
    // A record is written only once every staged copy it names has read back whole, and the
    // copies go only after it: copies beside it are the newest save, complete. Without any, the
    // files in place are (each checked by its companion).
    std::vector<SaveCommitEntry> staged;
    for (const std::string& file : SaveFolderFiles(rs, CloudName(""))) {
        if (!EndsWith(file, kStagedSuffix)) continue;
        std::vector<uint8_t> bytes;
        const std::string name = CloudName(file.substr(0, file.size() - strlen(kStagedSuffix)));
        if (!ReadWhole(rs, name + kStagedSuffix, &bytes)) continue;
        staged.push_back({name, static_cast<uint32_t>(bytes.size()), Crc(bytes)});
    }
    std::fprintf(stderr,
                 "The save's commit record %s is damaged: it is kept as %s, and the save is "
                 "loaded from %s.\n",
                 host.c_str(), aside.c_str(),
                 staged.empty() ? "the files in place" : "the copies it committed");
    std::fflush(stderr);
    if (staged.empty()) return rs->FileDelete(recordName.c_str()) ? kSaveSuccess : kSaveWriteFailed;
    const std::vector<uint8_t> record = BuildSaveCommitRecord(staged);
    if (record.empty() || WriteCommitRecord(rs, recordName, record) != RecordWrite::Durable)
        return kSaveWriteFailed;
    return ApplyCommit(rs, recordName, staged);
}

bool SaveDataIO_Steam::PrepareToStage() {
    staged_.clear();
    const int32_t code = RecoverPendingCommit();
    // A record that cannot be finished (naming bytes no longer there, or damaged and not to be
    // set aside) stays until this save's own record replaces it. Removing it first would let this save, should it fail,
    // leave files of two generations for the next load to hand over as one; while it stays,
    // loads refuse with 12. A record that could be finished but was not (the storage refused a
    // change) stops the save: its files must become current before anything new is staged.
    return code == kSaveSuccess || code == kSaveCorrupt;
}

int32_t SaveDataIO_Steam::WriteRemoteFile(const std::string& name, const void* data,
                                          uint32_t size) {
    if (!PrepareToStage()) return kSaveWriteFailed;
    const int32_t code = StageRemoteFile(name, data, size);
    if (code != kSaveSuccess) {
        DiscardStaged();
        return code;
    }
    return CommitStaged() == kSaveSuccess ? kSaveSuccess : kSaveWriteFailed;
}

int32_t SaveDataIO_Steam::HandOver(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (accessor_ == nullptr ||
        !accessor_->Read(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return kSaveCorrupt;
    }
    return kSaveSuccess;
}

int32_t SaveDataIO_Steam::ReadRemoteFile(const std::string& name) {
    damage_.clear();
    if (name.empty()) return kSaveNoData;
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    if (rs == nullptr) return kSaveUnavailable;
    // A committed save not yet rewritten in place: the listed files come through the record.
    std::vector<SaveCommitEntry> entries;
    switch (ReadCommitRecord(rs, CloudName(kCommitRecordFile), &entries)) {
        case CommitState::Damaged:
            return kSaveCorrupt;
        case CommitState::Pending:
            for (const SaveCommitEntry& e : entries) {
                if (e.name != name) continue;
                std::vector<uint8_t> bytes;
                if (HoldsEntry(rs, name, e, &bytes) ||
                    HoldsEntry(rs, name + kStagedSuffix, e, &bytes)) {
                    return HandOver(name, bytes);
                }
                return kSaveCorrupt;
            }
            break;
        case CommitState::None:
            break;
    }
    const std::string checksumName = name + kChecksumSuffix;
    if (!rs->FileExists(checksumName.c_str())) {
        // A file without its companion cannot be checked, so it is never handed over; but it is
        // there, and reporting it missing would invite a fresh save over it. It reads as not
        // synchronised yet, like a file whose companion is empty.
        if (!rs->FileExists(name.c_str())) return kSaveMissing;
        return Damaged("its checksum file is missing", kSaveNotSynced);
    }
    const int32_t checksumSize = rs->GetFileSize(checksumName.c_str());
    if (checksumSize <= 0) return Damaged("its checksum file is empty", kSaveNotSynced);
    if (checksumSize > 4) return Damaged("its checksum file is damaged", kSaveCorrupt);
    uint8_t checksum[4] = {};
    const int32_t got = rs->FileRead(checksumName.c_str(), checksum, sizeof checksum);
    if (got < 1) return Damaged("its checksum file cannot be read", kSaveNotSynced);
    const uint32_t stored = GetLe32(checksum, got);
    // A stored checksum of 0 is a checksum like any other: the file is always read and checked.
    if (!rs->FileExists(name.c_str())) {
        std::error_code ec;
        if (fs::is_directory(HostPathOfCloudName(name), ec))
            return Damaged("a folder is in its place", kSaveMissing);
        return kSaveMissing;
    }
    const int32_t size = rs->GetFileSize(name.c_str());
    if (size <= 0) {
        // The storage answers 0 for a file too large for its sizes: no save file is that large,
        // and no wait makes it smaller.
        std::error_code ec;
        const uintmax_t bytes = fs::file_size(HostPathOfCloudName(name), ec);
        if (!ec && bytes > 0x7FFFFFFFu) return Damaged("it is larger than 2 GiB", kSaveCorrupt);
        return Damaged("it is empty", kSaveNotSynced);
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    const int32_t read = rs->FileRead(name.c_str(), buffer.data(), size);
    if (read <= 0) return Damaged("it cannot be read", kSaveNotSynced);
    buffer.resize(static_cast<size_t>(read));
    // Bytes that fail their checksum never reach the save image.
    if (Crc(buffer) != stored) return Damaged("its bytes fail their checksum", kSaveCorrupt);
    const int32_t handedOver = HandOver(name, buffer);
    if (handedOver == kSaveCorrupt) Damaged("the game cannot read what it holds", kSaveCorrupt);
    return handedOver;
}

void SaveDataIO_Steam::ReportWriteFailure(const std::string& name, const std::string& why) {
    std::fprintf(stderr, "The save file %s could not be written: %s. The save data is as it was.\n",
                 HostPathOfCloudName(name).c_str(), why.c_str());
    std::fflush(stderr);
}

int32_t SaveDataIO_Steam::Damaged(const char* why, int32_t code) {
    damage_ = why;
    return code;
}

std::string SaveDataIO_Steam::HostPathOfCloudName(const std::string& name) {
    Steam::ISteamUser* user = Steam::SteamUser();
    char folder[kMaxUserFolder] = {};
    if (user == nullptr || !user->GetUserDataFolder(folder, sizeof folder)) return {};
    return (fs::path(folder) / ".." / "remote" / HostPath(name)).lexically_normal().string();
}

void SaveDataIO_Steam::SetAsideDamaged(const std::string& name) {
    const std::string why = std::move(damage_);
    damage_.clear();
    if (why.empty() || !reportedDamage_.insert(name).second) return;
    const std::string host = HostPathOfCloudName(name);
    const std::string aside = SetAsideSaveFile(Steam::SteamRemoteStorage(), name, host);
    if (aside.empty())
        std::fprintf(stderr, "The save file %s was not loaded: %s. It could not be set aside.\n",
                     host.c_str(), why.c_str());
    else
        std::fprintf(stderr, "The save file %s was not loaded: %s. It is kept as %s.\n",
                     host.c_str(), why.c_str(), aside.c_str());
    std::fflush(stderr);
}

int32_t SaveDataIO_Steam::SaveFile(const SaveFileEntry& entry) {
    if (entry.name.empty() || entry.size == 0) return kSaveNoData;
    std::vector<uint8_t> buffer(entry.size);
    if (!accessor_->Write(CloudName(entry.name).c_str(), buffer.data(), entry.size)) {
        return kSaveNoData;
    }
    return StageRemoteFile(CloudName(entry.name), buffer.data(), entry.size);
}

// ---- load ----

void SaveDataIO_Steam::LoadStart(Eva::EmTaskHandle* handle) {
    unreadFiles_.clear();
    loadFailure_ = 0;
    if (GetSignInPad() == -1) return End(kSaveNoData);
    // Best effort: a save left committed but not rewritten is still read through its record.
    RecoverPendingCommit();
    remoteDataPresent_ = CheckRemoteData() == kSaveSuccess ? 1 : 0;
    Next(handle, &SaveDataIO_Steam::LoadWaitForMounted, "load_waitForMounted");
}

void SaveDataIO_Steam::LoadWaitForMounted(Eva::EmTaskHandle* handle) {
    Next(handle, &SaveDataIO_Steam::LoadDoLoad, "load_doLoad");
}

void SaveDataIO_Steam::LoadDoLoad(Eva::EmTaskHandle* handle) {
    if (!CurrentIndexValid()) return End(kSaveNoData);
    const SaveFileEntry& entry = files_[static_cast<size_t>(currentIndex_)];
    const int32_t code = ReadRemoteFile(CloudName(entry.name));
    if (code == kSaveSuccess) {
        return Next(handle, &SaveDataIO_Steam::LoadNext, "load_loadNext");
    }
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const bool cloud =
        rs != nullptr && rs->IsCloudEnabledForAccount() && rs->IsCloudEnabledForApp();
    if (code == kSaveNotSynced && cloud) {
        // Possibly still arriving from the cloud: it is waited for, within the bound, before
        // anything is said or set aside.
        syncWhy_ = std::move(damage_);
        damage_.clear();
        syncDeadline_ = std::chrono::steady_clock::now() + syncWaitLimit_;
        syncingDialog_ =
            GetPlatformHost().OpenDialog(kSyncingDialogFlags, kSyncingDialogText, 0, 0, true);
        return Next(handle, &SaveDataIO_Steam::LoadWaitForSteamSync, "load_waitForSteamSync");
    }
    // An optional file that is simply not there is no failure: its records keep their defaults.
    const bool absent = (code == kSaveNotSynced || code == kSaveMissing) && damage_.empty();
    if (absent && entry.required == 0) {
        return Next(handle, &SaveDataIO_Steam::LoadNext, "load_loadNext");
    }
    if (code == kSaveNotSynced || code == kSaveMissing || code == kSaveCorrupt) {
        return LoadFailed(handle, code);
    }
    End(code);
}

void SaveDataIO_Steam::LoadFailed(Eva::EmTaskHandle* handle, int32_t code) {
    const SaveFileEntry& entry = files_[static_cast<size_t>(currentIndex_)];
    // Kept aside before any save can replace it, and the player hears of it once.
    SetAsideDamaged(CloudName(entry.name));
    unreadFiles_.push_back(entry.name);
    if (loadFailure_ == 0) loadFailure_ = code;
    Next(handle, &SaveDataIO_Steam::LoadNext, "load_loadNext");
}

void SaveDataIO_Steam::LoadNext(Eva::EmTaskHandle* handle) {
    if (currentIndex_ < static_cast<int32_t>(files_.size()) - 1) {
        ++currentIndex_;
        return Next(handle, &SaveDataIO_Steam::LoadDoLoad, "load_doLoad");
    }
    currentIndex_ = 0;
    End(loadFailure_ != 0 ? loadFailure_ : kSaveSuccess);
}

void SaveDataIO_Steam::LoadWaitForSteamSync(Eva::EmTaskHandle* handle) {
    Steam::ISteamUser* user = Steam::SteamUser();
    auto closeDialog = [this] {
        if (syncingDialog_ != 0) GetPlatformHost().CloseDialog(syncingDialog_);
        syncingDialog_ = 0;
    };
    if (user == nullptr || !user->BLoggedOn()) {
        // The dialog goes with every way out of this step.
        closeDialog();
        return End(kSaveOffline);
    }
    if (!CurrentIndexValid()) {
        closeDialog();
        return End(kSaveNoData);
    }
    if (std::chrono::steady_clock::now() >= syncDeadline_) {
        // What the cloud has not delivered by now is taken for damaged data.
        closeDialog();
        const auto seconds =
            std::chrono::duration_cast<std::chrono::duration<double>>(syncWaitLimit_).count();
        char waited[96];
        std::snprintf(waited, sizeof waited, "%s (still so after waiting %g s)",
                      syncWhy_.empty() ? "it cannot be read" : syncWhy_.c_str(), seconds);
        damage_ = waited;
        return LoadFailed(handle, kSaveCorrupt);
    }
    if (syncCountdown_ > 0) {
        --syncCountdown_;
        return;
    }
    syncCountdown_ = kSyncProbeFrames;
    Steam::ISteamRemoteStorage* rs = Steam::SteamRemoteStorage();
    const std::string name = CloudName(files_[static_cast<size_t>(currentIndex_)].name);
    if (rs == nullptr) return;
    // Both the file and its companion must have arrived; the file alone would only send the
    // load back here.
    std::vector<uint8_t> scratch;
    if (!ReadWhole(rs, name, &scratch) || !ReadWhole(rs, name + kChecksumSuffix, &scratch)) return;
    closeDialog();
    Next(handle, &SaveDataIO_Steam::LoadDoLoad, "load_doLoad");
}

// ---- save ----

void SaveDataIO_Steam::SaveStart(Eva::EmTaskHandle* handle) {
    if (GetSignInPad() == -1) return End(kSaveNoData);
    remoteDataPresent_ = CheckRemoteData() == kSaveSuccess ? 1 : 0;
    if (CheckQuota() == kSaveQuota) return End(kSaveQuota);
    if (!PrepareToStage()) return End(kSaveWriteFailed);
    Next(handle, &SaveDataIO_Steam::SaveWaitForMounted, "save_waitForMounted");
}

void SaveDataIO_Steam::SaveWaitForMounted(Eva::EmTaskHandle* handle) {
    Next(handle, &SaveDataIO_Steam::SaveDoSave, "save_doSave");
}

void SaveDataIO_Steam::SaveDoSave(Eva::EmTaskHandle* handle) {
    if (!CurrentIndexValid()) return End(kSaveNoData);
    if (SaveFile(files_[static_cast<size_t>(currentIndex_)]) != kSaveSuccess) {
        return End(kSaveWriteFailed);
    }
    Next(handle, &SaveDataIO_Steam::SaveNext, "save_saveNext");
}

void SaveDataIO_Steam::SaveNext(Eva::EmTaskHandle* handle) {
    if (currentIndex_ < static_cast<int32_t>(files_.size()) - 1) {
        ++currentIndex_;
        return Next(handle, &SaveDataIO_Steam::SaveDoSave, "save_doSave");
    }
    currentIndex_ = 0;
    // The one step that makes the whole set current.
    if (CommitStaged() != kSaveSuccess) return End(kSaveWriteFailed);
    remoteDataPresent_ = 1;
    End(kSaveSuccess);
}

// ---- transfer ----

bool SaveDataIO_Steam::IsAcceptedSaveFileName(const std::string& name) {
    if (name == "save.dat" || name == "LIST" || name == "save-vrim.dat" ||
        name == "replays-vrim.dat") {
        return true;
    }
    if (name.empty()) return false;
    // Digits only, of any length ("0012" is slot 12); the value stops growing once it is past
    // the slots, so no length overflows it.
    uint32_t value = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        if (value < kReplaySlots) value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value < kReplaySlots;
}

bool SaveDataIO_Steam::ExtractLegacyPayload(const uint8_t* bytes, uint64_t size,
                                            std::vector<uint8_t>* out) {
    if (bytes == nullptr || size <= 4) return false;
    const auto n = static_cast<int32_t>(GetLe32(bytes, 4));
    // The length word and the payload must end before the file does: a file of exactly n + 4
    // bytes is refused. Negative lengths are refused before any addition.
    if (n < 0 || static_cast<uint64_t>(n) + 4 >= size) return false;
    out->assign(bytes + 4, bytes + 4 + n);
    return true;
}

void SaveDataIO_Steam::ReleaseTransferBuffer() {
    payload_.clear();
    payload_.shrink_to_fit();
    if (transferFile_ != nullptr) {
        transferFile_->Release();
        transferFile_ = nullptr;
    }
}

void SaveDataIO_Steam::TransferStart(Eva::EmTaskHandle* handle) {
    if (GetSignInPad() == -1) return End(kSaveNoData);
    remoteDataPresent_ = CheckRemoteData() == kSaveSuccess ? 1 : 0;
    if (CheckQuota() == kSaveQuota) return End(kSaveQuota);
    if (!PrepareToStage()) return End(kSaveWriteFailed);
    const fs::path profile = fs::path(HostPath(settings_.legacyFolder)) / newestLegacyProfile_;
    std::error_code ec;
    fs::directory_iterator it(profile, ec);
    if (ec)
        return End(ec == std::errc::no_such_file_or_directory ? kSaveMissing : kSaveUnavailable);
    const std::string remote = GetRemoteFolder();
    if (remote.empty()) return End(kSaveMissing);
    fs::create_directories(remote, ec);
    if (ec) return End(kSaveWriteFailed);
    transferQueue_.clear();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return End(kSaveWriteFailed);
        const std::string name = it->path().filename().string();
        if (!IsAcceptedSaveFileName(name)) continue;
        std::error_code sizeError;
        const uint64_t size = it->file_size(sizeError);
        if (sizeError || size >= 0x100000000ull) return End(kSaveWriteFailed);
        transferQueue_.push_back(TransferItem{name, static_cast<uint32_t>(size)});
    }
    if (ec) return End(kSaveWriteFailed);
    Next(handle, &SaveDataIO_Steam::TransferCopy, nullptr);
}

void SaveDataIO_Steam::TransferCopy(Eva::EmTaskHandle* handle) {
    if (transferQueue_.empty()) {
        ReleaseTransferBuffer();
        // The profile's files become current together, or none of them does.
        if (CommitStaged() != kSaveSuccess) return End(kSaveWriteFailed);
        remoteDataPresent_ = 1;
        return End(kSaveSuccess);
    }
    if (transferFile_ != nullptr) {
        transferFile_->Release();
        transferFile_ = nullptr;
    }
    transferFile_ = Eva::EmFile::Create(nullptr, -1);
    if (transferFile_ == nullptr) {
        ReleaseTransferBuffer();
        return End(kSaveNoData);
    }
    const std::string path = (fs::path(HostPath(settings_.legacyFolder)) / newestLegacyProfile_ /
                              transferQueue_.front().name)
                                 .string();
    transferFile_->Load(path.c_str(), kLoadPlainPathNoBuffer, nullptr, 0);
    Next(handle, &SaveDataIO_Steam::TransferWait, nullptr);
}

void SaveDataIO_Steam::TransferWait(Eva::EmTaskHandle* handle) {
    const int state = transferFile_ != nullptr ? transferFile_->GetState() : -1;
    if (state == -1 || (transferFile_ != nullptr && transferFile_->GetError() != 0)) {
        ReleaseTransferBuffer();
        transferQueue_.clear();
        return End(kSaveWriteFailed);
    }
    if (state != kFileLoaded) return;
    payload_.clear();
    const int size = transferFile_->GetSize();
    if (size < 0 || !ExtractLegacyPayload(static_cast<const uint8_t*>(transferFile_->GetData()),
                                          static_cast<uint64_t>(size), &payload_)) {
        ReleaseTransferBuffer();
        transferQueue_.clear();
        return End(kSaveWriteFailed);
    }
    // An empty payload is nothing to carry over (and an empty cloud file could never load).
    const int32_t code =
        payload_.empty() ? kSaveSuccess
                         : StageRemoteFile(CloudName(transferQueue_.front().name), payload_.data(),
                                           static_cast<uint32_t>(payload_.size()));
    if (code != kSaveSuccess) {
        ReleaseTransferBuffer();
        transferQueue_.clear();
        return End(kSaveWriteFailed);
    }
    transferQueue_.pop_front();
    Next(handle, &SaveDataIO_Steam::TransferCopy, nullptr);
}

}  // namespace Prelk::CsSys
