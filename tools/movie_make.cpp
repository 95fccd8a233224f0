// movie_make: draws the sample movies' pictures and sound and encodes them as ASF files with
// WMV2 video (640 x 360, 30 pictures a second) and WMA2 stereo sound (tools/movie_make.md).
//   movie_make logo <picture.txt> <out.wmv>   a text picture gliding in and out of black, 3 s
//   movie_make bars <out.wmv>                 eight colour bars, 2 s
//   movie_make prologue <script.txt> <work folder> <movie folder>
//                                             a fighter's prologue: its movie, its spoken lines
//                                             in two languages and its subtitle files
//                                             (or, with "kind ending", its ending)
//   movie_make opening <out.wmv>              an opening with its name in the corner, 3 s,
//                                             and its sound beside it (_E.wma)
//   movie_make theme <out.wmv>                the ending theme with its sound, 10 s
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "render/core/em_bundle.h"
#include "shim/media/movie_file.h"
#include "sound/speech.h"
#include "text_picture.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kRate = 30;
constexpr int kSampleRate = 44100;

struct Planes {
    std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(kWidth * kHeight / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(kWidth * kHeight / 4);
};

// Studio-range BT.601, the conversion the game's video shader undoes.
void RgbToYuv(double r, double g, double b, uint8_t* y, uint8_t* u, uint8_t* v) {
    auto byte = [](double x) { return static_cast<uint8_t>(std::clamp(std::lround(x), 0L, 255L)); };
    *y = byte(16.0 + 65.481 * r + 128.553 * g + 24.966 * b);
    *u = byte(128.0 - 37.797 * r - 74.203 * g + 112.0 * b);
    *v = byte(128.0 + 112.0 * r - 93.786 * g - 18.214 * b);
}

// The grey levels of a text picture (one hexadecimal digit a pixel, '#' lines are notes).
bool ReadPicture(const std::string& path, std::vector<std::vector<double>>* grey) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::vector<double> row;
        for (char c : line) {
            const int digit = (c >= '0' && c <= '9') ? c - '0'
                              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                                       : 0;
            row.push_back(digit / 15.0);
        }
        if (!grey->empty() && row.size() != grey->front().size()) return false;
        grey->push_back(std::move(row));
    }
    return !grey->empty() && !grey->front().empty();
}

// A soft chord that fades with the picture.
std::vector<float> Chime(int seconds, double (*level)(double)) {
    std::vector<float> out(static_cast<size_t>(seconds) * kSampleRate * 2);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double s = 0.2 * level(t) *
                         (std::sin(2 * M_PI * 440.0 * t) + 0.6 * std::sin(2 * M_PI * 554.37 * t) +
                          0.4 * std::sin(2 * M_PI * 659.25 * t)) / 2.0;
        out[2 * i] = out[2 * i + 1] = static_cast<float>(s);
    }
    return out;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "movie_make: %s\n", what.c_str());
    return 1;
}

constexpr double kLogoSeconds = 3.0;

// Black to full in the first half second, full to black in the last.
double LogoFade(double t) {
    return std::clamp(std::min(t / 0.5, (kLogoSeconds - t) / 0.5), 0.0, 1.0);
}

int MakeLogo(const std::string& picturePath, const std::string& out) {
    std::vector<std::vector<double>> grey;
    if (!ReadPicture(picturePath, &grey)) return Fail(picturePath + ": not a text picture");
    const int pw = static_cast<int>(grey.front().size());
    const int ph = static_cast<int>(grey.size());
    Prelk::Media::MovieWriter writer;
    Prelk::Media::MovieWriterSettings settings;
    std::string error;
    if (!writer.Open(out, settings, &error)) return Fail(out + ": " + error);
    Planes planes;
    std::fill(planes.u.begin(), planes.u.end(), 128);
    std::fill(planes.v.begin(), planes.v.end(), 128);
    const int pictures = static_cast<int>(kLogoSeconds * kRate);
    for (int n = 0; n < pictures; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double fade = LogoFade(t);
        // The picture fills the frame and eases in from a little larger and to the right.
        const double ease = 1.0 - std::pow(1.0 - std::min(t / kLogoSeconds * 1.5, 1.0), 3.0);
        const double scale = 1.12 - 0.12 * ease;
        const double shift = 40.0 * (1.0 - ease);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const double sx = ((x - kWidth / 2.0 - shift) / scale + kWidth / 2.0) * pw / kWidth;
                const double sy = ((y - kHeight / 2.0) / scale + kHeight / 2.0) * ph / kHeight;
                const int px = std::clamp(static_cast<int>(std::floor(sx)), 0, pw - 1);
                const int py = std::clamp(static_cast<int>(std::floor(sy)), 0, ph - 1);
                const double g = grey[py][px] * fade;
                uint8_t yy = 0, uu = 0, vv = 0;
                RgbToYuv(g, g, g, &yy, &uu, &vv);
                planes.y[static_cast<size_t>(y) * kWidth + x] = yy;
            }
        }
        if (!writer.WritePicture(planes.y.data(), planes.u.data(), planes.v.data(), &error))
            return Fail(out + ": " + error);
    }
    const std::vector<float> sound = Chime(static_cast<int>(kLogoSeconds), LogoFade);
    if (!writer.WriteSound(sound.data(), sound.size() / 2, &error) || !writer.Finish(&error))
        return Fail(out + ": " + error);
    return 0;
}

