// The archives that hold the player titles, icons, flags and areas and the update-information
// pictures. Each group has one reference count for the whole process: the first acquire mounts
// the group's archives in order, the last release unmounts exactly the paths it mounted, so a
// release followed by an acquire mounts the group afresh (for example after the content folders
// changed). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prelk::Game {

enum class UserArchiveGroup : int32_t { kIcon, kTitle, kFlag, kArea, kUpdateInfo };

void AcquireUserIconArchives();
void ReleaseUserIconArchives();
// The title archives are those of the language selected at the acquire.
void AcquireUserTitleArchives();
void ReleaseUserTitleArchives();
// The flag release also unmounts the later flag archives mounted since.
void AcquireUserFlagArchive();
void ReleaseUserFlagArchive();
void AcquireUserAreaArchive();
void ReleaseUserAreaArchive();
void AcquireUpdateInfoArchive();
void ReleaseUpdateInfoArchive();

// A flag that is not cached mounts the next later flag archive: the first miss the latest
// edition's, the second the one before it; later misses mount nothing.
void MountLaterUserFlagArchive();

// For inspection: the group's count and the paths it holds mounted now (the later flag
// archives after the flag group's own).
int32_t GetUserArchiveCount(UserArchiveGroup group);
std::vector<std::string> GetMountedUserArchives(UserArchiveGroup group);

}  // namespace Prelk::Game
