// Fuzzes the reading of the save data. The first byte (modulo 8) picks what the rest is:
//   0, 5: the first image "save.dat" read by itself: the frame (size, CRC, version) and the record
//      container with the option data "OPT", the progress data "PGR" (its nested "CCD" list
//      record, the unlock data and the arcade extension part included) and the unlock notices
//      "ULM";
//   4: the second image "save-vrim.dat" with the fifteen records the option and progress data
//      register there ("YTB", "SCS", "SSS", "SVS", "SPD", "EOB", "DSS", "SPR", "SPP", and the
//      arcade extension info's "VRI", "VFI", "CUS", "CRE", "SIS", "RPR");
//   6, 7: one record's area inside a well-framed image of fresh records: the second byte picks
//      "ULM", the part of "PGR" from its unlock data on, its extension part, or one of the six
//      extension records, and the rest is laid over that area (so count bytes and blob lengths
//      of every value meet the readers);
//   1: the replay list "LIST", 2: a numbered replay file, 3: the third image "replays-vrim.dat"
//      with the replay list's "SRI" record, each handed to the save-data controller as the save
//      storage hands over a file it read.
// After any load of the first two images every option value is within its range and the
// obtained extra items are ids 4000..5999.
// Each input is also tried made right where the reader checks it (the image's size, CRC and
// version; the list's version, count, files and blob lengths; the replay's size and CRC in the
// list), so the deeper fields are reached. What is accepted must write again, and what it writes
// must read back and write to the same bytes; a replay read into its buffer writes back as read.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "data/records/option_data.h"
#include "data/records/progress_data.h"
#include "data/save/save_data.h"
#include "data/save/save_data_controller.h"
#include "data/save/unlock_message.h"
#include "engine/em_crc32.h"

namespace {

using Prelk::Game::ReplayEntryKind;
using Prelk::Game::ReplayStorageBase;
using Prelk::Game::ReplayStorageEntry;
using Prelk::Game::SaveData;
using Prelk::Game::SaveDataControllerWin32;

void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    if (at + 4 <= b->size()) std::memcpy(b->data() + at, &v, 4);
}

void FixImage(std::vector<uint8_t>* bytes, uint16_t major, uint16_t minor) {
    if (bytes->size() < 24 || bytes->size() >= 0x7FFFFFFF) return;
    PutU32(bytes, 12, static_cast<uint32_t>(bytes->size()));
    const uint16_t version[2] = {major, minor};
    std::memcpy(bytes->data() + 16, version, 4);
    PutU32(bytes, 0, Prelk::Eva::EmCrc32(bytes->data() + 4, static_cast<int>(bytes->size() - 4)));
}

// ---- 0 and 4: the first and second image by themselves ----

// The option and progress data with both images they register in.
struct Records {
    Records() {
        option.CreateSettings();
        first.Register(&option);
        first.Register(&progress);
        first.Register(&ulm);
        std::vector<Prelk::Game::SerialObject*> later;
        option.RegisterYoutubeRecord(&later);
        option.RegisterControllerSerializer(&later);
        option.RegisterVoiceSerializer(&later);
        progress.RegisterExtensionRecords(&later);
        option.RegisterSoundSerializer(&later);
        for (Prelk::Game::SerialObject* record : later) second.Register(record);
    }
    SaveData& Image(int which) { return which == 0 ? first : second; }

    Prelk::Game::OptionData option;
    Prelk::Game::ProgressData progress;
    Prelk::Game::UnlockMessage ulm;
    SaveData first{"K71", 1, 1};
    SaveData second{"ZK7", 1, 2};
};

// Made once: reading an image clears its records first, so nothing carries from one input to
// the next, and the large records are not allocated again for every input.
Records& FirstRecords() {
    static Records* records = new Records;
    return *records;
}
Records& SecondRecords() {
    static Records* records = new Records;
    return *records;
}

