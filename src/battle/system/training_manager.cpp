// Training settings, the input display's history, the record clock and the snapshot of the
// history.
#include "battle/system/training_manager.h"

#include <new>

#include "battle/base/unit.h"
#include "battle/command/command.h"
#include "battle/fighter/actor/chara_unit.h"
#include "battle/system/battle_system.h"

namespace Prelk::Game::Battle::Training {

namespace {

// One start value per setting index: entries 5, 10 and 11 begin at 8, 3 and 1, the others at 0.
constexpr int32_t kDefaults[kSettingCount] = {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 3, 1, 0};
// Wraps ring indexes in both directions, which works only while kHistorySize is a power of two: (0
// - 1) & mask gives the last slot.
constexpr int32_t kHistoryIndexMask = kHistorySize - 1;
constexpr int32_t kFramesPerSecond = 60;

// History bits the display keeps: the held directions and the newly pressed attack buttons.
constexpr int32_t kDisplayDirections =
    Command::kBitUp | Command::kBitDown | Command::kBitLeft | Command::kBitRight;

}  // namespace

// Holds the input histories only. Settings and the record clock are not part of a snapshot, so a
// restore leaves them as they are.
class Manager::HistoryMemento final : public Memento {
public:
    InputHistory histories[2] = {};
};

Manager* Manager::GetInstance() {
    static Manager instance;
    return &instance;
}

Manager::Manager() {
    Reset();
}

Manager::~Manager() {
    mementos_.Release();
}

// Saved snapshots survive this; they are let go in the destructor.
void Manager::Reset() {
    ResetSettings(kResetAllSettings);
    ClearInputHistory();
    ResetRecordState();
    dummySide_ = -1;
}

// Each call counts as one frame for both the history counters and the record clock.
void Manager::Update() {
    RecordInputHistory();
    if (recordState_ == kRecording) StepRecordClock();
}

// n is the last index to reset, not a count: 5 resets entries 0 to 5 and returns 6. An index out
// of range resets nothing and returns 0.
int32_t Manager::ResetSettings(int32_t n) {
    const int32_t last = n == kResetAllSettings ? kSettingCount - 1 : n;
    if (last < 0 || last >= kSettingCount) return 0;
    for (int32_t i = 0; i <= last; ++i) settings_[i] = kDefaults[i];
    return last + 1;
}

int32_t Manager::GetSetting(int32_t index) const {
    // As unsigned, a negative index becomes huge, so one comparison covers both ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSettingCount)) return 0;
    return settings_[index];
}

void Manager::SetSetting(int32_t index, int32_t value) {
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(kSettingCount))
        settings_[index] = value;
}

void Manager::GetDamageInfo(int32_t side, int32_t out[7]) const {
    // A missing actor and one without damage figures both give null here, and out is then left
    // untouched.
    const auto* source = dynamic_cast<const IDamageSource*>(System::GetInstance()->GetActor(side));
    if (source == nullptr || out == nullptr) return;
    const DamageFigures figures = source->GetDamageFigures();
    out[0] = figures.lastDamage.Whole();
    out[1] = figures.lastDamagePercent.Whole();
    out[2] = figures.comboDamage.Whole();
    out[3] = figures.maxComboDamage.Whole();
    out[4] = figures.maxComboHits;
    out[5] = figures.stun.Whole();
    out[6] = figures.stunMax.Whole();
}

void Manager::RecordInputHistory() {
    const auto* commands =
        dynamic_cast<const Command::ICommandSource*>(System::GetInstance()->GetUnit(kUnitCommand));
    if (commands == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        const Command::ICommand* command = commands->GetCommand(side);
        if (command == nullptr) continue;
        InputHistory& history = inputHistory_[side];
        // Directions count while held, buttons only when newly pressed, so holding a button makes
        // no further entries.
        const int32_t word = (command->GetHeld() & kDisplayDirections) |
                             (command->GetPressed() & Command::kAttackButtons);
        // Every new press makes an entry, and so does every change of direction.
        if ((word & Command::kAttackButtons) != 0 ||
            (word & Command::kDirectionField) !=
                (history.entries[history.head].word & Command::kDirectionField)) {
            history.head = (history.head + 1) & kHistoryIndexMask;
            // When the head catches up with the tail, the oldest entry is given up. One slot stays
            // unused, because equal indexes mean an empty history.
            if (history.head == history.tail) history.tail = (history.tail + 1) & kHistoryIndexMask;
            // The entry stores the frames since the previous entry: presses on frames 10 and 12
            // give the second one a 2.
            history.entries[history.head] = InputHistory::Entry{word, history.counter};
            history.counter = 0;
        }
        ++history.counter;
    }
}

