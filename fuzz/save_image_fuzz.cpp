// Fuzzes the reading of a save image: the frame (size, CRC, version) and the record container
// with the records the game registers (kept records and the unlock notices). The input is also
// tried with its CRC and version made right, so the container is reached. An image that is
// accepted must write again, and what it writes must read back and write to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "data/save/kept_record.h"
#include "data/save/save_data.h"
#include "data/save/unlock_message.h"
#include "engine/em_crc32.h"

namespace {

using Prelk::Game::KeptRecord;
using Prelk::Game::SaveData;

struct Image {
    Image() {
        image.Register(&opt);
        image.Register(&pgr);
        image.Register(&ulm);
        image.Register(&spd);
        image.Register(&sss);
    }
    SaveData image{"K71", 1, 1};
    KeptRecord opt{"OPT", 128, 1, 0};
    KeptRecord pgr{"PGR", 32768, 1, 0};
    Prelk::Game::UnlockMessage ulm;
    KeptRecord spd{"SPD", 1091, 1, 2};
    KeptRecord sss{"SSS", 1, 1, 1};
};

std::vector<uint8_t> WriteImage(Image& im) {
    std::vector<uint8_t> out(im.image.GetImageSize());
    if (im.image.WriteToBuffer("save.dat", out.data(), static_cast<uint32_t>(out.size())) == 0)
        std::abort();
    return out;
}

void Check(const std::vector<uint8_t>& bytes) {
    Image first;
    if (first.image.ReadFromBuffer("save.dat", bytes.data(), static_cast<uint32_t>(bytes.size())) ==
        0)
        return;
    const std::vector<uint8_t> written = WriteImage(first);
    Image second;
    if (second.image.ReadFromBuffer("save.dat", written.data(),
                                    static_cast<uint32_t>(written.size())) == 0)
        std::abort();
    if (WriteImage(second) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Check(bytes);
    if (size >= 24 && size < 0x7FFFFFFF) {
        // The frame made right: declared size, version 1.1 and the CRC over the rest.
        const uint32_t declared = static_cast<uint32_t>(size);
        std::memcpy(bytes.data() + 12, &declared, 4);
        const uint16_t version[2] = {1, 1};
        std::memcpy(bytes.data() + 16, version, 4);
        const uint32_t crc = Prelk::Eva::EmCrc32(bytes.data() + 4, static_cast<int>(size - 4));
        std::memcpy(bytes.data(), &crc, 4);
        Check(bytes);
    }
    return 0;
}