// The play time moves only with the clock: a clock that stands still keeps a re-save equal.
uint64_t StillClock() {
    return 1000;
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// Whatever was read, every option value stays within its range: the option data's checks and
// the slices' defaults leave nothing out of range for a consumer to index with.
void CheckOptionRanges(const Prelk::Game::OptionData& option) {
    using Prelk::Game::OptionControllerSetting;
    const OptionControllerSetting* controller = option.GetControllerSetting();
    if (!controller->IsValid()) std::abort();
    for (int n = 0; n < OptionControllerSetting::kPlayers; ++n)
        for (int slot = 0; slot < OptionControllerSetting::kSlots; ++slot)
            if (!InRange(controller->At(n).current[slot], 0, OptionControllerSetting::kValues - 1))
                std::abort();
    const Prelk::Game::OptionSoundSetting* sound = option.GetSoundSetting();
    if (!sound->IsValid() || !InRange(sound->GetParam5(), 0, 1)) std::abort();
    const Prelk::Game::OptionVoiceSetting* voice = option.GetVoiceSetting();
    if (!voice->IsValid()) std::abort();
    for (int f = 0; f < Prelk::Game::OptionVoiceSetting::kFighters; ++f)
        if (!InRange(voice->GetFighterVoiceFlag(f), 0, 1)) std::abort();
    if (!option.GetDisplaySetting()->IsValid() || !option.GetHUDPositionSetting()->IsValid() ||
        !option.GetEditionFlags()->IsValid())
        std::abort();
}

// The records of an image as its container writes them (the frame around them is checked by
// the first read; writing it again for every input would cost more than the records do).
void WriteRecords(SaveData& image, std::vector<uint8_t>* out) {
    out->resize(image.GetContainer().GetPayloadSize() + 4);
    Prelk::Cmn::Serializer writer;
    if (writer.Attach(out->data(), static_cast<int32_t>(out->size())) == 0 ||
        image.GetContainer().Serialize(writer) == 0)
        std::abort();
}

// Reads records the program wrote into the image, as a load does (cleared first); aborts when
// they are refused.
void ReadRecords(SaveData& image, const std::vector<uint8_t>& bytes) {
    image.Reset();
    Prelk::Cmn::Deserializer reader;
    if (reader.Attach(bytes.data(), static_cast<int32_t>(bytes.size())) == 0 ||
        image.GetContainer().Deserialize(reader) == 0)
        std::abort();
}

// The extra items a record lists are the ids its 2000-bit set can name.
void CheckObtainedItems(const Prelk::Game::ProgressData& progress) {
    for (const int32_t item : progress.GetExtensionInfo().GetObtainedItems())
        if (!InRange(item, 4000, 5999)) std::abort();
}

void CheckImage(int which, const std::vector<uint8_t>& bytes) {
    static std::vector<uint8_t> written;
    static std::vector<uint8_t> again;
    static std::vector<uint8_t> third;
    Records& first = FirstRecords();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    const bool accepted = first.Image(which).ReadFromBuffer("save", bytes.data(), size) != 0;
    CheckOptionRanges(first.option);
    CheckObtainedItems(first.progress);
    if (!accepted) return;
    WriteRecords(first.Image(which), &written);
    // A load normalises the fight request's first setting, whose default (-1) it reads as 0:
    // from the second save on, what is written reads back and writes to the same bytes.
    Records& second = SecondRecords();
    ReadRecords(second.Image(which), written);
    CheckOptionRanges(second.option);
    CheckObtainedItems(second.progress);
    WriteRecords(second.Image(which), &again);
    if (again == written) return;
    ReadRecords(first.Image(which), again);
    WriteRecords(first.Image(which), &third);
    if (third != again) {
        size_t at = 0;
        while (at < again.size() && at < third.size() && again[at] == third[at]) ++at;
        std::fprintf(stderr, "image %d writes differently after a load, from byte %zu\n", which, at);
        std::abort();
    }
}

// ---- 6 and 7: one record's area of a well-framed image ----

struct RecordArea {
    int image;
    const char* tag;
    uint32_t offset;  // into the record's area
};
// "PGR" holds its unlock data from byte 19584 and its arcade extension part from byte 22281.
constexpr RecordArea kRecordAreas[] = {
    {0, "ULM", 0}, {0, "PGR", 19584}, {0, "PGR", 22281}, {1, "VRI", 0}, {1, "VFI", 0},
    {1, "CUS", 0}, {1, "CRE", 0},     {1, "SIS", 0},     {1, "RPR", 0},
};

// The two images as fresh records write them (made once).
const std::vector<uint8_t>& FreshImage(int which) {
    static std::vector<uint8_t>* images[2] = {};
    if (images[which] == nullptr) {
        static Records* fresh = new Records;
        SaveData& image = fresh->Image(which);
        auto* bytes = new std::vector<uint8_t>(image.GetImageSize());
        if (image.WriteToBuffer("save", bytes->data(), static_cast<uint32_t>(bytes->size())) == 0)
            std::abort();
        images[which] = bytes;
    }
    return *images[which];
}

// Lays `over` on the area of the record `tag` in `image` (past its first `offset` bytes); false
// when the image has no such record.
bool Overlay(std::vector<uint8_t>* image, const char* tag, uint32_t offset, const uint8_t* over,
             size_t overSize) {
    uint32_t count = 0;
    std::memcpy(&count, image->data() + Prelk::Game::kSaveImageFraming - 4, 4);
    size_t at = Prelk::Game::kSaveImageFraming;
    for (uint32_t i = 0; i < count && at + 16 <= image->size(); ++i) {
        uint32_t size = 0;
        std::memcpy(&size, image->data() + at + 8, 4);
        if (std::memcmp(image->data() + at + 4, tag, 4) == 0 && offset < size) {
            const size_t n = std::min<size_t>(overSize, size - offset);
            if (n > 0) std::memcpy(image->data() + at + 16 + offset, over, n);
            return true;
        }
        at += 16 + static_cast<size_t>(size);
    }
    return false;
}

void CheckRecordArea(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    const RecordArea& area = kRecordAreas[bytes[0] % std::size(kRecordAreas)];
    // One buffer for every input: a fresh image's 40 to 50 kilobytes are copied into it, not
    // allocated again.
    static std::vector<uint8_t> image;
    image = FreshImage(area.image);
    char tag[4] = {};
    std::memcpy(tag, area.tag, 3);
    if (!Overlay(&image, tag, area.offset, bytes.data() + 1, bytes.size() - 1)) std::abort();
    FixImage(&image, 1, area.image == 0 ? 1 : 2);
    CheckImage(area.image, image);
}

// ---- 1 to 3: files through the controller ----

SaveDataControllerWin32& Controller() {
    static SaveDataControllerWin32* controller = [] {
        auto* c = new SaveDataControllerWin32;
        c->Initialize();
        return c;
    }();
    return *controller;
}

ReplayStorageBase& Replays() {
    return *Controller().GetReplayStorage();
}

// Writes a file through the controller as a save does; aborts when it refuses.
void WriteFile(const char* name, uint32_t size, std::vector<uint8_t>* out) {
    out->assign(size, 0);
    if (!Controller().Write(name, out->data(), size)) std::abort();
}

// A file the controller accepted writes again, reads back and writes the same bytes.
void CheckRewrite(const char* name, uint32_t size) {
    static std::vector<uint8_t> written;
    static std::vector<uint8_t> again;
    WriteFile(name, size, &written);
    if (!Controller().Read(name, written.data(), size)) std::abort();
    WriteFile(name, size, &again);
    if (again != written) std::abort();
}

void CheckList(const std::vector<uint8_t>& bytes) {
    // Reading the list empties every slot first.
    if (!Controller().Read("LIST", bytes.data(), static_cast<uint32_t>(bytes.size()))) return;
    CheckRewrite("LIST", Prelk::Game::kReplayListFileBytes);
}

// The list's framing made right: version 1.0, at most 300 slots, each on its own file with the
// blob lengths this program writes.
void FixList(std::vector<uint8_t>* bytes) {
    if (bytes->size() < 8) return;
    PutU32(bytes, 0, 1);
    uint32_t count = 0;
    std::memcpy(&count, bytes->data() + 4, 4);
    count %= Prelk::Game::kReplayListedSlots + 1;
    PutU32(bytes, 4, count);
    for (uint32_t slot = 0; slot < count; ++slot) {
        const size_t at = 8 + slot * static_cast<size_t>(Prelk::Game::kReplayInfoBytes);
        PutU32(bytes, at, slot);
        PutU32(bytes, at + 22, Prelk::Game::kReplayNameBytes);
        PutU32(bytes, at + 77, 8);
        PutU32(bytes, at + 111, 8);
    }
}

void CheckThirdImage(const std::vector<uint8_t>& bytes) {
    Replays().Reset();
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (!Controller().Read("replays-vrim.dat", bytes.data(), size)) return;
    CheckRewrite("replays-vrim.dat", Controller().GetImage(2).GetImageSize());
}

// A replay file of slot `slot` read into a slot-sized buffer. With `listed`, the list names the
// file's own size and CRC, so the replay reads as intact.
void CheckReplay(int32_t slot, const std::vector<uint8_t>& bytes, bool listed) {
    ReplayStorageBase& replays = Replays();
    replays.Reset();
    Prelk::Game::ReplayInfo* info = replays.GetList().GetSlot(slot);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (listed) {
        info->state = 1;
        info->size = size;
        info->crc = Prelk::Eva::EmCrc32(bytes.data(), static_cast<int>(size));
    } else if (size >= 8) {
        // The list as the input has it: a stated size and CRC, whatever the file holds.
        info->state = bytes[0] & 1;
        std::memcpy(&info->size, bytes.data(), 4);
        std::memcpy(&info->crc, bytes.data() + 4, 4);
    }
    static std::vector<uint8_t> buffer(Prelk::Game::kReplaySlotCapacity);
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    replays.AddPending(slot, buffer.data(), Prelk::Game::kReplaySlotCapacity, nullptr, nullptr,
                       ReplayEntryKind::kRead);
    auto* platform = dynamic_cast<Prelk::Game::ReplayStorageWin32*>(&replays);
    platform->AddPendingFiles(ReplayEntryKind::kRead);
    Controller().GetIO().FileList().clear();
    const std::string name = std::to_string(info->fileNumber);
    const bool read = Controller().Read(name.c_str(), bytes.data(), size);
    ReplayStorageEntry entry;
    replays.GetPending(slot, &entry);
    replays.ClearPending();
    if (!read) {
        // Refused only when the file does not fit the buffer.
        if (size <= Prelk::Game::kReplaySlotCapacity) std::abort();
        return;
    }
    if (listed && entry.state != Prelk::Game::kReplayEntryIntact) std::abort();
    if (entry.state != Prelk::Game::kReplayEntryIntact &&
        entry.state != Prelk::Game::kReplayEntryDamaged)
        std::abort();
    // What was read is stored again: the file it writes holds the same bytes.
    replays.AddPending(slot, buffer.data(), size, nullptr, "again", ReplayEntryKind::kStore);
    platform->AddPendingFiles(ReplayEntryKind::kStore);
    Controller().GetIO().FileList().clear();
    static std::vector<uint8_t> stored;
    WriteFile(name.c_str(), size, &stored);
    if (stored != bytes) std::abort();
    replays.ClearPending();
}

}  // namespace

