// libFuzzer target for the audio kit stand-in's readers: the input is read as a cue sheet (with
// its AISAC maps and its own waves) and as a wave-data archive. Whatever either accepts must
// write out and read back to the same sheet or entries (texts may share or reorder their bytes
// in an input; the writer lays them out afresh), and an accepted sheet goes through the kit the
// way the game uses it: loaded, attached, every cue's user data read (and read again as the
// announcer's delay, which must stay within the 32-bit range however long its digit run), a cue
// played with the archive's waves bound for some frames of mixing (its wave decoded, PCM or
// Vorbis, whatever the bytes), and every sample of the mix a sample. The input is also read
// whole as a delay text and as one wave block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/sound/narration_player.h"
#include "fuzz_check.h"
#include "shim/audio/audio_kit.h"
#include "shim/audio/cue_sheet_format.h"
#include "shim/audio/wave_reader.h"

namespace {

using namespace Prelk::AudioKit;
using Prelk::Fuzz::Check;

bool SameAisac(const std::vector<AisacMap>& a, const std::vector<AisacMap>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].control != b[i].control || a[i].target != b[i].target ||
            a[i].valueAt0 != b[i].valueAt0 || a[i].valueAt1 != b[i].valueAt1)
            return false;
    return true;
}

bool SameEntries(const std::vector<WaveEntry>& a, const std::vector<WaveEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].data != b[i].data) return false;
    return true;
}

bool SameSheet(const CueSheetImage& a, const CueSheetImage& b) {
    if (a.name != b.name || a.cues.size() != b.cues.size() || !SameEntries(a.waves, b.waves))
        return false;
    for (size_t i = 0; i < a.cues.size(); ++i) {
        const Cue& x = a.cues[i];
        const Cue& y = b.cues[i];
        if (x.id != y.id || x.lengthMs != y.lengthMs || x.loop != y.loop || x.name != y.name ||
            x.userData != y.userData || x.wave != y.wave || !SameAisac(x.aisac, y.aisac))
            return false;
    }
    return true;
}

// A bound archive for the sheet's cues: the input read as one, when it reads, handed to the kit
// through its file opener.
class MemoryFile final : public IFileRequest {
public:
    MemoryFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int32_t Poll(const void** data, uint32_t* size) override {
        *data = data_;
        *size = static_cast<uint32_t>(size_);
        return 1;
    }
    void Release() override {}

private:
    const uint8_t* data_;
    size_t size_;
};

const uint8_t* gInput = nullptr;
size_t gInputSize = 0;
IFileRequest* OpenInput(const char*) {
    static std::unique_ptr<MemoryFile> file;
    file = std::make_unique<MemoryFile>(gInput, gInputSize);
    return file.get();
}

// Mixes a few frames of one cue and checks that the mix is whole.
void PlayAFewFrames(CueSheet* sheet, const std::vector<Cue>& cues, size_t pick) {
    static AudioObject* object = AudioObjectCreate("DUMMY");
    static Player* player = PlayerCreate(object);
    if (cues.empty()) return;
    // A fresh control each time: the kit names each broken wave once per sheet and cue, and
    // that list would otherwise grow with every input.
    ResetKitTest();
    KitTest().keepMix = true;
    KitTest().frameSamples = 480;
    const Cue& cue = cues[pick % cues.size()];
    PlayerSetPitch(player, static_cast<float>(static_cast<int32_t>(pick % 4801) - 2400));
    PlayerSetAisac(player, "Pan", static_cast<float>(pick % 11) / 10.0f);
    for (const AisacMap& map : cue.aisac) PlayerSetAisac(player, map.control.c_str(), 0.5f);
    PlayerSetCue(player, sheet, cue.id);
    PlayerStart(player);
    for (int frame = 0; frame < 3; ++frame) Execute();
    Check(KitTest().mix.size() == 3u * 480u * 2u);
    CueSheetDetach(sheet);
    Check(PlayerGetStatus(player) != kPlayerPlaying);  // its sheet is gone
    Execute();  // the stopped voice dies away with its wave's bytes still held
    KitTest().mix.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    {
        // The delay parse reads up to a zero byte: hand it the input as such a text.
        const std::string text(reinterpret_cast<const char*>(data), size);
        const int32_t delay = Prelk::Game::Battle::Sound::ParseCueDelay(text.c_str());
        Check(delay != std::numeric_limits<int32_t>::min());
    }
    {
        // One wave block: whatever the header accepts opens or is refused, never crashes.
        std::string error;
        auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
        std::unique_ptr<WaveReader> reader = WaveReader::Open(bytes, &error);
        if (reader != nullptr) {
            float frames[2 * 256];
            for (int i = 0; i < 8; ++i)
                if (reader->Read(frames, 256, &error) <= 0) break;
        }
    }
    CueSheetImage sheet;
    if (ParseCueSheetImage(data, size, &sheet, nullptr)) {
        const std::vector<uint8_t> written = WriteCueSheetImage(sheet, nullptr);
        CueSheetImage again;
        Check(ParseCueSheetImage(written.data(), written.size(), &again, nullptr));
        Check(SameSheet(sheet, again));
        CueSheet* kitSheet = CueSheetCreate();
        Check(CueSheetLoad(kitSheet, data, static_cast<uint32_t>(size)));
        static AudioObject* object = AudioObjectCreate("SHEETS");
        Check(CueSheetAttach(kitSheet, object));
        Check(CueSheetGetCueCount(kitSheet) == static_cast<int32_t>(sheet.cues.size()));
        for (const Cue& cue : sheet.cues) {
            const char* text = CueSheetGetUserData(kitSheet, cue.id);
            Check(text != nullptr && cue.userData == text);
            Prelk::Game::Battle::Sound::ParseCueDelay(text);
        }
        CueSheetDetach(kitSheet);
        // Played on the kit's own object, with the input bound as the sheet's archive too.
        static AudioObject* dummy = AudioObjectCreate("DUMMY");
        Check(CueSheetAttach(kitSheet, dummy));
        static std::vector<uint8_t> fsWork(FsGetWorkSize());
        if (!FsIsInitialized()) FsInitialize(fsWork.data(), FsGetWorkSize());
        gInput = data;
        gInputSize = size;
        SetFileOpener(&OpenInput);
        Binder* binder = BinderCreate();
        uint32_t bindId = 0;
        std::vector<uint8_t> work(BinderGetWorkSizeBindCpk(binder, "input.cpk"));
        BinderBindCpk(binder, "input.cpk", work.data(), static_cast<uint32_t>(work.size()), &bindId);
        if (BinderGetStatus(binder) == kBinderComplete)
            Check(CueSheetAttachWaveData(kitSheet, binder, bindId));
        BinderDestroy(binder);  // the sheet keeps the waves it took
        PlayAFewFrames(kitSheet, sheet.cues, size);
        CueSheetDestroy(kitSheet);
    }
    std::vector<WaveEntry> entries;
    if (ParseWaveArchive(data, size, &entries, nullptr)) {
        const std::vector<uint8_t> written = WriteWaveArchive(entries, nullptr);
        std::vector<WaveEntry> again;
        Check(ParseWaveArchive(written.data(), written.size(), &again, nullptr));
        Check(SameEntries(entries, again));
    }
    return 0;
}