// The bars, left to right (red, green, blue in 0..1); tools/movie_make.md lists them.
constexpr double kBars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};

int MakeBars(const std::string& out) {
    Prelk::Media::MovieWriter writer;
    Prelk::Media::MovieWriterSettings settings;
    std::string error;
    if (!writer.Open(out, settings, &error)) return Fail(out + ": " + error);
    Planes planes;
    const int barWidth = kWidth / 8;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double* rgb = kBars[x / barWidth];
            uint8_t yy = 0, uu = 0, vv = 0;
            RgbToYuv(rgb[0], rgb[1], rgb[2], &yy, &uu, &vv);
            planes.y[static_cast<size_t>(y) * kWidth + x] = yy;
            if (x % 2 == 0 && y % 2 == 0) {
                planes.u[static_cast<size_t>(y / 2) * (kWidth / 2) + x / 2] = uu;
                planes.v[static_cast<size_t>(y / 2) * (kWidth / 2) + x / 2] = vv;
            }
        }
    }
    constexpr int kSeconds = 2;
    for (int n = 0; n < kSeconds * kRate; ++n)
        if (!writer.WritePicture(planes.y.data(), planes.u.data(), planes.v.data(), &error))
            return Fail(out + ": " + error);
    const std::vector<float> sound = Chime(kSeconds, [](double) { return 0.5; });
    if (!writer.WriteSound(sound.data(), sound.size() / 2, &error) || !writer.Finish(&error))
        return Fail(out + ": " + error);
    return 0;
}

// ---- Prologues ----

struct SpokenLine {
    double start = 0.0;
    double end = 0.0;
    std::string english;
    std::string japanese;
};

struct PrologueScript {
    std::string kind = "prologue";  // or "ending": the folder below the movie folder
    std::string code;
    double seconds = 4.0;
    double colour[3] = {0.2, 0.2, 0.2};  // the background, R G B in 0..1
    std::string caption;
    std::vector<SpokenLine> lines;
};

constexpr const char* kCaptionFont = "dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kLineFont = "dejavu/DejaVuSans.ttf";
constexpr int kLineWidth = 960;
constexpr int kLineHeight = 48;
constexpr int kPrologueVideoBitRate = 400000;

// "code X", "seconds S", "colour R G B", "caption TEXT", "line START END ENGLISH | JAPANESE";
// '#' lines are notes.
bool ReadScript(const std::string& path, PrologueScript* script, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        std::istringstream line(text);
        std::string word;
        line >> word;
        if (word == "kind") {
            line >> script->kind;
        } else if (word == "code") {
            line >> script->code;
        } else if (word == "seconds") {
            line >> script->seconds;
        } else if (word == "colour") {
            line >> script->colour[0] >> script->colour[1] >> script->colour[2];
        } else if (word == "caption") {
            std::getline(line >> std::ws, script->caption);
        } else if (word == "line") {
            SpokenLine spoken;
            std::string rest;
            line >> spoken.start >> spoken.end;
            std::getline(line >> std::ws, rest);
            const size_t bar = rest.find(" | ");
            if (bar == std::string::npos) {
                *error = path + ": a line without its Japanese text: " + text;
                return false;
            }
            spoken.english = rest.substr(0, bar);
            spoken.japanese = rest.substr(bar + 3);
            script->lines.push_back(spoken);
        } else {
            *error = path + ": unknown line: " + text;
            return false;
        }
        if (!line && !line.eof()) {
            *error = path + ": bad line: " + text;
            return false;
        }
    }
    if (script->kind != "prologue" && script->kind != "ending") {
        *error = path + ": the kind is prologue or ending";
        return false;
    }
    if (script->code.size() != 3 || script->seconds < 2.0 || script->seconds > 6.0) {
        *error = path + ": a prologue needs a 3-letter code and 2 to 6 seconds";
        return false;
    }
    return true;
}

