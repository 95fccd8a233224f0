// Fuzzes the replay image loader: LoadImage on arbitrary bytes, then playback of every round of
// an accepted image (a bounded number of frames each). A refused image must leave the loaded
// replay exactly as it was. Images of any size are fuzzed, far beyond what the fuzzer writes
// itself: an input ending in "LONG" and a 32-bit length stands for an image of that length
// (up to 4 MiB) made of the rest of the input repeated, so streams placed anywhere in a large
// image are reached; the loader gets an exact copy either way, so a read past the end of an
// image shows. With PRELK_WRITE_SEEDS=<folder> the first run writes images of every version and
// sub-version there (a starting corpus, large ones among them) and exits.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/input/replay_system.h"
#include "battle/input/replay_system_test_support.h"

namespace {

using namespace Prelk::Game;
using namespace Prelk::Game::Battle;

constexpr int32_t kFramesPerRound = 256;
constexpr char kStretchMark[4] = {'L', 'O', 'N', 'G'};
constexpr std::size_t kStretchTrailer = 8;  // the length, then the mark
constexpr std::size_t kStretchLimit = 4u << 20;

// The image an input stands for: the input itself, or, with the stretch trailer, its body
// repeated to the stated length.
std::vector<uint8_t> ImageOf(const uint8_t* data, std::size_t size) {
    if (size <= kStretchTrailer ||
        std::memcmp(data + size - sizeof(kStretchMark), kStretchMark, sizeof(kStretchMark)) != 0)
        return std::vector<uint8_t>(data, data + size);
    const std::size_t body = size - kStretchTrailer;
    uint32_t length = 0;
    std::memcpy(&length, data + body, sizeof(length));
    std::vector<uint8_t> image(std::min<std::size_t>(length, kStretchLimit));
    // One copy of the body, then the filled part doubled: a one-byte body stretched to 4 MiB
    // would otherwise take four million copies per run.
    if (image.empty()) return image;
    std::size_t filled = std::min(body, image.size());
    std::memcpy(image.data(), data, filled);
    while (filled < image.size()) {
        const std::size_t more = std::min(filled, image.size() - filled);
        std::memcpy(image.data() + filled, image.data(), more);
        filled += more;
    }
    return image;
}

// A seed for the stretch: the image, then the trailer that makes it `length` bytes of repeated
// copies (the fuzzer then moves stream offsets into the far copies).
std::vector<uint8_t> StretchedSeed(const std::vector<uint8_t>& image, uint32_t length) {
    std::vector<uint8_t> seed = image;
    seed.resize(seed.size() + sizeof(length));
    std::memcpy(seed.data() + image.size(), &length, sizeof(length));
    seed.insert(seed.end(), kStretchMark, kStretchMark + sizeof(kStretchMark));
    return seed;
}

ReplayFixture::Image SampleImage(uint16_t version, uint16_t subVersion, int32_t rounds) {
    BattleSetup setup = MakeDefaultBattleSetup();
    setup.Block.Rule.BattleKind = kBattleKindVersus;
    setup.Block.Rule.RuleRegulation = 4;
    setup.Block.Stage = 2;
    for (int32_t side = 0; side < kSideCount; ++side) {
        setup.Players[side].Fighter = 3 + side;
        setup.Players[side].Costume = 0;
        setup.Players[side].Color = side;
        setup.Players[side].Regulation = 4;
    }
    ReplayFixture::Image image(setup);
    image.SetVersion(version, subVersion);
    for (int32_t r = 0; r < rounds; ++r) {
        ReplayFixture::Round round;
        std::vector<uint32_t> values;
        for (int32_t f = 0; f < 40 + r * 13; ++f) values.push_back((f / 5) * (0x801u + r));
        round.stream = ReplayFixture::PackStream(values);
        round.seed = 9 + r;
        round.round = r;
        image.rounds.push_back(round);
    }
    return image;
}

struct Baseline {
    int32_t roundCount;
    int32_t totalFrames;
    ReplayRoundEntry entries[kReplayMaxRounds];
    int32_t frames[kReplayMaxRounds];
    int32_t fighter[2];
    int32_t stage;
    int32_t replayMode;
};

Baseline Take(const ReplaySystem& replay) {
    Baseline b;
    std::memset(&b, 0, sizeof(b));
    b.roundCount = replay.GetRoundCount();
    b.totalFrames = replay.GetTotalFrames();
    for (int32_t r = 0; r < kReplayMaxRounds; ++r) {
        b.entries[r] = replay.GetRoundEntry(r);
        b.frames[r] = replay.GetRoundFrames(r);
    }
    b.fighter[0] = replay.GetSetup().Players[0].Fighter;
    b.fighter[1] = replay.GetSetup().Players[1].Fighter;
    b.stage = replay.GetSetup().Block.Stage;
    b.replayMode = replay.GetSetup().Block.Rule.ReplayMode;
    return b;
}

ReplaySystem* replay = nullptr;
std::vector<uint8_t> baselineImage;
Baseline baseline;

void WriteSeeds(const char* folder) {
    struct Version {
        uint16_t version;
        uint16_t subVersion;
    };
    std::vector<Version> versions;
    for (uint16_t sub = 0; sub <= 8; ++sub) versions.push_back({1, sub});
    versions.push_back({3, 3});
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = std::string(folder) + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    };
    for (const Version& v : versions) {
        for (int32_t rounds : {1, 3, 7}) {
            const std::vector<uint8_t> bytes = SampleImage(v.version, v.subVersion, rounds).Build();
            const std::string name = "v" + std::to_string(v.version) + "_" +
                                     std::to_string(v.subVersion) + "_r" + std::to_string(rounds);
            write(name, bytes);
            // The same image stretched past the old 200,000-byte limit and past 1 MiB.
            write(name + "_long", StretchedSeed(bytes, 300000));
            write(name + "_huge", StretchedSeed(bytes, 3u << 20));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("PRELK_WRITE_SEEDS")) {
        WriteSeeds(folder);
        std::exit(0);
    }
    replay = new ReplaySystem();
    if (replay->Init() != 0) std::abort();
    baselineImage = SampleImage(1, 8, 2).Build();
    if (!replay->LoadImage(baselineImage.data(), static_cast<uint32_t>(baselineImage.size())))
        std::abort();
    baseline = Take(*replay);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader must not read a byte past the image: it gets an exact copy.
    std::vector<uint8_t> image = ImageOf(data, size);
    if (!replay->LoadImage(image.data(), static_cast<uint32_t>(image.size()))) {
        const Baseline now = Take(*replay);
        if (std::memcmp(&now, &baseline, sizeof(now)) != 0) std::abort();
        return 0;
    }
    replay->Setup(replay->GetSetup());
    for (int32_t round = 0; round < replay->GetRoundCount(); ++round) {
        RoundRecord record;
        int32_t seed = 0;
        replay->SyncRound(record, round, &seed);
        replay->StartPlayback(0x3);
        const int32_t frames = replay->GetRoundFrames(round);
        const int32_t steps = frames < kFramesPerRound ? frames + 2 : kFramesPerRound;
        for (int32_t frame = 0; frame < steps; ++frame) {
            uint32_t words[2] = {0xFFFFFFFF, 0xFFFFFFFF};
            replay->Step(words);
            // Playback yields the eleven recorded bits of each side and nothing else.
            if (((words[0] | words[1]) & ~0x2CFFu) != 0) std::abort();
        }
        replay->Stop();
    }
    if (!replay->LoadImage(baselineImage.data(), static_cast<uint32_t>(baselineImage.size())))
        std::abort();
    return 0;
}
