// The entries of host folders, kept in memory while the folder stays unchanged. Resolving a path
// case-insensitively, and every file open that tries a search folder where the file is not,
// would otherwise read the whole folder again each time.
#pragma once

#include <cstddef>
#include <string>

namespace Prelk::Win {

// The entry of `folder` ("" is the working folder) whose name equals `name` ignoring ASCII
// case: the byte-smallest of several, so the choice does not depend on directory order. False
// when the folder cannot be read or holds no such entry.
//
// A listing is reused while the folder's identity and modification time are those it was read
// at. A folder changed so recently that a later change could leave the same time stamp is read
// again on each call until its time stamp is old enough to be trusted.
bool FindFolderEntryNoCase(const std::string& folder, const std::string& name, std::string& found);

// Listings held, and how many folder reads the cache has made since the process started (for
// tests).
size_t FolderListingCount();
size_t FolderListingReadCount();
// Forgets every listing.
void ClearFolderListings();

}  // namespace Prelk::Win
