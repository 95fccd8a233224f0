// A set of N bits as the save data stores it: a count byte, then that many 32-bit words, bit
// 32i + j of the set in bit j of word i. A reader takes the words the count byte names and keeps
// only bits that exist in the set; a count above the set's words fails the read (reading on
// would take the bytes of the fields after the set).
#pragma once

#include <array>
#include <cstdint>

#include "data/save/serializer.h"

namespace Prelk::Game {

template <int Bits>
class SavedBitSet {
public:
    static_assert(Bits > 0 && Bits <= 255 * 32, "a count byte names at most 255 words");
    static constexpr int kBits = Bits;
    static constexpr int kWords = (Bits + 31) / 32;
    static constexpr int32_t kStoredBytes = 1 + 4 * kWords;

    constexpr SavedBitSet() = default;
    constexpr explicit SavedBitSet(const std::array<uint32_t, kWords>& words) : words_(words) {
        words_[kWords - 1] &= kLastWordMask;
    }

    // Bits outside 0..N-1 are clear and cannot be set. The word index is taken unsigned: g++ 12
    // at -O2 folded the signed index of a bit known to lie in 64..111 to word 2 alone.
    bool Test(int bit) const {
        if (bit < 0 || bit >= Bits) return false;
        const unsigned index = static_cast<unsigned>(bit);
        return (words_[index / 32u] >> (index % 32u) & 1u) != 0;
    }
    void Set(int bit, bool on) {
        if (bit < 0 || bit >= Bits) return;
        const unsigned index = static_cast<unsigned>(bit);
        const uint32_t mask = 1u << (index % 32u);
        uint32_t& word = words_[index / 32u];
        word = on ? word | mask : word & ~mask;
    }
    void Reset() { words_.fill(0); }
    uint32_t GetWord(int word) const { return word >= 0 && word < kWords ? words_[word] : 0; }
    bool operator==(const SavedBitSet& other) const { return words_ == other.words_; }

    int Write(Cmn::Serializer& writer) const {
        if (writer.WriteU8(static_cast<uint8_t>(kWords)) == 0) return 0;
        for (uint32_t word : words_)
            if (writer.WriteU32(word) == 0) return 0;
        return 1;
    }
    // The words not named by the count read as 0.
    int Read(Cmn::Deserializer& reader) {
        uint8_t count = 0;
        if (reader.ReadU8(&count) == 0 || count > kWords) return 0;
        std::array<uint32_t, kWords> read{};
        for (int i = 0; i < count; ++i)
            if (reader.ReadU32(&read[static_cast<size_t>(i)]) == 0) return 0;
        read[kWords - 1] &= kLastWordMask;
        words_ = read;
        return 1;
    }

private:
    static constexpr uint32_t kLastWordMask =
        Bits % 32 == 0 ? 0xFFFFFFFFu : (1u << (Bits % 32)) - 1u;
    std::array<uint32_t, kWords> words_{};
};

}  // namespace Prelk::Game
