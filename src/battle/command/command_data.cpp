// The command file check and its decoded tables.
#include "battle/command/command_data.h"

#include <cstring>

namespace Prelk::Game::Battle::Command {

namespace {

// Checks the bytes of a command file and copies its records into vectors. Load sets a Checker on
// the caller's bytes, and Run goes from the header to the extents of the four tables and then to
// the records, each step relying on the ones before. The first failure stores a message and ends
// the run. Load moves the tables into the CommandData only after a success, so a rejected file
// leaves the caller's data as it was.
template <class T>
T ReadRecord(const uint8_t* at) {
    // Copying the bytes allows a record to start at any address, where a cast pointer could be
    // misaligned. T has to be trivially copyable, and its fields take the machine's own byte
    // order.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Holds a pointer to the caller's bytes, which have to live until Run returns; the decoded vectors
// own their copies. Run appends to them without clearing, so one Checker serves one run.
class Checker {
public:
    Checker(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool Run(std::string* error);

    // The decoded tables, valid after Run succeeded.
    std::vector<ChargeRecord> charges;
    std::vector<InputSequence> sequences;
    std::vector<CommandEntry> entries;
    std::vector<std::vector<int16_t>> lists;
    int32_t longest = 0;

private:
    // True when [offset, offset + length) lies inside the file; 64-bit so that no sum wraps.
    bool Inside(int64_t offset, uint64_t length) const {
        // The length is compared with what remains after the offset instead of being added to it.
        // In a file of 100 bytes, offset 90 passes with length 10 and fails with 11; offset 100
        // passes only with length 0.
        return offset >= 0 && static_cast<uint64_t>(offset) <= size_ &&
               length <= size_ - static_cast<uint64_t>(offset);
    }
    // Returns false so that a check can store its message and leave in one return statement.
    bool Fail(std::string message) {
        error_ = "command file: " + std::move(message);
        return false;
    }
    std::string PastEnd(const std::string& what) const {
        return what + " reaches past the end of the file (" + std::to_string(size_) + " bytes)";
    }
    // A table of `count` records of `size` bytes at `offset`; absent (offset 0) only when empty.
    bool CheckTable(const char* what, int32_t offset, uint32_t count, uint32_t size) {
        // An empty table passes whatever its offset, as the loops in Run then read nothing from
        // it.
        if (count == 0) return true;
        if (offset == 0)
            return Fail(std::string("the ") + what + " table of " + std::to_string(count) +
                        " records has no offset");
        // The product is formed in 64 bits: in 32 bits, 0x10000000 records of 16 bytes would come
        // out as 0 and pass.
        if (!Inside(offset, uint64_t{count} * size))
            return Fail(PastEnd(std::string("the ") + what + " table of " + std::to_string(count) +
                                " records at " + std::to_string(offset)));
        return true;
    }

    const uint8_t* bytes_;
    std::size_t size_;
    std::string error_;
};

bool Checker::Run(std::string* error) {
    // The checks sit in a lambda so that each can return early while the message is still handed
    // out in one place below.
    const bool ok = [&] {
        if (!Inside(0, sizeof(CommandFileHeader))) return Fail(PastEnd("the 52-byte header"));
        const auto header = ReadRecord<CommandFileHeader>(bytes_);
        if (std::memcmp(header.tag, kCommandFileTag, sizeof(header.tag)) != 0)
            return Fail("the tag is not \"#BCM\"");
        // All four extents are checked before the first record is read; the loops below index the
        // tables by count alone.
        if (!CheckTable("charge", header.chargeOffset, header.chargeCount, sizeof(ChargeRecord)) ||
            !CheckTable("sequence", header.sequenceOffset, header.sequenceCount,
                        sizeof(InputSequence)) ||
            !CheckTable("entry", header.entryOffset, header.entryCount, sizeof(CommandEntry)) ||
            !CheckTable("list", header.listOffset, header.listCount, sizeof(CommandListRecord)))
            return false;

        for (uint32_t i = 0; i < header.chargeCount; ++i)
            charges.push_back(
                ReadRecord<ChargeRecord>(bytes_ + header.chargeOffset + i * sizeof(ChargeRecord)));

        for (uint32_t i = 0; i < header.sequenceCount; ++i) {
            const auto sequence = ReadRecord<InputSequence>(bytes_ + header.sequenceOffset +
                                                            i * sizeof(InputSequence));
            const std::string where = "sequence " + std::to_string(i);
            // Comes before the element loop, which takes count as its bound. A sequence of 0
            // elements is accepted.
            if (sequence.count < 0 || sequence.count > kMaxSequenceElements)
                return Fail(where + " has " + std::to_string(sequence.count) +
                            " elements (at most 16)");
            for (int32_t e = 0; e < sequence.count; ++e) {
                const SequenceElement& element = sequence.elements[e];
                // In a charge element the mask is an index into the charge table: with 3 charge
                // records, 0 to 2 pass and 3 fails. The mask of another kind is not checked here.
                if (element.kind == kElementCharge && element.mask >= header.chargeCount)
                    return Fail(where + " element " + std::to_string(e) + " names charge record " +
                                std::to_string(element.mask) + " of " +
                                std::to_string(header.chargeCount));
            }
            sequences.push_back(sequence);
        }

        for (uint32_t i = 0; i < header.entryCount; ++i) {
            const auto entry =
                ReadRecord<CommandEntry>(bytes_ + header.entryOffset + i * sizeof(CommandEntry));
            // An index of -1 is let through without a sequence behind it; with 5 sequences the
            // range is -1 to 4. The cast keeps the comparison signed, since against an unsigned
            // count -1 would look too large.
            if (entry.sequenceIndex < -1 ||
                entry.sequenceIndex >= static_cast<int32_t>(header.sequenceCount))
                return Fail("entry " + std::to_string(i) + " names sequence " +
                            std::to_string(entry.sequenceIndex) + " of " +
                            std::to_string(header.sequenceCount));
            entries.push_back(entry);
        }

        for (uint32_t i = 0; i < header.listCount; ++i) {
            // A list's offset counts from its own record and not from the start of the file: a
            // record at byte 200 with offset 40 has its indices from byte 240, two bytes each.
            const int64_t at = int64_t{header.listOffset} + i * sizeof(CommandListRecord);
            const auto record = ReadRecord<CommandListRecord>(bytes_ + at);
            const std::string where = "list " + std::to_string(i);
            if (record.count < 0)
                return Fail(where + " has a negative length " + std::to_string(record.count));
            // A list of length 0 skips the offset check and is still stored as an empty vector, so
            // that a list's id stays equal to its position.
            std::vector<int16_t> indices;
            if (record.count > 0) {
                if (!Inside(at + record.offset, uint64_t(record.count) * 2))
                    return Fail(
                        PastEnd(where + " of " + std::to_string(record.count) + " indices"));
                for (int32_t k = 0; k < record.count; ++k) {
                    const auto index = ReadRecord<int16_t>(bytes_ + at + record.offset + k * 2);
                    // Unlike an entry's sequence index, a list index may not be -1: with 10
                    // entries, 0 to 9 pass. An entry may appear more than once, and each
                    // appearance counts toward the length.
                    if (index < 0 || index >= static_cast<int32_t>(header.entryCount))
                        return Fail(where + " names entry " + std::to_string(index) + " of " +
                                    std::to_string(header.entryCount));
                    indices.push_back(index);
                }
            }
            if (record.count > longest) longest = record.count;
            lists.push_back(std::move(indices));
        }
        return true;
    }();
    // The error string is written on failure only, and a caller that wants no message may pass
    // null.
    if (!ok && error != nullptr) *error = error_;
    return ok;
}

}  // namespace

// With a null data the file is checked and nothing is kept. Null bytes with a size above 0 are
// refused at once; null bytes with size 0 go on to Run, which fails on the header's extent before
// it reads a byte.
bool CommandData::Load(const uint8_t* bytes, std::size_t size, CommandData* data,
                       std::string* error) {
    if (bytes == nullptr && size != 0) {
        if (error != nullptr) *error = "command file: no data";
        return false;
    }
    Checker checker(bytes, size);
    if (!checker.Run(error)) return false;
    if (data == nullptr) return true;
    data->charges_ = std::move(checker.charges);
    data->sequences_ = std::move(checker.sequences);
    data->entries_ = std::move(checker.entries);
    data->lists_ = std::move(checker.lists);
    data->longestList_ = checker.longest;
    return true;
}

// Gives null for an id the file lacks, -1 included, but a pointer to an empty vector for a list of
// length 0, so a caller can tell the two apart. The pointer leads into this object's own table and
// does not outlive the next successful Load into it.
const std::vector<int16_t>* CommandData::GetList(int32_t id) const {
    if (id < 0 || id >= GetListCount()) return nullptr;
    return &lists_[id];
}

}  // namespace Prelk::Game::Battle::Command
