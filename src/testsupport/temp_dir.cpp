// Temporary folders and HOME redirection for tests.
#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Prelk::Testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prelk-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters in place, so it needs a writable
    // buffer, and path_ is taken only after it has succeeded.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string TempDir::Read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    // A file that could not be opened inserts nothing, so it reads as an empty string.
    s << in.rdbuf();
    return s.str();
}

ScopedHome::ScopedHome(const std::filesystem::path& home)
    : saved_{
          {"HOME", {}}, {"XDG_DOCUMENTS_DIR", {}}, {"XDG_DATA_HOME", {}}, {"XDG_RUNTIME_DIR", {}}} {
    for (Saved& s : saved_) {
        // The value is copied because a later setenv may invalidate getenv's pointer. An unset
        // variable stays without a value, distinct from one set to empty, so the destructor knows
        // to unset it again.
        if (const char* v = std::getenv(s.name)) s.value = v;
    }
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("XDG_DATA_HOME");
    // The single-instance lock too, so that games of tests running side by side never meet.
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
}

ScopedHome::~ScopedHome() {
    for (const Saved& s : saved_) {
        if (s.value)
            setenv(s.name, s.value->c_str(), 1);
        else
            unsetenv(s.name);
    }
}

}  // namespace Prelk::Testing
