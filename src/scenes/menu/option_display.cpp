// The display options page.
#include "scenes/menu/option_display.h"

#include "data/records/option_data.h"
#include "ui/movie_functions.h"

namespace Prelk::GameEvents {

// Carries the display settings between the option data and the page's movie. SendParameters pushes
// the stored values out, OnSetting takes the movie's values back under the callback name given
// here, and ResetSetting restores the defaults. The brightness level counts from 0 in the record
// and from 1 in the movie, so both directions shift it by one.
OptionUIDisplay::OptionUIDisplay(Game::OptionData* options)
    : OptionValuePage(options, "option_display.gfx", "DISPLAY_SETTING", "ID_MEN_2223") {}

void OptionUIDisplay::SendParameters(int32_t reset) {
    if (!movie_.IsValid() || options_ == nullptr) return;
    const Game::OptionDisplaySetting* display = options_->GetDisplaySetting();
    const Game::OptionDLC2Setting* flags = options_->GetEditionFlags();
    if (display == nullptr || flags == nullptr) return;
    // Element 5 carries nothing: it is sent as 0 so the movie never sees an undefined value.
    const double values[] = {double(reset),
                             double(display->GetParam1() + 1),
                             double(display->GetParam2()),
                             double(display->GetParam3()),
                             double(display->GetParam4()),
                             0.0,
                             flags->IsDisplayFlag0On() ? 1.0 : 0.0,
                             flags->IsDisplayFlag1On() ? 1.0 : 0.0};
    // The order is fixed by the movie: reset first, then the level, three toggles, the empty
    // element and two flags. A stored level of 4 goes out as 5.
    GFx::ValueArray args;
    for (double v : values) args.push_back(GFx::Value::Number(v));
    movie_.Invoke("SetParameters", args, nullptr);
}

// The arguments lack the leading reset value, so each sits one place lower than in SendParameters,
// and index 4 is the empty one that is skipped. A level of 8 is stored as 7; a 0 would become -1,
// which the setter refuses.
GFx::Value OptionUIDisplay::OnSetting(const GFx::ValueArray& args) {
    if (options_ == nullptr || options_->GetDisplaySetting() == nullptr ||
        options_->GetEditionFlags() == nullptr)
        return GFx::Value("");
    // Changes are made on copies and stored at the end, so fields that are refused or missing go
    // back with their old values.
    Game::OptionDisplaySetting display = *options_->GetDisplaySetting();
    Game::OptionDLC2Setting flags = *options_->GetEditionFlags();
    int32_t v = 0;
    // An argument that is missing, not a number or not finite is refused like a value out of
    // range: the field keeps its value.
    if (Game::MovieArgToInt(args, 0, &v) && v - 1 != display.GetParam1())
        display.SetParam1(v - 1);
    if (Game::MovieArgToInt(args, 1, &v) && v != display.GetParam2()) display.SetParam2(v);
    if (Game::MovieArgToInt(args, 2, &v) && v != display.GetParam3()) display.SetParam3(v);
    if (Game::MovieArgToInt(args, 3, &v) && v != display.GetParam4()) display.SetParam4(v);
    // Only 1 counts as on when compared, and the setter runs only if the state differs.
    if (Game::MovieArgToInt(args, 5, &v) && (v == 1) != flags.IsDisplayFlag0On())
        flags.SetDisplayFlag0(v);
    if (Game::MovieArgToInt(args, 6, &v) && (v == 1) != flags.IsDisplayFlag1On())
        flags.SetDisplayFlag1(v);
    options_->SetEditionFlags(flags);
    // Applied from the copy, which already has the new level, so the picture changes at once.
    display.ApplyBrightness();
    options_->SetDisplaySetting(display);
    return GFx::Value("");
}

void OptionUIDisplay::ResetSetting() {
    if (options_ == nullptr) return;
    // A newly constructed record holds the defaults, so no values are repeated here.
    Game::OptionDisplaySetting display;
    display.ApplyBrightness();
    options_->SetDisplaySetting(display);
    // The flags start from the stored record and not from a new one, because its other bits must
    // survive: a flag byte of 0x9 becomes 0x8, not 0.
    if (const Game::OptionDLC2Setting* stored = options_->GetEditionFlags()) {
        Game::OptionDLC2Setting flags = *stored;
        flags.SetDisplayFlag0(1);
        flags.SetDisplayFlag1(1);
        options_->SetEditionFlags(flags);
    }
}

// Writes *deeper only when going on to the HUD page, which is what makes the page remember the
// chosen item. An unknown code gives kOptionRunning, so the page goes on waiting for one it knows.
int32_t OptionUIDisplay::ResultOfExitCode(const std::string& code, bool* deeper) const {
    if (code == "BACKTO_MENU") return kOptionBackToMenu;
    if (code == "GOTO_HUD") {
        *deeper = true;
        return kOptionToHUD;
    }
    return kOptionRunning;
}

// The bars differ only in their first item. The counts passed below must match the array lengths.
void OptionUIDisplay::BuildBars(Navigation* bar0, Navigation* bar1) {
    static constexpr OptionGuideItem kBar0[] = {
        {10, "ID_NAV_0036"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    static constexpr OptionGuideItem kBar1[] = {
        {13, "ID_NAV_0000"}, {14, "ID_NAV_0001"}, {2, "ID_NAV_0035"}};
    BuildOptionGuide(bar0, kBar0, 3);
    BuildOptionGuide(bar1, kBar1, 3);
}

}  // namespace Prelk::GameEvents
