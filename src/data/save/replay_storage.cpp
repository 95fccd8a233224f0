// The replay storage.
#include "data/save/replay_storage.h"

#include <algorithm>
#include <cstring>

namespace Prelk::Game {

void ReplayStorageWin32::AddCreateEntries(std::vector<CsSys::SaveFileEntry>* files) {
    for (int32_t slot = 0; slot < kReplaySlots; ++slot) {
        CsSys::SaveFileEntry e;
        e.name = std::to_string(slot);
        e.size = kReplaySlotCapacity;
        files->push_back(e);
    }
    AddListEntry(files);
}

void ReplayStorageWin32::AddListEntry(std::vector<CsSys::SaveFileEntry>* files) {
    CsSys::SaveFileEntry e;
    e.name = kReplayListFile;
    e.size = kReplayListBytes;
    files->push_back(e);
}

bool ReplayStorageWin32::Write(const char* name, void* buffer, uint32_t size) {
    if (name == nullptr || buffer == nullptr) return false;
    std::memset(buffer, 0, size);
    if (std::strcmp(name, kReplayListFile) == 0)
        std::memcpy(buffer, list_.data(), std::min<size_t>(size, list_.size()));
    // A replay file of a new set holds no replay: its slot is empty in the list.
    return true;
}

bool ReplayStorageWin32::Read(const char* name, const void* buffer, uint32_t size) {
    if (name == nullptr || buffer == nullptr) return false;
    if (std::strcmp(name, kReplayListFile) != 0) return true;
    list_.assign(list_.size(), 0);
    std::memcpy(list_.data(), buffer, std::min<size_t>(size, list_.size()));
    return true;
}

}  // namespace Prelk::Game
