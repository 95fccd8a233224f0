// Fixture of the file-object, signature and loader tests: a temporary working folder, fixture
// writers for plain, #EMZ and gzip files, and an installed (empty) asset sign list so that opens
// do not need a sign-list file.
#pragma once

#include <optional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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
    void Write(const std::string& relative, const std::string& bytes) { dir_.Write(relative, bytes); }
    void WriteEmz(const std::string& relative, const std::string& bytes) {
        Write(relative, AsString(EmPackEmz(bytes.data(), bytes.size())));
    }
    void WriteGzip(const std::string& relative, const std::string& bytes, const EmGzipOptions& options = {}) {
        Write(relative, AsString(EmPackGzip(bytes.data(), bytes.size(), options)));
    }
    std::string Read(const std::string& relative) { return dir_.Read(relative); }

    Prelk::Testing::TempDir dir_;

private:
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
};

}  // namespace Prelk::Eva::Testing
