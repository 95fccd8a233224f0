// The game-data check of the start-up.
#include "engine/em_game_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/em_file.h"
#include "engine/em_signature.h"
#include "shim/win/host_path.h"

namespace Prelk::Eva {
namespace {

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(const char* text) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t c = *p;
        // The lead byte's high bits give the number of continuation bytes, or -1 for a byte that
        // cannot lead: 0xE2 >> 4 is 14, so two follow.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra > 0) c &= 0x3F >> extra;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The offending byte is not consumed, so the next round decodes it afresh and a
            // terminator inside a cut-off sequence still ends the outer loop.
            if ((*p & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            c = c << 6 | (*p & 0x3F);
        }
        if (extra < 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
        // Above 0xFFFF a surrogate pair is needed: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace

bool EmWorkingFolderHasGameData() {
    if (EmFileExistsNoSearch(kEmAssetSignListName)) return true;
    struct stat info {};
    const std::string folder = Win::ResolveHostPath(kEmGameDataFolder);
    // A failed stat counts as no folder, and so does a plain file of that name.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::u16string EmNoGameDataMessage() {
    std::string folder = ".";
    // Given a null buffer, getcwd allocates one with malloc, hence the free; if it fails, the
    // message names ".".
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return Utf16(("no game data in " + folder +
                  ": run ./run.sh or start the game in build/sample-data")
                     .c_str());
}

}  // namespace Prelk::Eva
