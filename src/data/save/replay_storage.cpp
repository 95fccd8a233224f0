// The replay storage.
#include "data/save/replay_storage.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/em_crc32.h"

namespace Prelk::Game {

namespace {

struct Category {
    int32_t start;
    int32_t size;
};
constexpr Category kCategories[kReplayCategories] = {{0, 30}, {30, 150}, {180, 120}, {300, 10}};
static_assert(kCategories[kReplayCategories - 1].start + kCategories[kReplayCategories - 1].size ==
              kReplaySlots);

bool ValidCategory(int32_t category) {
    return category >= 0 && category < kReplayCategories;
}

uint32_t Crc(const void* data, uint32_t size) {
    return Eva::EmCrc32(data, static_cast<int>(size));
}

// The number a numbered file's name ends in (after any folders); -1 for any other name.
int32_t FileNumberOf(const char* name) {
    const char* base = name;
    for (const char* c = name; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/') base = c + 1;
    if (*base == '\0') return -1;
    int32_t value = 0;
    for (const char* c = base; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return -1;
        value = value * 10 + (*c - '0');
        if (value >= kReplaySlots) return -1;
    }
    return value;
}

bool IsListFile(const char* name) {
    return std::strstr(name, kReplayListFile) != nullptr;
}

}  // namespace

int32_t GetReplayCategoryStart(int32_t category) {
    return ValidCategory(category) ? kCategories[category].start : -1;
}

int32_t GetReplayCategorySize(int32_t category) {
    return ValidCategory(category) ? kCategories[category].size : 0;
}

uint32_t GetReplaySlotCapacity(int32_t slot) {
    return slot >= 0 && slot < kReplaySlots ? kReplaySlotCapacity : 0;
}

// ---- entries and edits ----

void ReplayStorageBase::Reset() {
    list_.Reset(kReplaySlots);
    pending_.clear();
    BeginFiles(FileMode::kPending);
}

bool ReplayStorageBase::AddPending(int32_t slot, void* data, uint32_t size,
                                   const ReplayDataMetaInfo* meta, const char* name,
                                   ReplayEntryKind kind) {
    // A stored replay must fit its slot: a larger one could never be read back into a slot's
    // buffer, and its size is often taken from outside. An empty one is no file to store.
    if (kind == ReplayEntryKind::kStore && data != nullptr &&
        (size == 0 || size > GetReplaySlotCapacity(slot)))
        return false;
    ReplayStorageEntry entry;
    entry.slot = slot;
    entry.data = data;
    entry.size = size;
    entry.kind = kind;
    if (meta != nullptr) entry.meta = *meta;
    ReplayInfo named;
    named.SetName(name);
    std::memcpy(entry.name, named.name, sizeof entry.name);
    pending_.push_back(entry);
    return true;
}

int32_t ReplayStorageBase::StoreInCategory(int32_t category, void* data, uint32_t size,
                                           const ReplayDataMetaInfo* meta, const char* name) {
    if (!ValidCategory(category)) return -1;
    const Category& c = kCategories[category];
    int32_t chosen = -1;
    for (int32_t slot = c.start; slot < c.start + c.size && chosen < 0; ++slot) {
        const ReplayInfo* info = list_.GetSlot(slot);
        if (info != nullptr && info->state != 1) chosen = slot;
    }
    if (chosen < 0) {
        // No free slot: the oldest, the first of equal times.
        chosen = c.start;
        for (int32_t slot = c.start + 1; slot < c.start + c.size; ++slot) {
            const ReplayInfo* info = list_.GetSlot(slot);
            const ReplayInfo* oldest = list_.GetSlot(chosen);
            if (info != nullptr && oldest != nullptr && info->time < oldest->time) chosen = slot;
        }
        if (list_.GetSlot(chosen) == nullptr) chosen = -1;
    }
    if (chosen < 0) return -1;
    return AddPending(chosen, data, size, meta, name, ReplayEntryKind::kStore) ? chosen : -1;
}

int ReplayStorageBase::GetPending(int32_t slot, ReplayStorageEntry* out) const {
    for (const ReplayStorageEntry& e : pending_) {
        if (e.slot != slot) continue;
        if (out != nullptr) *out = e;
        return 1;
    }
    return 0;
}

void ReplayStorageBase::GetInfosOfCategory(int32_t category, std::vector<ReplayInfo>* out) const {
    if (out == nullptr) return;
    out->clear();
    if (!ValidCategory(category)) return;
    const Category& c = kCategories[category];
    for (int32_t slot = c.start; slot < c.start + c.size; ++slot)
        if (const ReplayInfo* info = list_.GetSlot(slot)) out->push_back(*info);
}

bool ReplayStorageBase::SetFlag(int32_t slot, uint8_t flag) {
    ReplayInfo* info = list_.GetSlot(slot);
    if (info == nullptr || info->flag == flag) return false;
    info->flag = flag;
    return true;
}

int ReplayStorageBase::Rename(int32_t slot, const char* name) {
    ReplayInfo* info = list_.GetSlot(slot);
    if (name == nullptr || info == nullptr) return 0;
    if (std::strncmp(name, info->name, kReplayNameLength) == 0) return 0;
    info->SetName(name);
    return 1;
}

bool ReplayStorageBase::Delete(int32_t slot) {
    ReplayInfo* info = list_.GetSlot(slot);
    if (info == nullptr) return false;
    ReplayInfo empty(info->fileNumber);
    empty.listPosition = info->listPosition;
    *info = empty;
    return true;
}

bool ReplayStorageBase::SortCategory(int32_t category, int32_t order) {
    if (!ValidCategory(category)) return false;
    const Category& c = kCategories[category];
    if (list_.GetSlotCount() < c.start + c.size) return false;
    std::vector<ReplayInfo> before;
    GetInfosOfCategory(category, &before);
    std::vector<ReplayInfo> sorted = before;
    if (order == 0) {
        std::stable_sort(sorted.begin(), sorted.end(), [](const ReplayInfo& a, const ReplayInfo& b) {
            const bool usedA = a.state == 1, usedB = b.state == 1;
            if (usedA != usedB) return usedA;
            return a.flag > b.flag;
        });
    } else {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ReplayInfo& a, const ReplayInfo& b) { return a.time > b.time; });
    }
    bool changed = false;
    for (int32_t i = 0; i < c.size; ++i) {
        ReplayInfo& info = sorted[static_cast<size_t>(i)];
        info.listPosition = c.start + i;
        if (info.NotEquals(before[static_cast<size_t>(i)])) changed = true;
        list_.SetInfo(c.start + i, info);
    }
    return changed;
}

