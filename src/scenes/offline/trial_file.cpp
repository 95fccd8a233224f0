// The trial file: its check, its entries and step texts.
#include "scenes/offline/trial_file.h"

#include <cstring>
#include <utility>

#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"

namespace Prelk::Game {

namespace {

constexpr int kLoadedState = 6;
constexpr int kFailedState = -1;

bool IsOneOf(const std::string& code, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (code == c) return true;
    return false;
}

// Whether `count` records of `size` bytes from `offset` (relative to `base`) lie inside the file.
bool Fits(size_t fileSize, size_t base, int64_t offset, int64_t count, size_t size) {
    // Offsets have to point forward, so 0 is refused along with negative ones. The sums are 64-bit
    // and cannot wrap for 32-bit offsets and counts. 24 entries at offset 56 need 56 + 24 * 112 =
    // 2744 bytes; a file of 2743 fails.
    if (offset <= 0 || count < 0) return false;
    const uint64_t start = static_cast<uint64_t>(base) + static_cast<uint64_t>(offset);
    const uint64_t end = start + static_cast<uint64_t>(count) * size;
    return end <= fileSize;
}

// Copies the bytes out, so a record may start at any offset, aligned or not. Nothing is
// bounds-checked here: the caller must already know that sizeof(T) bytes lie at that place.
template <class T>
T ReadAt(const uint8_t* data, size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

// The strings are later read up to their NUL, so one must sit among the 32 bytes, which leaves 31
// characters at most.
bool Terminated(const char (&text)[Clg::kStringBytes]) {
    return std::memchr(text, '\0', Clg::kStringBytes) != nullptr;
}

}  // namespace

std::string ResolveStepTextId(const std::string& id) {
    // Ids have the shape "ID_CMD_" + code + "_" + number.
    if (id.size() <= 10) return id;
    // The code is taken by position and the prefix is not compared. "ID_CMD_LUF_012" gives "LUF",
    // and substr(10) keeps "_012" with its underscore.
    const std::string code = id.substr(7, 3);
    if (IsOneOf(code, {"LUF", "LUB", "ZEK", "NOZ"})) return "ID_TU3_CMD_" + code + id.substr(10);
    if (IsOneOf(code, {"ZIK", "TOZ", "JOV", "KEZ", "HOV"})) {
        int32_t number = 0;
        // At most five digits are read, so the number cannot overflow. Without a digit it stays 0
        // and the id comes back unchanged.
        for (size_t at = 11; at < id.size() && at < 16 && id[at] >= '0' && id[at] <= '9'; ++at)
            number = number * 10 + (id[at] - '0');
        // Numbers 51 to 149 become names 01 to 99: "057" gives 7, written as "07". Anything after
        // the digits is not carried over.
        const int32_t name = number - 50;
        // Two digits hold the name's number; a larger one stays as written.
        if (number > 50 && name <= 99) {
            const char digits[3] = {static_cast<char>('0' + name / 10),
                                    static_cast<char>('0' + name % 10), '\0'};
            return "ID_CMD_" + code + "_NAME" + digits;
        }
    }
    return id;
}

// The range test comes first, so the code lookup is not asked about a fighter outside 0..43. Load
// takes an empty path as nothing to request.
std::string TrialFile::PathFor(int32_t fighter, bool latestSet) {
    if (fighter < 0 || fighter >= kFighterCount) return std::string();
    const std::string code = GetFighterCode(fighter);
    if (code.empty()) return std::string();
    return "battle/chara/" + code + "/" + code + (latestSet ? "_vrim" : "") + ".clg";
}

TrialFile::~TrialFile() {
    Release();
}

bool TrialFile::Load(int32_t fighter, bool latestSet) {
    // A held request blocks a new one even after it has failed, as do adopted bytes; Release has
    // to come first.
    if (IsRequested()) return false;
    const std::string path = PathFor(fighter, latestSet);
    if (path.empty()) return false;
    request_ = Eva::EmFileLoader::GetInstance()->RequestWithoutCallback(path.c_str(), kLoadFlags);
    if (request_ == nullptr) return false;
    fighter_ = fighter;
    level_ = 0;
    return true;
}

// The parsed entries go first because their condition values point into the file's bytes. Pointers
// from GetEntry and GetTrialEntry must not be used after this. It may be called with nothing held,
// as the destructor can do.
void TrialFile::Release() {
    parsed_.reset();
    if (request_ != nullptr) request_->Release();
    request_ = nullptr;
    adopted_ = false;
    bytes_.clear();
    fighter_ = -1;
    level_ = 0;
}

void TrialFile::AdoptBytes(std::vector<uint8_t> bytes, int32_t fighter) {
    // Has to run before the bytes are taken: it clears bytes_ and adopted_, so a later call would
    // drop the new data.
    Release();
    bytes_ = std::move(bytes);
    adopted_ = true;
    fighter_ = fighter;
}

bool TrialFile::IsLoaded() const {
    if (adopted_) return true;
    return request_ != nullptr && request_->GetState() == kLoadedState;
}

bool TrialFile::HasFailed() const {
    if (request_ == nullptr) return false;
    return request_->GetState() == kFailedState || request_->GetError() != 0;
}

bool TrialFile::GetBytes(const uint8_t** data, size_t* size) const {
    if (adopted_) {
        *data = bytes_.data();
        *size = bytes_.size();
        return true;
    }
    // The loaded state alone is not enough: a request with a nonzero error gives no bytes either.
    if (!IsLoaded() || HasFailed()) return false;
    *data = static_cast<const uint8_t*>(request_->GetData());
    // Null data or a length of 0 or less still counts as loaded, with size 0; Checked then finds
    // no room for a header and the file holds no trials.
    const int length = request_->GetSize();
    *size = length > 0 && *data != nullptr ? static_cast<size_t>(length) : 0;
    return true;
}

// The entry accessors all come through here, so parsing happens at the first question and not in
// Load. Null means the bytes are not in yet; a result with valid false means they are in but broke
// a rule.
const TrialFile::Parsed* TrialFile::Checked() const {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!GetBytes(&data, &size)) return nullptr;
    if (parsed_ != nullptr && parsed_->data == data && parsed_->size == size) return parsed_.get();

