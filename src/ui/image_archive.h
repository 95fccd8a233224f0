// Pictures that movies show inside their texts and lists by img:// name, taken from an "#EMB"
// container loaded apart from the movies: each picture is added to a file table under the name
// a table of ours gives its file, and the table is attached to the load options the owner
// creates its movies with. This holder keeps the command icons of the move lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/gfx_file_table.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::GameEvents {

inline constexpr const char* kCommandIconArchive = "ui\\command_list\\command_icon.emz";
inline constexpr uint32_t kImageArchiveFileFlags = 0x4000;
inline constexpr int32_t kCommandIconCount = 31;

// The img:// name of a command icon file ("cmd_236.dds" is "img://CMD_236"); "" for a file the
// table does not know.
const std::string& CommandIconName(const std::string& fileName);

class ImageArchive {
public:
    ImageArchive();
    ~ImageArchive();
    ImageArchive(const ImageArchive&) = delete;
    ImageArchive& operator=(const ImageArchive&) = delete;

    // Requests the command icon container unless a request exists.
    void LoadCommandIcons();
    // Polled until true: false while nothing was requested or the request is still on its way.
    // Once it has arrived, every picture goes into a new file table under its img:// name (a
    // file the table does not know under ""), the table is attached to the load options, and
    // the answer is true from then on. A container whose entries or names do not lie inside
    // it, and a request that failed, register nothing (said once): the movies then show their
    // texts without pictures, rather than never opening.
    bool RegisterCommandIcons();
    // Drops the request and marks the pictures unregistered; the load options keep the table
    // (and the table the bytes it points into) until pictures are registered again.
    void Release();
    // Takes container bytes as if the request had brought them (tests and the fuzz target);
    // registers at once, as RegisterCommandIcons does.
    bool AcceptCommandIcons(const uint8_t* data, size_t size);

    bool IsRegistered() const { return registered_ != 0; }
    bool HasRequest() const { return file_ != nullptr; }
    const GFx::LoadOptionsHandle& GetLoadOptions() const { return loadOptions_; }
    // The table last attached (null before the first registration).
    const GFx::FileTableHandle& GetFileTable() const { return table_; }
    // Bytes the table points into (null while nothing was registered from a container).
    const std::vector<uint8_t>* GetBytes() const { return bytes_.get(); }

private:
    void Register(const uint8_t* data, size_t size, const char* failure);
    void ReleaseFile();

    Eva::IEmFile* file_ = nullptr;
    GFx::LoadOptionsHandle loadOptions_;
    GFx::FileTableHandle table_;
    std::unique_ptr<const std::vector<uint8_t>> bytes_;
    int32_t registered_ = 0;
};

}  // namespace Prelk::GameEvents
