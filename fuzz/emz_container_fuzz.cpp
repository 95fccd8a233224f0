// libFuzzer target for the container reader: any bytes, stored as a file and loaded with
// compression detection, must either load or fail cleanly; a load must give exactly the stated
// number of bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/em_emz.h"
#include "engine/em_file.h"
#include "engine/em_signature.h"

namespace {

std::string& FuzzFile() {
    static std::string path = [] {
        char folder[] = "/tmp/emz-fuzz-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        if (chdir(folder) != 0) std::abort();
        Prelk::Eva::EmAssetSignList::SetForTesting({});
        return std::string("input.bin");
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FuzzFile();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    // The header parser on its own, as the file object calls it.
    const auto length = static_cast<std::uint32_t>(size);
    const std::uint32_t probe = length < Prelk::Eva::kEmContainerProbeSize ? length : Prelk::Eva::kEmContainerProbeSize;
    const Prelk::Eva::EmContainerKind kind = Prelk::Eva::EmDetectContainer(data, probe);
    std::uint32_t trailerAt = 0;
    const std::uint8_t* trailer =
        Prelk::Eva::EmGzipTrailerOffset(length, &trailerAt) ? data + trailerAt : nullptr;
    Prelk::Eva::EmContainerInfo info;
    Prelk::Eva::EmParseContainerHeader(kind, data, probe, length, trailer, &info);

    Prelk::Eva::EmFile* file = Prelk::Eva::EmFile::Create(nullptr, -1);
    if (file->Load(path.c_str(), Prelk::Eva::kEmFileDetectCompression | Prelk::Eva::kEmFileQuiet, nullptr, 0)) {
        const int stated = file->GetSize();
        const auto* bytes = static_cast<const volatile std::uint8_t*>(file->GetData());
        if (stated > 0 && bytes == nullptr) std::abort();
        // Touch every byte: they must all be initialised (MemorySanitizer) and inside the block.
        std::uint8_t sum = 0;
        for (int i = 0; i < stated; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        (void)sum;
    } else if (file->GetState() != Prelk::Eva::kEmFileStateFailed || file->GetData() != nullptr) {
        std::abort();
    }
    file->Release();
    return 0;
}
