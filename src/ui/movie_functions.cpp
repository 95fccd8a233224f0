/*
 * Turns pad state into named presses for a movie, drives movies frame by frame and converts values
 * between scripts and C++. Input flows one way: the pad words are filtered, the first matching row
 * of a table gives a name, and the name goes to the movie's Input function. Functions that act on
 * a movie test its handle first, so a null pointer or an empty handle makes them do nothing. The
 * bound records keep a plain pointer to the handle and repeat that test at each use. Numbers and
 * ids from a script are checked for type and range before they become integers.
 */
#include "ui/movie_functions.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "input/pad_system.h"
#include "platform/afx_system.h"
#include "sound/sound_manager.h"
#include "ui/gfx_manager.h"
#include "ui/pad_queries.h"
#include "ui/ui_language.h"

namespace Prelk::Game {

namespace {

// Selects the pad word a row is tested against. A trigger row fires once per press, a repeat row
// again at each repeat while the button is held.
enum class Word { kTrigger, kRepeat };
struct InputName {
    Word word;
    uint32_t bits;  // 0: the pad system's decide (first row) or cancel (second row) mask
    const char* name;
};
// First match wins: decide and cancel before the other face buttons.
constexpr InputName kInputNames[] = {
    {Word::kTrigger, 0, "DECIDE"},     {Word::kTrigger, 0, "CANCEL"},
    {Word::kTrigger, 0x10, "X"},       {Word::kTrigger, 0x20, "Y"},
    {Word::kRepeat, 0x100, "L1"},      {Word::kRepeat, 0x200, "L2"},
    {Word::kRepeat, 0x400, "R1"},      {Word::kRepeat, 0x800, "R2"},
    {Word::kTrigger, 0x1000, "START"}, {Word::kTrigger, 0x2000, "SELECT"},
    {Word::kRepeat, 0x1, "UP"},        {Word::kRepeat, 0x2, "DOWN"},
    {Word::kRepeat, 0x4, "LEFT"},      {Word::kRepeat, 0x8, "RIGHT"},
};

// Adds at most one name, the first match. The return value tests the whole string, so a string
// passed in non-empty gives true even when nothing matched.
bool NameInput(std::string* out, uint32_t trigger, uint32_t repeat) {
    if (out == nullptr) return false;
    Pad::ISystem* pads = GetPadQuerySource().GetPadSystem();
    // Without a pad system both masks are 0 and the first two rows match nothing; the other rows
    // still work.
    const uint32_t decide = pads != nullptr ? pads->GetDecideMask() : 0;
    const uint32_t cancel = pads != nullptr ? pads->GetCancelMask() : 0;
    for (size_t i = 0; i < std::size(kInputNames); ++i) {
        const InputName& row = kInputNames[i];
        // The two masks are tied to row numbers 0 and 1, so DECIDE and CANCEL must stay the first
        // rows. With a decide mask of 0x40, a trigger word of 0x50 gives DECIDE and not X.
        const uint32_t bits = i == 0 ? decide : i == 1 ? cancel : row.bits;
        const uint32_t word = row.word == Word::kTrigger ? trigger : repeat;
        if ((word & bits) != 0) {
            *out += row.name;
            break;
        }
    }
    return !out->empty();
}

bool Usable(const GFx::MovieHandle* movie) {
    return movie != nullptr && movie->IsValid();
}

// Does not test the movie; callers have done so.
void SendInputName(GFx::MovieHandle* movie, const std::string& name) {
    movie->Invoke("Input", GFx::ValueArray{GFx::Value(name)}, nullptr);
}

}  // namespace

bool GetUiInputName(std::string* out, uint32_t filter, int32_t player, uint32_t level) {
    if (GetPadQuerySource().IsOverlayActive()) return false;
    const uint32_t trigger = filter & GetPadTrigger(player, level);
    const uint32_t repeat = filter & GetPadRepeat(player, level);
    return NameInput(out, trigger, repeat);
}

bool GetUiInputNameEither(std::string* out, uint32_t filter, int32_t player, uint32_t level) {
    if (GetPadQuerySource().IsOverlayActive()) return false;
    // A negative player counts as 0 here: -1 and 0 give partner 1, and 1 gives partner 0.
    const int32_t partner = ((player < 0 ? 0 : player) + 1) % 2;
    uint32_t trigger = filter & GetPadTrigger(player, level);
    // Each word falls back by itself, so the trigger may come from the partner while the repeat is
    // the player's own. The filter is applied before the test for 0: a press outside it does not
    // keep the partner from being read.
    if (trigger == 0) trigger = filter & GetPadTrigger(partner, level);
    uint32_t repeat = filter & GetPadRepeat(player, level);
    if (repeat == 0) repeat = filter & GetPadRepeat(partner, level);
    return NameInput(out, trigger, repeat);
}

void SendUiInput(GFx::MovieHandle* movie, uint32_t filter, int32_t player, uint32_t level) {
    if (!Usable(movie)) return;
    std::string name;
    if (GetUiInputName(&name, filter, player, level)) SendInputName(movie, name);
}

void SendUiInputEither(GFx::MovieHandle* movie, uint32_t filter, int32_t player, uint32_t level) {
    if (!Usable(movie)) return;
    std::string name;
    if (GetUiInputNameEither(&name, filter, player, level)) SendInputName(movie, name);
}

void AdvanceMovie(GFx::MovieHandle* movie) {
    if (!Usable(movie)) return;
    Afx::System* system = Afx::System::GetInstance();
    // While paused the movie is not advanced at all, so its callbacks do not run either.
    if (system == nullptr || system->IsPaused()) return;
    movie->Advance(system->GetGameTimer()->GetDeltaSeconds());
}

void DrawMovie(GFx::MovieHandle* movie, uint32_t layer) {
    if (!Usable(movie)) return;
    // The mask keeps high layer bits from changing the base: layer 0x12345678 becomes 0x45678 and
    // the key 0xE1C45678.
    movie->Draw((layer & 0xFFFFF) | kUiLayerKeyBase, 0);
}

void DrawMovieTop(GFx::MovieHandle* movie) {
    DrawMovie(movie, kTopUiLayer);
}

void DrawMovieWithKey(GFx::MovieHandle* movie, const uint32_t* sortKey) {
    if (!Usable(movie) || sortKey == nullptr) return;
    // The caller's key is used whole, with neither the mask nor the UI base.
    movie->Draw(*sortKey, 0);
}

void SetMovieTranslation(GFx::MovieHandle* movie, const GFx::TranslationHandle* translation) {
    if (Usable(movie)) movie->SetTranslation(translation);
}

void SendLanguageToMovie(GFx::MovieHandle* movie) {
    if (!Usable(movie)) return;
    movie->Invoke("onLanguage", GFx::ValueArray{GFx::Value::Number(GetUiLanguageIndex())},
                  nullptr);
}

void SendUiSignal(GFx::MovieHandle* movie, const char* signal) {
    if (!Usable(movie) || signal == nullptr) return;
    movie->Invoke("SetSignal", GFx::ValueArray{GFx::Value(signal)}, nullptr);
}

void SetUiIdValue(GFx::Value* value, uint64_t id) {
    if (value == nullptr) return;
    // The largest id has 20 digits, so 21 characters with the terminator fit.
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(id));
    *value = GFx::Value(text);
}