// An uncompressed A8R8G8B8 DDS of the picture (one level).
std::string DdsOf(const Prelk::Tools::Picture& picture) {
    std::vector<uint8_t> out(128, 0);
    auto put = [&](size_t at, uint32_t value) { std::memcpy(out.data() + at, &value, 4); };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    put(12, picture.height);
    put(16, picture.width);
    put(20, picture.width * 4);
    put(76, 32);
    put(80, 0x40 | 0x1);
    put(88, 32);
    put(92, 0x00FF0000u);
    put(96, 0x0000FF00u);
    put(100, 0x000000FFu);
    put(104, 0xFF000000u);
    put(108, 0x1000);
    for (uint32_t pixel : picture.pixels)
        for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<uint8_t>(pixel >> shift));
    return std::string(out.begin(), out.end());
}

bool WriteBytes(const std::string& path, const void* data, size_t size, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) *error = "cannot write " + path;
    return static_cast<bool>(out);
}

// A titled movie: a colour, darker towards the bottom, under a caption, and a small name in the
// top left corner (empty: none), fading in from black over the first half second and out over
// the last, the caption rising a little as it comes in. With `sound` the movie carries it.
bool MakeTitledMovie(const std::string& captionText, const std::string& corner,
                     const double colour[3], double seconds, int bitRate,
                     const std::vector<float>* sound, const std::string& out, std::string* error) {
    Prelk::Tools::Picture caption;
    caption.width = kWidth;
    caption.height = kHeight;
    caption.pixels.assign(size_t{kWidth} * kHeight, 0xFF000000u);
    if (!captionText.empty() &&
        !Prelk::Tools::DrawPictureText(&caption, 40, 120, kWidth - 80, 96, 72.0f, 15, "center",
                                       kCaptionFont, captionText, false, error))
        return false;
    Prelk::Tools::Picture name;
    name.width = kWidth;
    name.height = kHeight;
    name.pixels.assign(size_t{kWidth} * kHeight, 0xFF000000u);
    if (!corner.empty() && !Prelk::Tools::DrawPictureText(&name, 16, 12, kWidth / 2, 32, 24.0f, 15,
                                                          "left", kCaptionFont, corner, false, error))
        return false;
    Prelk::Media::MovieWriter writer;
    Prelk::Media::MovieWriterSettings settings;
    if (sound == nullptr) settings.sampleRate = 0;
    settings.videoBitRate = bitRate;
    if (!writer.Open(out, settings, error)) return false;
    Planes planes;
    const int pictures = static_cast<int>(std::lround(seconds * kRate));
    for (int n = 0; n < pictures; ++n) {
        const double t = static_cast<double>(n) / kRate;
        const double fade = std::clamp(std::min(t / 0.5, (seconds - t) / 0.5), 0.0, 1.0);
        const int rise = static_cast<int>(std::lround(24.0 * (1.0 - std::min(t / 1.5, 1.0))));
        for (int y = 0; y < kHeight; ++y) {
            // The background darkens towards the bottom.
            const double shade = 1.0 - 0.6 * y / kHeight;
            const int sy = std::min(kHeight - 1, y + rise);
            for (int x = 0; x < kWidth; ++x) {
                const size_t at = static_cast<size_t>(y) * kWidth + x;
                const double ink = std::max(
                    (caption.pixels[static_cast<size_t>(sy) * kWidth + x] & 0xFF) / 255.0,
                    (name.pixels[at] & 0xFF) / 255.0);
                double rgb[3];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = fade * (ink + (1.0 - ink) * colour[c] * shade);
                uint8_t yy = 0, uu = 0, vv = 0;
                RgbToYuv(rgb[0], rgb[1], rgb[2], &yy, &uu, &vv);
                planes.y[at] = yy;
                if (x % 2 == 0 && y % 2 == 0) {
                    planes.u[static_cast<size_t>(y / 2) * (kWidth / 2) + x / 2] = uu;
                    planes.v[static_cast<size_t>(y / 2) * (kWidth / 2) + x / 2] = vv;
                }
            }
        }
        if (!writer.WritePicture(planes.y.data(), planes.u.data(), planes.v.data(), error))
            return false;
    }
    if (sound != nullptr && !writer.WriteSound(sound->data(), sound->size() / 2, error)) return false;
    return writer.Finish(error);
}

