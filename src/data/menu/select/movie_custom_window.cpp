// The costume-and-colour window.
#include "data/menu/select/movie_custom_window.h"

#include "data/menu/menu_hooks.h"
#include "data/menu/select/select_info.h"
#include "data/menu/select/window_sound_manager.h"
#include "data/records/option_data.h"
#include "data/records/unlock_data.h"
#include "data/tables/fighter_table.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "ui/flash_resource.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents::CharaSelect::DLC4 {

namespace {

// Per fighter: the costumes this window offers and, as bits, the costumes whose colours the
// movie draws with its alternative flag.
struct CostumeRow {
    // Costumes are numbered from 0, so a count of 7 leaves costume 7 out.
    int32_t count;
    // Bit n stands for costume n: 0xC has bits 2 and 3 set, so costumes 2 and 3 are flagged.
    uint32_t flagged;
};

// The row index is the fighter number, so rows must stay in roster order. A row missing at the end
// would still compile and be zero-filled, which gives that fighter no costumes.
constexpr CostumeRow kCostumeTable[Game::kFighterCount] = {
    {8, 0xC},  {8, 0xE}, {8, 0xB}, {8, 0x0}, {8, 0x0},  {8, 0x2}, {8, 0xC},  {8, 0x0}, {8, 0x2},
    {8, 0x4C}, {8, 0x7}, {8, 0x0}, {8, 0x1}, {8, 0x2C}, {8, 0x8}, {8, 0x6},  {8, 0x8}, {8, 0xF},
    {8, 0x7},  {7, 0x8}, {8, 0xB}, {8, 0x7}, {8, 0x1E}, {8, 0x0}, {8, 0x4},  {8, 0x2}, {8, 0x8},
    {7, 0x8},  {7, 0x1}, {7, 0x8}, {7, 0xE}, {7, 0xF},  {7, 0xE}, {7, 0x29}, {7, 0xE}, {7, 0x8},
    {7, 0x8},  {7, 0xE}, {7, 0x9}, {7, 0x0}, {7, 0x0},  {7, 0xC}, {7, 0x7},  {7, 0xF},
};

// Versions offered, as bits 0..6, by the fighter's edition group.
constexpr uint32_t kVersionsOriginal = 0x77;   // 0, 1, 2, 4, 5, 6
constexpr uint32_t kVersionsLaterCast = 0x76;  // 1, 2, 4, 5, 6
constexpr uint32_t kVersionsPrevious = 0x74;   // 2, 4, 5, 6
constexpr uint32_t kVersionsLatest = 0x60;     // 5, 6
constexpr int32_t kAlwaysOfferedVersion = 5;

// The tests run from the highest fighter numbers down, and the order matters: fighter 40 also
// meets the >= 35 and >= 27 tests and would get too many versions if they came first. A number off
// the roster gets no bits.
uint32_t VersionBits(int32_t fighter) {
    if (fighter < 0 || fighter >= Game::kFighterCount) return 0;
    if (fighter >= 39) return kVersionsLatest;
    if (fighter >= 35) return kVersionsPrevious;
    if (fighter == 19 || fighter == 22 || fighter >= 27) return kVersionsLaterCast;
    return kVersionsOriginal;
}

// Indexed by version. RegulationToVersion has to map these ids back, so a change here needs a
// matching case there.
constexpr int32_t kRegulationOfVersion[kVersions] = {13, 1, 2, 3, 4, 14, 16};

// Colours 12 and up exist only for the costume packs; 10 and 11 are earned on the standard
// costumes.
constexpr int32_t kStandardColours = 12;
constexpr int32_t kEarnedColourFirst = 10;
constexpr int32_t kPackCostumes = 4;
constexpr int32_t kCommentLast = 10;
constexpr int32_t kAppealLast = 9;

// The static local is built on the first call and outlives it, so the returned reference stays
// valid.
const Game::UnlockData& NothingEarned() {
    static const Game::UnlockData none;
    return none;
}

GFx::Value Number(double n) {
    return GFx::Value::Number(n);
}

}  // namespace

int32_t GetCustomCostumeCount(int32_t fighter) {
    return fighter >= 0 && fighter < Game::kFighterCount ? kCostumeTable[fighter].count : 0;
}

bool IsCustomCostumeFlagged(int32_t fighter, int32_t costume) {
    if (fighter < 0 || fighter >= Game::kFighterCount || costume < 0 || costume >= kCostumes)
        return false;
    // The shift binds tighter than the &, so this picks the costume's bit. The range check above
    // keeps the shift below the width of the mask.
    return (kCostumeTable[fighter].flagged >> costume & 1u) != 0;
}

bool IsVersionAvailable(int32_t fighter, int32_t version) {
    if (version < 0 || version >= kVersions) return false;
    return (VersionBits(fighter) >> version & 1u) != 0;
}

