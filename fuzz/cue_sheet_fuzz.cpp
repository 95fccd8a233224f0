// libFuzzer target for the audio kit stand-in's readers: the input is read as a cue sheet and as
// a wave-data archive. Whatever either accepts must write out and read back to the same cues or
// entries (texts may share or reorder their bytes in an input; the writer lays them out afresh),
// and an accepted sheet goes through the kit the way the game uses it: loaded,
// attached, every cue's user data read (and read again as the announcer's delay, which must stay
// within the 32-bit range however long its digit run) and a cue played for some frames. The
// input is also read whole as a delay text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "battle/sound/narration_player.h"
#include "shim/audio/audio_kit.h"
#include "shim/audio/cue_sheet_format.h"

namespace {

using namespace Prelk::AudioKit;

bool SameCues(const std::vector<Cue>& a, const std::vector<Cue>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].lengthMs != b[i].lengthMs || a[i].loop != b[i].loop ||
            a[i].name != b[i].name || a[i].userData != b[i].userData)
            return false;
    return true;
}

bool SameEntries(const std::vector<WaveEntry>& a, const std::vector<WaveEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].data != b[i].data) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    {
        // The delay parse reads up to a zero byte: hand it the input as such a text.
        const std::string text(reinterpret_cast<const char*>(data), size);
        const int32_t delay = Prelk::Game::Battle::Sound::ParseCueDelay(text.c_str());
        if (delay == std::numeric_limits<int32_t>::min()) std::abort();
    }
    std::vector<Cue> cues;
    if (ParseCueSheet(data, size, &cues, nullptr)) {
        const std::vector<uint8_t> written = WriteCueSheet(cues, nullptr);
        std::vector<Cue> again;
        if (!ParseCueSheet(written.data(), written.size(), &again, nullptr) ||
            !SameCues(cues, again))
            std::abort();
        static AudioObject* object = AudioObjectCreate("DUMMY");
        static Player* player = PlayerCreate(object);
        CueSheet* sheet = CueSheetCreate();
        if (!CueSheetLoad(sheet, data, static_cast<uint32_t>(size))) std::abort();
        if (!CueSheetAttach(sheet, object)) std::abort();
        if (CueSheetGetCueCount(sheet) != static_cast<int32_t>(cues.size())) std::abort();
        for (const Cue& cue : cues) {
            const char* text = CueSheetGetUserData(sheet, cue.id);
            if (text == nullptr || cue.userData != text) std::abort();
            Prelk::Game::Battle::Sound::ParseCueDelay(text);
        }
        if (!cues.empty()) {
            PlayerSetCue(player, sheet, cues[size % cues.size()].id);
            PlayerStart(player);
            for (int frame = 0; frame < 4; ++frame) Execute();
        }
        CueSheetDestroy(sheet);
        if (PlayerGetStatus(player) == kPlayerPlaying) std::abort();  // its sheet is gone
    }
    std::vector<WaveEntry> entries;
    if (ParseWaveArchive(data, size, &entries, nullptr)) {
        const std::vector<uint8_t> written = WriteWaveArchive(entries, nullptr);
        std::vector<WaveEntry> again;
        if (!ParseWaveArchive(written.data(), written.size(), &again, nullptr) ||
            !SameEntries(entries, again))
            std::abort();
    }
    return 0;
}
