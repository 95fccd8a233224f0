// The stand-in's gamepad text entry.
#include "shim/steam/gamepad_text_overlay.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "shim/input/xinput.h"
#include "shim/steam/steam_api.h"
#include "shim/steam/steam_callbacks.h"

namespace Prelk::Steam {

using namespace WinInput;

namespace {

// A 5x7 pixel face of the letters the panel shows; 'X' marks a lit pixel. Other characters are
// drawn as a box.
struct Glyph {
    char c;
    const char* rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'B', {"XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."}},
    {'C', {".XXX.", "X...X", "X....", "X....", "X....", "X...X", ".XXX."}},
    {'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'F', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "X...."}},
    {'G', {".XXX.", "X...X", "X....", "X.XXX", "X...X", "X...X", ".XXXX"}},
    {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'I', {".XXX.", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'J', {"..XXX", "...X.", "...X.", "...X.", "...X.", "X..X.", ".XX.."}},
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
    {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
    {'N', {"X...X", "X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
    {'Q', {".XXX.", "X...X", "X...X", "X...X", "X.X.X", "X..X.", ".XX.X"}},
    {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
    {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
    {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
    {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
    {'W', {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "X.X.X", ".X.X."}},
    {'X', {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"}},
    {'Y', {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."}},
    {'Z', {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"}},
    {'0', {".XXX.", "X...X", "X..XX", "X.X.X", "XX..X", "X...X", ".XXX."}},
    {'1', {"..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."}},
    {'2', {".XXX.", "X...X", "....X", "...X.", "..X..", ".X...", "XXXXX"}},
    {'3', {"XXXXX", "...X.", "..X..", "...X.", "....X", "X...X", ".XXX."}},
    {'4', {"...X.", "..XX.", ".X.X.", "X..X.", "XXXXX", "...X.", "...X."}},
    {'5', {"XXXXX", "X....", "XXXX.", "....X", "....X", "X...X", ".XXX."}},
    {'6', {"..XX.", ".X...", "X....", "XXXX.", "X...X", "X...X", ".XXX."}},
    {'7', {"XXXXX", "....X", "...X.", "..X..", ".X...", ".X...", ".X..."}},
    {'8', {".XXX.", "X...X", "X...X", ".XXX.", "X...X", "X...X", ".XXX."}},
    {'9', {".XXX.", "X...X", "X...X", ".XXXX", "....X", "...X.", ".XX.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".XX..", ".XX.."}},
    {'-', {".....", ".....", ".....", "XXXXX", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "XXXXX"}},
    {':', {".....", ".XX..", ".XX..", ".....", ".XX..", ".XX..", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'?', {"XXXXX", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXXX"}},
};

const Glyph& GlyphOf(uint32_t c) {
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    for (const Glyph& g : kGlyphs)
        if (static_cast<uint32_t>(static_cast<unsigned char>(g.c)) == c) return g;
    return kGlyphs[sizeof kGlyphs / sizeof kGlyphs[0] - 1];
}

// One glyph at (x, y), each face pixel `px` frame pixels.
void PaintGlyph(uint32_t c, int32_t x, int32_t y, int32_t px, uint32_t rgb,
                std::vector<Gl::OverlayRect>* out) {
    const Glyph& g = GlyphOf(c);
    for (int32_t row = 0; row < 7; ++row) {
        for (int32_t col = 0; col < 5; ++col) {
            if (g.rows[row][col] == 'X') out->push_back({x + col * px, y + row * px, px, px, rgb});
        }
    }
}

void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code points of UTF-8 text; a byte that starts no valid sequence is one U+FFFD.
std::vector<uint32_t> Decode(const std::string& s) {
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        size_t extra = b < 0x80 ? 0 : b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2
                                    : b >= 0xF0 && b <= 0xF4 ? 3 : 99;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = extra != 99 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const uint8_t c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        const uint32_t least = extra == 1 ? 0x80 : extra == 2 ? 0x800 : extra == 3 ? 0x10000 : 0;
        if (ok && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
        } else {
            out.push_back(cp);
            i += extra + 1;
        }
    }
    return out;
}

uint16_t PadButtons() {
    uint16_t buttons = 0;
    for (uint32_t user = 0; user < kXInputUserCount; ++user) {
        XInputState state;
        if (XInputGetState(user, &state) == 0) buttons |= state.gamepad.buttons;
    }
    return buttons;
}

void PostOverlay(bool active) {
    GameOverlayActivated_t payload{};
    payload.active = active ? 1 : 0;
    SteamTest::PostCallback(kGameOverlayActivated, &payload, sizeof payload);
}

}  // namespace

GamepadTextOverlay& GamepadTextOverlay::Get() {
    static GamepadTextOverlay overlay;
    return overlay;
}

bool GamepadTextOverlay::IsBigPicture() const {
    std::lock_guard<std::mutex> hold(lock_);
    if (bigPicture_.has_value()) return *bigPicture_;
    const char* setting = std::getenv("PRELK_STEAM_BIG_PICTURE");
    return setting != nullptr && std::strcmp(setting, "1") == 0;
}

void GamepadTextOverlay::SetBigPictureForTesting(std::optional<bool> on) {
    std::lock_guard<std::mutex> hold(lock_);
    bigPicture_ = on;
}

bool GamepadTextOverlay::Show(const std::string& description, uint32_t maxLength,
                              const std::string& existing) {
    bool install = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (shown_) return false;
        shown_ = true;
        description_ = description;
        maxLength_ = maxLength;
        text_.clear();
        for (uint32_t cp : Decode(existing))
            if (maxLength_ == 0 || text_.size() < maxLength_) text_.push_back(cp);
        caret_ = text_.size();
        cursor_ = 0;
        // A button held as the entry opens is not a press on it.
        lastButtons_ = PadButtons();
        install = !painterInstalled_;
        painterInstalled_ = true;
    }
    if (install) {
        Gl::SetPresentOverlay([](int32_t w, int32_t h, std::vector<Gl::OverlayRect>* out) {
            Get().Paint(w, h, out);
        });
    }
    SetEnteredGamepadText(std::string());
    PostOverlay(true);
    return true;
}

bool GamepadTextOverlay::IsShown() const {
    std::lock_guard<std::mutex> hold(lock_);
    return shown_;
}

void GamepadTextOverlay::Insert(uint32_t codePoint) {
    if (maxLength_ != 0 && text_.size() >= maxLength_) return;
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret_), codePoint);
    ++caret_;
}

void GamepadTextOverlay::Step() {
    bool submit = false, dismiss = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!shown_) return;
        const uint16_t buttons = PadButtons();
        const uint16_t pressed = buttons & ~lastButtons_;
        lastButtons_ = buttons;
        const int32_t row = cursor_ / kColumns, col = cursor_ % kColumns;
        if (pressed & kXInputDpadLeft) cursor_ = row * kColumns + (col + kColumns - 1) % kColumns;
        if (pressed & kXInputDpadRight) cursor_ = row * kColumns + (col + 1) % kColumns;
        if (pressed & kXInputDpadUp) cursor_ = ((row + kRows - 1) % kRows) * kColumns + col;
        if (pressed & kXInputDpadDown) cursor_ = ((row + 1) % kRows) * kColumns + col;
        if (pressed & kXInputA) Insert(static_cast<unsigned char>(kGrid[cursor_]));
        if ((pressed & kXInputX) && caret_ > 0) {
            text_.erase(text_.begin() + static_cast<std::ptrdiff_t>(caret_ - 1));
            --caret_;
        }
        if (pressed & kXInputStart) {
            submit = true;
        } else if (pressed & kXInputB) {
            dismiss = true;
        }
    }
    if (submit || dismiss) Finish(submit);
}

void GamepadTextOverlay::Finish(bool submitted) {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(lock_);
        shown_ = false;
        if (submitted)
            for (uint32_t cp : text_) AppendUtf8(cp, &text);
    }
    SetEnteredGamepadText(text);
    GamepadTextInputDismissed_t payload{};
    payload.submitted = submitted;
    payload.submittedTextLength = static_cast<uint32_t>(text.size());
    SteamTest::PostCallback(kGamepadTextInputDismissed, &payload, sizeof payload);
    PostOverlay(false);
}

std::string GamepadTextOverlay::GetText() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::string text;
    for (uint32_t cp : text_) AppendUtf8(cp, &text);
    return text;
}

int32_t GamepadTextOverlay::GetCursor() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cursor_;
}

void GamepadTextOverlay::Paint(int32_t width, int32_t height,
                               std::vector<Gl::OverlayRect>* out) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (!shown_ || width <= 0 || height <= 0) return;
    // The face's pixel size: the panel (188 by 144 of them, its edge included) fits the frame.
    const int32_t px = std::max(1, std::min((width - 2) / 190, (height - 2) / 146));
    const int32_t cell = 9 * px;  // a glyph and its spacing
    const int32_t panelW = kColumns * cell * 2 + 8 * px;
    const int32_t panelH = (kRows * 2 + 8) * cell;
    const int32_t left = (width - panelW) / 2, top = (height - panelH) / 2;
    constexpr uint32_t kEdge = 0x8CA0C8, kPanel = 0x1B2233, kText = 0xF0F0F0, kField = 0x0B0F18;
    constexpr uint32_t kAccent = 0xFFC83C, kDim = 0x9098A8;
    out->push_back({left - px, top - px, panelW + 2 * px, panelH + 2 * px, kEdge});
    out->push_back({left, top, panelW, panelH, kPanel});
    int32_t y = top + 3 * px;
    // The description, as much of it as fits on one line.
    int32_t x = left + 4 * px;
    for (const uint32_t c : Decode(description_)) {
        if (x + 6 * px > left + panelW - 4 * px) break;
        PaintGlyph(c, x, y, px, kDim, out);
        x += 6 * px;
    }
    // The text field with the caret.
    y += cell + 2 * px;
    out->push_back({left + 3 * px, y - 2 * px, panelW - 6 * px, 11 * px, kField});
    x = left + 5 * px;
    for (size_t i = 0; i <= text_.size(); ++i) {
        if (i == caret_) out->push_back({x - px, y - px, px, 9 * px, kAccent});
        if (i == text_.size() || x + 6 * px > left + panelW - 5 * px) break;
        PaintGlyph(text_[i], x, y, px, kText, out);
        x += 6 * px;
    }
    // The letter grid, the cursor's cell lit.
    const int32_t gridTop = y + 2 * cell;
    const int32_t gridLeft = left + (panelW - kColumns * cell * 2) / 2 + cell / 2;
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
        const int32_t gx = gridLeft + (i % kColumns) * cell * 2;
        const int32_t gy = gridTop + (i / kColumns) * cell * 2;
        if (i == cursor_) out->push_back({gx - 2 * px, gy - 2 * px, 9 * px, 11 * px, kAccent});
        const char c = kGrid[i];
        if (c == ' ') {
            // The space key: a bar with raised ends, so that it is not the underscore.
            const uint32_t ink = i == cursor_ ? kPanel : kText;
            out->push_back({gx, gy + 6 * px, 5 * px, px, ink});
            out->push_back({gx, gy + 4 * px, px, 2 * px, ink});
            out->push_back({gx + 4 * px, gy + 4 * px, px, 2 * px, ink});
        } else {
            PaintGlyph(static_cast<unsigned char>(c), gx, gy, px, i == cursor_ ? kPanel : kText,
                       out);
        }
    }
    // The buttons' guide, on two lines: one would run past the panel's edge.
    y = gridTop + kRows * cell * 2 + px;
    for (const char* line : {"A: TYPE  X: DELETE", "START: OK  B: CANCEL"}) {
        x = left + 4 * px;
        for (const char* c = line; *c != '\0'; ++c) {
            PaintGlyph(static_cast<unsigned char>(*c), x, y, px, kDim, out);
            x += 6 * px;
        }
        y += cell + px;
    }
}

void GamepadTextOverlay::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    shown_ = false;
    bigPicture_.reset();
    description_.clear();
    text_.clear();
    caret_ = 0;
    cursor_ = 0;
    lastButtons_ = 0;
}

}  // namespace Prelk::Steam
