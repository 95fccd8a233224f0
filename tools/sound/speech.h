// Spoken lines for the sample data: espeak-ng (a Debian package the set-up installs) speaks a
// text into a temporary WAV file, which is read back as mono samples. The program is started
// directly with its arguments (no shell), so a line's text is never read as a command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::SoundTools {

struct Speech {
    std::vector<int16_t> samples;  // mono
    uint32_t rate = 0;
};

// `voice` is an espeak-ng voice name (en-us, ja...), `speed` words a minute. The temporary file
// goes in `workFolder`. False (and *error says why) when espeak-ng fails or says nothing.
bool Speak(const std::string& voice, int32_t speed, const std::string& text,
           const std::string& workFolder, Speech* out, std::string* error);

}  // namespace Prelk::SoundTools
