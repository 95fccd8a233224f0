// Effect and music synthesis for the sample data.
#include "tools/sound/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace Prelk::SoundTools {

namespace {

// Turns short text recipes into float samples, by one path for effects and another for music
// loops. ParseSynthRecipe checks the text and fills the layers that Synthesize adds into one mono
// buffer; ParseMusicRecipe does the same for MakeMusic, which plays chords into a stereo
// MusicBuffer. The renderers do not check a recipe again, so they lean on the parsers' limits,
// such as frequencies above zero and a chord list that is not empty. Layers and notes are summed
// without clipping and scaled to a peak at the end. One Noise object runs through a whole render,
// so the order of layers and drum hits decides which noise each gets.
constexpr double kPi = 3.14159265358979323846;

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// The whole text must be the number: "12x" leaves `end` short of the last character and is
// refused, and so are "inf", "nan" and a value too large for a float. *out changes only on
// success.
bool ReadFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// Empty parts in the middle are kept ("a;;b" gives three), but getline yields none after a
// trailing separator ("a;" gives one) and none at all for an empty text.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The noise generator: a plain linear congruential one, so every build hears the same noise.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    float Next() {
        // Unsigned arithmetic wraps, which is the generator's modulus of 2^32.
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so the top 24 are used. They fit a
        // float exactly and map 0..16777215 to -1 up to just under 1.
        return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t state_;
};

float LayerLengthMs(const SynthLayer& layer) {
    return layer.delayMs + layer.attackMs + layer.holdMs + layer.decayMs;
}

float Oscillator(SynthLayer::Kind kind, double phase) {
    // Keeps the fraction of the phase, 0 up to but not including 1, so callers can let the phase
    // grow without wrapping it.
    const double cycle = phase - std::floor(phase);
    switch (kind) {
        case SynthLayer::Square:
            return cycle < 0.5 ? 0.8f : -0.8f;
        case SynthLayer::Saw:
            return static_cast<float>(2.0 * cycle - 1.0) * 0.8f;
        default:
            // Sine lands here. Noise does not, as AddLayer makes it without calling this function.
            return static_cast<float>(std::sin(2.0 * kPi * cycle));
    }
}

// Adds one layer to `out` from its delay on, `lengthFrames` long in all; a looping bed holds
// to the end.
void AddLayer(const SynthLayer& layer, bool bed, Noise& noise, std::vector<float>& out) {
    const double rate = kSynthRate;
    const size_t start = static_cast<size_t>(layer.delayMs * rate / 1000.0);
    const double attack = layer.attackMs * rate / 1000.0;
    const double hold = layer.holdMs * rate / 1000.0;
    // At least one frame, since the envelope divides by it and "decay=0" is a legal recipe.
    const double decay = std::max(1.0, layer.decayMs * rate / 1000.0);
    // A delay can lie past the end of a short loop. The min keeps the unsigned subtraction from
    // wrapping; the span is then 0 and the loop below does not run.
    const double span = static_cast<double>(out.size() - std::min(start, out.size()));
    double phase = 0.0;
    float filtered = 0.0f;
    for (size_t i = start; i < out.size(); ++i) {
        const double t = static_cast<double>(i - start);
        double envelope = 1.0;
        // With an attack of 0 this branch is not taken, so there is no division by zero. The decay
        // further down reaches 10^-3 after `decay` frames: for 200 ms (9600 frames) the level is
        // about 0.03 halfway and 0.001 at the end, where the layer stops.
        if (t < attack)
            envelope = t / attack;
        else if (!bed && t > attack + hold)
            envelope = std::pow(10.0, -3.0 * (t - attack - hold) / decay);
        if (!bed && t > attack + hold + decay) break;
        const double along = span > 0.0 ? t / span : 0.0;
        // The glide moves by equal ratios, not equal steps: 400>100 is at 200 Hz halfway. It is
        // spread from the layer's start to the end of the buffer, so a longer layer beside it, or
        // a longer loop, slows it down.
        const double freq = layer.freqStart * std::pow(layer.freqEnd / layer.freqStart, along);
        float sample;
        if (layer.kind == SynthLayer::Noise) {
            // Moves `color` of the way towards each new noise value: 1 passes the noise unchanged,
            // 0.25 smooths it, and 0 stays silent.
            filtered += layer.color * (noise.Next() - filtered);
            sample = filtered;
        } else {
            sample = Oscillator(layer.kind, phase);
            // The phase is summed step by step rather than computed as freq * t, which would make
            // the pitch wrong while the frequency glides.
            phase += freq / rate;
        }
        out[i] += static_cast<float>(sample * envelope * layer.amp);
    }
}

