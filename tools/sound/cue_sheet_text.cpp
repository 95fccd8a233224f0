// The cue-sheet text reader and the waves it makes.
#include "tools/sound/cue_sheet_text.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "shim/audio/vorbis_encode.h"
#include "shim/audio/wave_block.h"
#include "tools/sound/sound_synth.h"
#include "tools/sound/speech.h"

namespace Prelk::SoundTools {

namespace {

namespace Kit = AudioKit;

// At or above -0.1, so MakeWaveBlock stores both speech and music as Vorbis rather than as 16-bit
// PCM.
constexpr float kSpeechQuality = 0.2f;
constexpr float kMusicQuality = 0.1f;

// Takes plain decimal digits only: a sign, a blank or an empty text is refused. The limit of nine
// digits keeps the largest value at 999999999, which fits both uint32_t and int32_t, so strtoul
// cannot overflow. On a refusal *out keeps its old value.
bool ParseNumber(const std::string& text, uint32_t* out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 9)
        return false;
    *out = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// The whole text must be one finite number: "0.5" and "1e3" pass, "0.5x", "inf" and "nan" do not.
// *out is written even when the result is false, so callers must not use it then.
bool ParseFloat(const std::string& text, float* out) {
    char* end = nullptr;
    *out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(*out);
}

// The rest of a line after its first `words` words.
std::string Rest(std::istringstream& words) {
    std::string rest;
    // Takes what is left from the stream's current position, so nothing can be read from the
    // stream afterwards. Blanks at the end of the line stay.
    std::getline(words, rest);
    const size_t first = rest.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : rest.substr(first);
}

// Holds what has been gathered between lines. Lines go in from top to bottom through Line, and the
// sheet is complete only after the cues in autoCues have received their lengths. The options are
// held by reference and must outlive the reader.
struct Reader {
    const CueSheetTextOptions& options;
    Kit::CueSheetImage sheet;
    std::map<std::string, uint32_t> waveMs;  // each wave's length, for "auto" cues
    // Indexes into sheet.cues, not pointers, because the vector may move its cues as it grows.
    std::vector<size_t> autoCues;

    // Takes the result of MakeWaveBlock directly. An empty block means that making it failed, and
    // the reason already in *error is passed on.
    bool AddWave(const std::string& name, std::vector<uint8_t> block, std::string* error) {
        Kit::WaveInfo info;
        if (block.empty() ||
            !Kit::ParseWaveBlock(block.data(), block.size(), &info, nullptr, nullptr, error))
            return false;
        for (const Kit::WaveEntry& wave : sheet.waves)
            if (wave.name == name) {
                *error = "wave " + name + " made twice";
                return false;
            }
        // Rounds up so that an auto cue never ends before its wave: 44101 frames at 44100 per
        // second give 1001 ms. The product is 64-bit because frames * 1000 passes 32 bits after
        // 4294967 frames, about 97 seconds at that rate.
        waveMs[name] = static_cast<uint32_t>((uint64_t{info.frames} * 1000 + info.rate - 1) / info.rate);
        sheet.waves.push_back({name, std::move(block)});
        return true;
    }

