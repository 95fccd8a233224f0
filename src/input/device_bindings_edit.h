// Editing operations on one device's binding record, as the option screens use them, and the
// lookup that names the control giving a game button. They work on any record with the pad
// system's shape: battleKeys[20] and menuKeys[18] of {key, mask}, battleButtons[32] and
// menuButtons[32] (entry b: game mask of device bit b).
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

namespace Prelk::Pad {

constexpr int kEditButtonTableSize = 32;
// Entries 0-3 (d-pad) follow 4-7 (left stick) when a table is mirrored.
constexpr int kMirroredEntries = 4;

// Every battle key binding holding key loses it; then the first battle binding whose mask is
// mask gets key (nothing when no binding has that mask).
template <class B>
void AssignBattleKey(B& b, uint32_t key, uint32_t mask) {
    for (auto& k : b.battleKeys)
        if (k.key == key) k.key = 0;
    for (auto& k : b.battleKeys) {
        if (k.mask == mask) {
            k.key = key;
            return;
        }
    }
}

// Key of the first battle binding with that mask, else 0.
template <class B>
uint32_t FindBattleKey(const B& b, uint32_t mask) {
    for (const auto& k : b.battleKeys)
        if (k.mask == mask) return k.key;
    return 0;
}

// Copies battle binding i; an index outside the bindings gives {0, 0}.
template <class B, class Binding>
void GetBattleKeyBinding(const B& b, Binding& out, int i) {
    if (i < 0 || i >= static_cast<int>(std::size(b.battleKeys))) {
        out = {};
        return;
    }
    out = b.battleKeys[i];
}

// True when a battle binding holds key (not counting those with this mask when skipSameMask);
// with clear, that binding loses its key.
template <class B>
bool FindBattleKeyUse(B& b, uint32_t mask, uint32_t key, bool skipSameMask, bool clear) {
    for (auto& k : b.battleKeys) {
        if (k.key != key || (skipSameMask && k.mask == mask)) continue;
        if (clear) k.key = 0;
        return true;
    }
    return false;
}

namespace detail {

// The conflict rule and clearing shared by both tables: false (nothing changed) when the entry
// holds another mask and force is off. Otherwise every other entry holding mask is cleared, so
// one mask lives on one device bit only.
inline bool PrepareTableEntry(uint32_t* table, bool mirror, uint32_t mask, int bit, bool force) {
    if (table[bit] != 0 && table[bit] != mask) {
        if (!force) return false;
        table[bit] = 0;
    }
    for (int i = mirror ? kMirroredEntries : 0; i < kEditButtonTableSize; ++i)
        if (table[i] == mask) table[i] = 0;
    return true;
}

inline void FinishTableEntry(uint32_t* table, bool mirror, uint32_t mask, int bit) {
    table[bit] = mask;
    if (mirror)
        for (int i = 0; i < kMirroredEntries; ++i) table[i] = table[i + kMirroredEntries];
}

}  // namespace detail

// Puts mask on device bit `bit` of the menu table (see detail::PrepareTableEntry); with mirror
// the d-pad entries follow the left-stick entries. False for a refusal or a bit outside 0..31.
template <class B>
bool SetMenuButtonMask(B& b, bool mirror, uint32_t mask, int bit, bool force) {
    if (bit < 0 || bit >= kEditButtonTableSize) return false;
    if (!detail::PrepareTableEntry(b.menuButtons, mirror, mask, bit, force)) return false;
    detail::FinishTableEntry(b.menuButtons, mirror, mask, bit);
    return true;
}

// The same on the battle table with battleMask (a refusal changes nothing), then the menu table
// with menuMask, forced.
template <class B>
bool SetButtonMask(B& b, bool mirror, uint32_t battleMask, uint32_t menuMask, int bit, bool force) {
    if (bit < 0 || bit >= kEditButtonTableSize) return false;
    if (!detail::PrepareTableEntry(b.battleButtons, mirror, battleMask, bit, force)) return false;
    SetMenuButtonMask(b, mirror, menuMask, bit, true);
    detail::FinishTableEntry(b.battleButtons, mirror, battleMask, bit);
    return true;
}

// Codes of FindBinding beyond the key codes: XInput and DirectInput device bits.
constexpr uint32_t kBindingCodeXInput = 256;
constexpr uint32_t kBindingCodeDirectInput = 288;

// What FindBinding needs of the pad system: the naming player's last used device and kind,
// whether menus are shown, and how many keyboards and gamepad slots there are.
struct BindingQuery {
    bool menuMode = true;
    int lastDevice = -1;
    int lastKind = 0;
    int keyboardCount = 0;
    int gamepadCount = 0;
};

// The code (key text table index) of the control that gives `mask` on the player's last used
// device: a key of a keyboard record, 256 + b or 288 + b for device bit b of an XInput or
// DirectInput slot; else a key of record 0's menu bindings; else 0.
template <class B>
uint32_t FindBinding(const std::vector<B>& records, const BindingQuery& q, uint32_t mask) {
    const int count = static_cast<int>(records.size());
    auto firstKey = [mask](const auto& keys, uint32_t& out) {
        for (const auto& k : keys) {
            if (k.mask == mask) {
                out = k.key;
                return true;
            }
        }
        return false;
    };
    uint32_t code = 0;
    if (count > 0 && q.menuMode && q.lastKind == 1 && firstKey(records[0].menuKeys, code))
        return code;
    if (q.lastKind == 1 && q.lastDevice >= 0 && q.lastDevice < q.keyboardCount &&
        q.lastDevice < count) {
        const B& r = records[q.lastDevice];
        if (q.menuMode ? firstKey(r.menuKeys, code) : firstKey(r.battleKeys, code)) return code;
    }
    if (q.lastKind != 1 && q.lastDevice >= 0 && q.lastDevice < q.gamepadCount &&
        q.lastDevice < count) {
        const B& r = records[q.lastDevice];
        const uint32_t* table = q.menuMode ? r.menuButtons : r.battleButtons;
        for (int bit = 0; bit < kEditButtonTableSize; ++bit) {
            if (table[bit] == mask)
                return (q.lastKind == 3 ? kBindingCodeXInput : kBindingCodeDirectInput) + bit;
        }
    }
    if (count > 0 && firstKey(records[0].menuKeys, code)) return code;
    return 0;
}

}  // namespace Prelk::Pad