uint64_t GetUiIdValue(const GFx::Value& value) {
    if (value.GetType() != GFx::Value::kString) return 0;
    const std::string text = value.GetString();
    // Read by hand: "%llu" would take a sign ("-1" as the largest id), leading blanks and
    // trailing rubbish, and gives no defined value past the range.
    if (text.empty()) return 0;
    uint64_t id = 0;
    for (const char c : text) {
        // Leading zeros pass: "007" reads as 7.
        if (c < '0' || c > '9') return 0;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before the multiplication, which would wrap. After the digits 1844674407370955161
        // a 5 still fits and gives UINT64_MAX; for a 6 the limit drops to 1844674407370955160 and
        // the result is 0.
        if (id > (UINT64_MAX - digit) / 10) return 0;
        id = id * 10 + digit;
    }
    return id;
}

void SendLanguageCodeToMovie(GFx::MovieHandle* movie) {
    if (!Usable(movie)) return;
    const char* code = GetUiLanguageCode();
    // Calls the same script function as SendLanguageToMovie, but with a string instead of a
    // number. A null code is sent as an empty string.
    movie->Invoke("onLanguage", GFx::ValueArray{GFx::Value(code != nullptr ? code : "")},
                  nullptr);
}

void FlashMethod::Bind(GFx::MovieHandle* movie, const char* path) {
    // Keeps the address of the handle, so the handle must outlive the binding or be bound anew.
    // The path is copied, and the caller's buffer may go.
    movie_ = movie;
    path_ = path != nullptr ? path : "";
}

