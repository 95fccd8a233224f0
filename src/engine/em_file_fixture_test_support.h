// Test fixture shared by the file-layer tests: a temporary working folder, an archive list
// registered with the file system, and helpers that write files and archives into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/em_archive.h"
#include "engine/em_archive_writer.h"
#include "engine/em_file_system.h"
#include "shim/win/debug_output.h"
#include "testsupport/temp_dir.h"

namespace Prelk::Eva::Testing {

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_.emplace(dir_.Path());
        archives_ = std::make_unique<EmArchiveList>(100);
        EmSetArchiveList(archives_.get());
        EmSetBaseFolder(nullptr);
    }

    void TearDown() override {
        EmSetFilePathList(nullptr);
        EmSetArchiveList(nullptr);
        archives_.reset();
        EmSetBaseFolder(nullptr);
        workingFolder_.reset();
    }

    void WriteFile(const std::string& relative, const std::string& bytes) {
        dir_.Write(relative, bytes);
    }

    void WriteArchive(const std::string& relative, const std::vector<EmArchiveSource>& entries) {
        std::string image;
        std::string error;
        ASSERT_TRUE(EmArchiveBuild(entries, image, &error)) << error;
        dir_.Write(relative, image);
    }

    // Opens and reads a whole file through the file system; "<error N>" when it fails.
    static std::string ReadAll(const char* path, std::string* resolved = nullptr, int flags = 0) {
        char out[kEmPathCapacity] = {};
        std::unique_ptr<IEmFileStream> s(EmFileOpen(path, kEmFileOpenRead, flags, out));
        if (resolved != nullptr) *resolved = out;
        if (!s) return "<null>";
        if (s->HasError()) return "<error " + std::to_string(s->GetError()) + ">";
        std::string bytes(s->GetSize(), '\0');
        std::uint32_t n = s->GetSize();
        if (n > 0 && (!s->Read(bytes.data(), &n) || n != bytes.size())) return "<read failed>";
        return bytes;
    }

    // Collects the debugger output while it lives.
    class CapturedLog {
    public:
        CapturedLog() {
            previous_ = Win::SetDebugOutputHook([this](const std::string& text) { text_ += text; });
        }
        ~CapturedLog() { Win::SetDebugOutputHook(previous_); }
        const std::string& Text() const { return text_; }

    private:
        std::string text_;
        Win::DebugOutputHook previous_;
    };

    Prelk::Testing::TempDir dir_;
    std::unique_ptr<EmArchiveList> archives_;

private:
    std::optional<Prelk::Testing::ScopedWorkingFolder> workingFolder_;
};

// A path list with a fixed folder order, for tests below the application layer.
class FixedPathList final : public IEmFilePathList {
public:
    explicit FixedPathList(std::vector<std::string> folders) : folders_(std::move(folders)) {}
    const char* First() override {
        index_ = 0;
        return Current();
    }
    const char* Next() override {
        if (index_ < folders_.size()) ++index_;
        return Current();
    }

private:
    const char* Current() const {
        return index_ < folders_.size() ? folders_[index_].c_str() : nullptr;
    }
    std::vector<std::string> folders_;
    size_t index_ = 0;
};

}  // namespace Prelk::Eva::Testing
