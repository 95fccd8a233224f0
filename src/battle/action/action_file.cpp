// The action script file check and view.
#include "battle/action/action_file.h"

#include <cmath>
#include <unordered_set>

namespace Prelk::Game::Battle::Action {

namespace {

// A value of the file that becomes 16.16 by multiplying by 65536 and truncating.
bool FitsFixed(float value) {
    // Both bounds lie on the scaled value: -32768.0 scales to exactly -2147483648 and passes,
    // while 32768.0 scales to 2147483648, one past the largest int32, and is refused. A value so
    // large that the product overflows to infinity, or a NaN, fails the isfinite test.
    const float scaled = value * 65536.0f;
    return std::isfinite(scaled) && scaled >= -2147483648.0f && scaled < 2147483648.0f;
}

// One pass over the bytes, stopping at the first fault. The hit table section is remembered in
// members because boxes deep inside the scripts refer back to it, and error_ holds the message
// until Run hands it out.
class Checker {
public:
    Checker(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool Run(std::string* error);

private:
    // True when [offset, offset + length) lies inside the file; offsets are 64-bit here so
    // that no sum wraps.
    bool Inside(uint64_t offset, uint64_t length) const {
        // The first test must come first: it keeps size_ - offset from wrapping below zero. With a
        // size of 100, offset 96 and length 4 pass, offset 97 and length 4 fail, and offset 100
        // passes with length 0.
        return offset <= size_ && length <= size_ - offset;
    }
    // Returns false so that a check can record its message and leave in one statement.
    bool Fail(std::string message) {
        error_ = "action script file: " + std::move(message);
        return false;
    }
    std::string PastEnd(const std::string& what) const {
        return what + " reaches past the end of the file (" + std::to_string(size_) + " bytes)";
    }
    // Where a fault lies; the text is made only when one is found.
    struct Where {
        int32_t table = 0;
        int32_t action = 0;
        // -1 means the check has not got that far down, and Describe then leaves the part out.
        int32_t commandTable = -1;
        int32_t command = -1;
    };
    static std::string Describe(const Where& where);
    bool CheckScript(uint64_t script, Where where);
    bool CheckCommands(uint64_t table, const CommandTableRecord& record, Where where);
    // True when the hit table section (already checked) holds a table for the attack id.
    bool HasHitTable(int32_t attackId) const;

    const uint8_t* bytes_;
    std::size_t size_;
    uint64_t hitSection_ = 0;  // 0: the file has no hit table section
    uint32_t hitTableCount_ = 0;
    std::string error_;
    // Keyed by the script's offset from the file start.
    std::unordered_set<uint64_t> checkedScripts_;
};

bool Checker::Run(std::string* error) {
    // The lambda gives the many early returns one common exit, where the message is copied out.
    const bool ok = [this] {
        // Must precede any read: an empty input, including null bytes that Open turned into size
        // 0, ends here.
        if (!Inside(0, sizeof(ActionFileHeader))) return Fail(PastEnd("the 28-byte header"));
        const auto header = ReadRecord<ActionFileHeader>(bytes_);
        if (std::memcmp(header.signature, kActionFileSignature, 4) != 0)
            return Fail("the signature is not \"#BAC\"");
        if (header.boxSizeTableOffset != 0 &&
            !Inside(header.boxSizeTableOffset, sizeof(BoxSizeRow) * kBoxSizeRowCount))
            return Fail(PastEnd("the box-size table"));
        // The hit tables are checked before the action tables because CheckCommands looks up
        // attack ids through HasHitTable.
        if (header.hitTableSectionOffset != 0) {
            const uint64_t section = header.hitTableSectionOffset;
            if (!Inside(section, 4)) return Fail(PastEnd("the hit table section"));
            const uint32_t count = ReadRecord<uint32_t>(bytes_ + section);
            // The count is widened before multiplying; in 32 bits a count of 0x40000000 times 4
            // would wrap to 0 and pass.
            if (!Inside(section + 4, uint64_t{count} * 4))
                return Fail(PastEnd("the hit table list of " + std::to_string(count) + " tables"));
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t at = ReadRecord<uint32_t>(bytes_ + section + 4 + uint64_t{i} * 4);
                // A zero slot is legal and means that the attack id has no table. Any other slot
                // needs the full 960 bytes (12 entries of 80).
                if (at != 0 && !Inside(at, kHitTableSize))
                    return Fail(PastEnd("hit table " + std::to_string(i)));
            }
            // Set only once the whole section has passed, so HasHitTable can read the list without
            // bounds checks on the file.
            hitSection_ = section;
            hitTableCount_ = count;
        }
        for (int32_t t = 0; t < kActionTableCount; ++t) {
            const int32_t count = header.actionCount[t];
            const int32_t at = header.actionTableOffset[t];
            // The count is signed. A zero or negative count or a zero offset makes the table
            // absent, not faulty; GetActionScript returns null for the same cases.
            if (count <= 0 || at == 0) continue;
            if (at < 0 || !Inside(static_cast<uint64_t>(at), uint64_t(count) * 4))
                return Fail(PastEnd("action table " + std::to_string(t)));
            for (int32_t id = 0; id < count; ++id) {
                const int32_t script = ReadRecord<int32_t>(bytes_ + at + uint64_t(id) * 4);
                // An id without a script is allowed; GetActionScript returns null for it.
                if (script == 0) continue;
                const Where where{t, id};
                if (script < 0) return Fail(Describe(where) + ": the script offset is negative");
                if (!CheckScript(static_cast<uint64_t>(script), where)) return false;
            }
        }
        return true;
    }();
    if (!ok && error != nullptr) *error = error_;
    return ok;
}

bool Checker::HasHitTable(int32_t attackId) const {
    // The negative test must come before the cast, which would turn -1 into a huge unsigned index.
    if (hitSection_ == 0 || attackId < 0 || static_cast<uint32_t>(attackId) >= hitTableCount_)
        return false;
    return ReadRecord<uint32_t>(bytes_ + hitSection_ + 4 + uint64_t(attackId) * 4) != 0;
}

// Builds the place from the parts that are set, for example "action table 0 action 48: command
// table 2 command 5".
std::string Checker::Describe(const Where& where) {
    std::string text =
        "action table " + std::to_string(where.table) + " action " + std::to_string(where.action);
    if (where.commandTable >= 0) text += ": command table " + std::to_string(where.commandTable);
    if (where.command >= 0) text += " command " + std::to_string(where.command);
    return text;
}

bool Checker::CheckScript(uint64_t script, Where where) {
    // Actions often share a script; each script is checked once.
    if (checkedScripts_.count(script) != 0) return true;
    if (!Inside(script, sizeof(ActionScriptRecord)))
        return Fail(PastEnd(Describe(where) + ": the script"));
    const auto record = ReadRecord<ActionScriptRecord>(bytes_ + script);
    // Either one being zero means a script without commands, the same rule as in GetCommandTables.
    if (record.commandTableCount != 0 && record.commandTableOffset != 0) {
        // The offset counts from the script, not from the file: a script at 400 with offset 24 has
        // its tables at 424.
        const uint64_t tables = script + record.commandTableOffset;
        if (!Inside(tables, uint64_t{record.commandTableCount} * sizeof(CommandTableRecord)))
            return Fail(PastEnd(Describe(where) + ": the command tables"));
        for (uint32_t i = 0; i < record.commandTableCount; ++i) {
            const uint64_t table = tables + uint64_t{i} * sizeof(CommandTableRecord);
            const auto command = ReadRecord<CommandTableRecord>(bytes_ + table);
            where.commandTable = static_cast<int32_t>(i);
            // where is passed by value, so the command number set inside does not leak into the
            // message for the next table.
            if (!CheckCommands(table, command, where)) return false;
        }
    }
    // Marked only after all its tables have passed; the early return above relies on that.
    checkedScripts_.insert(script);
    return true;
}

bool Checker::CheckCommands(uint64_t table, const CommandTableRecord& record, Where where) {
    // Comes before the emptiness test, so an unknown type is refused even in a table with no
    // commands, and before the type is used as an index into kCommandRecordSize.
    if (record.type >= kCommandTypeCount)
        return Fail(Describe(where) + " has command type " + std::to_string(record.type) +
                    " (types are 0 to 12)");
    // The same cases in which GetCommandList gives an empty list, so offsets left unchecked here
    // are not followed there.
    if (record.count == 0 || record.rangeOffset == 0 || record.recordOffset == 0) return true;
    const uint64_t ranges = table + record.rangeOffset;
    const uint64_t records = table + record.recordOffset;
    // Each type has a fixed record size, which is also the stride: three box records take 3 * 44 =
    // 132 bytes.
    const uint32_t size = kCommandRecordSize[record.type];
    if (!Inside(ranges, uint64_t{record.count} * sizeof(FrameRange)))
        return Fail(PastEnd(Describe(where) + ": the frame ranges"));
    if (!Inside(records, uint64_t{record.count} * size))
        return Fail(PastEnd(Describe(where) + ": the records"));
    // The bounds hold for all records by now. This loop looks at contents, for the four types
    // whose values are restricted; records of other types pass as they are.
    for (uint32_t k = 0; k < record.count; ++k) {
        const uint8_t* at = bytes_ + records + uint64_t{k} * size;
        where.command = static_cast<int32_t>(k);
        // Deferred in a lambda so that no string is built for a record that passes.
        const auto command = [&where] { return Describe(where); };
        if (record.type == kCommandSpeed) {
            if (!FitsFixed(ReadRecord<SpeedRecord>(at).speed))
                return Fail(command() + ": the speed is not finite or does not fit 16.16");
        } else if (record.type == kCommandBlend) {
            const auto blend = ReadRecord<BlendRecord>(at);
            for (float rate : blend.rates)
                if (!FitsFixed(rate))
                    return Fail(command() + ": a blend rate is not finite or does not fit 16.16");
        } else if (record.type == kCommandBox) {
            // A box that can hit reads its owner's hit reaction table when it lands; a
            // contact-only box (hit kind 0) reads none.
            const auto box = ReadRecord<BoxRecord>(at);
            if (box.hitKind != 0 && !HasHitTable(box.attackId))
                return Fail(command() + ": the box of hit kind " + std::to_string(box.hitKind) +
                            " names attack id " + std::to_string(box.attackId) +
                            ", which has no hit reaction table");
        } else if (record.type == kCommandCompactEvent) {
            const int16_t shape = ReadRecord<CompactEventRecord>(at).shape;
            if (shape < 0 || shape >= kCompactShapeCount)
                return Fail(command() + ": compact event shape " + std::to_string(shape) +
                            " (shapes are 0 to 5)");
        }
    }
    return true;
}

}  // namespace

bool ActionFile::Open(const uint8_t* bytes, std::size_t size, ActionFile* file,
                      std::string* error) {
    // Makes null bytes fail the header check instead of being read, whatever size was given.
    if (bytes == nullptr) size = 0;
    Checker checker(bytes, size);
    if (!checker.Run(error)) return false;
    // A null file is allowed and makes this a check without a view.
    if (file != nullptr) {
        file->bytes_ = bytes;
        file->size_ = size;
    }
    return true;
}

int32_t ActionFile::GetActionCount(int32_t table) const {
    if (bytes_ == nullptr || table < 0 || table >= kActionTableCount) return 0;
    // Returned as stored, so it can be negative; a loop from 0 up to it then simply does not run.
    return ReadRecord<ActionFileHeader>(bytes_).actionCount[table];
}

// Follows the offsets without checking them against the size. That relies on Open having passed
// and on the bytes being unchanged since.
const uint8_t* ActionFile::GetActionScript(int32_t table, int32_t id) const {
    if (bytes_ == nullptr || table < 0 || table >= kActionTableCount) return nullptr;
    const auto header = ReadRecord<ActionFileHeader>(bytes_);
    // A negative count needs no test of its own: any id that is not negative is already at or
    // above it.
    if (id < 0 || id >= header.actionCount[table] || header.actionTableOffset[table] == 0)
        return nullptr;
    const int32_t script =
        ReadRecord<int32_t>(bytes_ + header.actionTableOffset[table] + std::size_t(id) * 4);
    return script == 0 ? nullptr : bytes_ + script;
}

const uint8_t* ActionFile::GetBoxSizeTable() const {
    if (bytes_ == nullptr) return nullptr;
    const uint16_t at = ReadRecord<ActionFileHeader>(bytes_).boxSizeTableOffset;
    return at == 0 ? nullptr : bytes_ + at;
}

const uint8_t* ActionFile::GetHitTable(int32_t attackId) const {
    if (bytes_ == nullptr || attackId < 0) return nullptr;
    const uint32_t section = ReadRecord<ActionFileHeader>(bytes_).hitTableSectionOffset;
    if (section == 0) return nullptr;
    // The section starts with its count, so the slots begin 4 bytes in: attack id 3 is read at
    // section + 16.
    if (static_cast<uint32_t>(attackId) >= ReadRecord<uint32_t>(bytes_ + section)) return nullptr;
    const uint32_t at = ReadRecord<uint32_t>(bytes_ + section + 4 + std::size_t(attackId) * 4);
    return at == 0 ? nullptr : bytes_ + at;
}

// Takes a script pointer as GetActionScript returns it, null included, and gives an empty result
// for null.
CommandTables GetCommandTables(const uint8_t* script) {
    if (script == nullptr) return {};
    const auto record = ReadRecord<ActionScriptRecord>(script);
    if (record.commandTableCount == 0 || record.commandTableOffset == 0) return {};
    return {script + record.commandTableOffset, record.commandTableCount};
}

// Unlike GetCommandTables this does not accept null; table must point at a command table record,
// as CommandTables::At gives for an index below count.
CommandList GetCommandList(const uint8_t* table) {
    const auto record = ReadRecord<CommandTableRecord>(table);
    // The empty result has type 0, which equals kCommandFlow, so callers must look at count or the
    // pointers before trusting the type.
    if (record.type >= kCommandTypeCount || record.count == 0 || record.rangeOffset == 0 ||
        record.recordOffset == 0)
        return {};
    return {record.type, record.count, table + record.rangeOffset, table + record.recordOffset};
}

bool CheckFighterActions(const ActionFile& file, std::string* error) {
    // Stops at the first action that fails, so error names action 0 when both are bad.
    for (int32_t id : {0, 48}) {
        const uint8_t* script = file.GetActionScript(0, id);
        bool animated = false;
        if (script != nullptr) {
            const CommandTables tables = GetCommandTables(script);
            // One animation table with at least one command is enough, so the search ends at the
            // first found.
            for (uint32_t t = 0; t < tables.count && !animated; ++t) {
                const CommandList list = GetCommandList(tables.At(t));
                animated =
                    list.type == kCommandAnimation && list.count > 0 && list.records != nullptr;
            }
        }
        // Covers both a null script and a script without an animation; the message tells them
        // apart.
        if (!animated) {
            if (error != nullptr)
                *error = "fighter action script: action " + std::to_string(id) +
                         (script == nullptr ? " is missing" : " has no animation command");
            return false;
        }
    }
    return true;
}

}  // namespace Prelk::Game::Battle::Action