void FlashMethod::Call(const GFx::ValueArray& args) const {
    if (Usable(movie_)) movie_->Invoke(path_.c_str(), args, nullptr);
}

void FlashMethod::CallWith(const GFx::Value& arg) const {
    const GFx::ValueArray args{arg};
    Call(args);
}

void FlashVariable::Bind(GFx::MovieHandle* movie, const char* path) {
    movie_ = movie;
    path_ = path != nullptr ? path : "";
}

void FlashVariable::Set(const GFx::Value& value) const {
    if (Usable(movie_)) movie_->SetVariable(path_.c_str(), value);
}

// Returns a reference to the cached value, which the next Get may overwrite; copy it to compare
// two readings.
const GFx::Value& FlashVariable::Get() {
    if (Usable(movie_)) movie_->GetVariable(path_.c_str(), &cached_);
    return cached_;
}

void FlashTexture::Bind(GFx::MovieHandle* movie, const char* exportName) {
    movie_ = movie;
    exportName_ = exportName != nullptr ? exportName : "";
}

void FlashTexture::Set(D3D9::Texture* texture) const {
    // A null texture is ignored, so Set cannot be used to take an image away.
    if (texture != nullptr && Usable(movie_))
        movie_->ReplaceImageTexture(exportName_.c_str(), texture);
}

bool MovieArgToFloat(const GFx::ValueArray& args, size_t index, float* out) {
    if (index >= args.size() || args[index].GetType() != GFx::Value::kNumber) return false;
    const double number = args[index].GetNumber();
    // The double is checked before it becomes a float (a huge one would not fit), the float
    // after (rounding may carry it to 2^31, the first float past the int range).
    if (!std::isfinite(number) || number >= 2147483648.0 || number < -2147483648.0) return false;
    const float value = static_cast<float>(number);
    // 2147483647.0 passes the test above, rounds to 2147483648.0f and is refused here. The low end
    // needs no second test, since rounding there reaches at most -2^31, which an int holds.
    if (value >= 2147483648.0f) return false;
    *out = value;
    return true;
}

bool MovieArgToInt(const GFx::ValueArray& args, size_t index, int32_t* out) {
    float value = 0.0f;
    // The range test in MovieArgToFloat is what makes the cast below defined. The cast drops the
    // fraction: -2.5 gives -2.
    if (!MovieArgToFloat(args, index, &value)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

int32_t MovieArgToClampedInt(const GFx::ValueArray& args, size_t index, bool throughFloat) {
    if (index >= args.size() || args[index].GetType() != GFx::Value::kNumber) return 0;
    double number = args[index].GetNumber();
    // Has to come before the clamp: every comparison with NaN is false, so it would fall through
    // to the cast.
    if (std::isnan(number)) return 0;
    if (throughFloat && std::isfinite(number)) {
        // A double beyond the float range becomes an infinity, which the clamp below takes.
        number = number >= 3.0e38 ? HUGE_VAL : number <= -3.0e38 ? -HUGE_VAL : number;
        // Rounding to a float can change the whole number: 2.99999999 becomes 3.0f and gives 3,
        // where the direct way gives 2.
        number = static_cast<double>(static_cast<float>(number));
    }
    number = std::trunc(number);
    if (number >= 2147483647.0) return INT32_MAX;
    if (number <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(number);
}

int32_t RequestSoundCue(const GFx::ValueArray& args) {
    if (args.empty() || args[0].GetType() != GFx::Value::kNumber) return -1;
    const float cue = static_cast<float>(args[0].GetNumber());
    // Cue numbers are small; anything else (NaN, negative, huge values) plays nothing.
    if (!std::isfinite(cue) || cue < 0.0f || cue >= 65536.0f) return -1;
    // The highest cue is 65535. The sign is tested before truncation, so -0.5 gives -1 and not cue
    // 0.
    return static_cast<int32_t>(cue);
}

GFx::Value RequestSound(const GFx::MovieHandle&, const GFx::ValueArray& args) {
    const int32_t cue = RequestSoundCue(args);
    if (cue >= 0) Sound::PlayGameSe(cue, 0);
    // The script gets 1 whether or not a cue was played.
    return GFx::Value::Number(1.0);
}

void RegisterRequestSound() {
    GFx::Manager::GetInstance()->AddGlobalCallback("RequestSound", &RequestSound);
}

}  // namespace Prelk::Game
