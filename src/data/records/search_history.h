// The replay channel's search history: up to 30 player names searched for, most recent first,
// kept in the save data inside the progress data's extension part as 30 fields of 33 bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "data/save/serializer.h"

namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced {

class SearchHistory final : public Cmn::ISerializable {
public:
    static constexpr int kEntries = 30;
    static constexpr uint32_t kFieldBytes = 33;
    // A field keeps a NUL after the text: a longer text is cut at a UTF-8 character boundary.
    static constexpr size_t kTextBytes = kFieldBytes - 1;
    static constexpr int32_t kStoredBytes = kEntries * (4 + static_cast<int32_t>(kFieldBytes));

    // 30 blobs of 33 bytes: the texts in order, NUL-padded, then empty fields.
    int Serialize(Cmn::Serializer& writer) const override;
    // Appends the text of every blob up to its first NUL (within the blob) unless it is empty;
    // fails when the data ends before the 30th blob.
    int Deserialize(Cmn::Deserializer& reader) override;

    // Moves a name already listed to the front, else puts it there, dropping the oldest once
    // 30 are listed.
    void Add(const std::string& name);
    // Null past the last entry.
    const char* GetAt(int index) const;
    int32_t GetCount() const { return static_cast<int32_t>(texts_.size()); }
    void Clear() { texts_.clear(); }
    bool operator==(const SearchHistory& other) const { return texts_ == other.texts_; }

    // The text as a field holds it: at most 32 bytes, never half a character.
    static std::string CutText(std::string text);

private:
    std::deque<std::string> texts_;
};

}  // namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced
