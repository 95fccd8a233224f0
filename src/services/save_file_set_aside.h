// Save files a load could not use are kept, never deleted: before a later save can replace one,
// its bytes are copied aside under a name of their own in the same storage ("<name>.damaged",
// then "<name>.damaged-2" ...), or a folder found in its place (or a file too large for the
// storage to read) is moved aside on the disk.
#pragma once

#include <string>

namespace Prelk::Steam {
class ISteamRemoteStorage;
}

namespace Prelk::CsSys {

// Sets aside the cloud file `name`, whose host path is `hostPath` (the host path of a name is
// `hostPath` with the same ending added). Returns the host path it was set aside to, "" when
// nothing could be. A copy already set aside with the same bytes is used again.
std::string SetAsideSaveFile(Steam::ISteamRemoteStorage* storage, const std::string& name,
                             const std::string& hostPath);

}  // namespace Prelk::CsSys
