// Folder listings for case-insensitive name lookups, checked against the folder's time stamp.
#include "shim/win/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace Prelk::Win {
namespace {

// A change within this time of the folder's time stamp might not move it (file systems keep
// stamps in ticks, some of whole seconds); such a listing is not kept.
constexpr int64_t kTrustedAgeNanoseconds = 2'000'000'000;
// Folders kept; past this the cache starts afresh (a game touches a few dozen folders).
constexpr size_t kMaxFolders = 256;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(const std::string& s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    // Adding, removing or renaming an entry moves the folder's modification time.
    int64_t modified = 0;
    // Lower-case name -> the byte-smallest entry name of that spelling.
    std::unordered_map<std::string, std::string> names;
};

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, Listing> folders;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::atomic<size_t> g_reads{0};

bool Matches(const Listing& listing, const struct stat& st) {
    return listing.device == st.st_dev && listing.inode == st.st_ino &&
           listing.modified == Nanoseconds(st.st_mtim);
}

// Reads the folder's entries; false when it cannot be opened.
bool ReadListing(const std::string& path, Listing& listing) {
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return false;
    g_reads.fetch_add(1, std::memory_order_relaxed);
    while (dirent* e = readdir(d)) {
        std::string name(e->d_name);
        auto [it, added] = listing.names.try_emplace(Lowered(name), name);
        if (!added && name < it->second) it->second = std::move(name);
    }
    closedir(d);
    return true;
}

}  // namespace

bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string& found) {
    const std::string path = folder.empty() ? "." : folder;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const std::string key = Lowered(name);

    Cache& cache = TheCache();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        auto it = cache.folders.find(path);
        if (it != cache.folders.end() && Matches(it->second, st)) {
            auto entry = it->second.names.find(key);
            if (entry == it->second.names.end()) return false;
            found = entry->second;
            return true;
        }
    }

    // Read outside the lock; the folder's stamp was taken before the read, so a change during
    // it makes the next call read again.
    Listing listing;
    listing.device = st.st_dev;
    listing.inode = st.st_ino;
    listing.modified = Nanoseconds(st.st_mtim);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (!ReadListing(path, listing)) return false;
    auto entry = listing.names.find(key);
    const bool any = entry != listing.names.end();
    if (any) found = entry->second;

    std::lock_guard<std::mutex> hold(cache.lock);
    if (Nanoseconds(now) - listing.modified < kTrustedAgeNanoseconds) {
        cache.folders.erase(path);
        return any;
    }
    if (cache.folders.size() >= kMaxFolders) cache.folders.clear();
    cache.folders.insert_or_assign(path, std::move(listing));
    return any;
}

size_t FolderListingCount() {
    std::lock_guard<std::mutex> hold(TheCache().lock);
    return TheCache().folders.size();
}

size_t FolderListingReadCount() {
    return g_reads.load(std::memory_order_relaxed);
}

void ClearFolderListings() {
    std::lock_guard<std::mutex> hold(TheCache().lock);
    TheCache().folders.clear();
}

}  // namespace Prelk::Win
