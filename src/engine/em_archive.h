// #EAF archives: one file with a fixed header, a table of fixed-size name records and the
// entries' bytes. The archive list keeps each mounted archive's name table in memory, sorted
// case-insensitively, and entries are read straight out of the archive file on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/em_sync.h"

namespace Prelk::Eva {

class IEmFileStream;

// On-disk header, 128 bytes, little-endian.
struct EmArchiveHeader {
    char magic[4];          // "#EAF"
    std::uint32_t version;  // kEmArchiveVersion
    std::uint8_t unread0[8];
    std::uint32_t entryCount;
    std::uint32_t one;  // must be 1
    std::uint8_t unread1[104];
};
static_assert(sizeof(EmArchiveHeader) == 128);

// One record of the name table, 288 bytes. Also the in-memory form of the sorted table.
struct EmArchiveEntry {
    char name[256];        // zero-terminated, '/' or '\' separators
    std::uint32_t offset;  // first byte, from the start of the archive file
    std::uint32_t spare;   // carried through lookups, not interpreted
    std::uint32_t size;
    std::uint8_t unused[20];
};
static_assert(sizeof(EmArchiveEntry) == 288);

inline constexpr char kEmArchiveMagic[4] = {'#', 'E', 'A', 'F'};
inline constexpr std::uint32_t kEmArchiveVersion = 0x00010000;
inline constexpr std::uint32_t kEmArchiveHeaderSize = sizeof(EmArchiveHeader);
inline constexpr std::uint32_t kEmArchiveEntrySize = sizeof(EmArchiveEntry);
// Open flags the list uses for the archive file itself (search, no decompression).
inline constexpr int kEmArchiveOpenFlags = 0x4800;

// What a lookup reports: where the entry lies and which archive holds it (id -1: none).
struct EmArchiveLookup {
    std::uint32_t offset = 0;
    std::uint32_t spare = 0;
    int archiveId = -1;
    std::uint32_t size = 0;
};

struct EmArchiveInfo {
    std::string mountPrefix;
    std::string archivePath;
    int entryCount = 0;
};

// Byte-wise comparison with 'A'-'Z' folded to 'a'-'z' (so '_' sorts before the letters): the
// order of the name tables and of every lookup.
int EmArchiveCompareNoCase(const char* a, const char* b);

// Reads and checks the header and the name table of an archive stream positioned anywhere, and
// returns the table with normalised names, sorted. False (with a log line naming `label`) for a
// short or unreadable header, a wrong magic, version or format word, or a table that does not fit
// in the file. Single records whose name has no terminator or whose bytes lie outside the file
// are left out, each with a log line.
bool EmArchiveReadTable(IEmFileStream& stream, const char* label,
                        std::vector<EmArchiveEntry>& table);

// Finds `relativePath` (already stripped of the mount prefix) in a sorted table.
const EmArchiveEntry* EmArchiveFindEntry(const std::vector<EmArchiveEntry>& table,
                                         const char* relativePath);

// One slot of the archive list.
struct EmArchive {
    EmCriticalSection lock;
    int id = 0;  // slot index in the low 16 bits, generation from bit 16
    IEmFileStream* stream = nullptr;
    std::vector<EmArchiveEntry> names;
    char archivePath[256] = {};
    char mountPrefix[256] = {};
    EmArchive* previous = nullptr;
    EmArchive* next = nullptr;
    bool mounted = false;  // in the mount order and visible to lookups
};

// The archives mounted by the file loader, asked oldest first.
class EmArchiveList {
public:
    explicit EmArchiveList(int capacity);
    EmArchiveList(const EmArchiveList&) = delete;
    EmArchiveList& operator=(const EmArchiveList&) = delete;

    // Mounts the archive at `archivePath` (found through the search folders like any file). The
    // mount prefix is the given one, or the folder of the path the archive was found at. A second
    // mount of the same path, a full list and an archive that does not open or is malformed leave
    // the list as it was.
    virtual void Mount(const char* archivePath, const char* mountPrefix);
    // Closes the first archive mounted under this path; its id changes, so entry streams opened
    // on it stop reading.
    virtual void Unmount(const char* archivePath);
    virtual bool Find(const char* path, EmArchiveLookup* result);
    virtual int GetCount();
    // Enters the list's lock and then the archive's, and returns the archive's stream. An
    // unknown id gives null with the list's lock still held: Unlock must follow in every case.
    virtual IEmFileStream* Lock(int archiveId);
    virtual void Unlock(int archiveId);
    virtual ~EmArchiveList();

    // One record per mounted archive, oldest first.
    void List(std::vector<EmArchiveInfo>& out);
    int GetCapacity() const { return capacity_; }

private:
    EmArchive* Resolve(int archiveId);
    bool MountSlot(EmArchive& slot, const char* archivePath, const char* mountPrefix);
    void CloseSlot(EmArchive& slot);
    static bool Holds(EmArchive& archive, const char* path, EmArchiveLookup* result);

    EmCriticalSection lock_;
    int inUse_ = 0;
    int capacity_ = 0;
    std::unique_ptr<EmArchive[]> slots_;
    std::vector<EmArchive*> free_;  // inUse_ indexes the top
    EmArchive* first_ = nullptr;
    EmArchive* last_ = nullptr;
};

}  // namespace Prelk::Eva