void Normalise(std::vector<float>& samples, float peak) {
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    // Silence stays silence; scaling it would divide by zero.
    if (largest <= 0.0f) return;
    const float scale = peak / largest;
    for (float& s : samples) s *= scale;
}

// ---- Music ----

struct Chord {
    int32_t root = 57;  // a MIDI note number: A3
    bool minor = false;
    bool seventh = false;
};

// Reads a letter A to G, then an optional # or b, an optional m and an optional 7, in that order,
// with nothing left over: "F#m7" reads, "A7m" does not. *chord may be partly changed on failure.
bool ParseChord(const std::string& text, Chord* chord) {
    static const int32_t kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
    int32_t semitone = kSemitones[text[0] - 'A'];
    size_t i = 1;
    if (i < text.size() && text[i] == '#') ++semitone, ++i;
    else if (i < text.size() && text[i] == 'b') --semitone, ++i;
    if (i < text.size() && text[i] == 'm') chord->minor = true, ++i;
    if (i < text.size() && text[i] == '7') chord->seventh = true, ++i;
    if (i != text.size()) return false;
    // Adding 12 before the remainder keeps Cb from going negative: -1 becomes 11, note 59. Roots
    // therefore stay within 48..59, and A gives 57.
    chord->root = 48 + (semitone + 12) % 12;  // the octave from C3
    return true;
}

// Equal temperament around note 69 at 440 Hz: twelve notes down, 57 gives 220 Hz.
double NoteFrequency(int32_t midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Root, third, fifth and perhaps a minor seventh, in semitones above the root: Am gives 57, 60, 64
// and G7 gives 55, 59, 62, 65.
std::vector<int32_t> ChordTones(const Chord& chord) {
    std::vector<int32_t> tones = {chord.root, chord.root + (chord.minor ? 3 : 4), chord.root + 7};
    if (chord.seventh) tones.push_back(chord.root + 10);
    return tones;
}

class MusicBuffer {
public:
    // Two floats a frame, left then right. There must be at least one frame before a note or drum
    // is played, because positions are taken modulo Frames().
    explicit MusicBuffer(size_t frames) : samples_(frames * 2, 0.0f) {}
    size_t Frames() const { return samples_.size() / 2; }

    // A note from `start` (frames), wrapped around the loop's end.
    void Note(size_t start, double seconds, double freq, int32_t voice, float amp, float pan) {
        const size_t frames = static_cast<size_t>(seconds * kSynthRate);
        // Equal-power panning: 0 is left, 1 is right, and 0.5 gives about 0.707 on each side, so a
        // note keeps its loudness wherever it is placed.
        const float left = static_cast<float>(std::cos(pan * kPi / 2.0));
        const float right = static_cast<float>(std::sin(pan * kPi / 2.0));
        double phase = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kSynthRate;
            const float s = Voice(voice, phase, t, seconds) * amp;
            phase += freq / kSynthRate;
            // In a loop of 1000 frames, a note at 900 that lasts 300 fills 900..999 and then
            // 0..199. Samples are added, so it mixes with what is already there.
            const size_t at = (start + i) % Frames();
            samples_[2 * at] += s * left;
            samples_[2 * at + 1] += s * right;
        }
    }
    void Drum(size_t start, int32_t kind, float amp, Noise& noise) {
        const double seconds = kind == 0 ? 0.35 : kind == 1 ? 0.25 : 0.06;
        const size_t frames = static_cast<size_t>(seconds * kSynthRate);
        double phase = 0.0;
        float filtered = 0.0f;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kSynthRate;
            float s = 0.0f;
            if (kind == 0) {  // kick: a falling sine
                // The pitch drops from 135 Hz towards 45 Hz, so the phase has to be accumulated
                // here; the snare's fixed tone can use t directly.
                const double freq = 45.0 + 90.0 * std::exp(-t * 30.0);
                s = static_cast<float>(std::sin(2.0 * kPi * phase) * std::exp(-t * 9.0));
                phase += freq / kSynthRate;
            } else if (kind == 1) {  // snare: noise over a short tone
                filtered += 0.6f * (noise.Next() - filtered);
                s = static_cast<float>((0.8 * filtered + 0.4 * std::sin(2.0 * kPi * 190.0 * t)) *
                                       std::exp(-t * 18.0));
            } else {  // hat: bright noise, short
                const float white = noise.Next();
                // Subtracting the low-passed noise of the frames before leaves the bright part.
                // `filtered` is updated after its use, so the order of these two lines shapes the
                // sound.
                s = static_cast<float>((white - filtered) * std::exp(-t * 70.0));
                filtered += 0.9f * (white - filtered);
            }
            const size_t at = (start + i) % Frames();
            samples_[2 * at] += s * amp;
            samples_[2 * at + 1] += s * amp;
        }
    }
    // Moves the samples out, so nothing may be played into this buffer afterwards.
    std::vector<float> Take() { return std::move(samples_); }

