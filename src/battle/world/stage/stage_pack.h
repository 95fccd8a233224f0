// Lookups in the stage pack, the stage archive of named files ("#EMB"): a file by name or by
// index, with its data and size. Every lookup goes through the bundle view's bounds checks, so
// a faulty pack gives "not found", never a read outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Prelk::Game::Battle::Stage {

// The index of the file named `name` (ignoring case); -1 when the pack or the name is null, the
// name is empty, the pack has no name table or no file matches.
int32_t FindPackEntry(const void* pack, size_t packSize, const char* name);
// The data of the named file and its size; null and 0 when it is not found or has no data.
const uint8_t* GetPackEntry(const void* pack, size_t packSize, const char* name,
                            uint32_t* size = nullptr);
// The data and size of file `index`; null and 0 for an index outside the pack or an entry
// without data.
const uint8_t* GetPackEntryAt(const void* pack, size_t packSize, int32_t index,
                              uint32_t* size = nullptr);

}  // namespace Prelk::Game::Battle::Stage