int32_t VersionToRegulation(int32_t version) {
    return version >= 0 && version < kVersions ? kRegulationOfVersion[version]
                                               : kRegulationOfVersion[0];
}

// Several ids share version 0, so the trip is not reversible: a stored 7 opens on version 0, and
// deciding there stores 13.
int32_t RegulationToVersion(int32_t regulation) {
    switch (regulation) {
        case 7:
        case 9:
        case 11:
        case 13:
        case 15:
            return 0;
        case 14:
            return 5;
        case 16:
            return 6;
        default:
            // 0..6 are read as version numbers, which is the form Cancel stores. A value such as
            // 12 falls back to 0.
            return regulation >= 0 && regulation < kVersions ? regulation : 0;
    }
}

MovieCustomWindow::MovieCustomWindow(const GFx::FileTableHandle& files,
                                     const GFx::TranslationHandle* translation, int32_t side,
                                     int32_t controller, bool editionSelectable)
    : PlayerMovieWindow(files, translation, side == 0 ? "CustomL.gfx" : "CustomR.gfx",
                        "CUSTOM_SELECT", "MovieCustomWindow callback", side, controller),
      editionSelectable_(editionSelectable) {
    // Binding needs movie_, which the base class has set up by the time this body runs.
    BindMethods();
}

void MovieCustomWindow::BindMethods() {
    setCursor_.Bind(&movie_, "this.wnd.SetCsr");
    setCostume_.Bind(&movie_, "this.wnd.setCostume");
    setVersion_.Bind(&movie_, "this.wnd.setVersion");
    setColour_.Bind(&movie_, "this.wnd.setColor");
    setAppeal_.Bind(&movie_, "this.wnd.setAppeal");
    setComment_.Bind(&movie_, "this.wnd.setComment");
    visibleColour_.Bind(&movie_, "this.wnd.visibleColor");
    invisibleColour_.Bind(&movie_, "this.wnd.invisibleColor");
}

bool MovieCustomWindow::IsColourAvailable(int32_t costume, int32_t colour) const {
    if (costume < 0 || costume >= kCostumes || colour < 0 || colour >= kColours) return false;
    return colours_[costume][colour];
}

// Version 5 passes whatever the fighter's mask says, so a search over the versions has at least
// one to stop on.
bool MovieCustomWindow::OffersVersion(int32_t version) const {
    return version == kAlwaysOfferedVersion || IsVersionAvailable(fighter_, version);
}

void MovieCustomWindow::SendVersion() const {
    int32_t offered = 0;
    for (int32_t v = 0; v < kVersions; ++v) offered += OffersVersion(v) ? 1 : 0;
    // The second argument is true when a single version is offered. A fighter with mask 0x60 has
    // two, 5 and 6, so opening on 5 sends "5, false".
    setVersion_.Call(GFx::ValueArray{Number(version_), GFx::Value::Boolean(offered == 1)});
}

// Fills the availability tables first, then puts the record's values through them, since the
// setters below look those tables up. A skipped window returns false with the state already at
// kWindowDone.
bool MovieCustomWindow::Open(WindowContext* context) {
    if (!BeginOpen(context)) return false;
    PlayerSelection& record = context->info->player[side_];
    fighter_ = Game::FindFighterByCode(record.fighterCode);
    // One bit for each side: side 1 is random when bit 1 (value 2) is set.
    if ((context->randomBits >> side_ & 1u) != 0) {
        // A fighter drawn at random plays the options' balance version, undressed by hand.
        if (const Game::OptionData* options = Game::GetRootOptionData())
            record.regulation = static_cast<uint8_t>(options->GetEditionRegulationId());
        state_ = kWindowDone;
        return false;
    }
    // A code that names no fighter has no costumes to choose: the window skips itself.
    if (fighter_ < 0 || fighter_ >= Game::kFighterCount) {
        // This has to come before the tables are read, because the later steps use fighter_ as an
        // index and as the source of the fighter's code.
        state_ = kWindowDone;
        return false;
    }
    costumeCount_ = GetCustomCostumeCount(fighter_);
    // Entries past the count are cleared too, since the same window can be opened again for
    // another fighter.
    for (int32_t c = 0; c < kCostumes; ++c) costumes_[c] = c < costumeCount_;
    CallClip("wnd.Initialize", GFx::ValueArray{GFx::Value::Boolean(costumeCount_ > 1),
                                               GFx::Value::Boolean(editionSelectable_)});

    const Game::UnlockData& unlock = unlock_ != nullptr ? *unlock_ : NothingEarned();
    const int32_t standard = Game::GetFighterStandardCostumeCount(fighter_);
    // With 4 standard costumes, costume 0 takes colours 0..11 from the unlock data, costumes 1..3
    // have 0..9 freely and 10 and 11 from the unlock data, and costumes 4..7 have all 22. With 3
    // standard costumes the packs are 3..6, so row 7 stays empty.
    for (int32_t r = 0; r < kCostumes; ++r) {
        for (int32_t c = 0; c < kColours; ++c) {
            bool offered = false;
            if (r < standard) {
                if (c < kStandardColours)
                    offered = (r == 0 || c >= kEarnedColourFirst)
                                  ? unlock.IsColorUnlocked(fighter_, c)
                                  : true;
            } else {
                offered = r < standard + kPackCostumes;
            }
            colours_[r][c] = offered;
        }
    }
    // Appeals are stored one place up: index 0 is appeal -1, which needs no unlocking, and appeal
    // 4 is at index 5. The loop fills indices 1..10.
    appeals_[0] = true;
    for (int32_t a = 0; a <= kAppealLast; ++a)
        appeals_[a + 1] = unlock.IsAppealUnlocked(fighter_, a);

    for (int32_t f = 0; f < Game::kFighterCount; ++f)
        invisibleColour_.CallWith(GFx::Value(Game::GetFighterCode(f)));
    // This call has to follow the loop, which has just hidden this fighter's code along with the
    // others.
    visibleColour_.CallWith(GFx::Value(Game::GetFighterCode(fighter_)));
    CallClip("wnd.SetCharaId", GFx::ValueArray{Number(fighter_)});

    row_ = kRowCostume;
    setCursor_.CallWith(Number(row_));

    // The range check protects the lookup in costumes_, which then decides whether the fighter has
    // the costume.
    int32_t costume = record.costume < kCostumes ? record.costume : 0;
    if (costumes_[costume]) {
        setCostume_.CallWith(Number(costume));
        costume_ = costume;
    }
    // Comes after costume_ is set, because SetColour checks the colour against the current
    // costume.
    SetColour(record.colour);
    // A value outside -1..9 becomes -1, whose entry at index 0 is offered to every fighter.
    int32_t appeal = record.appeal >= -1 && record.appeal <= kAppealLast ? record.appeal : -1;
    if (appeals_[appeal + 1]) {
        setAppeal_.CallWith(Number(appeal + 1));
        appeal_ = appeal;
    }
    // The movie counts from 0, so -1 is sent as 0. The stored value is not limited here;
    // StepComment does that on the first move.
    setComment_.CallWith(Number(record.comment + 1));
    comment_ = record.comment;

    // If the fighter lacks the stored version, the search goes upwards from it: a stored 4 under
    // mask 0x60 opens on 5.
    version_ = RegulationToVersion(record.regulation);
    if (OffersVersion(version_))
        SendVersion();
    else
        StepVersion(1);

    PlaceForOnePlayer();
    return true;
}

// Returns false and leaves both colour_ and the movie untouched when the current costume lacks the
// colour. StepCostume uses that result to end its search.
bool MovieCustomWindow::SetColour(int32_t colour) {
    if (colour < 0 || colour >= kColours) colour = 0;
    if (!IsColourAvailable(costume_, colour)) return false;
    setColour_.Call(GFx::ValueArray{
        Number(colour), GFx::Value::Boolean(IsCustomCostumeFlagged(fighter_, costume_))});
    colour_ = colour;
    return true;
}

void MovieCustomWindow::StepCostume(int32_t step) {
    // Also keeps the modulo below from dividing by zero.
    if (costumeCount_ <= 0) return;
    int32_t costume = costume_;
    for (int32_t i = 0; i < costumeCount_; ++i) {
        // The count is added because % keeps a negative sign in C++: from costume 0 a step of -1
        // gives (0 - 1 + 8) % 8 = 7.
        costume = (costume + step + costumeCount_) % costumeCount_;
        if (costumes_[costume]) break;
    }
    costume_ = costume;
    setCostume_.CallWith(Number(costume_));
    // A colour the new costume also offers is kept, so colour 11 survives a move from costume 3 to
    // costume 4.
    if (IsColourAvailable(costume_, colour_)) return;
    // The colour moves down to the nearest one the new costume offers.
    int32_t colour = colour_;
    // Colour 15 on a costume limited to 0..11 tries 14, 13, 12, then 11, and goes on down if 11 is
    // not earned. Below 0 the search wraps to 21.
    for (int32_t i = 0; i < kColours; ++i) {
        colour = (colour + kColours - 1) % kColours;
        if (SetColour(colour)) break;
    }
}

// Unoffered colours are passed over in the direction of the step. A full round ends on the current
// colour, and if the costume offers none, nothing changes.
void MovieCustomWindow::StepColour(int32_t step) {
    int32_t colour = colour_;
    for (int32_t i = 0; i < kColours; ++i) {
        colour = (colour + step + kColours) % kColours;
        if (IsColourAvailable(costume_, colour)) {
            SetColour(colour);
            return;
        }
    }
}

