// Fixture of the file-object, signature and loader tests: a temporary working folder, fixture
// writers for plain, #EMZ and gzip files, and an installed (empty) asset sign list so that opens
// do not need a sign-list file.
#pragma once

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/em_emz_writer.h"
#include "engine/em_file_system.h"
#include "engine/em_signature.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva::Testing {

inline std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Deterministic bytes that compress moderately, like real data.
inline std::string PatternBytes(std::size_t size, std::uint32_t seed = 1) {
    std::string out(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<char>("abcdefgh01234567"[(x >> 24) & 15] + ((i / 64) & 1));
    }
    return out;
}

// Bytes the runtime library's heap has handed out and not taken back; every engine block comes
// from it. Under a sanitiser, which brings its own allocator, this stays flat (checks on it
// then pass without proving anything).
inline std::size_t HeapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's peak resident size in bytes, as the kernel counts it, and its reset to the
// current size; false or 0 where the kernel offers neither.
inline bool ResetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}
inline std::size_t PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        EmSetBaseFolder(nullptr);
        EmAssetSignList::SetForTesting({});
    }

    void TearDown() override {
        EmAssetSignList::ResetForTesting();
        EmSetAssetPublicKey(nullptr);
        EmSetBaseFolder(nullptr);
        workingFolder_.reset();
    }

    // `relative` uses '/' (host form); engine paths name the same file with '\'.
    void Write(const std::string& relative, const std::string& bytes) {
        dir_.Write(relative, bytes);
    }
    void WriteEmz(const std::string& relative, const std::string& bytes) {
        Write(relative, AsString(EmPackEmz(bytes.data(), bytes.size())));
    }
    void WriteGzip(const std::string& relative, const std::string& bytes,
                   const EmGzipOptions& options = {}) {
        Write(relative, AsString(EmPackGzip(bytes.data(), bytes.size(), options)));
    }
    std::string Read(const std::string& relative) { return dir_.Read(relative); }

    Prelk::Testing::TempDir dir_;

private:
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
};

}  // namespace Prelk::Eva::Testing
