// Mounting, lookup and unmounting of #EAF archives.
#include "engine/em_archive.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/em_file_system.h"
#include "platform/debug_print.h"

namespace Prelk::Eva {
namespace {

// Refusals go to the debugger output only (no log buffer slot).
constexpr int kEmArchiveLogSlot = -1;

void LogArchive(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogArchive(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Afx::DebugPrint(kEmArchiveLogSlot, "EmArchive: %s\n", text);
}

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Either separator matches either: callers may still write paths with '/'.
char FoldPath(char c) {
    return c == '/' ? '\\' : Fold(c);
}

// Fails when text ends before length characters, so on success the caller can step over the prefix
// and still be inside the string.
bool StartsWithNoCase(const char* text, const char* prefix, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (FoldPath(text[i]) != FoldPath(prefix[i])) return false;
        if (text[i] == '\0') return false;
    }
    return true;
}

// Generations live in bits 16..30 of an int id: wrap before the sign bit so that no id is -1.
int NextGeneration(int id) {
    int index = id & 0xFFFF;
    int generation = (id >> 16) + 1;
    if (generation > 0x7FFF) generation = 1;
    return (generation << 16) | index;
}

// Truncates to capacity - 1 characters and terminates the result; capacity must be at least 1, or
// the subtraction wraps.
void CopyText(char* destination, size_t capacity, const char* source) {
    size_t n = std::min(std::strlen(source), capacity - 1);
    std::memcpy(destination, source, n);
    destination[n] = '\0';
}

}  // namespace

// Gives the order for both the sort and the binary search, so a change here affects both. Unlike
// FoldPath it keeps '/' and '\' distinct, so both names need the same normalising first.
int EmArchiveCompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto ca = static_cast<unsigned char>(Fold(*a));
        const auto cb = static_cast<unsigned char>(Fold(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// Fills table with the usable records, sorted by name. A refusal returns false with the table
// empty; a single bad record is only skipped, so success may yield fewer entries than the header's
// count, even none.
bool EmArchiveReadTable(IEmFileStream& stream, const char* label,
                        std::vector<EmArchiveEntry>& table) {
    table.clear();
    const std::uint64_t fileSize = stream.GetSize();
    EmArchiveHeader header;
    std::uint32_t got = sizeof(header);
    if (!stream.Seek(0) || !stream.Read(&header, &got) || got != sizeof(header)) {
        LogArchive("%s: refused, header shorter than %u bytes", label, kEmArchiveHeaderSize);
        return false;
    }
    if (std::memcmp(header.magic, kEmArchiveMagic, sizeof(kEmArchiveMagic)) != 0) {
        LogArchive("%s: refused, not an #EAF archive", label);
        return false;
    }
    if (header.version != kEmArchiveVersion || header.one != 1) {
        LogArchive("%s: refused, version 0x%08X format word %u", label, header.version, header.one);
        return false;
    }
    // Computed in 64 bits: a huge count must not wrap into a small table.
    const std::uint64_t tableBytes =
        static_cast<std::uint64_t>(header.entryCount) * kEmArchiveEntrySize;
    if (kEmArchiveHeaderSize + tableBytes > fileSize) {
        LogArchive("%s: refused, %u entries need %llu table bytes, file has %llu", label,
                   header.entryCount, static_cast<unsigned long long>(tableBytes),
                   static_cast<unsigned long long>(fileSize - kEmArchiveHeaderSize));
        return false;
    }
    // Allocated only after the size check, so a header cannot ask for more records than the file
    // has room for. The bytes are read straight into the structs, whose layout has to match the
    // file.
    std::vector<EmArchiveEntry> raw(header.entryCount);
    if (!raw.empty()) {
        got = static_cast<std::uint32_t>(tableBytes);
        if (!stream.Read(raw.data(), &got) || got != tableBytes) {
            LogArchive("%s: refused, name table unreadable", label);
            return false;
        }
    }
    table.reserve(raw.size());
    for (std::uint32_t i = 0; i < raw.size(); ++i) {
        const EmArchiveEntry& record = raw[i];
        if (std::memchr(record.name, '\0', sizeof(record.name)) == nullptr) {
            LogArchive("%s: entry %u skipped, name without terminator", label, i);
            continue;
        }
        // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and is
        // rejected, where 32 bits would wrap to 0x10. A record ending exactly at the file's end
        // passes.
        if (static_cast<std::uint64_t>(record.offset) + record.size > fileSize) {
            LogArchive("%s: entry %u (%s) skipped, bytes %u+%u lie past the end %llu", label, i,
                       record.name, record.offset, record.size,
                       static_cast<unsigned long long>(fileSize));
            continue;
        }
        // Holds() looks names up relative to the mount prefix, with the separator already skipped,
        // so leading backslashes must go.
        const char* name = record.name;
        while (*name == '\\') ++name;
        EmArchiveEntry entry{};
        EmNormalizePath(entry.name, name);
        entry.offset = record.offset;
        entry.spare = record.spare;
        entry.size = record.size;
        table.push_back(entry);
    }
    // Stable, so names that compare equal keep their file order and the search in
    // EmArchiveFindEntry picks the first of them.
    std::stable_sort(table.begin(), table.end(),
                     [](const EmArchiveEntry& a, const EmArchiveEntry& b) {
                         return EmArchiveCompareNoCase(a.name, b.name) < 0;
                     });
    return true;
}

// Needs a table sorted by EmArchiveCompareNoCase. The result points into the table, so it must not
// be used after the table changes.
const EmArchiveEntry* EmArchiveFindEntry(const std::vector<EmArchiveEntry>& table,
                                         const char* relativePath) {
    auto it = std::lower_bound(table.begin(), table.end(), relativePath,
                               [](const EmArchiveEntry& e, const char* p) {
                                   return EmArchiveCompareNoCase(e.name, p) < 0;
                               });
    if (it == table.end() || EmArchiveCompareNoCase(it->name, relativePath) != 0) return nullptr;
    return &*it;
}

// Slots live in one fixed array, so pointers to them stay valid for the list's lifetime. An id is
// the generation shifted left by 16 plus the index: slot 2 starts as 0x10002. free_ works as a
// stack: entries from inUse_ upward are available, those below carry no meaning.
EmArchiveList::EmArchiveList(int capacity) : capacity_(capacity > 0 ? capacity : 0) {
    slots_ = std::make_unique<EmArchive[]>(static_cast<size_t>(capacity_));
    free_.resize(static_cast<size_t>(capacity_));
    for (int i = 0; i < capacity_; ++i) {
        slots_[i].id = i + 0x10000;
        free_[i] = &slots_[i];
    }
}

EmArchiveList::~EmArchiveList() {
    EmScopedLock guard(&lock_);
    for (int i = 0; i < capacity_; ++i) CloseSlot(slots_[i]);
    first_ = last_ = nullptr;
}

// Callers hold the list's lock. The new generation makes ids from earlier lookups stale; the links
// and path texts are left to the caller.
void EmArchiveList::CloseSlot(EmArchive& slot) {
    EmScopedLock guard(&slot.lock);
    if (slot.stream != nullptr) {
        slot.stream->Close();
        delete slot.stream;
        slot.stream = nullptr;
    }
    slot.names.clear();
    slot.names.shrink_to_fit();
    slot.id = NextGeneration(slot.id);
    slot.mounted = false;
}

// Reserves a slot under the lock, reads the archive without it, then locks again to link the slot
// or give it back. A null path, a path already mounted and a full list all return silently.
void EmArchiveList::Mount(const char* archivePath, const char* mountPrefix) {
    if (archivePath == nullptr) return;
    char path[kEmPathCapacity];
    EmNormalizePath(path, archivePath);
    EmArchive* slot = nullptr;
    {
        EmScopedLock guard(&lock_);
        for (EmArchive* a = first_; a != nullptr; a = a->next) {
            if (EmArchiveCompareNoCase(a->archivePath, path) == 0) return;
        }
        if (inUse_ >= capacity_) return;
        slot = free_[static_cast<size_t>(inUse_++)];
    }
    // Read outside the list's lock: the slot is private until it joins the mount order.
    const bool ok = MountSlot(*slot, path, mountPrefix);
    EmScopedLock guard(&lock_);
    if (ok) {
        // Appended at the tail: Find() walks from the head, so the earliest mount wins when two
        // archives answer for the same path.
        slot->previous = last_;
        slot->next = nullptr;
        if (last_ != nullptr)
            last_->next = slot;
        else
            first_ = slot;
        last_ = slot;
        slot->mounted = true;
    } else {
        // Slots may come back in another order than they went out: with slots 0 and 1 taken,
        // returning slot 0 lowers inUse_ to 1 and stores it in free_[1], ready for the next Mount.
        free_[static_cast<size_t>(--inUse_)] = slot;
    }
}

bool EmArchiveList::MountSlot(EmArchive& slot, const char* archivePath, const char* mountPrefix) {
    // Opening searches the mounted archives, which takes the list's lock and then each
    // archive's: the slot's own lock is taken only afterwards, to publish what was read, so
    // that every path takes the list's lock before an archive's.
    {
        EmScopedLock guard(&slot.lock);
        if (slot.stream != nullptr && !slot.stream->HasError()) return true;
        delete slot.stream;
        slot.stream = nullptr;
    }
    char resolved[kEmPathCapacity] = {};
    // The stream belongs to this function until it is stored in the slot, so each failure path
    // below deletes it.
    IEmFileStream* stream = EmFileOpen(archivePath, kEmFileOpenRead, kEmArchiveOpenFlags, resolved);
    if (stream == nullptr) return false;
    if (stream->HasError()) {
        delete stream;
        return false;
    }
    std::vector<EmArchiveEntry> names;
    if (!EmArchiveReadTable(*stream, archivePath, names)) {
        stream->Close();
        delete stream;
        return false;
    }
    EmScopedLock guard(&slot.lock);
    slot.stream = stream;
    slot.names = std::move(names);
    CopyText(slot.archivePath, sizeof(slot.archivePath), archivePath);
    if (mountPrefix != nullptr) {
        CopyText(slot.mountPrefix, 255, mountPrefix);
        EmStripTrailingBackslash(slot.mountPrefix);
    } else {
        // The folder the archive was found in: patch\battle\battle.eaf answers for patch\battle.
        CopyText(slot.mountPrefix, sizeof(slot.mountPrefix), resolved);
        // Without a folder part the prefix becomes empty, and Holds() lets an empty prefix match
        // every path.
        char* cut = std::strrchr(slot.mountPrefix, '\\');
        if (cut != nullptr)
            *cut = '\0';
        else
            slot.mountPrefix[0] = '\0';
    }
    return true;
}

void EmArchiveList::Unmount(const char* archivePath) {
    if (archivePath == nullptr) return;
    char path[kEmPathCapacity];
    EmNormalizePath(path, archivePath);
    // Held from the search until the slot is back in free_, so no lookup meets a half-unlinked
    // archive.
    EmScopedLock guard(&lock_);
    for (EmArchive* a = first_; a != nullptr; a = a->next) {
        if (EmArchiveCompareNoCase(a->archivePath, path) != 0) continue;
        CloseSlot(*a);
        if (a->previous != nullptr)
            a->previous->next = a->next;
        else
            first_ = a->next;
        if (a->next != nullptr)
            a->next->previous = a->previous;
        else
            last_ = a->previous;
        a->previous = a->next = nullptr;
        a->archivePath[0] = '\0';
        a->mountPrefix[0] = '\0';
        free_[static_cast<size_t>(--inUse_)] = a;
        return;
    }
}

bool EmArchiveList::Holds(EmArchive& archive, const char* path, EmArchiveLookup* result) {
    EmScopedLock guard(&archive.lock);
    const size_t prefixLength = std::strlen(archive.mountPrefix);
    if (prefixLength > 0 && !StartsWithNoCase(path, archive.mountPrefix, prefixLength))
        return false;
    const char* rest = path + prefixLength;
    if (*rest == '\\' || *rest == '/')
        ++rest;  // one separator right after the prefix (also an empty one)
    char relative[kEmPathCapacity];
    EmNormalizePath(relative, rest);
    const EmArchiveEntry* entry = EmArchiveFindEntry(archive.names, relative);
    if (entry == nullptr) return false;
    // Copied while the archive's lock is held, because entry points into names, which CloseSlot
    // clears.
    if (result != nullptr) {
        result->offset = entry->offset;
        result->spare = entry->spare;
        result->archiveId = archive.id;
        result->size = entry->size;
    }
    return true;
}

bool EmArchiveList::Find(const char* path, EmArchiveLookup* result) {
    if (result != nullptr) *result = EmArchiveLookup{};
    if (path == nullptr) return false;
    EmScopedLock guard(&lock_);
    for (EmArchive* a = first_; a != nullptr; a = a->next) {
        if (Holds(*a, path, result)) return true;
    }
    return false;
}

// Also counts a slot whose archive Mount is still reading, so List() may show fewer at that
// moment.
int EmArchiveList::GetCount() {
    EmScopedLock guard(&lock_);
    return inUse_;
}

// The caller must hold the list's lock. Unmounting slot 2 moves its id from 0x10002 to 0x20002, so
// the old id gives null even when the slot is in use again.
EmArchive* EmArchiveList::Resolve(int archiveId) {
    if (archiveId < 0) return nullptr;
    const int index = archiveId & 0xFFFF;
    if (index >= capacity_) return nullptr;
    EmArchive& slot = slots_[index];
    return slot.mounted && slot.id == archiveId ? &slot : nullptr;
}

// The list's lock stays held on return, also when the result is null, so each call needs one
// Unlock() with the same id.
IEmFileStream* EmArchiveList::Lock(int archiveId) {
    lock_.Enter();
    EmArchive* archive = Resolve(archiveId);
    if (archive == nullptr) return nullptr;
    archive->lock.Enter();
    return archive->stream;
}

// Resolve() finds the same archive as in Lock() because the list's lock was held in between; the
// two locks are released in reverse order.
void EmArchiveList::Unlock(int archiveId) {
    if (EmArchive* archive = Resolve(archiveId)) archive->lock.Leave();
    lock_.Leave();
}

void EmArchiveList::List(std::vector<EmArchiveInfo>& out) {
    out.clear();
    EmScopedLock guard(&lock_);
    for (EmArchive* a = first_; a != nullptr; a = a->next) {
        EmScopedLock archiveGuard(&a->lock);
        out.push_back(
            EmArchiveInfo{a->mountPrefix, a->archivePath, static_cast<int>(a->names.size())});
    }
}

}  // namespace Prelk::Eva
