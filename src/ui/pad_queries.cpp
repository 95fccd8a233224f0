// Menu input over the pad system.
#include "ui/pad_queries.h"

#include "input/pad_list.h"
#include "input/pad_system.h"
#include "services/cs_sys.h"

namespace Prelk::Game {

namespace {

// Serves until SetPadQuerySource installs another source, and again after it is given null.
PadQuerySource defaultSource;
// Held as a bare pointer and not owned, so an installed source must outlive its use here.
PadQuerySource* installed = nullptr;

enum class Word { kTrigger, kRepeat, kHold };

// The three public queries differ only in the word they pass. The source is asked anew on each
// call, so a source swapped in takes effect at once; without a pad system the answer is 0, no
// buttons.
uint32_t Read(Word word, int32_t player, uint32_t level) {
    PadQuerySource& source = GetPadQuerySource();
    Pad::ISystem* system = source.GetPadSystem();
    if (system == nullptr) return 0;
    // With no active pad the player argument is ignored, so even player 2 gets the any-device word
    // here.
    if (source.GetActivePad() == -1) {
        switch (word) {
            case Word::kTrigger:
                return system->GetAnyTrigger(level);
            case Word::kRepeat:
                return system->GetAnyRepeat(level);
            case Word::kHold:
                return system->GetAnyHold(level);
        }
        return 0;
    }
    Pad::PadImpl pads[2] = {Pad::PadImpl(0, level, system), Pad::PadImpl(1, level, system)};
    auto take = [&](Pad::PadImpl& pad) -> uint32_t {
        switch (word) {
            case Word::kTrigger:
                return pad.GetTrigger();
            case Word::kRepeat:
                return pad.GetRepeat();
            case Word::kHold:
                return pad.GetHold();
        }
        return 0;
    };
    uint32_t result = 0;
    // For player -1 the words are merged: 0x40 on pad 0 and 0x80 on pad 1 give 0xC0. Players
    // outside -1 to 1 match neither test and read 0.
    if (player == 0 || player == -1) result |= take(pads[0]);
    if (player == 1 || player == -1) result |= take(pads[1]);
    return result;
}

}  // namespace

Pad::ISystem* PadQuerySource::GetPadSystem() {
    return Pad::System::GetInstance();
}
int32_t PadQuerySource::GetActivePad() {
    return CsSys::GetActivePad();
}
bool PadQuerySource::IsOverlayActive() {
    return CsSys::IsOverlayActive();
}

void SetPadQuerySource(PadQuerySource* source) {
    installed = source;
}
PadQuerySource& GetPadQuerySource() {
    return installed != nullptr ? *installed : defaultSource;
}

uint32_t GetPadTrigger(int32_t player, uint32_t level) {
    return Read(Word::kTrigger, player, level);
}
uint32_t GetPadRepeat(int32_t player, uint32_t level) {
    return Read(Word::kRepeat, player, level);
}
uint32_t GetPadHold(int32_t player, uint32_t level) {
    return Read(Word::kHold, player, level);
}

}  // namespace Prelk::Game