private:
    // 0 pad (soft, swelling), 1 bass (plucked), 2 arp (square, short)
    static float Voice(int32_t voice, double phase, double t, double length) {
        const double cycle = phase - std::floor(phase);
        // The last 80 ms fade to zero so that a note does not end in a click. A shorter note
        // starts partway down the fade: one of 44 ms begins at 0.55.
        const double release = std::min(1.0, std::max(0.0, (length - t) / 0.08));
        switch (voice) {
            case 0: {
                // Swells over a quarter of a second, where the bass and arp reach full level
                // within a few milliseconds and then die away exponentially.
                const double env = std::min(1.0, t / 0.25) * release;
                return static_cast<float>(
                    env * (std::sin(2.0 * kPi * cycle) + 0.3 * std::sin(4.0 * kPi * cycle) +
                           0.15 * std::sin(6.0 * kPi * cycle + 0.7)));
            }
            case 1: {
                const double env = std::min(1.0, t / 0.005) * std::exp(-t * 5.0) * release;
                return static_cast<float>(env * (std::sin(2.0 * kPi * cycle) +
                                                 0.35 * std::sin(4.0 * kPi * cycle) +
                                                 0.12 * std::sin(6.0 * kPi * cycle)));
            }
            default: {
                const double env = std::min(1.0, t / 0.003) * std::exp(-t * 14.0) * release;
                return static_cast<float>(env * (cycle < 0.5 ? 0.6 : -0.6));
            }
        }
    }

    std::vector<float> samples_;
};

}  // namespace