namespace {
std::string home;
void RemoveHome() {
    std::error_code ec;
    if (!home.empty()) std::filesystem::remove_all(home, ec);
}
}  // namespace

// The controller's descriptor names a folder under the documents folder: a home of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Prelk::Game::SetPlayClockSource(&StillClock);
    char dir[] = "/tmp/prelk-save-fuzz-XXXXXX";
    if (mkdtemp(dir) != nullptr) {
        home = dir;
        setenv("HOME", dir, 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        std::atexit(RemoveHome);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    // Each input is checked as it is, then made right; an input that is right already is not
    // checked a second time (writing the whole replay list again is most of an input's time).
    std::vector<uint8_t> fixed = bytes;
    // The two images of the option and progress records take five of the eight choices: they
    // cost a fraction of a replay list's rewrite.
    switch (data[0] % 8) {
        case 0:
        case 4:
        case 5: {
            const int which = data[0] % 8 == 4 ? 1 : 0;
            CheckImage(which, bytes);
            FixImage(&fixed, 1, which == 0 ? 1 : 2);
            if (fixed != bytes) CheckImage(which, fixed);
            break;
        }
        case 6:
        case 7:
            CheckRecordArea(bytes);
            break;
        case 1:
            CheckList(bytes);
            FixList(&fixed);
            if (fixed != bytes) CheckList(fixed);
            break;
        case 2: {
            if (bytes.empty()) break;
            const int32_t slot = bytes[0] % Prelk::Game::kReplaySlots;
            CheckReplay(slot, bytes, false);
            CheckReplay(slot, bytes, true);
            break;
        }
        case 3:
            CheckThirdImage(bytes);
            FixImage(&fixed, 1, 2);
            if (fixed != bytes) CheckThirdImage(fixed);
            break;
    }
    return 0;
}
