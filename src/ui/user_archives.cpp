// Reference-counted mounting of the user content archives.
#include "ui/user_archives.h"

#include <iterator>

#include "engine/em_file_loader.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {

// Turns acquire and release calls into archive mounts in the engine's file loader. The exported
// functions pass their group to Acquire or Release, which share the groups table: Acquire stores
// the list built by Paths and mounts it, and Release unmounts from that stored list. Later flag
// archives are kept in a second list, which MountLaterUserFlagArchive fills and the last flag
// release empties. Nothing here takes a lock.
constexpr const char* kIconArchives[] = {"ui\\user_icon\\user_icon.eaf",
                                         "ui\\user_icon\\user_icon_dlc2.eaf",
                                         "ui\\user_icon\\user_icon_dlc4.eaf"};
// Below "ui\user_title\" + language code.
constexpr const char* kTitleArchives[] = {"\\user_title.eaf", "\\user_title_dlc2.eaf",
                                          "\\user_title_dlc4.eaf", "\\user_title_dlc4_patch.eaf"};
constexpr const char* kFlagArchive = "ui\\user_flag\\user_flag.eaf";
// Mounted one per flag miss, in this order.
constexpr const char* kLaterFlagArchives[] = {"ui\\user_flag\\user_flag_dlc4.eaf",
                                              "ui\\user_flag\\user_flag_dlc2.eaf"};
constexpr const char* kAreaArchive = "ui\\user_area\\user_area.eaf";
constexpr const char* kUpdateInfoArchive = "ui\\update_info\\user_update.eaf";

// The mounted list records the paths handed to the loader, whether or not such an archive exists,
// because Mount does not look at a result.
struct Group {
    int32_t count = 0;
    std::vector<std::string> mounted;
};

// Indexed by the enumerator's value, so a new UserArchiveGroup needs another entry here and a case
// in Paths.
Group groups[5];
std::vector<std::string> laterFlags;

Group& Of(UserArchiveGroup g) {
    return groups[static_cast<int32_t>(g)];
}

std::vector<std::string> Paths(UserArchiveGroup g) {
    switch (g) {
        case UserArchiveGroup::kIcon:
            return {std::begin(kIconArchives), std::end(kIconArchives)};
        case UserArchiveGroup::kTitle: {
            std::vector<std::string> out;
            const std::string folder = std::string("ui\\user_title\\") + GetUiLanguageCode();
            for (const char* a : kTitleArchives) out.push_back(folder + a);
            return out;
        }
        case UserArchiveGroup::kFlag:
            return {kFlagArchive};
        case UserArchiveGroup::kArea:
            return {kAreaArchive};
        case UserArchiveGroup::kUpdateInfo:
            return {kUpdateInfoArchive};
    }
    return {};
}

void Mount(const std::string& path) {
    Eva::EmFileLoader::GetInstance()->MountArchive(path.c_str(), nullptr);
}
void Unmount(const std::string& path) {
    Eva::EmFileLoader::GetInstance()->UnmountArchive(path.c_str());
}

void Acquire(UserArchiveGroup g) {
    Group& group = Of(g);
    if (group.count++ != 0) return;
    // The list is kept because title paths depend on the current language: titles acquired under
    // DUT must be unmounted from the DUT folder even if the language is ENG by then.
    group.mounted = Paths(g);
    for (const std::string& p : group.mounted) Mount(p);
}

void Release(UserArchiveGroup g) {
    Group& group = Of(g);
    // A release without an acquire must not take the count below 0: a later acquire would
    // then not mount.
    if (group.count == 0) return;
    // After two acquires the first release takes the count from 2 to 1 and stops here; the second
    // goes on to unmount.
    if (--group.count != 0) return;
    for (const std::string& p : group.mounted) Unmount(p);
    group.mounted.clear();
    // Emptying this list as well lets the next flag misses start again with the dlc4 archive.
    if (g == UserArchiveGroup::kFlag) {
        for (const std::string& p : laterFlags) Unmount(p);
        laterFlags.clear();
    }
}

}  // namespace

void AcquireUserIconArchives() {
    Acquire(UserArchiveGroup::kIcon);
}
void ReleaseUserIconArchives() {
    Release(UserArchiveGroup::kIcon);
}
void AcquireUserTitleArchives() {
    Acquire(UserArchiveGroup::kTitle);
}
void ReleaseUserTitleArchives() {
    Release(UserArchiveGroup::kTitle);
}
void AcquireUserFlagArchive() {
    Acquire(UserArchiveGroup::kFlag);
}
void ReleaseUserFlagArchive() {
    Release(UserArchiveGroup::kFlag);
}
void AcquireUserAreaArchive() {
    Acquire(UserArchiveGroup::kArea);
}
void ReleaseUserAreaArchive() {
    Release(UserArchiveGroup::kArea);
}
void AcquireUpdateInfoArchive() {
    Acquire(UserArchiveGroup::kUpdateInfo);
}
void ReleaseUpdateInfoArchive() {
    Release(UserArchiveGroup::kUpdateInfo);
}

// Mounts the first listed path that is not yet in laterFlags, then returns, so one call adds at
// most one archive; once both are known the loop ends without mounting. It leaves the group's
// count alone, so call it while the flag group is held.
void MountLaterUserFlagArchive() {
    for (const char* path : kLaterFlagArchives) {
        bool known = false;
        for (const std::string& p : laterFlags) known = known || p == path;
        if (known) continue;
        Mount(path);
        laterFlags.emplace_back(path);
        return;
    }
}

int32_t GetUserArchiveCount(UserArchiveGroup group) {
    return Of(group).count;
}

std::vector<std::string> GetMountedUserArchives(UserArchiveGroup group) {
    std::vector<std::string> out = Of(group).mounted;
    if (group == UserArchiveGroup::kFlag)
        out.insert(out.end(), laterFlags.begin(), laterFlags.end());
    return out;
}

}  // namespace Prelk::Game
