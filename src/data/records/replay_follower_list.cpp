// The replay channel's follow list and its stored form.
#include "data/records/replay_follower_list.h"

#include <cstring>

namespace Prelk::GameEvents::Network {

// The stored form is strictly positional: five entries are written whether used or not, and
// nothing marks where one begins. The first failed write ends it with the earlier entries already
// in the buffer.
int ReplayFollowerList::Serialize(Cmn::Serializer& writer) const {
    for (const Entry& entry : entries_) {
        uint8_t id[kUserIdBytes];
        std::memcpy(id, &entry.userId, sizeof id);
        if (writer.WriteU32(static_cast<uint32_t>(entry.used)) == 0 ||
            writer.WriteU32(static_cast<uint32_t>(entry.value)) == 0 ||
            writer.WriteBlob(id, static_cast<int32_t>(kUserIdBytes)) == 0)
            return 0;
    }
    return 1;
}

int ReplayFollowerList::Deserialize(Cmn::Deserializer& reader) {
    for (Entry& entry : entries_) {
        uint32_t used = 0;
        uint32_t value = 0;
        const uint8_t* id = nullptr;
        uint32_t length = 0;
        if (reader.ReadU32(&used) == 0 || reader.ReadU32(&value) == 0 ||
            reader.ReadBlob(&id, &length) == 0 || length != kUserIdBytes)
            return 0;
        // Entries are replaced as they are read, so a failure in the third leaves the first two
        // new and the others as they were.
        entry.used = static_cast<int32_t>(used);
        entry.value = static_cast<int32_t>(value);
        std::memcpy(&entry.userId, id, kUserIdBytes);
        // This flag has no stored form, so an entry read back is valid whatever it was when
        // written.
        entry.userIdValid = true;
    }
    return 1;
}

int32_t ReplayFollowerList::GetCount() const {
    int32_t count = 0;
    // Nonzero is the test, so a used field of -1 counts like 1.
    for (const Entry& entry : entries_)
        if (entry.used != 0) ++count;
    return count;
}

const ReplayFollowerList::Entry* ReplayFollowerList::GetEntry(int n) const {
    return n >= 0 && n < kEntries ? &entries_[n] : nullptr;
}

void ReplayFollowerList::SetEntry(int n, const Entry& entry) {
    if (n >= 0 && n < kEntries) entries_[n] = entry;
}

}  // namespace Prelk::GameEvents::Network