// ---- files ----

ReplayStorageEntry* ReplayStorageBase::EntryAtCursor(ReplayEntryKind kind) {
    int32_t index = 0;
    for (ReplayStorageEntry& e : pending_) {
        if (e.kind != kind || e.data == nullptr || e.slot < 0 || e.slot >= kReplaySlots) continue;
        if (index++ == cursor_) return &e;
    }
    return nullptr;
}

int ReplayStorageBase::WriteToBuffer(const char* name, void* buffer, uint32_t size) {
    if (name == nullptr || buffer == nullptr || size > static_cast<uint32_t>(INT32_MAX)) return 0;
    if (IsListFile(name)) return WriteList(buffer, size);
    const int32_t file = FileNumberOf(name);
    return file < 0 ? 0 : WriteSlotFile(file, buffer, size);
}

int ReplayStorageBase::WriteList(void* buffer, uint32_t size) {
    // A new data set's list is empty: its replay files hold nothing yet, so the pending entries
    // wait for the next save.
    if (fileMode_ == FileMode::kPending) {
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        for (const ReplayStorageEntry& e : pending_) {
            if (e.kind != ReplayEntryKind::kStore) continue;
            ReplayInfo* info = list_.GetSlot(e.slot);
            if (info == nullptr) continue;
            if (e.data == nullptr) {
                ReplayInfo empty(info->fileNumber);
                empty.listPosition = info->listPosition;
                *info = empty;
                continue;
            }
            info->crc = Crc(e.data, e.size);
            info->state = 1;
            info->size = e.size;
            info->time = now;
            info->meta = e.meta;
            std::memcpy(info->name, e.name, sizeof info->name);
        }
    }
    Cmn::Serializer writer;
    if (writer.Attach(static_cast<uint8_t*>(buffer), static_cast<int32_t>(size)) == 0) return 0;
    return writer.Write(list_);
}

