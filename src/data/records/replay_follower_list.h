// The players followed in the replay channel: five entries in a fixed order, each a used flag,
// the id of the last replay taken from the player and the player's platform user id. Kept in
// the save data inside the progress data's extension records, 20 bytes an entry.
#pragma once

#include <array>
#include <cstdint>

#include "data/save/serializer.h"

namespace Prelk::GameEvents::Network {

class ReplayFollowerList final : public Cmn::ISerializable {
public:
    static constexpr int kEntries = 5;
    static constexpr int32_t kStoredBytes = kEntries * 20;
    // The user id travels as a blob of this length.
    static constexpr uint32_t kUserIdBytes = 8;

    struct Entry {
        int32_t used = 0;
        int32_t value = 0;
        uint64_t userId = 0;
        bool userIdValid = true;
        bool operator==(const Entry& other) const {
            return used == other.used && value == other.value && userId == other.userId &&
                   userIdValid == other.userIdValid;
        }
    };

    // Per entry: the used flag, the value, then the user id as an 8-byte blob.
    int Serialize(Cmn::Serializer& writer) const override;
    // An id blob of another length fails the read (the program always writes 8 bytes; reading
    // on after a blob of another length would take the next entry's bytes).
    int Deserialize(Cmn::Deserializer& reader) override;
    // Five empty entries (id 0, marked valid).
    void Clear() { entries_.fill(Entry{}); }

    // Entries whose used flag is set.
    int32_t GetCount() const;
    // Entries 0..4; null otherwise.
    const Entry* GetEntry(int n) const;
    void SetEntry(int n, const Entry& entry);
    bool operator==(const ReplayFollowerList& other) const { return entries_ == other.entries_; }

private:
    std::array<Entry, kEntries> entries_{};
};

}  // namespace Prelk::GameEvents::Network