// Each byte is mixed in with xor and then multiplied, so the order of letters matters. Reading
// them as unsigned char gives non-ASCII names the same seed whether or not char is signed.
// Changing this changes the noise of every sound seeded from a name.
uint32_t NameSeed(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

bool ParseSynthRecipe(const std::string& text, SynthRecipe* recipe, std::string* error) {
    // Filled aside and moved out at the end, so a failed parse leaves *recipe as it was.
    SynthRecipe out;
    for (const std::string& part : Split(text, ';')) {
        std::istringstream words(part);
        std::string word;
        SynthLayer layer;
        bool kind = false;
        while (words >> word) {
            // The first word without '=' names the kind, and keys may come before it. A second
            // such word falls through to the "expected key=value" error.
            if (!kind && word.find('=') == std::string::npos) {
                kind = true;
                if (word == "sine") layer.kind = SynthLayer::Sine;
                else if (word == "square") layer.kind = SynthLayer::Square;
                else if (word == "saw") layer.kind = SynthLayer::Saw;
                else if (word == "noise") layer.kind = SynthLayer::Noise;
                else return Fail(error, "unknown layer kind '" + word + "'");
                continue;
            }
            const size_t eq = word.find('=');
            if (eq == std::string::npos) return Fail(error, "expected key=value, not '" + word + "'");
            const std::string key = word.substr(0, eq);
            const std::string value = word.substr(eq + 1);
            float number = 0.0f;
            if (key == "freq") {
                const size_t glide = value.find('>');
                float to = 0.0f;
                if (!ReadFloat(value.substr(0, glide), &number) || number <= 0.0f)
                    return Fail(error, "bad freq '" + value + "'");
                // Without '>' the end equals the start, so "freq=440" holds its pitch and
                // "freq=880>220" glides down. Both ends must be above zero because AddLayer
                // divides by the start and raises the ratio to a power.
                to = number;
                if (glide != std::string::npos &&
                    (!ReadFloat(value.substr(glide + 1), &to) || to <= 0.0f))
                    return Fail(error, "bad freq '" + value + "'");
                layer.freqStart = number;
                layer.freqEnd = to;
                continue;
            }
            // Zero is allowed here, unlike for freq. A color above 1 matches no branch below and
            // ends in the "unknown key" error.
            if (!ReadFloat(value, &number) || number < 0.0f)
                return Fail(error, "bad value in '" + word + "'");
            if (key == "amp") layer.amp = number;
            else if (key == "delay") layer.delayMs = number;
            else if (key == "attack") layer.attackMs = number;
            else if (key == "hold") layer.holdMs = number;
            else if (key == "decay") layer.decayMs = number;
            else if (key == "color" && number <= 1.0f) layer.color = number;
            else if (key == "loop") out.loopMs = number;
            else return Fail(error, "unknown key in '" + word + "'");
        }
        // A part without a kind adds no layer, which lets "loop=2000" stand alone between
        // semicolons.
        if (kind) out.layers.push_back(layer);
    }
    if (out.layers.empty()) return Fail(error, "a sound needs at least one layer");
    *recipe = std::move(out);
    return true;
}

std::vector<float> Synthesize(const SynthRecipe& recipe, uint32_t seed) {
    // A loop length overrides the layers' own. Otherwise the wave lasts as long as its longest
    // layer, delay included: a delay of 100 with the default attack and decay makes 302 ms.
    float lengthMs = recipe.loopMs;
    if (lengthMs <= 0.0f)
        for (const SynthLayer& layer : recipe.layers)
            lengthMs = std::max(lengthMs, LayerLengthMs(layer));
    std::vector<float> out(static_cast<size_t>(lengthMs * kSynthRate / 1000.0f) + 1, 0.0f);
    // Shared by the layers in turn, so adding a noise layer ahead of another changes the noise of
    // the later one.
    Noise noise(seed);
    float loudest = 0.0f;
    for (const SynthLayer& layer : recipe.layers) {
        AddLayer(layer, recipe.loopMs > 0.0f, noise, out);
        loudest = std::max(loudest, layer.amp);
    }
    // The loudest layer's amp becomes the peak of the whole mix, at most 0.95. Layers of 0.5 and
    // 0.25 end with a peak of 0.5, however their waves add up.
    Normalise(out, std::min(loudest, 0.95f));
    return out;
}

bool ParseMusicRecipe(const std::string& text, MusicRecipe* recipe, std::string* error) {
    MusicRecipe out;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq == std::string::npos) return Fail(error, "expected key=value, not '" + word + "'");
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        float number = 0.0f;
        if (key == "chords") {
            out.chords = Split(value, ',');
            // Parsed only to check the names; the recipe keeps the text and MakeMusic parses it
            // again.
            for (const std::string& chord : out.chords) {
                Chord parsed;
                if (!ParseChord(chord, &parsed)) return Fail(error, "bad chord '" + chord + "'");
            }
        } else if (key == "layers") {
            out.layers = Split(value, ',');
            for (const std::string& layer : out.layers)
                if (layer != "pad" && layer != "bass" && layer != "drums" && layer != "arp")
                    return Fail(error, "unknown music layer '" + layer + "'");
        } else if (ReadFloat(value, &number) && number > 0.0f) {
            // Fractions of a bar are cut off: "bars=2.9" gives 2, and "bars=0.5" gives 0, which
            // the check after the loop refuses.
            if (key == "tempo" && number >= 40.0f && number <= 300.0f) out.tempo = number;
            else if (key == "bars" && number <= 64.0f) out.bars = static_cast<int32_t>(number);
            else if (key == "seed") out.seed = static_cast<uint32_t>(number);
            else return Fail(error, "unknown key or value in '" + word + "'");
        } else {
            return Fail(error, "bad value in '" + word + "'");
        }
    }
    // Tempo, bars and seed have defaults, but chords and layers start empty and must be given.
    if (out.chords.empty() || out.layers.empty() || out.bars < 1)
        return Fail(error, "music needs chords, layers and at least one bar");
    *recipe = std::move(out);
    return true;
}

