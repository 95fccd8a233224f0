// A fighter's trial file (".clg"): its 24 trials, each with step lists whose steps carry four
// text ids, four further strings and the condition the battle tests. The whole file is checked
// once its bytes are in (every offset and count against the size, every string terminated
// within its 32 bytes); a file that breaks any rule holds no trials. `TrialFile` answers the
// trial scenes (entries, counts, step texts with their ids resolved for the newer fighters), is
// the pause task list's trial record, and makes per trial the entry object the battle reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/hud/pause/trial_task_list.h"
#include "battle/system/game_manager.h"
#include "battle/system/mode_rule.h"

namespace Prelk::Eva {
class EmFileRequest;
}

namespace Prelk::Game {

// The file's records, little-endian; offsets count from the start of the file (header), of the
// entry (its list headers), of the list header (its step records) and of the step record (its
// accepted values).
namespace Clg {
inline constexpr char kMagic[4] = {'#', 'C', 'L', 'G'};
inline constexpr uint16_t kMarker = 0xFFFE;
inline constexpr size_t kStringBytes = 32;
inline constexpr int32_t kStrings = 4;

struct Header {
    char magic[4];
    uint16_t marker;
    uint8_t unread[42];
    int32_t trialCount;
    int32_t tableOffset;
};
static_assert(sizeof(Header) == 56);
static_assert(offsetof(Header, trialCount) == 48 && offsetof(Header, tableOffset) == 52);

struct Entry {
    uint8_t unread0[84];
    int32_t playerSetting;
    uint8_t unread1[16];
    int32_t listCount;
    int32_t listOffset;
};
static_assert(sizeof(Entry) == 112);
static_assert(offsetof(Entry, playerSetting) == 84 && offsetof(Entry, listCount) == 104 &&
              offsetof(Entry, listOffset) == 108);

struct ListHeader {
    int32_t listValue;
    int32_t unread;
    int32_t stepCount;
    int32_t stepOffset;
};
static_assert(sizeof(ListHeader) == 16);

struct StepRecord {
    char texts[kStrings][kStringBytes];
    char strings[kStrings][kStringBytes];
    int16_t kind;
    int16_t valueCount;
    int32_t valueOffset;
};
static_assert(sizeof(StepRecord) == 264);
static_assert(offsetof(StepRecord, kind) == 256 && offsetof(StepRecord, valueCount) == 258 &&
              offsetof(StepRecord, valueOffset) == 260);
}  // namespace Clg

// The id a step text names, rewritten for the fighters whose command names live in other tables
// ("ID_CMD_LUF_012" → "ID_TU3_CMD_LUF_012", "ID_CMD_ZIK_057" → "ID_CMD_ZIK_NAME07"); any other
// id, and any of 10 characters or fewer, stays as it is.
std::string ResolveStepTextId(const std::string& id);

// A trial as the battle reads it: the player setting it asks for (the selection value a restart
// copies) and its record, one step per step list.
class TrialEntry final : public Battle::ISceneContext {
public:
    int32_t GetSelectionValue() const override { return playerSetting; }
    const Battle::TrialRecord* GetTrialRecord() const override { return &record; }

    int32_t playerSetting = 0;
    std::vector<Battle::TrialStep> steps;
    std::vector<Battle::TrialCondition> conditions;
    Battle::TrialRecord record;
};

class TrialFile final : public Pause::ITrialRecord {
public:
    static constexpr int32_t kFighterCount = 44;
    static constexpr uint32_t kLoadFlags = 0x4000;

    // "battle/chara/ZEB/ZEB.clg", "battle/chara/ZEB/ZEB_vrim.clg" for the latest edition's set;
    // empty for a fighter outside the roster.
    static std::string PathFor(int32_t fighter, bool latestSet);

    TrialFile() = default;
    ~TrialFile() override;
    TrialFile(const TrialFile&) = delete;
    TrialFile& operator=(const TrialFile&) = delete;

    // Requests the fighter's file when the fighter is 0..43 and no file is held; false when
    // nothing was requested.
    bool Load(int32_t fighter, bool latestSet);
    // Drops the file (and every entry made from it).
    void Release();
    bool IsRequested() const { return request_ != nullptr || adopted_; }
    bool IsLoaded() const;
    bool HasFailed() const;
    // Bytes that stand for a loaded file (tests and the fuzzer).
    void AdoptBytes(std::vector<uint8_t> bytes, int32_t fighter);
    // The loaded file's bytes; false while there are none.
    bool GetBytes(const uint8_t** data, size_t* size) const;

    // The level's 112 bytes, or null (file not loaded or broken, level outside the trials).
    const uint8_t* GetEntry(int32_t level) const;
    int32_t GetTrialCount() const override;
    int32_t GetStepCount(int32_t level) const;
    // Text `index` (0..3) of a step of the level's first list: with resolve 0 the text id,
    // resolved; with resolve 1 the further string. Null when there is none. The text lives in one
    // buffer that the next call replaces.
    const char* GetStepText(int32_t resolve, int32_t index, int32_t level, int32_t step) const;
    // The level's player setting, 0 without an entry.
    int32_t GetPlayerSetting(int32_t level) const;
    // The battle's entry object of the level, null without an entry. It lives until Release.
    TrialEntry* GetTrialEntry(int32_t level) const;

    // The pause task list's record: the fighter and the trial in play.
    void SetTrialNumber(int32_t level) { level_ = level; }
    int32_t GetFighter() const override { return fighter_; }
    int32_t GetTrialNumber() const override { return level_; }
    int32_t GetTaskCount(int32_t trial) const override { return GetStepCount(trial); }
    const char* GetTaskField(int32_t trial, int32_t task, int32_t field) const override {
        return GetStepText(0, field, trial, task);
    }

private:
    struct Parsed {
        const uint8_t* data = nullptr;
        size_t size = 0;
        bool valid = false;
        int32_t trialCount = 0;
        int32_t tableOffset = 0;
        std::vector<std::unique_ptr<TrialEntry>> entries;
    };
    // The checked file, parsed once its bytes are in; null while they are not.
    const Parsed* Checked() const;
    const Clg::StepRecord* StepAt(int32_t level, int32_t step, Clg::StepRecord* out) const;

    Eva::EmFileRequest* request_ = nullptr;
    bool adopted_ = false;
    std::vector<uint8_t> bytes_;
    int32_t fighter_ = -1;
    int32_t level_ = 0;
    mutable std::unique_ptr<Parsed> parsed_;
    mutable std::string text_;
};

}  // namespace Prelk::Game