// The movie: the fighter's colour under its caption. No sound of its own: its lines are in the
// sound files.
bool MakePrologueMovie(const PrologueScript& script, const std::string& out, std::string* error) {
    return MakeTitledMovie(script.caption, "", script.colour, script.seconds,
                           kPrologueVideoBitRate, nullptr, out, error);
}

// A slow theme: a rising arpeggio of soft tones over a low drone, fading in and out with the
// picture.
std::vector<float> Theme(double seconds) {
    static constexpr double kNotes[] = {220.0, 277.18, 329.63, 440.0, 329.63, 277.18};
    std::vector<float> out(static_cast<size_t>(seconds * kSampleRate) * 2);
    for (size_t i = 0; i < out.size() / 2; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double fade = std::clamp(std::min(t / 0.5, (seconds - t) / 0.5), 0.0, 1.0);
        const double beat = std::fmod(t, 0.5) / 0.5;
        const double note = kNotes[static_cast<size_t>(t / 0.5) % 6];
        const double s = 0.15 * fade *
                         (std::sin(2 * M_PI * note * t) * std::exp(-3.0 * beat) +
                          0.5 * std::sin(2 * M_PI * 110.0 * t));
        out[2 * i] = out[2 * i + 1] = static_cast<float>(s);
    }
    return out;
}

bool WriteSoundFile(const std::vector<float>& stereo, const std::string& out, std::string* error) {
    Prelk::Media::MovieWriter writer;
    Prelk::Media::MovieWriterSettings settings;
    settings.width = 0;
    if (!writer.Open(out, settings, error)) return false;
    return writer.WriteSound(stereo.data(), stereo.size() / 2, error) && writer.Finish(error);
}

constexpr double kOpeningSeconds = 3.0;
constexpr double kThemeSeconds = 10.0;

// An opening: its file name in the corner (so a picture of the screen tells which one played),
// video only, and its sound beside it in "<name>_E.wma".
int MakeOpening(const std::string& out) {
    const std::string name = std::filesystem::path(out).stem().string();
    const double colour[3] = {0.15, 0.25, 0.55};
    std::string error;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    if (!MakeTitledMovie("Opening", name, colour, kOpeningSeconds, kPrologueVideoBitRate,
                         nullptr, out, &error))
        return Fail(out + ": " + error);
    std::string sound = out;
    sound.replace(sound.size() - 4, 4, "_E.wma");
    if (!WriteSoundFile(Theme(kOpeningSeconds), sound, &error)) return Fail(sound + ": " + error);
    return 0;
}

// The ending theme the credits roll over: no caption (the roll is drawn over it), its name in
// the corner, the theme in the movie itself.
int MakeTheme(const std::string& out) {
    const double colour[3] = {0.35, 0.2, 0.45};
    const std::vector<float> sound = Theme(kThemeSeconds);
    std::string error;
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    if (!MakeTitledMovie("", std::filesystem::path(out).filename().string(), colour,
                         kThemeSeconds, kPrologueVideoBitRate, &sound, out, &error))
        return Fail(out + ": " + error);
    return 0;
}

// A line's sound when espeak-ng cannot speak it: a murmur of syllables, a soft vowel-like tone
// for every few letters, so that the line is still heard where it is said.
std::vector<float> Murmur(const std::string& text, double pitch) {
    const size_t syllables = std::max<size_t>(1, text.size() / 3);
    const double syllable = 0.16;
    std::vector<float> out(static_cast<size_t>(syllables * syllable * kSampleRate));
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double within = std::fmod(t, syllable) / syllable;
        const double envelope = std::sin(M_PI * within);
        const double f = pitch * (1.0 + 0.08 * std::sin(2 * M_PI * 3.0 * t));
        out[i] = static_cast<float>(0.3 * envelope *
                                    (std::sin(2 * M_PI * f * t) + 0.4 * std::sin(4 * M_PI * f * t)));
    }
    return out;
}

