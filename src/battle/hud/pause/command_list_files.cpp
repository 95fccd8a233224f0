// The move list's files by edition.
#include "battle/hud/pause/command_list_files.h"

#include <cctype>

#include "data/tables/fighter_table.h"

namespace Prelk::Game::Pause {

namespace {

constexpr const char* kListArchive = "ui\\command_list\\command_list.emz";
constexpr const char* kPreviousArchive = "ui\\command_list\\command_list_tu03_pc.emz";
constexpr const char* kLatestArchive = "ui\\command_list\\command_list_tu04_pc.emz";
constexpr const char* kLatestOldArchive = "ui\\command_list\\command_list_tu04_pc_old.emz";

}  // namespace

const char* EditionSuffix(const CommandListEdition& edition) {
    // The trial is tested first, so a trial of set 0 gets "_xkvvii" even with the latest edition
    // on; with set 1 the same options fall through to "_vrim".
    if (edition.trial && edition.trialSet == 0) return "_xkvvii";
    if (edition.latest) return "_vrim";
    return "";
}

std::string CommandListFileName(int32_t fighter, const CommandListEdition& edition) {
    // The range is tested before the lookup, so -1 and 44 never index the table; they end in ""
    // just as a null code does.
    const char* code = fighter >= 0 && fighter < kFighterCount ? GetFighterCode(fighter) : nullptr;
    if (code == nullptr) return std::string();
    std::string name = "command_list_";
    // The unsigned cast keeps tolower defined for a char with a negative value.
    for (const char* c = code; *c != '\0'; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name + EditionSuffix(edition) + ".m4s";
}

CommandListArchives ChooseCommandListArchives(const CommandListEdition& edition) {
    // With both editions on, the latest wins. In a trial only set 1 keeps the latest movie; sets 0
    // and 2 read both movie and images from the old archive.
    if (edition.latest) {
        if (edition.trial && edition.trialSet != 1) return {kLatestOldArchive, kLatestOldArchive};
        return {kLatestArchive, kLatestOldArchive};
    }
    if (edition.previous) {
        if (edition.trial && edition.trialSet == 0) return {kLatestOldArchive, kLatestOldArchive};
        return {kPreviousArchive, kListArchive};
    }
    return {kListArchive, nullptr};
}

}  // namespace Prelk::Game::Pause
