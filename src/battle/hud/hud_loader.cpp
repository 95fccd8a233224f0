/*
 * Turns load requests into sprite layouts, texture lists and mounted comment archives, held as
 * shared pointers in packages_. The load calls sweep over package numbers and pass them to
 * LoadRow, which drops rows whose resident flag does not match, builds a path from table, language
 * and fighter, and registers the resource. ReleaseRow gives a part back by resetting its pointer.
 * IsLoaded and GetError poll what packages_ holds at that moment. Language source, archive hooks
 * and live mounts are shared by all Loader objects, while the packages belong to one.
 */
#include "battle/hud/hud_loader.h"

#include <atomic>
#include <cstdio>
#include <map>

#include "battle/resource/hud_resource.h"
#include "battle/resource/resource_manager.h"
#include "data/tables/fighter_table.h"
#include "engine/em_file_loader.h"

namespace Prelk::Game::Battle::Hud {

namespace {

constexpr int32_t kFighterCodeCount = 44;
// Comment ids form adjacent half-open ranges, so moving one bound resizes two of them. This bound
// has to match kFighterCodeCount: were the count lower, the ids in between would get an empty
// name.
constexpr int32_t kFirstRandomComment = 44;
constexpr int32_t kFirstSpecialComment = 55;
constexpr int32_t kCommentIdEnd = 59;
constexpr int32_t kSubtitlePackages[2] = {17, 18};
// The per-side packages of a side: chara, uc, comment, subtitle.
constexpr int32_t kSidePackages[2][4] = {{11, 13, 15, 17}, {12, 14, 16, 18}};

struct TableRow {
    const char* name;
    bool layoutResident;
    bool textureLocalised;
    bool textureResident;
};
// The index is the package number. From 11 on, two neighbouring rows share a name and differ only
// by side, and kSidePackages, IsComment, IsSubtitle and LoadRow's test for 11 depend on this
// order.
constexpr TableRow kTable[kPackageCount] = {
    {"cockpit", false, false, false},
    {"notice", true, false, true},
    {"announce", true, false, true},
    {"cursor", true, false, true},
    {"result", true, false, true},
    {"continue", true, false, true},
    {"cockpit_text", true, true, false},
    {"cursor_text", true, true, false},
    {"result_text", true, true, false},
    {"training", false, true, false},
    {"announce_tu3", false, false, false},
    {"chara", true, true, false},
    {"chara", true, true, false},
    {"uc", true, true, false},
    {"uc", true, true, false},
    {"comment", true, true, false},
    {"comment", true, true, false},
    {"subtitle", true, true, false},
    {"subtitle", true, true, false},
};

// Read again for each localised row, so a changed language shows in the next load and leaves
// loaded packages as they are.
std::atomic<const char* (*)()> languageSource{nullptr};

void MountWithFileLoader(const char* path) {
    if (Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance())
        loader->MountArchive(path, nullptr);
}
void UnmountWithFileLoader(const char* path) {
    if (Eva::EmFileLoader* loader = Eva::EmFileLoader::GetInstance()) loader->UnmountArchive(path);
}
std::atomic<Loader::ArchiveHook> mountHook{&MountWithFileLoader};
std::atomic<Loader::ArchiveHook> unmountHook{&UnmountWithFileLoader};

const char* LanguageCode() {
    const char* (*source)() = languageSource.load();
    const char* code = source != nullptr ? source() : nullptr;
    return code != nullptr ? code : "ENG";
}

// Only roster fighters name a folder (the random pick's code names none).
const char* RosterCode(int32_t fighter) {
    // The upper bound is exclusive: 43 is the last code, while 44 and negative values such as -1
    // and -2 give null.
    return fighter >= 0 && fighter < kFighterCodeCount ? GetFighterCode(fighter) : nullptr;
}

bool IsSubtitle(int32_t package) {
    return package == kSubtitlePackages[0] || package == kSubtitlePackages[1];
}
bool IsComment(int32_t package) {
    return package == 15 || package == 16;
}

std::string TwoDigits(int32_t value) {
    // Sixteen bytes hold the longest int32_t, eleven characters with its sign, and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The file loader mounts a path once, so both sides of a mirror match share one mount, which
// is unmounted when the last of them lets go.
std::shared_ptr<void> MountShared(const std::string& path) {
    // Weak pointers keep the table from holding a mount open by itself. An expired entry stays and
    // is overwritten by the next mount of that path. The table has no lock, so calls must not
    // overlap.
    static std::map<std::string, std::weak_ptr<void>> mounts;
    if (std::shared_ptr<void> held = mounts[path].lock()) return held;
    mountHook.load()(path.c_str());
    // The handle owns a heap copy of the path so that the deleter knows what to unmount. The hook
    // is looked up at that moment, so an archive goes to the unmount hook set then, not to the one
    // set when it was mounted.
    std::shared_ptr<void> held(new std::string(path), [](void* p) {
        auto* mounted = static_cast<std::string*>(p);
        unmountHook.load()(mounted->c_str());
        delete mounted;
    });
    mounts[path] = held;
    return held;
}

template <class T>
std::shared_ptr<T> Register(T* resource) {
    ResourceManager::GetInstance()->Add(resource);
    // The deleter calls Release instead of delete, so dropping the last pointer hands the resource
    // back through its own release.
    return std::shared_ptr<T>(resource, [](T* r) { r->Release(); });
}

}  // namespace

PackageRow GetPackageRow(int32_t package, int32_t part) {
    if (package < 0 || package >= kPackageCount || (part != kPartLayout && part != kPartTexture))
        return {};
    const TableRow& row = kTable[package];
    // Layouts are never localised. For package 6 the layout row is {"cockpit_text", false, true}
    // and the texture row {"cockpit_text", true, false}.
    if (part == kPartLayout) return {row.name, false, row.layoutResident};
    return {row.name, row.textureLocalised, row.textureResident};
}

std::string GetCommentName(int32_t comment) {
    // Negative ids come in here too and get an empty name, because RosterCode returns null for
    // them.
    if (comment < kFirstRandomComment) {
        const char* code = RosterCode(comment);
        return code != nullptr ? code : "";
    }
    // Numbers restart at 0 in each range: 46 - 44 gives "RND_02", and 57 - 55 gives "SPC_02"
    // below.
    if (comment < kFirstSpecialComment) return "RND_" + TwoDigits(comment - kFirstRandomComment);
    if (comment < kCommentIdEnd) return "SPC_" + TwoDigits(comment - kFirstSpecialComment);
    return "";
}

Loader* Loader::GetInstance() {
    static Loader instance;
    return &instance;
}

void Loader::SetLanguageCodeSource(const char* (*source)()) {
    languageSource.store(source);
}

void Loader::SetArchiveHooks(ArchiveHook mount, ArchiveHook unmount) {
    mountHook.store(mount != nullptr ? mount : &MountWithFileLoader);
    unmountHook.store(unmount != nullptr ? unmount : &UnmountWithFileLoader);
}

// The resident argument is a filter, which lets callers sweep over whole ranges: LoadResident also
// passes package 11's texture, and the call returns because that row is per battle.
void Loader::LoadRow(int32_t package, int32_t part, int32_t fighter, int32_t comment,
                     bool resident) {
    const PackageRow row = GetPackageRow(package, part);
    // An empty name means a package or part outside the table, so this test also guards the index
    // into packages_ below.
    if (row.name[0] == '\0' || row.resident != resident) return;
    const std::string common = "battle\\hud\\CMN\\";
    const std::string folder =
        row.localised ? std::string("battle\\hud\\") + LanguageCode() + "\\" : common;
    // Fighter packages come only with a fighter that has a code; the loader's callers map a
    // missing fighter to fighter 0 first.
    const char* code = RosterCode(fighter);
    std::string layout, texture, archive;
    if (part == kPartLayout) {
        // Subtitles have no layout file. Their Sprites pointer stays null, and CreateFactory
        // yields nothing for 17 and 18.
        if (!IsSubtitle(package)) layout = common + row.name + ".ems.emz";
    } else if (package >= 11) {
        if (code == nullptr) return;
        const std::string own = folder + code + "\\";
        if (IsComment(package)) {
            archive = own + "comment.eaf";
            // With language "ENG", fighter 0 and comment 46 this is battle\hud\ENG\, the code of
            // fighter 0, then \RND_02.tex.emz.
            texture = own + GetCommentName(comment) + ".tex.emz";
        } else {
            texture = own + row.name + ".tex.emz";
        }
    } else {
        texture = folder + row.name + ".tex.emz";
    }
    const uint32_t flags = resident ? kHudResidentFileFlags : kHudBattleFileFlags;
    Package& entry = packages_[package];
    // The mount comes before the texture request. On a reload of the same path the old handle is
    // still held here, so MountShared returns it and nothing is remounted.
    if (!archive.empty()) entry.Archive = MountShared(archive);
    if (!layout.empty()) entry.Sprites = Register(SpriteResource::Create(layout.c_str(), flags));
    if (!texture.empty())
        entry.Textures = Register(TextureResource::Create(texture.c_str(), flags));
    // Both parts of a package write these, so the last row loaded wins. ReleaseRow leaves them
    // unchanged.
    entry.Fighter = fighter;
    entry.Comment = comment;
}

void Loader::ReleaseRow(int32_t package, int32_t part) {
    Package& entry = packages_[package];
    if (part == kPartLayout) {
        entry.Sprites.reset();
        return;
    }
    // The texture goes before the archive handle, the reverse of the load order.
    entry.Textures.reset();
    if (IsComment(package)) entry.Archive.reset();
}

void Loader::LoadResident() {
    // Fighter and comment can be 0 because no resident row builds a fighter path: the resident
    // textures are packages 1 to 5.
    for (int32_t part : {kPartLayout, kPartTexture})
        for (int32_t package = 0; package < kPackageCount; ++package)
            LoadRow(package, part, 0, 0, true);
}

void Loader::UnloadResident() {
    for (int32_t package = 0; package < kPackageCount; ++package)
        for (int32_t part : {kPartLayout, kPartTexture})
            if (GetPackageRow(package, part).resident) ReleaseRow(package, part);
}

void Loader::Acquire(const LoadRequest& request) {
    if (request.Kind == kLoadCommon) {
        for (int32_t part : {kPartLayout, kPartTexture})
            for (int32_t package = 0; package <= 10; ++package) LoadRow(package, part, 0, 0, false);
        for (int32_t package : {11, 13, 15, 17, 12, 14, 16, 18})
            LoadRow(package, kPartLayout, 0, 0, false);
        return;
    }
    if (request.Kind != kLoadAll || request.Setup == nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        const BattlePlayerSetup& player = request.Setup->Players[side];
        // Fighter and comment fall back together: fighter -1 with comment 50 loads fighter 0 with
        // comment 0, not comment 50.
        const bool known = RosterCode(player.Fighter) != nullptr;
        const int32_t fighter = known ? player.Fighter : 0;
        const int32_t comment = known ? player.Selection4 : 0;
        for (int32_t package : kSidePackages[side])
            LoadRow(package, kPartTexture, fighter, comment, false);
    }
}

void Loader::Release(const LoadRequest& request) {
    if (request.Kind == kLoadCommon) {
        for (int32_t package = 0; package < kPackageCount; ++package)
            for (int32_t part : {kPartLayout, kPartTexture})
                if ((package <= 10 || part == kPartLayout) &&
                    !GetPackageRow(package, part).resident)
                    ReleaseRow(package, part);
        return;
    }
    // Setup is not read here: the textures of both sides go, whichever fighters they were loaded
    // for.
    if (request.Kind != kLoadAll) return;
    for (int32_t package = 11; package < kPackageCount; ++package)
        if (!GetPackageRow(package, kPartTexture).resident) ReleaseRow(package, kPartTexture);
}

// Resident rows survive this, and Finalize, which calls it. UnloadResident drops exactly the other
// half of the table.
void Loader::ReleaseAll() {
    for (int32_t package = 0; package < kPackageCount; ++package)
        for (int32_t part : {kPartLayout, kPartTexture})
            if (!GetPackageRow(package, part).resident) ReleaseRow(package, part);
}

bool Loader::IsLoaded(const LoadRequest&) {
    for (const Package& entry : packages_) {
        // A part that is not held counts as loaded, so an empty loader answers true.
        if (entry.Sprites && !entry.Sprites->IsReady()) return false;
        if (entry.Textures && !entry.Textures->IsReady()) return false;
    }
    return true;
}

int32_t Loader::GetError(const LoadRequest&) {
    for (const Package& entry : packages_) {
        if (entry.Sprites && entry.Sprites->IsError()) return 1;
        if (entry.Textures && entry.Textures->IsError()) return 1;
    }
    return 0;
}

const Package& Loader::GetPackage(int32_t index) const {
    static const Package empty;
    return index >= 0 && index < kPackageCount ? packages_[index] : empty;
}

void Loader::CreateFactory(std::shared_ptr<Sprite::Factory>* out, int32_t index) const {
    if (out == nullptr) return;
    const Package& entry = GetPackage(index);
    // Readiness is not checked, so the factory may exist before its files have arrived. Otherwise
    // the caller's old factory is cleared.
    if (entry.Sprites && entry.Textures)
        *out = std::make_shared<Sprite::Factory>(entry.Sprites, entry.Textures);
    else
        out->reset();
}

}  // namespace Prelk::Game::Battle::Hud
