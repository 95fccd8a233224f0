// movie_make: draws the sample movies' pictures and sound and encodes them as ASF files with
// WMV2 video (640 x 360, 30 pictures a second) and WMA2 stereo sound (tools/movie_make.md).
//   movie_make logo <picture.txt> <out.wmv>   a text picture gliding in and out of black, 3 s
//   movie_make bars <out.wmv>                 eight colour bars, 2 s
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shim/media/movie_file.h"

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

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "logo" && argc == 4) return MakeLogo(argv[2], argv[3]);
    if (mode == "bars" && argc == 3) return MakeBars(argv[2]);
    std::fprintf(stderr,
                 "usage: movie_make logo <picture.txt> <out.wmv>\n"
                 "       movie_make bars <out.wmv>\n");
    return 2;
}
