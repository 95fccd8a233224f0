/*
 * A switch over the version picks one string literal from a fixed set, and where a version changed
 * only some fighters, lists of fighter numbers choose between two or three of them. The path
 * builder takes the directory from that switch and the code from the fighter table, then joins
 * them. Nothing is kept between calls, and the directories are literals that the caller must not
 * free.
 */
#include "battle/fighter/loading/balance_version.h"

#include <cstdio>
#include <initializer_list>

#include "data/tables/fighter_table.h"

namespace Prelk::Game::Battle::Chara {

namespace {

constexpr const char* kChara = "battle\\chara\\";
constexpr int32_t kFighterCount = 44;

bool In(int32_t fighter, std::initializer_list<int32_t> list) {
    for (int32_t f : list)
        if (f == fighter) return true;
    return false;
}

}  // namespace

const char* GetBalanceDirectory(int32_t version, int32_t fighter) {
    // Many versions, 2 for example, do not look at the fighter, so without this test fighter 44
    // would still get a directory.
    if (fighter < 0 || fighter >= kFighterCount) return nullptr;
    switch (version) {
        case 0:
            return kChara;
        case 1:
            return In(fighter, {0, 1, 9, 10, 11, 15, 17, 21, 27, 29}) ? "battle\\regulation\\v101\\"
                                                                      : kChara;
        case 2:
            return "battle\\regulation\\latest\\";
        case 3:
            return "battle\\regulation\\latest_rd\\";
        case 4:
            return In(fighter, {0, 10, 22, 28, 31, 34}) ? "battle\\regulation\\v104\\"
                                                        : "battle\\regulation\\latest_rd\\";
        case 5:
            return "battle\\regulation\\rd2\\";
        case 6:
            return "battle\\regulation\\concept\\";
        case 7:
            return "battle\\regulation\\kv7\\";
        case 8:
            return In(fighter, {10, 13}) ? "battle\\regulation\\rd2\\"
                                         : "battle\\regulation\\rd2_109\\";
        case 9:
        case 11:
            return In(fighter, {1, 3, 5, 9, 12, 14, 15, 16, 17, 18, 20, 21, 23, 24, 25, 26})
                       ? "battle\\regulation\\kv7_109\\"
                       : "battle\\regulation\\kv7\\";
        case 10:
            // Fighter 13 is not in this list and falls to the test below: 43 gives rd2_109b, 13
            // gives rd2 and 0 gives rd2_109.
            if (In(fighter, {2, 3, 7, 9, 10, 15, 21, 24, 27, 28, 31, 35, 39, 41, 43}))
                return "battle\\regulation\\rd2_109b\\";
            return fighter == 13 ? "battle\\regulation\\rd2\\" : "battle\\regulation\\rd2_109\\";
        case 12:
            return "battle\\regulation\\rd2_110\\";
        case 13:
            // Of the fighters that version 9 sends to kv7_109, this list moves 9, 16, 17, 20, 21,
            // 23, 25 and 26 on to kv7_110; the next list holds the eight that stay behind.
            if (In(fighter, {0, 4, 9, 16, 17, 20, 21, 23, 25, 26}))
                return "battle\\regulation\\kv7_110\\";
            if (In(fighter, {1, 3, 5, 12, 14, 15, 18, 24})) return "battle\\regulation\\kv7_109\\";
            return "battle\\regulation\\kv7\\";
        case 14:
            return In(fighter, {0, 6, 9, 11, 15, 20, 26, 27, 31, 39, 41, 43})
                       ? "battle\\regulation\\rd2_111\\"
                       : "battle\\regulation\\rd2_110\\";
        case 16:
            return "battle\\regulation\\concept_111\\";
        default:
            // 15 and anything outside 0..16 name no directory.
            return nullptr;
    }
}

bool FormatBalancePath(char* out, std::size_t size, int32_t version, int32_t fighter,
                       const char* extension) {
    if (out == nullptr || size == 0) return false;
    // Emptied before the lookups, so that each later failure leaves an empty string and no stale
    // path.
    out[0] = '\0';
    const char* directory = GetBalanceDirectory(version, fighter);
    const char* code = GetFighterCode(fighter);
    if (directory == nullptr || code == nullptr || extension == nullptr) return false;
    const int written = std::snprintf(out, size, "%s%s\\%s.%s", directory, code, code, extension);
    // snprintf returns the full length without the terminator, so a result equal to the size is
    // already cut. A 37-character path needs 38 bytes; a cut one is wiped.
    if (written < 0 || static_cast<std::size_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace Prelk::Game::Battle::Chara
