// libFuzzer target for the container reader, entirely in memory: any bytes, taken as a file image
// with compression detection, must either load or fail cleanly; a load gives exactly the stated
// number of bytes, and inflating the same image in budgeted steps (as the file thread does) must
// end the same way with the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/em_emz.h"
#include "engine/em_file.h"

namespace {

using namespace Prelk::Eva;

constexpr std::uint32_t kFlags = kEmFileDetectCompression | kEmFileQuiet;

// Steps of the same image under a budget taken from the input, from 256 bytes to 32 KiB.
void StepAndCompare(EmFile& whole, const std::uint8_t* data, std::uint32_t length) {
    EmFile* stepped = EmFile::Create(nullptr, -1);
    if (stepped == nullptr) std::abort();
    const std::uint32_t budget = 256u << (length > 0 ? data[length - 1] % 8 : 0);
    if (stepped->OpenMemory("fuzz", data, length, kFlags)) {
        std::uint32_t processed = 0;
        int state = kEmFileStateOpened;
        do {
            state = stepped->Step(budget, &processed);
            if (processed > budget) std::abort();
        } while (state == kEmFileStateBusy);
    }
    const bool wholeLoaded = whole.GetState() == kEmFileStateComplete;
    const bool steppedLoaded = stepped->GetState() == kEmFileStateComplete;
    if (wholeLoaded != steppedLoaded) std::abort();
    if (wholeLoaded) {
        if (stepped->GetSize() != whole.GetSize()) std::abort();
        const auto size = static_cast<std::size_t>(whole.GetSize());
        if (size > 0 && std::memcmp(stepped->GetData(), whole.GetData(), size) != 0) std::abort();
    } else if (stepped->GetError() != whole.GetError() || stepped->GetData() != nullptr) {
        std::abort();
    }
    stepped->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    const auto length = static_cast<std::uint32_t>(size);

    // The header parser on its own, as the file object calls it.
    const std::uint32_t probe = length < kEmContainerProbeSize ? length : kEmContainerProbeSize;
    const EmContainerKind kind = EmDetectContainer(data, probe);
    std::uint32_t trailerAt = 0;
    const std::uint8_t* trailer =
        EmGzipTrailerOffset(length, &trailerAt) ? data + trailerAt : nullptr;
    EmContainerInfo info;
    if (EmParseContainerHeader(kind, data, probe, length, trailer, &info) &&
        static_cast<std::uint64_t>(info.size) >
            (static_cast<std::uint64_t>(info.endOffset - info.readOffset) + 1) * kEmDeflateMaxRatio)
        std::abort();  // a claim beyond the deflate bound must never pass

    EmFile* whole = EmFile::Create(nullptr, -1);
    if (whole == nullptr) std::abort();
    if (whole->LoadMemory("fuzz", data, length, kFlags, nullptr, 0)) {
        const int stated = whole->GetSize();
        const auto* bytes = static_cast<const volatile std::uint8_t*>(whole->GetData());
        if (stated > 0 && bytes == nullptr) std::abort();
        // Touch every byte: they must all be initialised (MemorySanitizer) and inside the block.
        std::uint8_t sum = 0;
        for (int i = 0; i < stated; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
        (void)sum;
    } else if (whole->GetState() != kEmFileStateFailed || whole->GetData() != nullptr) {
        std::abort();
    }
    StepAndCompare(*whole, data, length);
    whole->Release();
    return 0;
}
