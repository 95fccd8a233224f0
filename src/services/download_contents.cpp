// Content registries and their manifest and content-list parsers.
#include "services/download_contents.h"

#include "engine/em_split_string.h"
#include "services/platform_host.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Prelk::CsSys {

namespace {

// Splits a text into its lines, leaving out empty ones and those whose first two characters are
// "//"; a comment after leading blanks is kept as a line. The length bounds the copy, so the text
// needs no terminator, and a length of zero or less gives no lines.
std::vector<std::string> Lines(const char* text, int32_t length) {
    std::vector<std::string> lines;
    std::vector<std::string> pieces;
    const std::string whole(text, static_cast<size_t>(length > 0 ? length : 0));
    Eva::EmSplitString(pieces, whole.c_str(), "\r\n");
    for (std::string& line : pieces) {
        if (line.empty() || line.compare(0, 2, "//") == 0) continue;
        lines.push_back(std::move(line));
    }
    return lines;
}

// A base-10 integer filling the whole text, without overflow.
bool ParseNumber(const std::string& text, int32_t* out) {
    // On an empty text strtol stops at the terminator straight away, so the test below would
    // accept it as 0.
    if (text.empty()) return false;
    // strtol leaves errno alone on success; an ERANGE left by an earlier call would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, 2147483648 raises no ERANGE and only the comparison with INT32_MAX
    // refuses it.
    if (errno == ERANGE || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Cuts the value to 63 characters and always terminates it. Taking the array by reference keeps
// sizeof at 64 instead of the size of a pointer.
void CopyField(char (&field)[ManifestRecord::kEntryBytes], const std::string& value) {
    std::snprintf(field, sizeof field, "%s", value.c_str());
}

}  // namespace

DownloadContents* DownloadContents::Create() {
    return new DownloadContents;
}

OfflineContents_Win32* OfflineContents_Win32::Create() {
    return new OfflineContents_Win32;
}

// Ends an object made with new, as Create does; the caller's pointer is dead afterwards.
void DownloadContents::Release() {
    delete this;
}

// Sets all 528 bits of both sets, because a query on set 0 needs the matching bit of set 1 too.
void DownloadContents::Start() {
    sets_[0].set();
    sets_[1].set();
    state_ = kRegistryReady;
}

// Leaves state_ as it is, so a ready registry stays ready with nothing in it.
void DownloadContents::ClearAll() {
    sets_[0].reset();
    sets_[1].reset();
}

// Set 1 answers from its own bit, while set 0 also needs the data bit: enabled content without
// data counts as unavailable. Callers check the ranges first, since bitset::test throws on a
// position past the end.
int32_t DownloadContents::Available(int32_t set, int32_t bit) {
    if (set == 1) return sets_[1].test(static_cast<size_t>(bit)) ? 1 : 0;
    return sets_[0].test(static_cast<size_t>(bit)) && sets_[1].test(static_cast<size_t>(bit)) ? 1 : 0;
}

// Indexes sets_ unchecked, so the public setters must refuse a bad set before calling it.
bool DownloadContents::SetBit(int32_t set, int32_t bit, int32_t value) {
    sets_[set].set(static_cast<size_t>(bit), value != 0);
    return true;
}

// Each group takes 44 consecutive bits, one per fighter: fighter 5 in group 2 is bit 5 + 44 * 2 =
// 93. The highest, fighter 43 in group 7, is 351, just below the colour packs.
int32_t DownloadContents::IsCostumeAvailable(int32_t set, int32_t fighter, int32_t group) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount || group < 0 ||
        group >= kCostumeGroupCount) {
        return 0;
    }
    return Available(set, fighter + kContentFighterCount * group);
}

int32_t DownloadContents::IsCharacterAvailable(int32_t set, int32_t fighter) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount) return 0;
    return Available(set, fighter + kExtraCharacterOffset);
}

// Packs follow from bit 352 in blocks of 44; fighter 43 in pack 3 gives 43 + 352 + 132 = 527, the
// last bit of the set.
int32_t DownloadContents::IsColorPackAvailable(int32_t set, int32_t fighter, int32_t pack) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount || pack < 0 ||
        pack >= kColorPackCount) {
        return 0;
    }
    return Available(set, fighter + kColorPackOffset + kContentFighterCount * pack);
}

// The result tells whether the indexes were in range, not whether the bit changed; a value of 0
// clears the bit.
bool DownloadContents::SetCostume(int32_t set, int32_t fighter, int32_t group, int32_t value) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount || group < 0 ||
        group >= kCostumeGroupCount) {
        return false;
    }
    return SetBit(set, fighter + kContentFighterCount * group, value);
}

bool DownloadContents::SetCharacter(int32_t set, int32_t fighter, int32_t value) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount) return false;
    return SetBit(set, fighter + kExtraCharacterOffset, value);
}

