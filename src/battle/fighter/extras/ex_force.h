// External forces on hair and cloth: the ".bef" file of keyframe curves, its one check at load,
// curve evaluation (step, linear, Hermite) and `Game::Chara::ExForce`, which turns one entry of
// the file into up to eight world-space force elements for the fighter's secondary motion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/resource/battle_resource.h"

namespace Prelk::Game::Battle::Action {
class Actor;
}

namespace Prelk::Game::Chara {

// The file as written by the compiler. The game reads only the entry-table offset; the tag and
// the entry count are the compiler's, and an entry index at or beyond the count is absent.
struct BEF_HEADER {
    char tag[4];  // "#BEF"
    uint32_t entryCount;
    uint32_t reserved[2];
    int32_t entryTableOffset;
};
static_assert(sizeof(BEF_HEADER) == 20);

inline constexpr char kExForceFileTag[4] = {'#', 'B', 'E', 'F'};

struct BefEntry {
    int32_t elementCount;
    int32_t elementOffset;  // from the start of the entry
};
static_assert(sizeof(BefEntry) == 8);

struct BefElement {
    int8_t mode;  // 0 direction force, 1 point force
    int8_t part;
    uint16_t unused0;
    uint32_t partMask;  // bit i: secondary-motion part i; 0: every part
    uint16_t unused1;
    int16_t curveCount;
    int32_t curveOffset;  // from the start of this record
};
static_assert(sizeof(BefElement) == 16);

struct BefCurve {
    uint8_t target;     // 0 direction angles, 1 point offset, 2 strength, 3 extra
    uint8_t component;  // 0..2 for targets 0 and 1
    int16_t keyCount;
    int32_t keyOffset;  // from the start of this header
};
static_assert(sizeof(BefCurve) == 8);

struct BefKey {
    uint16_t frame;
    int16_t interpolation;  // toward the next key: 0 step, 1 linear, 2 Hermite
    float outTangent;
    float inTangent;
    float value;
};
static_assert(sizeof(BefKey) == 16);

inline constexpr int32_t kExForcePartCount = 37;
inline constexpr int32_t kExForceCapacity = 8;

// One evaluated force. Secondary motion keeps the first nine words.
struct ForceElement {
    float direction[3];
    float point[3];
    int32_t mode;
    float strength;
    float extra;
    uint32_t partMask;
};
static_assert(sizeof(ForceElement) == 40);

// The one check at load: header, entry table, entries, elements, curves and keys inside the
// file; part indices 0..36, curve targets 0..3, components 0..2, counts not negative.
bool CheckExForceFile(const uint8_t* bytes, std::size_t size, std::string* error);

// Writes the curve's value at `frame` into *out; nothing when the curve has no keys or the
// interpolation code of the key before is unknown. `keys` points at keyCount keys.
void EvaluateCurve(const BefKey* keys, int32_t keyCount, int32_t frame, float* out);
// The same over keys read from file bytes (no alignment needed).
void EvaluateCurveBytes(const uint8_t* keyBytes, int32_t keyCount, int32_t frame, float* out);

// "battle/chara_ex/exforce/<code>_<costume + 1 as two digits>.bef".
std::string MakeExForcePath(const char* code, int32_t costume);

class ExForce {
public:
    // Remembers the fighter and starts loading its file through the battle resource manager;
    // 0 when the file does not exist (then every query answers 0 or does nothing).
    int32_t Load(const char* code, int32_t costume, const Battle::Action::Actor* actor);
    // Attaches the file once its resource is built (the resource ran the check); true when
    // ready. A file that failed or was refused is reported once by path and let go: later polls
    // answer false at once.
    bool Poll();
    // Takes a checked file (the bytes must outlive the object or the next Attach). A file
    // the check refuses attaches nothing: false with the reason.
    bool Attach(const Battle::Action::Actor* actor, const uint8_t* bytes, std::size_t size,
                std::string* error);
    void Release();
    bool IsReady() const { return actor_ != nullptr && bytes_ != nullptr; }

    int32_t GetElementCount(int32_t entry) const;
    // Fills min(element count, capacity) elements of `out`; nothing for an absent entry.
    // Targets without a curve keep what `out` held.
    void Evaluate(int32_t entry, int32_t frame, ForceElement* out, int32_t capacity) const;

private:
    const uint8_t* FindEntry(int32_t entry) const;

    const Battle::Action::Actor* actor_ = nullptr;
    const Battle::Action::Actor* loadingActor_ = nullptr;
    std::shared_ptr<Battle::FileResource<BEF_HEADER>> resource_;
    const uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace Prelk::Game::Chara

namespace Prelk::Game::Battle {
template <>
struct ResourceFileCheck<Game::Chara::BEF_HEADER> {
    static bool Check(const uint8_t* bytes, std::size_t size, std::string* error) {
        return Game::Chara::CheckExForceFile(bytes, size, error);
    }
};
}  // namespace Prelk::Game::Battle
