// espeak-ng at build time.
#include "tools/sound/speech.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

// Speak runs espeak-ng as a child process, waits for it, reads the WAVE file it wrote and deletes
// that file. ReadWave then picks the format and samples out of the bytes, and Trim cuts the quiet
// ends. The result is built in a local Speech and handed over only when every step has worked, so
// a failure leaves the caller's *out alone.
extern char** environ;

namespace Prelk::SoundTools {

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// Copied with memcpy because the offset need not be aligned. The bytes are taken in the host's
// order, which matches RIFF on a little-endian machine, and the caller checks that they exist.
uint32_t Read32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t Read16(const std::string& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// The PCM of a 16-bit mono RIFF WAVE file, as espeak-ng writes it.
bool ReadWave(const std::string& bytes, Speech* out, std::string* error) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return Fail(error, "espeak-ng wrote no WAVE file");
    size_t at = 12;
    bool format = false;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = Read32(bytes, at + 4);
        const size_t body = at + 8;
        const size_t available = bytes.size() - body;
        if (id == "fmt " && size >= 16 && available >= 16) {
            // Format code 1 (PCM), one channel and 16 bits a sample; the rate sits at offset 4.
            if (Read16(bytes, body) != 1 || Read16(bytes, body + 2) != 1 ||
                Read16(bytes, body + 14) != 16)
                return Fail(error, "espeak-ng's WAVE is not 16-bit mono PCM");
            out->rate = Read32(bytes, body + 4);
            format = true;
        } else if (id == "data" && format) {
            // The size in the header may exceed what the file holds, so the smaller of the two
            // counts. An odd last byte is dropped.
            const size_t count = std::min<size_t>(size, available) / 2;
            out->samples.resize(count);
            std::memcpy(out->samples.data(), bytes.data() + body, count * 2);
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return Fail(error, "espeak-ng's WAVE has no data");
}

// Drops the quiet before and after the words, keeping 10 ms on each side.
void Trim(Speech* speech) {
    auto& s = speech->samples;
    // About 1% of full scale. std::abs works on int here, so -32768 is handled too.
    const int16_t quiet = 300;
    size_t first = 0;
    while (first < s.size() && std::abs(s[first]) < quiet) ++first;
    size_t last = s.size();
    while (last > first && std::abs(s[last - 1]) < quiet) --last;
    const size_t keep = speech->rate / 100;
    // Stops at 0, as the unsigned subtraction would wrap. At 22050 Hz `keep` is 220 samples.
    first = first > keep ? first - keep : 0;
    last = std::min(s.size(), last + keep);
    s = std::vector<int16_t>(s.begin() + static_cast<std::ptrdiff_t>(first),
                             s.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace

bool Speak(const std::string& voice, int32_t speed, const std::string& text,
           const std::string& workFolder, Speech* out, std::string* error) {
    // With the process id, this gives each call its own file, even when several tools share a work
    // folder.
    static int counter = 0;
    const std::string path = workFolder + "/speak-" + std::to_string(getpid()) + "-" +
                             std::to_string(counter++) + ".wav";
    const std::string speedText = std::to_string(speed);
    // The pointers refer to strings that must live until the spawn. "--" ends the options, so a
    // line starting with '-' is still spoken, and the null ends the list.
    std::vector<char*> argv = {const_cast<char*>("espeak-ng"),
                               const_cast<char*>("-v"),
                               const_cast<char*>(voice.c_str()),
                               const_cast<char*>("-s"),
                               const_cast<char*>(speedText.c_str()),
                               const_cast<char*>("-w"),
                               const_cast<char*>(path.c_str()),
                               const_cast<char*>("--"),
                               const_cast<char*>(text.c_str()),
                               nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0)
        return Fail(error, "cannot start espeak-ng (is it installed? scripts/setup.sh installs it)");
    int status = 0;
    // The wait comes before reading, so the file is complete, and it also reaps the child.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(path.c_str());
        return Fail(error, "espeak-ng failed on \"" + text + "\"");
    }
    // If the file cannot be opened, `bytes` is empty and ReadWave reports it.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(path.c_str());
    Speech speech;
    if (!ReadWave(bytes, &speech, error)) return false;
    Trim(&speech);
    // ReadWave accepts a data chunk with no samples, so that case is refused here.
    if (speech.samples.empty() || speech.rate == 0)
        return Fail(error, "espeak-ng said nothing for \"" + text + "\"");
    *out = std::move(speech);
    return true;
}

}  // namespace Prelk::SoundTools