bool DownloadContents::SetColorPack(int32_t set, int32_t fighter, int32_t pack, int32_t value) {
    if (set < 0 || set > 1 || fighter < 0 || fighter >= kContentFighterCount || pack < 0 ||
        pack >= kColorPackCount) {
        return false;
    }
    return SetBit(set, fighter + kColorPackOffset + kContentFighterCount * pack, value);
}

// Fills the record line by line and never resets it, so a refused manifest can leave earlier
// fields stored, and a reused record goes on counting paths and archives from where it stood.
bool DownloadContents::ParseManifest(ManifestRecord* record, const char* text, int32_t length) {
    if (record == nullptr || text == nullptr) return false;
    for (const std::string& line : Lines(text, length)) {
        std::vector<std::string> pieces;
        Eva::EmSplitString(pieces, line.c_str(), "= \",{}");
        // A line with fewer than two pieces is passed over without failing the manifest.
        if (pieces.size() < 2) continue;
        const std::string& key = pieces[0];
        const std::string& value = pieces[1];
        if (key == "version") {
            record->version = std::atoi(value.c_str());
        } else if (key == "index") {
            record->index = std::atoi(value.c_str());
        } else if (key == "priority") {
            record->priority = std::atoi(value.c_str());
        } else if (key == "path") {
            // Entries beyond the tenth are dropped, and the parse still succeeds.
            if (record->pathCount < ManifestRecord::kMaxEntries) {
                CopyField(record->paths[record->pathCount++], value);
            }
        } else if (key == "archive") {
            if (record->archiveCount < ManifestRecord::kMaxEntries) {
                CopyField(record->archives[record->archiveCount++], value);
            }
        } else {
            return false;
        }
    }
    // A missing version stays 0 in a fresh record and is refused, while a missing index stays 0
    // and passes.
    return record->version >= 1 && record->version <= 5 && record->index >= 0;
}

bool DownloadContents::ParseContentList(const char* text, int32_t length) {
    if (text == nullptr) return false;
    const std::vector<std::string> lines = Lines(text, length);
    if (lines.empty()) return false;
    IPlatformHost& host = GetPlatformHost();
    bool answer = true;
    for (const std::string& line : lines) {
        std::vector<std::string> p;
        Eva::EmSplitString(p, line.c_str(), ",\"");
        const std::string& key = p[0];
        // Only -1 is turned away here. The host's -2 for random markers goes through and is
        // refused by the setters, which reject negative fighters.
        auto fighterOf = [&](int32_t* fighter) {
            if (p.size() < 2) return false;
            *fighter = host.FindFighterByCode(p[1]);
            return *fighter != -1;
        };
        bool ok = false;
        int32_t fighter = -1;
        int32_t number = 0;
        if (key == "COS" || key == "EXCOSDATA" || key == "EXCOSFLAG" || key == "EXCOSDATA_RD2" ||
            key == "EXCOSFLAG_RD2") {
            // The size test comes first because p[2] is read after it. Costume numbers start at 1
            // in the list: "COS,AAA,1" means group 0, and 9 becomes group 8, which SetCostume
            // refuses.
            if (p.size() >= 3 && fighterOf(&fighter) && ParseNumber(p[2], &number) && number - 1 >= 0) {
                const int32_t group = number - 1;
                if (key == "COS") {
                    ok = SetCostume(0, fighter, group, 1) && SetCostume(1, fighter, group, 1);
                } else if (key == "EXCOSDATA" || key == "EXCOSDATA_RD2") {
                    ok = SetCostume(1, fighter, group, 1);
                } else if (key == "EXCOSFLAG_RD2") {
                    ok = SetCostume(0, fighter, group, 1);
                } else if (host.GetContentSelectionFlag(1) != 0) {
                    // With the selection flag set, this one line also marks the data as present,
                    // so the costume is available without an EXCOSDATA line.
                    ok = SetCostume(1, fighter, group, 1) && SetCostume(0, fighter, group, 1);
                } else {
                    ok = SetCostume(0, fighter, group, 1);
                }
            }
        } else if (key == "EXCHARADATA" || key == "EXCHARAFLAG") {
            if (p.size() >= 2 && fighterOf(&fighter)) {
                ok = SetCharacter(key == "EXCHARADATA" ? 1 : 0, fighter, 1);
            }
        } else if (key == "COLPACKDATA" || key == "COLPACKFLAG") {
            // Pack numbers start at 0, unlike costume numbers; SetColorPack refuses 4 and above.
            if (p.size() >= 3 && fighterOf(&fighter) && ParseNumber(p[2], &number) && number >= 0) {
                ok = SetColorPack(key == "COLPACKDATA" ? 1 : 0, fighter, number, 1);
            }
        }
        // An unknown key or a bad line fails the answer, but the lines after it are still applied
        // and bits already set stay set.
        if (!ok) answer = false;
    }
    return answer;
}

}  // namespace Prelk::CsSys