std::vector<float> MakeMusic(const MusicRecipe& recipe) {
    const double beat = 60.0 / recipe.tempo;
    // Each position is rounded from its beat count, not added up from rounded steps, so errors do
    // not pile up over a long loop. At tempo 120 a beat is 24000 frames and a bar 96000.
    const auto frameOf = [&](double beats) {
        return static_cast<size_t>(std::llround(beats * beat * kSynthRate));
    };
    MusicBuffer music(frameOf(recipe.bars * 4.0));
    Noise noise(recipe.seed);
    const auto has = [&](const char* layer) {
        return std::find(recipe.layers.begin(), recipe.layers.end(), layer) != recipe.layers.end();
    };
    for (int32_t bar = 0; bar < recipe.bars; ++bar) {
        Chord chord;
        // The result is not looked at, as ParseMusicRecipe has refused bad names. The remainder
        // repeats a short list: four chords over eight bars play twice.
        ParseChord(recipe.chords[bar % recipe.chords.size()], &chord);
        const std::vector<int32_t> tones = ChordTones(chord);
        const double at = bar * 4.0;
        if (has("pad")) {
            // An octave above the root position, fanned out from left to right: pans of 0.3, 0.5
            // and 0.7, and 0.9 for a seventh.
            for (size_t i = 0; i < tones.size(); ++i)
                music.Note(frameOf(at), 4.0 * beat, NoteFrequency(tones[i] + 12), 0, 0.10f,
                           0.3f + 0.2f * static_cast<float>(i));
        }
        if (has("bass")) {
            for (int32_t eighth = 0; eighth < 8; ++eighth) {
                // An octave below the chord, with a jump up to the root on eighth 3 and to the
                // fifth on eighth 6. For Am that is 45, with 57 and 52.
                const int32_t note = chord.root - 12 + (eighth == 6 ? 7 : eighth == 3 ? 12 : 0);
                music.Note(frameOf(at + eighth * 0.5), 0.45 * beat, NoteFrequency(note), 1,
                           eighth % 2 == 0 ? 0.30f : 0.22f, 0.5f);
            }
        }
        if (has("drums")) {
            for (int32_t eighth = 0; eighth < 8; ++eighth) {
                const double when = at + eighth * 0.5;
                // Kick on the first and third beats, plus an extra one after the third in every
                // second bar. The snare takes the second and fourth beats, and the hat every
                // eighth.
                if (eighth == 0 || eighth == 4 || (eighth == 5 && bar % 2 == 1))
                    music.Drum(frameOf(when), 0, 0.55f, noise);
                if (eighth == 2 || eighth == 6) music.Drum(frameOf(when), 1, 0.35f, noise);
                music.Drum(frameOf(when), 2, eighth % 2 == 0 ? 0.16f : 0.10f, noise);
            }
        }
        if (has("arp")) {
            for (int32_t sixteenth = 0; sixteenth < 16; ++sixteenth) {
                // Climbs the chord two octaves up, then again an octave higher, and repeats: Am
                // plays 81, 84, 88, 93, 96, 100 and starts over. Three tones do not divide 16, so
                // the bar ends partway through a run.
                const int32_t tone = tones[sixteenth % tones.size()] + 24 +
                                     (sixteenth / static_cast<int32_t>(tones.size())) % 2 * 12;
                music.Note(frameOf(at + sixteenth * 0.25), 0.22 * beat, NoteFrequency(tone), 2,
                           0.05f, sixteenth % 2 == 0 ? 0.35f : 0.65f);
            }
        }
    }
    std::vector<float> samples = music.Take();
    // The amps above therefore set only the balance between layers; the level of the finished loop
    // is fixed here.
    Normalise(samples, 0.8f);
    return samples;
}

}  // namespace Prelk::SoundTools