int ReplayStorageBase::WriteSlotFile(int32_t fileNumber, void* buffer, uint32_t size) {
    if (fileMode_ == FileMode::kAllSlots) {
        // The slot is empty in the new list: what its file holds is never read.
        std::memset(buffer, 0, size);
        return 1;
    }
    ReplayStorageEntry* entry = EntryAtCursor(ReplayEntryKind::kStore);
    if (entry == nullptr) return 0;
    const ReplayInfo* info = list_.GetSlot(entry->slot);
    if (info == nullptr || info->fileNumber != fileNumber || size < entry->size) return 0;
    std::memset(buffer, 0, size);
    std::memcpy(buffer, entry->data, entry->size);
    entry->state = kReplayEntryIntact;
    ++cursor_;
    return 1;
}

int ReplayStorageBase::ReadFromBuffer(const char* name, const void* buffer, uint32_t size) {
    if (name == nullptr || buffer == nullptr || size > static_cast<uint32_t>(INT32_MAX)) return 0;
    if (IsListFile(name)) {
        list_.Clear();
        Cmn::Deserializer reader;
        if (reader.Attach(static_cast<const uint8_t*>(buffer), static_cast<int32_t>(size)) == 0)
            return 0;
        if (reader.Read(list_) != 0) return 1;
        // Nothing of a refused list stays.
        list_.Clear();
        return 0;
    }
    const int32_t file = FileNumberOf(name);
    return file < 0 ? 0 : ReadSlotFile(file, buffer, size);
}

int ReplayStorageBase::ReadSlotFile(int32_t fileNumber, const void* buffer, uint32_t size) {
    ReplayStorageEntry* entry = EntryAtCursor(ReplayEntryKind::kRead);
    if (entry == nullptr || size > entry->size) return 0;
    const ReplayInfo* info = list_.GetSlot(entry->slot);
    if (info == nullptr || info->fileNumber != fileNumber) return 0;
    std::memcpy(entry->data, buffer, size);
    if (info->state != 1) {
        entry->state = kReplayEntryIntact;
    } else if (info->size > size) {
        // The list names more bytes than the file brought: never checked past what was read.
        entry->state = kReplayEntryDamaged;
    } else {
        entry->state = Crc(entry->data, info->size) == info->crc ? kReplayEntryIntact
                                                                 : kReplayEntryDamaged;
    }
    ++cursor_;
    return 1;
}

// ---- file lists ----

void ReplayStorageWin32::AddFile(const std::string& name, uint32_t size) {
    if (io_ == nullptr) return;
    CsSys::SaveFileEntry e;
    e.name = name;
    e.size = size;
    e.required = 1;
    io_->FileList().push_back(e);
}

void ReplayStorageWin32::AddPendingFiles(ReplayEntryKind kind) {
    for (const ReplayStorageEntry& e : pending_) {
        if (e.kind != kind || e.data == nullptr) continue;
        const ReplayInfo* info = list_.GetSlot(e.slot);
        if (info == nullptr) continue;
        AddFile(std::to_string(info->fileNumber), e.size);
    }
    BeginFiles(FileMode::kPending);
}

void ReplayStorageWin32::AddListFile() {
    AddFile(kReplayListFile, kReplayListFileBytes);
    BeginFiles(FileMode::kPending);
}

void ReplayStorageWin32::AddPendingFilesAndList() {
    AddPendingFiles(ReplayEntryKind::kStore);
    AddListFile();
}

void ReplayStorageWin32::AddAllSlotFiles() {
    for (int32_t slot = 0; slot < kReplaySlots; ++slot)
        AddFile(std::to_string(slot), kReplaySlotCapacity);
    list_.Clear();
    AddFile(kReplayListFile, kReplayListFileBytes);
    BeginFiles(FileMode::kAllSlots);
}

}  // namespace Prelk::Game