void Manager::ClearInputHistory() {
    for (InputHistory& history : inputHistory_) history = InputHistory{};
}

// Copies newest first. A side outside 0..1 gives a count of 0, and slots past the count are not
// written.
void Manager::GetInputHistory(int32_t side, InputHistoryRecord* out) const {
    if (out == nullptr) return;
    int32_t count = 0;
    if (side == 0 || side == 1) {
        const InputHistory& history = inputHistory_[side];
        for (int32_t i = history.head; i != history.tail && count < kHistorySize;
             i = (i - 1) & kHistoryIndexMask) {
            out->words[count] = history.entries[i].word;
            out->frames[count] = history.entries[i].frames;
            ++count;
        }
    }
    out->count = count;
}

// Entering kRecording restarts the clock from recordTime_, even if a recording is already running;
// other states leave the times alone.
void Manager::SetRecordState(int32_t state) {
    if (state == kRecording) {
        recordElapsed_ = 0;
        recordRemaining_ = recordTime_;
    }
    recordState_ = state;
}

void Manager::GetRecordTime(int32_t* out) const {
    if (out != nullptr) *out = recordRemaining_;
}

void Manager::StepRecordClock() {
    // The clock runs on battle time, so slow motion stretches the recording.
    recordElapsed_ += System::GetInstance()->GetTimeScale();
    // At a time scale of kFixedOne, 90 calls make 1.5 seconds. From 10 seconds that leaves 8.5,
    // which is rounded up to 9 below; the 64-bit sum keeps the rounding from overflowing.
    int32_t remaining = recordTime_ - recordElapsed_ / kFramesPerSecond;
    if (remaining <= 0)
        remaining = 0;
    else
        remaining = static_cast<int32_t>((static_cast<int64_t>(remaining) + kFixedOne - 1) &
                                         ~static_cast<int64_t>(kFixedOne - 1));
    recordRemaining_ = remaining;
    // Rounding up keeps the value above 0 until the time is really over, so the state changes only
    // then.
    if (recordRemaining_ == 0) SetRecordState(kRecordTimeUp);
}

int32_t Manager::SaveMemento(const GameMementoKey& key) {
    // The single slot is allocated at the first save, so a session that never saves needs no
    // memory for it.
    if (mementos_.IsEmpty()) mementos_.Allocate(this, 1);
    return mementos_.Store(key);
}

int32_t Manager::RestoreMemento(const GameMementoKey& key) {
    return mementos_.Restore(key);
}

uint32_t Manager::GetMementoSize() {
    return sizeof(HistoryMemento);
}

void Manager::ConstructMemento(void* memory) {
    // Builds the snapshot in memory the caller provides, which must hold GetMementoSize bytes and
    // be suitably aligned.
    new (memory) HistoryMemento();
}

void Manager::DestroyMemento(void* memory) {
    // Ends the object's life but does not free the memory, which belongs to the caller.
    static_cast<HistoryMemento*>(memory)->~HistoryMemento();
}

int32_t Manager::SaveMemento(Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    // The cast is unchecked: the memento must be one that ConstructMemento built.
    auto* snapshot = static_cast<HistoryMemento*>(memento);
    snapshot->histories[0] = inputHistory_[0];
    snapshot->histories[1] = inputHistory_[1];
    return 1;
}

int32_t Manager::RestoreMemento(Memento* memento, const GameMementoKey&) {
    if (memento == nullptr) return 0;
    const auto* snapshot = static_cast<const HistoryMemento*>(memento);
    // Heads, tails and counters come back with the entries, so recording goes on from the saved
    // frame.
    inputHistory_[0] = snapshot->histories[0];
    inputHistory_[1] = snapshot->histories[1];
    return 1;
}

}  // namespace Prelk::Game::Battle::Training
