// The replay channel's search history and its stored form.
#include "data/records/search_history.h"

#include <algorithm>
#include <cstring>

namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced {

std::string SearchHistory::CutText(std::string text) {
    if (text.size() <= kTextBytes) return text;
    // The text has at least 33 bytes here, so reading text[32] is within it. With 31 ASCII bytes
    // and a two-byte character, text[32] is a continuation byte and text[31] the lead byte, so the
    // cut falls at 31.
    size_t end = kTextBytes;
    // Back over continuation bytes to the start of the character the limit falls in.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

int SearchHistory::Serialize(Cmn::Serializer& writer) const {
    for (int i = 0; i < kEntries; ++i) {
        // The zeroed field supplies both the padding and the closing NUL, as CutText leaves at
        // most 32 of the 33 bytes in use.
        uint8_t field[kFieldBytes] = {};
        if (i < GetCount()) {
            const std::string text = CutText(texts_[static_cast<size_t>(i)]);
            std::memcpy(field, text.data(), text.size());
        }
        if (writer.WriteBlob(field, static_cast<int32_t>(kFieldBytes)) == 0) return 0;
    }
    return 1;
}

int SearchHistory::Deserialize(Cmn::Deserializer& reader) {
    for (int i = 0; i < kEntries; ++i) {
        const uint8_t* data = nullptr;
        uint32_t length = 0;
        if (reader.ReadBlob(&data, &length) == 0) return 0;
        const auto* text = reinterpret_cast<const char*>(data);
        // The search is bounded by the blob's length, so a blob without a NUL is taken whole and
        // then cut.
        const size_t size = std::find(text, text + length, '\0') - text;
        std::string kept = CutText(std::string(text, size));
        if (!kept.empty()) texts_.push_back(std::move(kept));
    }
    return 1;
}

void SearchHistory::Add(const std::string& name) {
    const std::string text = CutText(name);
    if (text.empty()) return;
    // The comparison uses the cut text, so two names that share their first 32 bytes are one
    // entry; case counts.
    const auto listed = std::find(texts_.begin(), texts_.end(), text);
    // Erasing comes before the size check so that repeating a name in a full list drops no other.
    if (listed != texts_.end()) texts_.erase(listed);
    if (texts_.size() >= static_cast<size_t>(kEntries)) texts_.pop_back();
    texts_.push_front(text);
}

const char* SearchHistory::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? texts_[static_cast<size_t>(index)].c_str() : nullptr;
}

}  // namespace Prelk::GameEvents::Network::ReplayChannel::MyChannelAdvanced