// One language's sound file: each line spoken from its start time.
bool MakePrologueSound(const PrologueScript& script, bool japanese, const std::string& work,
                       const std::string& out, std::string* error) {
    std::vector<float> stereo(static_cast<size_t>(script.seconds * kSampleRate) * 2, 0.0f);
    for (const SpokenLine& line : script.lines) {
        const std::string& text = japanese ? line.japanese : line.english;
        Prelk::SoundTools::Speech speech;
        std::string why;
        std::vector<float> mono;
        double rate = kSampleRate;
        if (Prelk::SoundTools::Speak(japanese ? "ja" : "en-us", 160, text, work, &speech, &why)) {
            rate = speech.rate;
            for (int16_t v : speech.samples) mono.push_back(static_cast<float>(v / 32768.0 * 0.9));
        } else {
            mono = Murmur(text, japanese ? 220.0 : 180.0);
        }
        // Resampled by nearest frames to the file's rate, cut at the movie's end.
        const size_t from = static_cast<size_t>(line.start * kSampleRate);
        const size_t frames = static_cast<size_t>(mono.size() * kSampleRate / rate);
        for (size_t i = 0; i < frames && from + i < stereo.size() / 2; ++i) {
            const float v = mono[std::min(mono.size() - 1, static_cast<size_t>(i * rate / kSampleRate))];
            stereo[2 * (from + i)] += v;
            stereo[2 * (from + i) + 1] += v;
        }
    }
    return WriteSoundFile(stereo, out, error);
}

// A subtitle file: an "#EMB" of two entries, the line pictures (an "#EMB" of DDS textures, one a
// line, in line order) and the timing text ("start,end,index" a line, each ended by LF), packed
// as #EMZ.
bool MakeSubtitles(const PrologueScript& script, const std::string& out, std::string* error) {
    std::vector<Prelk::Eva::EmBundleEntry> pictures;
    std::string timing;
    for (size_t i = 0; i < script.lines.size(); ++i) {
        const SpokenLine& line = script.lines[i];
        Prelk::Tools::Picture picture;
        picture.width = kLineWidth;
        picture.height = kLineHeight;
        picture.pixels.assign(size_t{kLineWidth} * kLineHeight, 0u);
        if (!Prelk::Tools::DrawPictureText(&picture, 0, 0, kLineWidth, kLineHeight, 34.0f, 15,
                                           "center", kLineFont, line.english, false, error))
            return false;
        pictures.push_back({"line" + std::to_string(i) + ".dds", DdsOf(picture)});
        char row[64];
        std::snprintf(row, sizeof row, "%.2f,%.2f,%zu\n", line.start, line.end, i);
        timing += row;
    }
    const std::string archive = Prelk::Eva::EmWriteBundle(
        {{"lines.emb", Prelk::Eva::EmWriteBundle(pictures)}, {"timing.txt", timing}});
    const std::vector<uint8_t> packed = Prelk::Eva::EmPackEmz(archive.data(), archive.size(), 9);
    return WriteBytes(out, packed.data(), packed.size(), error);
}

int MakePrologue(const std::string& scriptPath, const std::string& work, const std::string& root) {
    PrologueScript script;
    std::string error;
    if (!ReadScript(scriptPath, &script, &error)) return Fail(error);
    const std::filesystem::path folder = std::filesystem::path(root) / script.kind;
    const std::filesystem::path subtitles = folder / "subtitle" / "ENG";
    std::error_code ec;
    std::filesystem::create_directories(subtitles, ec);
    std::filesystem::create_directories(work, ec);
    const std::string base = (folder / script.code).string();
    if (!MakePrologueMovie(script, base + ".wmv", &error)) return Fail(base + ".wmv: " + error);
    for (bool japanese : {false, true}) {
        const std::string sound = base + (japanese ? "_J.wma" : "_E.wma");
        if (!MakePrologueSound(script, japanese, work, sound, &error)) return Fail(sound + ": " + error);
    }
    // English subtitles: the file for the English sound, and the one without a suffix that the
    // Japanese sound falls back on.
    for (const char* name : {"_E.emz", ".emz"}) {
        const std::string file = (subtitles / (script.code + name)).string();
        if (!MakeSubtitles(script, file, &error)) return Fail(file + ": " + error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "logo" && argc == 4) return MakeLogo(argv[2], argv[3]);
    if (mode == "bars" && argc == 3) return MakeBars(argv[2]);
    if (mode == "prologue" && argc == 5) return MakePrologue(argv[2], argv[3], argv[4]);
    if (mode == "opening" && argc == 3) return MakeOpening(argv[2]);
    if (mode == "theme" && argc == 3) return MakeTheme(argv[2]);
    std::fprintf(stderr,
                 "usage: movie_make logo <picture.txt> <out.wmv>\n"
                 "       movie_make bars <out.wmv>\n"
                 "       movie_make prologue <script.txt> <work folder> <movie folder>\n"
                 "       movie_make opening <out.wmv>\n"
                 "       movie_make theme <out.wmv>\n");
    return 2;
}
