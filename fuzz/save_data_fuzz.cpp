// Fuzzes the readers of save data that comes from outside: the commit record of a cloud save
// (whatever it accepts must be exactly the bytes the builder makes of the entries it read; the
// input is also tried with a correct CRC appended, so the entry walk is reached), the legacy
// save file's length word (the payload must end before the file) and the transfer's save-file
// names (checked against a second, plainer reading of the rule).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/em_crc32.h"
#include "services/save_commit_record.h"
#include "services/save_data_io.h"

namespace {

using Prelk::CsSys::SaveCommitEntry;

void CheckRecord(const std::vector<uint8_t>& bytes) {
    std::vector<SaveCommitEntry> entries;
    if (!Prelk::CsSys::ParseSaveCommitRecord(bytes.data(), bytes.size(), &entries)) {
        if (!entries.empty()) std::abort();
        return;
    }
    if (Prelk::CsSys::BuildSaveCommitRecord(entries) != bytes) std::abort();
}

bool AcceptedByValue(const std::string& name) {
    if (name == "save.dat" || name == "LIST" || name == "save-vrim.dat" ||
        name == "replays-vrim.dat") {
        return true;
    }
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) return false;
    const size_t first = name.find_first_not_of('0');
    if (first == std::string::npos) return true;  // all zeros: slot 0
    const std::string digits = name.substr(first);
    return digits.size() <= 3 && std::stoi(digits) < 310;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    CheckRecord(bytes);
    if (size < 0x7FFFFFFF) {
        const uint32_t crc = Prelk::Eva::EmCrc32(data, static_cast<int>(size));
        bytes.resize(size + 4);
        std::memcpy(bytes.data() + size, &crc, sizeof crc);
        CheckRecord(bytes);
    }

    std::vector<uint8_t> payload;
    if (Prelk::CsSys::SaveDataIO_Steam::ExtractLegacyPayload(data, size, &payload)) {
        if (payload.size() + 4 >= size) std::abort();
        if (!payload.empty() && std::memcmp(payload.data(), data + 4, payload.size()) != 0) {
            std::abort();
        }
    }

    const std::string name(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
    if (Prelk::CsSys::SaveDataIO_Steam::IsAcceptedSaveFileName(name) != AcceptedByValue(name)) {
        std::abort();
    }
    return 0;
}