    bool Line(std::string line, std::string* error) {
        std::string userData;
        // The line is cut at its first bar before it is split into words, so user data may hold
        // blanks and further bars. Only cue lines use that part.
        const size_t bar = line.find('|');
        if (bar != std::string::npos) {
            userData = line.substr(bar + 1);
            if (!userData.empty() && userData.front() == ' ') userData.erase(0, 1);
            line.erase(bar);
        }
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#') return true;
        if (kind == "name") {
            if (!(words >> sheet.name)) return Fail(error, "expected: name <sheet name>");
            return true;
        }
        if (kind == "cue") return Cue(words, userData, error);
        if (kind == "aisac") return Aisac(words, error);
        std::string name;
        if (!(words >> name)) return Fail(error, "expected: " + kind + " <name> ...");
        if (kind == "wave") {
            std::string bytes, extra;
            uint32_t size = 0;
            if (!(words >> bytes) || (words >> extra) || !ParseNumber(bytes, &size))
                return Fail(error, "expected: wave <name> <bytes>");
            // The byte count is that of 16-bit mono samples: 1001 bytes give 500 samples, the odd
            // byte being dropped.
            const std::vector<float> silence(size / 2, 0.0f);
            return AddWave(name, MakeWaveBlock(silence, 1, kSynthRate, false, -1.0f, error), error);
        }
        if (kind == "synth") {
            // "quality=<q>" anywhere keeps the wave as Vorbis at that quality, else 16-bit PCM.
            std::string recipeText, word;
            // Below the lowest quality a line may ask for, so it selects PCM in MakeWaveBlock.
            float quality = -1.0f;
            std::istringstream rest(Rest(words));
            while (rest >> word) {
                if (word.compare(0, 8, "quality=") == 0) {
                    // The lower bound must match the one in MakeWaveBlock, or an accepted quality
                    // would be stored as PCM.
                    if (!ParseFloat(word.substr(8), &quality) || quality < -0.1f || quality > 1.0f)
                        return Fail(error, "quality is -0.1 to 1");
                } else {
                    recipeText += word + " ";
                }
            }
            SynthRecipe recipe;
            if (!ParseSynthRecipe(recipeText, &recipe, error)) return false;
            const std::vector<float> samples = Synthesize(recipe, NameSeed(name));
            return AddWave(
                name, MakeWaveBlock(samples, 1, kSynthRate, recipe.loopMs > 0.0f, quality, error),
                error);
        }
        if (kind == "speak") {
            std::string voice, speed;
            uint32_t wordsAMinute = 0;
            if (!(words >> voice >> speed) || !ParseNumber(speed, &wordsAMinute))
                return Fail(error, "expected: speak <name> <voice> <speed> <text>");
            const std::string text = Rest(words);
            if (text.empty()) return Fail(error, "speak needs a text");
            Speech speech;
            if (!Speak(voice, static_cast<int32_t>(wordsAMinute), text, options.workFolder,
                       &speech, error))
                return false;
            // Scales to the range MakeWaveBlock expects: -32768 becomes -1.0 and 16384 becomes
            // 0.5. The block keeps the speech's own rate, so its pitch and length stay right.
            std::vector<float> samples(speech.samples.size());
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<float>(speech.samples[i]) / 32768.0f;
            return AddWave(name, MakeWaveBlock(samples, 1, speech.rate, false, kSpeechQuality, error),
                           error);
        }
        if (kind == "music") {
            MusicRecipe recipe;
            if (!ParseMusicRecipe(Rest(words), &recipe, error)) return false;
            return AddWave(name, MakeWaveBlock(MakeMusic(recipe), 2, kSynthRate, true, kMusicQuality, error),
                           error);
        }
        return Fail(error, "unknown line kind '" + kind + "'");
    }

    bool Cue(std::istringstream& words, const std::string& userData, std::string* error) {
        std::string id, length, mode, name, word;
        Kit::Cue cue;
        if (!(words >> id >> length >> mode >> name))
            return Fail(error, "expected: cue <id> <length-ms|auto> <once|loop> <name> "
                               "[wave=<wave>] [| data]");
        // If wave= is repeated, the last one counts. Whether the wave exists is checked only for
        // auto lengths, at the end of the text.
        while (words >> word) {
            if (word.compare(0, 5, "wave=") != 0 || word.size() == 5)
                return Fail(error, "unexpected '" + word + "' after the cue's name");
            cue.wave = word.substr(5);
        }
        if (!ParseNumber(id, &cue.id)) return Fail(error, "the id is a whole number");
        if (length == "auto") {
            if (cue.wave.empty()) return Fail(error, "an auto length needs the cue's wave");
            // The index this cue will have once it is pushed below. If a later check fails, the
            // whole reading stops, so the index is never used.
            autoCues.push_back(sheet.cues.size());
        } else if (!ParseNumber(length, &cue.lengthMs)) {
            return Fail(error, "the length is a whole number or auto");
        }
        if (mode != "once" && mode != "loop") return Fail(error, "mode is once or loop");
        cue.loop = mode == "loop";
        cue.name = name;
        cue.userData = userData;
        sheet.cues.push_back(std::move(cue));
        return true;
    }