    auto parsed = std::make_unique<Parsed>();
    parsed->data = data;
    parsed->size = size;
    // Stored before the checks, with valid still false, so each early return below leaves a
    // remembered refusal and a broken file is not parsed again on every call.
    parsed_ = std::move(parsed);
    Parsed& p = *parsed_;
    if (data == nullptr || size < sizeof(Clg::Header)) return parsed_.get();
    const auto header = ReadAt<Clg::Header>(data, 0);
    if (std::memcmp(header.magic, Clg::kMagic, sizeof(Clg::kMagic)) != 0 ||
        header.marker != Clg::kMarker)
        return parsed_.get();
    // A count of zero or less is an accepted file without trials, and its table offset is not
    // looked at.
    if (header.trialCount <= 0) {
        p.valid = true;
        return parsed_.get();
    }
    if (!Fits(size, 0, header.tableOffset, header.trialCount, sizeof(Clg::Entry)))
        return parsed_.get();

    // Every record must have bytes of its own: no more lists, steps or values than the file
    // could hold, however its offsets point (shared records would multiply the work).
    int64_t lists = 0;
    // The totals run across all trials. A file of 5000 bytes may hold 18 step records (4752 bytes)
    // but not 19 (5016), even when each list fits by itself.
    int64_t steps = 0;
    int64_t values = 0;
    std::vector<std::unique_ptr<TrialEntry>> entries;
    for (int32_t level = 0; level < header.trialCount; ++level) {
        const size_t entryAt = static_cast<size_t>(header.tableOffset) + level * sizeof(Clg::Entry);
        const auto entry = ReadAt<Clg::Entry>(data, entryAt);
        // Each entry is its own heap object, so the address GetTrialEntry hands out stays the same
        // while the vector grows or moves.
        auto made = std::make_unique<TrialEntry>();
        made->playerSetting = entry.playerSetting;
        const int32_t listCount = entry.listCount > 0 ? entry.listCount : 0;
        if (listCount > 0 &&
            !Fits(size, entryAt, entry.listOffset, listCount, sizeof(Clg::ListHeader)))
            return parsed_.get();
        lists += listCount;
        if (lists * static_cast<int64_t>(sizeof(Clg::ListHeader)) > static_cast<int64_t>(size))
            return parsed_.get();
        // The conditions of all the lists share one vector, which may move its storage as it
        // grows. The lengths are kept so that pointers into it can be set once it is complete.
        std::vector<int32_t> lengths;
        for (int32_t n = 0; n < listCount; ++n) {
            const size_t headerAt = entryAt + entry.listOffset + n * sizeof(Clg::ListHeader);
            const auto list = ReadAt<Clg::ListHeader>(data, headerAt);
            const int32_t stepCount = list.stepCount > 0 ? list.stepCount : 0;
            if (stepCount > 0 &&
                !Fits(size, headerAt, list.stepOffset, stepCount, sizeof(Clg::StepRecord)))
                return parsed_.get();
            steps += stepCount;
            if (steps * static_cast<int64_t>(sizeof(Clg::StepRecord)) > static_cast<int64_t>(size))
                return parsed_.get();
            for (int32_t i = 0; i < stepCount; ++i) {
                const size_t recordAt = headerAt + list.stepOffset + i * sizeof(Clg::StepRecord);
                const auto record = ReadAt<Clg::StepRecord>(data, recordAt);
                for (int32_t s = 0; s < Clg::kStrings; ++s)
                    if (!Terminated(record.texts[s]) || !Terminated(record.strings[s]))
                        return parsed_.get();
                Battle::TrialCondition condition;
                condition.eventKind = record.kind;
                if (record.valueCount > 0) {
                    if (!Fits(size, recordAt, record.valueOffset, record.valueCount,
                              sizeof(int32_t)))
                        return parsed_.get();
                    values += record.valueCount;
                    if (values * static_cast<int64_t>(sizeof(int32_t)) > static_cast<int64_t>(size))
                        return parsed_.get();
                    condition.valueCount = record.valueCount;
                    // Points into the file's bytes without copying them, so it holds until
                    // Release.
                    condition.values = data + recordAt + record.valueOffset;
                }
                made->conditions.push_back(condition);
            }
            Battle::TrialStep step;
            step.kind = list.listValue;
            step.length = stepCount;
            made->steps.push_back(step);
            lengths.push_back(stepCount);
        }
        // The conditions are all in: each list's step points at its own run of them.
        size_t first = 0;
        // With lists of 2, 0 and 3 steps the first points at condition 0, the second gets null and
        // the third points at condition 2.
        for (size_t n = 0; n < made->steps.size(); ++n) {
            made->steps[n].conditions = lengths[n] > 0 ? made->conditions.data() + first : nullptr;
            first += static_cast<size_t>(lengths[n]);
        }
        made->record.steps = made->steps.empty() ? nullptr : made->steps.data();
        made->record.stepCount = static_cast<int32_t>(made->steps.size());
        entries.push_back(std::move(made));
    }
    // Reached when every trial has passed: one bad record in the last trial leaves the whole file
    // without trials.
    p.valid = true;
    p.trialCount = header.trialCount;
    p.tableOffset = header.tableOffset;
    p.entries = std::move(entries);
    return parsed_.get();
}

const uint8_t* TrialFile::GetEntry(int32_t level) const {
    const Parsed* p = Checked();
    if (p == nullptr || !p->valid || level < 0 || level >= p->trialCount) return nullptr;
    return p->data + p->tableOffset + static_cast<size_t>(level) * sizeof(Clg::Entry);
}

int32_t TrialFile::GetTrialCount() const {
    const Parsed* p = Checked();
    return p != nullptr && p->valid ? p->trialCount : 0;
}

// Counts the first list alone, while the battle's entry has one step per list. The offsets need no
// new test, since GetEntry answers for a checked file only.
int32_t TrialFile::GetStepCount(int32_t level) const {
    const uint8_t* at = GetEntry(level);
    if (at == nullptr) return 0;
    const auto entry = ReadAt<Clg::Entry>(at, 0);
    if (entry.listCount <= 0) return 0;
    const auto list = ReadAt<Clg::ListHeader>(at, static_cast<size_t>(entry.listOffset));
    return list.stepCount > 0 ? list.stepCount : 0;
}

int32_t TrialFile::GetPlayerSetting(int32_t level) const {
    const uint8_t* at = GetEntry(level);
    return at != nullptr ? ReadAt<Clg::Entry>(at, 0).playerSetting : 0;
}

TrialEntry* TrialFile::GetTrialEntry(int32_t level) const {
    // This call also runs the check, so parsed_ is set and the level is in range for the next
    // line.
    if (GetEntry(level) == nullptr) return nullptr;
    return parsed_->entries[static_cast<size_t>(level)].get();
}

const Clg::StepRecord* TrialFile::StepAt(int32_t level, int32_t step, Clg::StepRecord* out) const {
    // The count is 0 without an entry or a list, so past this line the entry exists and its
    // offsets have been checked.
    if (step < 0 || step >= GetStepCount(level)) return nullptr;
    const uint8_t* at = GetEntry(level);
    const auto entry = ReadAt<Clg::Entry>(at, 0);
    const size_t headerAt = static_cast<size_t>(entry.listOffset);
    const auto list = ReadAt<Clg::ListHeader>(at, headerAt);
    *out = ReadAt<Clg::StepRecord>(
        at, headerAt + list.stepOffset + static_cast<size_t>(step) * sizeof(Clg::StepRecord));
    return out;
}

const char* TrialFile::GetStepText(int32_t resolve, int32_t index, int32_t level,
                                   int32_t step) const {
    if (index < 0 || index >= Clg::kStrings) return nullptr;
    // A local copy that ends with the call, which is why the result goes into text_ before its
    // pointer is returned.
    Clg::StepRecord record;
    if (StepAt(level, step, &record) == nullptr) return nullptr;
    // The check saw every string terminated within its bytes.
    if (resolve == 0) {
        text_ = ResolveStepTextId(std::string(record.texts[index]));
    } else {
        text_ = record.strings[index];
    }
    return text_.c_str();
}

}  // namespace Prelk::Game
