// The prioritised list of search folders in which the file system looks for every file.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "engine/em_file_path_list.h"

namespace Prelk {

// Folders are walked by category (highest first), then by order value (highest first); equal
// entries keep the order in which they were added. Folder texts compare byte for byte.
class ResourcePathList final : public Eva::IEmFilePathList {
public:
    static constexpr std::uint16_t kCategoryCount = 9;

    // Ignored for category 9 or more, an empty folder, or a folder already listed (in any
    // category): the first addition of a folder decides its place.
    void Add(std::uint16_t category, const char* folder, std::int16_t order);
    void RemoveCategory(std::uint16_t category);

    const char* First() override;
    const char* Next() override;

private:
    struct Entry {
        std::uint16_t category;
        std::string folder;
        std::int16_t order;
    };
    std::list<Entry> entries_;
    std::list<Entry>::iterator cursor_ = entries_.end();
};

}  // namespace Prelk
