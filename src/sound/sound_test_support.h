// Sound tests' helpers: a file request a test completes, the audio layer and the game sound
// manager started over a fresh audio kit stand-in (and stopped again), and cue-sheet and
// wave-archive images in the stand-in's formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/em_file.h"
#include "engine/em_signature.h"
#include "shim/audio/audio_kit.h"
#include "shim/audio/cue_sheet_format.h"
#include "shim/audio/wave_block.h"
#include "sound/em_sound.h"
#include "sound/sound_manager.h"

namespace Prelk::Testing {

// A pending file request a test completes or fails (state 6 with its bytes once arrived).
class FakeSheetFile final : public Eva::IEmFile {
public:
    int Release() override {
        ++releases;
        return 0;
    }
    int Load(const char*, std::uint32_t, void*, std::uint32_t) override { return 0; }
    int Close() override { return 0; }
    int Save(const char*, const void*, std::uint32_t) override { return 0; }
    void* GetData() override { return state == 6 ? bytes.data() : nullptr; }
    int GetSize() override { return static_cast<int>(bytes.size()); }
    const char* GetPath() override { return ""; }
    int GetState() override { return state; }
    int GetError() override { return error; }

    std::string bytes;
    int state = 4;
    int error = 0;
    int releases = 0;
};

inline constexpr EmSoundConfig kTestSoundConfig{0x400000, 128, 10.0f, 2, 48000};

// A sheet of `count` cues (ids 0..count-1) of `lengthMs` each, user data "cue <id>".
inline std::string CueSheetImage(uint32_t count, uint32_t lengthMs = 2000, bool loop = false) {
    std::vector<AudioKit::Cue> cues;
    for (uint32_t id = 0; id < count; ++id)
        cues.push_back(AudioKit::Cue{id, lengthMs, loop, "CUE" + std::to_string(id),
                                     "cue " + std::to_string(id)});
    const std::vector<uint8_t> bytes = AudioKit::WriteCueSheet(cues, nullptr);
    return std::string(bytes.begin(), bytes.end());
}

// A mono 48 kHz PCM wave block of `frames` frames, every sample `value`.
inline std::vector<uint8_t> ConstantWaveBlock(uint32_t frames, int16_t value) {
    AudioKit::WaveInfo info;
    info.rate = 48000;
    info.frames = frames;
    const std::vector<int16_t> samples(frames, value);
    return AudioKit::WriteWaveBlock(info, samples.data(), samples.size() * 2, nullptr);
}

inline std::string WaveArchiveImage(std::vector<uint8_t> wave0 = ConstantWaveBlock(4, 0)) {
    const std::vector<uint8_t> bytes = AudioKit::WriteWaveArchive({{"wave0", wave0}}, nullptr);
    return std::string(bytes.begin(), bytes.end());
}

// A sheet of one cue (0) that plays the wave "wave0": the sheet's own when `wave` is given,
// else the one its bound archive brings.
inline std::string WaveCueSheetImage(std::vector<uint8_t> wave = {}, std::string name = "WAVED") {
    AudioKit::CueSheetImage sheet;
    sheet.name = std::move(name);
    sheet.cues.push_back(AudioKit::Cue(0, 2000, false, "CUE0", "", "wave0"));
    if (!wave.empty()) sheet.waves.push_back({"wave0", std::move(wave)});
    const std::vector<uint8_t> bytes = AudioKit::WriteCueSheetImage(sheet, nullptr);
    return std::string(bytes.begin(), bytes.end());
}

// The layer (and, unless told otherwise, the manager) for one test; the kit's test control is
// reset before and after. The manager loads its game SE sheet through a file object, which asks
// the asset sign list: an empty one stands in for the test.
class ScopedSoundLayer {
public:
    explicit ScopedSoundLayer(bool withManager = true, bool engine = true) {
        Game::Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        Eva::EmAssetSignList::SetForTesting({});
        AudioKit::KitTest().engineAvailable = engine;
        result = EmSoundInitialize(kTestSoundConfig);
        if (withManager) Game::Sound::Initialize();
    }
    ~ScopedSoundLayer() {
        Game::Sound::Finalize();
        EmSoundFinalize();
        AudioKit::ResetKitTest();
        Eva::EmAssetSignList::ResetForTesting();
    }
    ScopedSoundLayer(const ScopedSoundLayer&) = delete;
    ScopedSoundLayer& operator=(const ScopedSoundLayer&) = delete;

    int32_t result = 0;
};

}  // namespace Prelk::Testing