    // Adds a control mapping to a cue already read, so the line must come after its cue. If an id
    // occurs twice, the first cue gets the mapping.
    bool Aisac(std::istringstream& words, std::string* error) {
        std::string id, control, target, at0, at1, extra;
        uint32_t cueId = 0;
        Kit::AisacMap map;
        if (!(words >> id >> control >> target >> at0 >> at1) || (words >> extra) ||
            !ParseNumber(id, &cueId) || !ParseFloat(at0, &map.valueAt0) ||
            !ParseFloat(at1, &map.valueAt1))
            return Fail(error, "expected: aisac <cue> <control> <volume|pan|pitch> <at 0> <at 1>");
        if (target == "volume") map.target = Kit::kAisacVolume;
        else if (target == "pan") map.target = Kit::kAisacPan;
        else if (target == "pitch") map.target = Kit::kAisacPitch;
        else return Fail(error, "the target is volume, pan or pitch");
        map.control = control;
        for (Kit::Cue& cue : sheet.cues)
            if (cue.id == cueId) {
                cue.aisac.push_back(map);
                return true;
            }
        return Fail(error, "aisac names cue " + id + ", which no line above defines");
    }

    static bool Fail(std::string* error, const std::string& why) {
        *error = why;
        return false;
    }
};

}  // namespace

// Samples are interleaved by channel: 88200 samples in 2 channels are 44100 frames. Channels must
// not be 0. A loop spans the whole wave, and a loopEnd of 0 goes with a wave that plays once. An
// empty result means failure.
std::vector<uint8_t> MakeWaveBlock(const std::vector<float>& samples, uint16_t channels,
                                   uint32_t rate, bool loop, float quality, std::string* error) {
    Kit::WaveInfo info;
    info.rate = rate;
    info.channels = channels;
    info.frames = static_cast<uint32_t>(samples.size() / channels);
    info.loopEnd = loop ? info.frames : 0;
    if (quality >= -0.1f) {
        info.codec = Kit::kWaveCodecVorbis;
        const std::vector<uint8_t> stream =
            Kit::EncodeVorbis(samples, channels, static_cast<int32_t>(rate), quality, error);
        if (stream.empty()) return {};
        return Kit::WriteWaveBlock(info, stream.data(), stream.size(), error);
    }
    info.codec = Kit::kWaveCodecPcm16;
    std::vector<int16_t> pcm(samples.size());
    // Clamping comes first, since a sample such as 1.3 would not fit 16 bits after scaling. 1.0
    // becomes 32767 and -1.0 becomes -32767.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lrint(std::fmax(-1.0f, std::fmin(1.0f, samples[i])) * 32767.0f));
    return Kit::WriteWaveBlock(info, pcm.data(), pcm.size() * 2, error);
}

// Stops at the first bad line and reports it with its place. *sheet is written only on success.
bool ReadCueSheetText(const std::string& text, const CueSheetTextOptions& options,
                      AudioKit::CueSheetImage* sheet, std::string* error) {
    // The values follow the order in which Reader declares its members.
    Reader reader{options, {}, {}, {}};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string why;
        if (!reader.Line(line, &why)) {
            *error = options.where + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // Runs after all lines, so a cue may stand above the line that makes its wave.
    for (size_t index : reader.autoCues) {
        Kit::Cue& cue = reader.sheet.cues[index];
        auto wave = reader.waveMs.find(cue.wave);
        if (wave == reader.waveMs.end()) {
            *error = options.where + ": cue " + std::to_string(cue.id) +
                     " has an auto length but its wave " + cue.wave + " is not made here";
            return false;
        }
        cue.lengthMs = wave->second;
    }
    *sheet = std::move(reader.sheet);
    return true;
}

}  // namespace Prelk::SoundTools