void MovieCustomWindow::StepAppeal(int32_t step) {
    // Values -1..9 as indices 0..10.
    int32_t index = appeal_ + 1;
    for (int32_t i = 0; i < kAppealLast + 2; ++i) {
        // There are kAppealLast + 2 = 11 indices. From index 0 a step of -1 gives 10, which is
        // appeal 9.
        index = (index + step + kAppealLast + 2) % (kAppealLast + 2);
        if (appeals_[index]) break;
    }
    appeal_ = index - 1;
    setAppeal_.CallWith(Number(appeal_ + 1));
}

void MovieCustomWindow::StepComment(int32_t step) {
    const int32_t values = kCommentLast + 2;
    // A stored comment past the range steps from "none", so the value stays in -1..10.
    if (comment_ < -1 || comment_ > kCommentLast) comment_ = -1;
    // Shifted to 0..11 for the wrap and back again: from 10 a step right gives 24 % 12 - 1 = -1,
    // and from -1 a step left gives 11 - 1 = 10.
    comment_ = (comment_ + 1 + step + values) % values - 1;
    setComment_.CallWith(Number(comment_ + 1));
}

void MovieCustomWindow::StepVersion(int32_t step) {
    int32_t version = version_;
    for (int32_t i = 0; i < kVersions; ++i) {
        version = (version + step + kVersions) % kVersions;
        // Under mask 0x60 a step right from 6 passes 0..4 and stops on 5.
        if (OffersVersion(version)) break;
    }
    version_ = version;
    SendVersion();
}

bool MovieCustomWindow::WindowTakesInput() const {
    return Game::Menu::IsUpdateInfoIdle();
}

void MovieCustomWindow::ReadInput(uint32_t trigger, uint32_t repeat) {
    Pad::ISystem* pads = Game::GetPadQuerySource().GetPadSystem();
    if (pads == nullptr) return;
    // Without the version row the cursor cycles over rows 0..3, so the switch's default case is
    // not reached.
    const int32_t rows = editionSelectable_ ? kRowVersion + 1 : kRowVersion;
    if ((repeat & (Pad::Up | Pad::Down)) != 0) {
        // Adding rows - 1 is one step up with the wrap: row 0 of 5 goes to row 4. Up wins when
        // both directions are held, and a vertical move shuts out a horizontal one in the same
        // call.
        row_ = (row_ + ((repeat & Pad::Up) != 0 ? rows - 1 : 1)) % rows;
        setCursor_.CallWith(Number(row_));
        PlaySound(kSoundWindowMove);
    } else if ((repeat & (Pad::Left | Pad::Right)) != 0) {
        const int32_t step = (repeat & Pad::Left) != 0 ? -1 : 1;
        switch (row_) {
            case kRowCostume:
                StepCostume(step);
                break;
            case kRowColour:
                StepColour(step);
                break;
            case kRowAppeal:
                StepAppeal(step);
                break;
            case kRowComment:
                StepComment(step);
                break;
            default:
                StepVersion(step);
                break;
        }
        PlaySound(kSoundWindowMove);
    }
    // Tested after the move, so a decide press arriving with a direction confirms the value just
    // reached. Decide wins over cancel.
    if ((trigger & pads->GetDecideMask()) != 0)
        Decide();
    else if ((trigger & pads->GetCancelMask()) != 0)
        Cancel();
}

// Leaves out the regulation because Decide and Cancel store it in different forms. Appeal and
// comment use signed bytes so that -1 survives.
void MovieCustomWindow::WriteBack() const {
    PlayerSelection& record = context_->info->player[side_];
    record.costume = static_cast<uint8_t>(costume_);
    record.colour = static_cast<uint8_t>(colour_);
    record.appeal = static_cast<int8_t>(appeal_);
    record.comment = static_cast<int8_t>(comment_);
}

void MovieCustomWindow::Decide() {
    WriteBack();
    // Stores the regulation id: version 0 becomes 13, 5 becomes 14 and 6 becomes 16.
    context_->info->player[side_].regulation = static_cast<uint8_t>(VersionToRegulation(version_));
    state_ = kWindowDecided;
    clip_.Invoke("wnd.Decide");
    PlaySound(kSoundDecide);
}

// Backing out keeps the choices made so far, so a later opening starts from them.
void MovieCustomWindow::Cancel() {
    WriteBack();
    // The version number itself, not its regulation id: the next opening reads 5 and 6 back as
    // themselves.
    context_->info->player[side_].regulation = static_cast<uint8_t>(version_);
    state_ = kWindowCancelled;
    PlaySound(kSoundWindowCancel);
    clip_.Invoke("wnd.Cancel");
}

}  // namespace Prelk::GameEvents::CharaSelect::DLC4
