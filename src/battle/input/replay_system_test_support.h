// Builds replay images of any version and sub-version from plain tables, for the tests and the
// fuzz corpus: a header (from a battle set-up, then patched as the table says), round entries
// of the sub-version's size and streams packed from per-frame values as the recorder packs them.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/input/replay_system.h"
#include "battle/input/replay_system_image.h"

namespace Prelk::Game::Battle::ReplayFixture {

// The 3-byte records of a stream whose frames take these values (a value record when the
// value changes, one repeat record per run of equal values; the value before the first frame
// is 0).
inline std::vector<uint8_t> PackStream(const std::vector<uint32_t>& values) {
    std::vector<uint8_t> bytes;
    auto put = [&](uint32_t u) {
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
        bytes.push_back(static_cast<uint8_t>(u >> 16));
    };
    uint32_t last = 0;
    uint32_t repeats = 0;
    for (uint32_t value : values) {
        if (value == last) {
            ++repeats;
            continue;
        }
        if (repeats > 0) put(repeats | 0x400000);
        put(value & 0x3FFFFF);
        last = value;
        repeats = 0;
    }
    if (repeats > 0) put(repeats | 0x400000);
    return bytes;
}

struct Round {
    std::vector<uint8_t> stream;
    int32_t seed = 0;
    int32_t round = 0;
    int32_t sideWords[2][11] = {};
};

struct Image {
    ReplayHeader header;
    std::vector<Round> rounds;

    // The header of a sub-version 8 image of this set-up.
    explicit Image(const BattleSetup& setup, float gameSpeed = 1.0f)
        : header(PackReplayHeader(setup, gameSpeed)) {}

    void SetVersion(uint16_t version, uint16_t subVersion) {
        header.Version = version;
        header.SubVersion = subVersion;
    }

    // Round table at 800, entries of the version's size, the streams after the table.
    std::vector<uint8_t> Build() const {
        const uint32_t entryBytes = header.EntryBytes();
        ReplayHeader out = header;
        out.RoundCount = static_cast<int32_t>(rounds.size());
        out.RoundTableOffset = rounds.empty() ? 0 : static_cast<int32_t>(kReplayHeaderBytes);
        std::vector<uint8_t> image(kReplayHeaderBytes + rounds.size() * entryBytes);
        std::memcpy(image.data(), &out, sizeof(out));
        for (size_t i = 0; i < rounds.size(); ++i) {
            const uint32_t at = kReplayHeaderBytes + static_cast<uint32_t>(i) * entryBytes;
            ReplayRoundEntry entry{};
            std::memcpy(entry.Side0, rounds[i].sideWords[0], sizeof(entry.Side0));
            std::memcpy(entry.Side1, rounds[i].sideWords[1], sizeof(entry.Side1));
            entry.Round = rounds[i].round;
            entry.StreamLength = static_cast<int32_t>(rounds[i].stream.size());
            entry.StreamOffset = static_cast<int32_t>(image.size() - at);
            entry.Seed = rounds[i].seed;
            std::memcpy(image.data() + at, &entry, entryBytes);
            image.insert(image.end(), rounds[i].stream.begin(), rounds[i].stream.end());
        }
        // Entries written before their streams are appended keep offsets from their own start.
        uint32_t data = kReplayHeaderBytes + static_cast<uint32_t>(rounds.size()) * entryBytes;
        for (size_t i = 0; i < rounds.size(); ++i) {
            const uint32_t at = kReplayHeaderBytes + static_cast<uint32_t>(i) * entryBytes;
            const int32_t offset = static_cast<int32_t>(data - at);
            std::memcpy(image.data() + at + offsetof(ReplayRoundEntry, StreamOffset), &offset,
                        sizeof(offset));
            data += static_cast<uint32_t>(rounds[i].stream.size());
        }
        return image;
    }
};

// What the replay system recorded, built into an image and copied out; empty, with `error`
// set, when no image can be built.
inline std::vector<uint8_t> TakeRecordedImage(ReplayBuildError* error) {
    uint32_t size = 0;
    uint8_t* image = ReplaySystem::GetInstance()->BuildImage(FileTimeFromUnix(1700000000), &size,
                                                             error);
    if (image == nullptr) return {};
    std::vector<uint8_t> bytes(image, image + size);
    ReplaySystem::FreeImage(image);
    return bytes;
}

}  // namespace Prelk::Game::Battle::ReplayFixture
