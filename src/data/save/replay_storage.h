// The replay storage: up to 310 battle replays in numbered files beside the save images, in four
// categories of slots, described by the replay list ("LIST" and the "SRI" record). Replays move
// through pending entries: a scene hands over a replay image to be stored at the next save, or a
// buffer to have a stored replay read into it at the next replay load; the save-data controller
// then names the files, and the save storage hands each file's bytes through here.
//
// Each entry is marked as a store or a read. A save writes only store entries and a replay load
// reads only into read entries, so a buffer waiting for a stored replay is never saved over the
// slot, nor a replay waiting to be saved overwritten by a read. A numbered file that no entry
// accounts for answers 0, as does one whose name is not the entry's slot's file.
#pragma once

#include <cstdint>
#include <vector>

#include "data/save/replay_info.h"
#include "services/save_data_io.h"

namespace Prelk::Game {

inline constexpr int32_t kReplayCategories = 4;
inline constexpr uint32_t kReplaySlotCapacity = 51200;
inline constexpr const char kReplayListFile[] = "LIST";
// The list file is larger than the list it holds; the rest stays zero.
inline constexpr uint32_t kReplayListFileBytes = 8 + 245 * kReplaySlots;
static_assert(kReplayListFileBytes == 75958);

// The first slot of a category (-1 for none), its slot count (0 for none), a slot's capacity in
// bytes (0 for a slot that does not exist).
int32_t GetReplayCategoryStart(int32_t category);
int32_t GetReplayCategorySize(int32_t category);
uint32_t GetReplaySlotCapacity(int32_t slot);

enum class ReplayEntryKind : int32_t {
    kStore,  // the image is written at the next save
    kRead,   // the slot's stored image is read into the buffer at the next replay load
};

// Entry states.
inline constexpr int32_t kReplayEntryNew = 0;
inline constexpr int32_t kReplayEntryIntact = 1;   // stored, or read and its CRC-32 matched
inline constexpr int32_t kReplayEntryDamaged = 3;  // read, but it is not the replay the list names

struct ReplayStorageEntry {
    int32_t slot = -1;  // the list position, 0-309
    void* data = nullptr;  // the caller's image or buffer; not owned
    uint32_t size = 0;  // the image's bytes when storing, the buffer's capacity when reading
    int32_t state = kReplayEntryNew;
    ReplayDataMetaInfo meta;
    char name[kReplayNameBytes] = {};
    ReplayEntryKind kind = ReplayEntryKind::kStore;
};

class ReplayStorageBase : public CsSys::SaveDataBufferAccessor {
public:
    ReplayStorageBase() = default;
    ReplayStorageBase(const ReplayStorageBase&) = delete;
    ReplayStorageBase& operator=(const ReplayStorageBase&) = delete;

    // "LIST" or a numbered file (the name may carry folders before it).
    virtual int WriteToBuffer(const char* name, void* buffer, uint32_t size);
    virtual int ReadFromBuffer(const char* name, const void* buffer, uint32_t size);
    // 310 empty slots, no pending entries.
    virtual void Reset();
    virtual void Initialize() = 0;

    bool Write(const char* name, void* buffer, uint32_t size) override {
        return WriteToBuffer(name, buffer, size) != 0;
    }
    bool Read(const char* name, const void* buffer, uint32_t size) override {
        return ReadFromBuffer(name, buffer, size) != 0;
    }

    // A null meta info stores a default one, a null name an empty one. A store of an empty
    // image, or of one larger than the slot's capacity, is not taken (false).
    bool AddPending(int32_t slot, void* data, uint32_t size, const ReplayDataMetaInfo* meta,
                    const char* name, ReplayEntryKind kind);
    // Into the category's first free slot, else its oldest (the first of equal times); the
    // slot chosen, -1 when none.
    int32_t StoreInCategory(int32_t category, void* data, uint32_t size,
                            const ReplayDataMetaInfo* meta, const char* name);
    void ClearPending() { pending_.clear(); }
    // The first pending entry of the slot; 0 when there is none.
    int GetPending(int32_t slot, ReplayStorageEntry* out) const;
    void GetInfosOfCategory(int32_t category, std::vector<ReplayInfo>* out) const;
    // True when the slot exists and its flag changed.
    bool SetFlag(int32_t slot, uint8_t flag);
    // 1 when the name changed (it keeps at most 20 bytes); 0 for a null name, a missing slot or
    // a name whose first 20 bytes are the stored one.
    int Rename(int32_t slot, const char* name);
    // The slot becomes empty, keeping its file and position; true when it exists.
    bool Delete(int32_t slot);
    // Order 0: used slots first, then the higher flag; order 1: newer first. Slots that compare
    // equal keep their order. True when any slot now holds another replay than before.
    bool SortCategory(int32_t category, int32_t order);

    ReplayInfoList& GetList() { return list_; }
    const ReplayInfoList& GetList() const { return list_; }
    // The "SRI" record of the third image.
    SerialObject* GetExtraSlotRecord() { return &extra_; }
    const std::vector<ReplayStorageEntry>& GetPendingEntries() const { return pending_; }

protected:
    // What the numbered files of the current file list are.
    enum class FileMode {
        kPending,   // one file per pending entry with data, in order
        kAllSlots,  // every slot's file, written empty for a new data set
    };
    void BeginFiles(FileMode mode) {
        fileMode_ = mode;
        cursor_ = 0;
    }
    // The entry the cursor points to among the entries of the kind that have data and a slot;
    // null when there is none.
    ReplayStorageEntry* EntryAtCursor(ReplayEntryKind kind);

    ReplayInfoList list_;
    ReplayInfoList::VRIMParamSerializer extra_{&list_};
    std::vector<ReplayStorageEntry> pending_;
    int32_t cursor_ = 0;
    FileMode fileMode_ = FileMode::kPending;

private:
    int WriteList(void* buffer, uint32_t size);
    int WriteSlotFile(int32_t fileNumber, void* buffer, uint32_t size);
    int ReadSlotFile(int32_t fileNumber, const void* buffer, uint32_t size);
};

class ReplayStorageWin32 final : public ReplayStorageBase {
public:
    explicit ReplayStorageWin32(CsSys::SaveDataIO_Steam* io) : io_(io) {}

    void Initialize() override { Reset(); }

    // The files of the pending entries of one kind that have data, by their slots' files.
    void AddPendingFiles(ReplayEntryKind kind);
    void AddListFile();
    // What a save names: the store entries' files, then "LIST".
    void AddPendingFilesAndList();
    // What a new data set is made of: "0" to "309", then "LIST" (the list cleared).
    void AddAllSlotFiles();

private:
    void AddFile(const std::string& name, uint32_t size);

    CsSys::SaveDataIO_Steam* io_;
};

}  // namespace Prelk::Game
