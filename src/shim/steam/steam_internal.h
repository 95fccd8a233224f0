// Hooks between the Steam stand-in's start-up and its services; not part of the platform's
// interface.
#pragma once

namespace Prelk::Steam::Internal {

// Called by SteamAPI_Init when the client starts: removes the temporary files that writes cut
// off in an earlier run left in the remote storage.
void StartRemoteStorage();

}  // namespace Prelk::Steam::Internal
