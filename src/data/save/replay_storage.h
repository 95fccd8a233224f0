// The replay storage: 310 replay slots in numbered files beside the save images, described by
// the replay list "LIST" and the "SRI" record of the third image. So far it keeps the list's
// bytes and the "SRI" area as stored, names the files a new save data set is created with, and
// answers the replay files of that set with zero bytes; storing and reading replays through
// pending entries is still to come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/save/kept_record.h"
#include "services/save_data_io.h"

namespace Prelk::Game {

inline constexpr int32_t kReplaySlots = 310;
inline constexpr uint32_t kReplaySlotCapacity = 51200;
inline constexpr uint32_t kReplayListBytes = 8 + 245 * kReplaySlots;
inline constexpr const char kReplayListFile[] = "LIST";

class ReplayStorageWin32 : public CsSys::SaveDataBufferAccessor {
public:
    ReplayStorageWin32() : list_(kReplayListBytes), extraSlots_("SRI", 3070, 1, 2) {}

    // Every slot empty, no pending entries.
    void Reset() {
        list_.assign(list_.size(), 0);
        extraSlots_.Clear();
    }
    KeptRecord* GetExtraSlotRecord() { return &extraSlots_; }
    const std::vector<uint8_t>& GetListBytes() const { return list_; }

    // The entries a new data set is created with: the 310 replay files, then the list.
    void AddCreateEntries(std::vector<CsSys::SaveFileEntry>* files);
    // The entries a save or load names: the list (pending replays are still to come).
    void AddListEntry(std::vector<CsSys::SaveFileEntry>* files);

    bool Write(const char* name, void* buffer, uint32_t size) override;
    bool Read(const char* name, const void* buffer, uint32_t size) override;

private:
    std::vector<uint8_t> list_;
    KeptRecord extraSlots_;
};

}  // namespace Prelk::Game
