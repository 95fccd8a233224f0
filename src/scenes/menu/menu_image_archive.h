// A picture archive a menu movie shows ("#EMB" of DDS pictures): requested from the file
// thread, checked whole when it arrives and kept as bytes the movie's pictures point into. A
// request that fails, or bytes the checks refuse, is a failed archive; the owner says so once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Prelk::Eva {
class IEmFile;
class EmTextureList;
}  // namespace Prelk::Eva

namespace Prelk::Game {

// Requested like the movies' own files (compression detected).
inline constexpr uint32_t kMenuImageFileFlags = 0x4000;

// Whether the bytes are a picture archive the menus can show: an "#EMB" whose entries (data and
// names, where it has a name table) all lie inside it and whose first entry holds a picture.
bool CheckMenuImageArchive(const uint8_t* data, size_t size);
// The first picture's bytes of an archive that passed the check.
bool GetFirstMenuImage(const uint8_t* data, size_t size, const uint8_t** image, uint32_t* bytes);
// The archive's pictures as textures, for an archive that passed the check; null when the
// texture reader refuses one of them. The list points into the bytes.
Eva::EmTextureList* MakeMenuImageTextures(const uint8_t* data, size_t size);

class MenuImageArchive {
public:
    MenuImageArchive() = default;
    ~MenuImageArchive();
    MenuImageArchive(const MenuImageArchive&) = delete;
    MenuImageArchive& operator=(const MenuImageArchive&) = delete;

    // Starts the request (dropping an earlier one); a request the loader refuses has failed.
    void Request(const std::string& path);
    // Takes bytes as if they had arrived (tests and the fuzz target); false when refused.
    bool Accept(const uint8_t* data, size_t size);
    // Main thread: takes the bytes once the request completed. True once settled (arrived and
    // accepted, or failed).
    bool Poll();
    bool IsLoaded() const { return bytes_ != nullptr; }
    bool HasFailed() const { return failed_; }
    void Release();

    const std::string& GetPath() const { return path_; }
    // The accepted bytes, shared with whoever points into them; null until then.
    std::shared_ptr<const std::vector<uint8_t>> GetBytes() const { return bytes_; }

private:
    void Fail();

    std::string path_;
    Eva::IEmFile* file_ = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    bool failed_ = false;
};

}  // namespace Prelk::Game
