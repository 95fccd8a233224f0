// The button guide bar.
#include "ui/navigation.h"

#include <cstdio>
#include <map>

#include "engine/em_file.h"
#include "engine/em_file_loader.h"
#include "input/pad_system.h"
#include "input/pad_types.h"
#include "render/core/em_bundle.h"
#include "ui/display_queries.h"
#include "ui/gfx_manager.h"
#include "ui/movie_functions.h"
#include "ui/pad_queries.h"

namespace Prelk::GameEvents {

namespace {

// These names are looked up inside what the header's archive and text folder paths give; Load in
// the resource passes the two text files, Load in the bar passes the movie name.
constexpr const char* kNavigationMovie = "openavi.gfx";
constexpr const char* kNavigationTexts = "openavi.m4s";
constexpr const char* kNavigationPatchTexts = "openavi_patch.m4s";
// The bar's Load sends one of these two numbers to the movie's SetOffset: 765 when
// Game::IsWideScreen() holds, 830 otherwise.
constexpr double kWideOffset = 765;
constexpr double kNarrowOffset = 830;
constexpr uint32_t kIconFileFlags = 0x4000;

// One hook serves all bars. Both pointers start null, and Update tests each on its own, so a hook
// with just one function set also works.
NavigationBattleHook battleHook;

// The button bit behind item kinds 0-9.
constexpr uint32_t kKindButtons[] = {0x40, 0x80, 0x10, 0x20, 0x100, 0x200, 0x400, 0x800,
                                     0x1000, 0x2000};

// Asked for afresh on each call instead of being kept, so a changed query source takes effect at
// the next call. The result can be null, and callers have to check it.
Pad::ISystem* Pads() {
    return Game::GetPadQuerySource().GetPadSystem();
}

// The text id of the key or pad button that gives the bit on the guide pad ("" when none).
std::string KeyName(uint32_t bit) {
    Pad::ISystem* pads = Pads();
    if (pads == nullptr) return std::string();
    // The bit first becomes a binding code, then that code becomes a text id. A null name has to
    // be turned into an empty string, because building a std::string from a null pointer is
    // undefined.
    const char* name = pads->GetKeyTextId(pads->FindBinding(bit));
    return name != nullptr ? name : std::string();
}

// A key name without its "KEY_" prefix; a name that is not longer than the prefix or does not
// start with it stays as it is.
std::string WithoutKeyPrefix(const std::string& name) {
    // "KEY_ID_KEY_UP" becomes "ID_KEY_UP", while "KEY_" alone has size 4 and comes back whole, so
    // stripping never leaves an empty name.
    if (name.size() > 4 && name.compare(0, 4, "KEY_") == 0) return name.substr(4);
    return name;
}

// Without a pad system the answer is false, and the direction kinds then use their fixed ID_NAV
// texts.
bool IsKeyboard() {
    Pad::ISystem* pads = Pads();
    return pads != nullptr && pads->GetLastActiveKind() == Pad::kPadKindKeyboard;
}

std::string KindText(int32_t kind) {
    // Kinds index the table directly: kind 4 asks for the name of bit 0x100. The range check has
    // to match the ten entries.
    if (kind >= 0 && kind < 10) return KeyName(kKindButtons[kind]);
    // Only the second name loses its prefix, so the joined string carries "KEY_" once, at its
    // front, as in "KEY_ID_KEY_UP@/@ID_KEY_DOWN" for kind 11.
    if (kind == 10)
        return IsKeyboard() ? KeyName(Pad::Left) + "@/@" + WithoutKeyPrefix(KeyName(Pad::Right))
                            : "ID_NAV_1010";
    if (kind == 11)
        return IsKeyboard() ? KeyName(Pad::Up) + "@/@" + WithoutKeyPrefix(KeyName(Pad::Down))
                            : "ID_NAV_1011";
    if (kind == 12) return "ID_NAV_1012";
    return std::string();
}

}  // namespace

const std::string& NavigationIconName(const std::string& fileName) {
    // Built once; an unknown file name is entered with an empty name.
    static std::map<std::string, std::string> names = {
        {"item_a.dds", "img://ITEM_A"},
        {"item_b.dds", "img://ITEM_B"},
        {"item_x.dds", "img://ITEM_X"},
        {"item_y.dds", "img://ITEM_Y"},
        {"item_l1.dds", "img://ITEM_L1"},
        {"item_l2.dds", "img://ITEM_L2"},
        {"item_r1.dds", "img://ITEM_R1"},
        {"item_r2.dds", "img://ITEM_R2"},
        {"item_start.dds", "img://ITEM_START"},
        {"item_select.dds", "img://ITEM_SELECT"},
        {"item_cursor_lr.dds", "img://ITEM_CURSOR_LR"},
        {"item_cursor_ud.dds", "img://ITEM_CURSOR_UD"},
        {"item_plus.dds", "img://ITEM_PLUS"},
        {"id_nav_left_stick.dds", "img://ITEM_LEFT_STICK"},
        {"id_nav_right_stick.dds", "img://ITEM_RIGHT_STICK"},
    };
    // The returned reference stays valid when later lookups insert further names, since std::map
    // does not move its elements.
    return names[fileName];
}

bool RegisterNavigationIcons(GFx::FileTable* table, const uint8_t* data, size_t size) {
    Eva::EmBundleView view;
    // All checks run before the first AddFile, which is what keeps the table untouched on a
    // refusal. Open has to come first, as the later checks ask the view it filled.
    if (table == nullptr || data == nullptr || !view.Open(data, size) || !view.HasNames() ||
        !view.CheckEntries(true))
        return false;
    for (uint32_t i = 0; i < view.GetCount(); ++i) {
        const uint8_t* bytes = nullptr;
        uint32_t n = 0;
        const char* name = view.GetName(i);
        if (name == nullptr || !view.GetEntry(i, &bytes, &n)) continue;
        // A picture with an unknown file name is still added, under an empty name, so the table's
        // count follows the archive's entries.
        table->AddFile(NavigationIconName(name).c_str(), bytes, bytes != nullptr ? n : 0);
    }
    return true;
}

// ---- resource ----

NavigationResource::~NavigationResource() {
    Release();
}

void NavigationResource::Load() {
    ++loadCount_;
    movie_.AddLocalizedTextTable(kNavigationTextFolder, kNavigationPatchTexts);
    movie_.Load(kNavigationArchive, kNavigationTextFolder, kNavigationTexts, nullptr);
    // A request left over from an earlier Load is released before the pointer is overwritten;
    // otherwise its reference would be lost.
    if (iconFile_ != nullptr) iconFile_->Release();
    iconFile_ = nullptr;
    iconsFailed_ = false;
    if (Eva::EmFileLoader::GetInstance()->IsInitialized() != 0)
        iconFile_ = Eva::EmRequestRead(kNavigationIconArchive, kIconFileFlags);
    // Covers both a loader that is not initialized and a refused request. Without the flag
    // IsSettled would wait for icons that cannot arrive.
    if (iconFile_ == nullptr) iconsFailed_ = true;
}

// Runs only from IsLoaded, which IsSettled calls too, so a finished read is noticed only if the
// owner keeps asking one of them. It does nothing once the icons are in or the request is gone.
void NavigationResource::PollIcons() {
    if (iconFile_ == nullptr || icons_) return;
    const int state = iconFile_->GetState();
    // A completed read that carries an error falls through to the branch below. Any other state
    // without an error keeps the request for the next poll.
    if (state == Eva::kEmFileStateComplete && iconFile_->GetError() == 0) {
        const auto* data = static_cast<const uint8_t*>(iconFile_->GetData());
        const int size = iconFile_->GetSize();
        // Copied into bytes the bars share: a bar's file table points into them.
        if (data != nullptr && size > 0)
            icons_ = std::make_shared<const std::vector<uint8_t>>(data, data + size);
        else
            iconsFailed_ = true;
        // The data came from the file object, so the copy above has to be finished before this
        // release.
        iconFile_->Release();
        iconFile_ = nullptr;
    } else if (state == Eva::kEmFileStateFailed || iconFile_->GetError() != 0) {
        iconsFailed_ = true;
        iconFile_->Release();
        iconFile_ = nullptr;
    }
}

bool NavigationResource::IsLoaded() {
    // With handed-in tables neither the movie nor the icons are looked at, so this holds even if
    // the icons given were null.
    if (useTables_) return true;
    PollIcons();
    return movie_.IsLoaded() && icons_ != nullptr;
}

bool NavigationResource::IsSettled() {
    if (IsLoaded()) return true;
    // Having no util counts as settled too, so a caller that waits is not held up by it.
    const bool movieSettled = movie_.IsLoaded() || movie_.HasFailed() || movie_.GetUtil() == nullptr;
    // If the movie is in but the icon read failed, IsLoaded stays false while this returns true.
    return movieSettled && (icons_ != nullptr || iconsFailed_);
}

// Can be called repeatedly: the request pointer is nulled after its release. The load count and
// the tables from UseTables are kept.
void NavigationResource::Release() {
    movie_.Unload();
    if (iconFile_ != nullptr) iconFile_->Release();
    iconFile_ = nullptr;
    // Bars that still point into the icons keep their own reference.
    icons_.reset();
    iconsFailed_ = false;
}

// The handle is emptied while the movie is not loaded, and Navigation::Load takes an empty handle
// as a reason to create no movie.
void NavigationResource::GetFileTable(GFx::FileTableHandle* out) const {
    if (out == nullptr) return;
    if (useTables_)
        *out = files_;
    else if (movie_.IsLoaded())
        movie_.GetFileTable(out);
    else
        out->reset();
}

void NavigationResource::GetTranslation(GFx::TranslationHandle* out) const {
    if (out == nullptr) return;
    if (useTables_)
        *out = texts_;
    else
        movie_.GetTranslation(out);
}

void NavigationResource::UseTables(const GFx::FileTableHandle& files,
                                   const GFx::TranslationHandle& texts,
                                   std::shared_ptr<const std::vector<uint8_t>> icons) {
    // Nothing in the class sets this back, so from here on the getters answer from the given
    // tables, whatever Load does.
    useTables_ = true;
    files_ = files;
    texts_ = texts;
    icons_ = std::move(icons);
}

// The hook is copied and replaces both pointers, so passing an empty one removes it.
void SetNavigationBattleHook(const NavigationBattleHook& hook) {
    battleHook = hook;
}

const NavigationBattleHook& GetNavigationBattleHook() {
    return battleHook;
}

// ---- bar ----

Navigation::Navigation() : signature_(DeviceSignature()) {
    GFx::LoadOptions::Create(&loadOptions_);
}

Navigation::~Navigation() {
    Unload();
}

// Packs the device kind into the upper 16 bits and the device number into the lower: kind 1 with
// device 3 gives 0x10003. The mask keeps a negative device number from spilling into the kind.
int32_t Navigation::DeviceSignature() {
    Pad::ISystem* pads = Pads();
    if (pads == nullptr) return 0;
    return static_cast<int32_t>((static_cast<uint32_t>(pads->GetLastActiveKind()) << 16) |
                                (static_cast<uint32_t>(pads->GetLastActiveDevice()) & 0xFFFF));
}

void Navigation::Load(NavigationResource* resource) {
    if (resource == nullptr) return;
    GFx::FileTableHandle files;
    GFx::TranslationHandle texts;
    resource->GetFileTable(&files);
    resource->GetTranslation(&texts);
    // The icons under their img:// names, in a table of the bar's own that keeps the bytes it
    // points into.
    icons_ = resource->GetIcons();
    GFx::FileTable::Create(&iconTable_);
    if (icons_ && !RegisterNavigationIcons(iconTable_.get(), icons_->data(), icons_->size())) {
        std::fprintf(stderr, "guide bar: the icon archive was refused: no icons\n");
        // A refused archive added no entry, so nothing points into the bytes and they can go. The
        // bar goes on with an empty icon table.
        icons_.reset();
    }
    GFx::LoadOptions::SetFileTable(loadOptions_, &iconTable_);
    GFx::Manager* ui = GFx::Manager::GetInstance();
    // If this is skipped, movie_ is left as it was; the calls into it below test IsValid first, so
    // a bar without a movie still collects items.
    if (files && ui->HasUiSystem()) {
        GFx::MovieCreateParams params;
        params.translation = &texts;
        params.loadOptions = &loadOptions_;
        ui->CreateMovie(&movie_, kNavigationMovie, files, &params, kNavigationLoaderSlot);
    }
    Game::SetMovieTranslation(&movie_, &texts);
    if (movie_.IsValid())
        movie_.Invoke("SetOffset",
                      GFx::ValueArray{GFx::Value::Number(Game::IsWideScreen() ? kWideOffset
                                                                               : kNarrowOffset)},
                      nullptr);
    // Load ends with an empty bar, so items have to be added after it; those added before are lost
    // here.
    Clear();
}

// Only the movie handles are dropped. The items, the icon table and its bytes stay until the next
// Clear, Load or destruction.
void Navigation::Unload() {
    movie_.Reset();
    hints1_.movie.Reset();
    hints2_.movie.Reset();
}

void Navigation::AddIcon(int32_t kind) {
    // An item beyond the sixteenth is dropped silently.
    if (count_ >= kNavigationMaxItems) return;
    Pad::ISystem* pads = Pads();
    if (kind == kDecide || kind == kCancel) {
        // The role is resolved now, not when the string is built: with a mask of 0x80, decide is
        // stored as kind 1, and a later rebuild keeps that kind. For a mask other than 0x40 or
        // 0x80 the kind stays 13 or 14, which KindText turns into an empty string.
        const uint32_t mask =
            pads == nullptr ? 0 : kind == kDecide ? pads->GetDecideMask() : pads->GetCancelMask();
        if (mask == 0x40) kind = 0;
        if (mask == 0x80) kind = 1;
    }
    items_[count_].kind = kind;
    ++count_;
}

void Navigation::AddText(const std::string& textId) {
    if (count_ >= kNavigationMaxItems) return;
    // BuildItems tells texts from icons by whether this string is empty, so an empty id would be
    // read as an icon of kind 0.
    items_[count_].text = textId;
    ++count_;
}

void Navigation::AddNewLine() {
    AddText("NEW_LINE");
}

void Navigation::Clear() {
    for (Item& item : items_) item = Item{};
    count_ = 0;
    if (movie_.IsValid()) movie_.InvokeNoArgs("Clear", nullptr);
    Advance(0);
}

// Key names are looked up on each call, which is how a rebuild picks up a new device. An item
// without a name still gets its comma, so the items after it keep their position.
std::string Navigation::BuildItems() const {
    std::string joined;
    for (int32_t i = 0; i < count_; ++i) {
        if (i > 0) joined += ",";
        joined += items_[i].text.empty() ? KindText(items_[i].kind) : items_[i].text;
    }
    return joined;
}

void Navigation::Apply() {
    // With no items the movie is told nothing and keeps what it shows; Clear is what empties it.
    if (count_ == 0) return;
    if (movie_.IsValid())
        movie_.Invoke("SetItem", GFx::ValueArray{GFx::Value(BuildItems())}, nullptr);
    Advance(0);
}

void Navigation::Fade(int32_t hidden) {
    if (hidden != 0 && hidden != 1) return;
    if (movie_.IsValid())
        movie_.Invoke("Signal", GFx::ValueArray{GFx::Value(hidden == 0 ? "FADE_IN" : "FADE_OUT")},
                      nullptr);
    // Stored even without a movie. Update reads it to decide whether a rebuilt bar is faded in
    // again.
    hidden_ = hidden;
    Advance(0);
}

void Navigation::SetPageHints(GFx::MovieHandle* movie, const std::string& clipPath) {
    // With a null movie the handle stays empty and SendHints skips this pair. The clip path "page"
    // gives "page.navi_L1.SetItem".
    hints1_.movie.Reset();
    if (movie != nullptr) hints1_.movie = *movie;
    hints1_.first = clipPath + ".navi_L1.SetItem";
    hints1_.second = clipPath + ".navi_R1.SetItem";
}

void Navigation::SetPageHints2(GFx::MovieHandle* movie, const std::string& clipPath) {
    hints2_.movie.Reset();
    if (movie != nullptr) hints2_.movie = *movie;
    hints2_.first = clipPath + ".navi_L2.SetItem";
    hints2_.second = clipPath + ".navi_R2.SetItem";
}

void Navigation::SendHints(Hints& hints, uint32_t firstBit, uint32_t secondBit, bool secondPair) {
    if (!hints.movie.IsValid()) return;
    Pad::ISystem* pads = Pads();
    const bool xinput = pads != nullptr && pads->GetLastActiveKind() == Pad::kPadKindXInput;
    const struct {
        const std::string* path;
        uint32_t bit;
        // Sent as the third argument. It is true for L1 on every device, true for L2 unless the
        // device is an XInput pad, and false for R1 and R2.
        bool flag;
    } rows[] = {{&hints.first, firstBit, secondPair ? !xinput : true},
                {&hints.second, secondBit, false}};
    for (const auto& row : rows) {
        const std::string name = KeyName(row.bit);
        GFx::ValueArray args;
        if (xinput) {
            // Keyboard keys bound on an XInput pad show as keys, not icons.
            static const char* const kKeys[] = {"KEY_ID_KEY_INSERT", "KEY_ID_KEY_PRIOR",
                                                "KEY_ID_KEY_DELETE", "KEY_ID_KEY_NEXT"};
            bool key = false;
            // Compared with the prefix still on: "KEY_ID_KEY_DELETE" matches and is sent as a key
            // named "ID_KEY_DELETE", while "KEY_ID_NAV_BUTTON5" does not and is sent whole as an
            // icon.
            for (const char* k : kKeys) key = key || name == k;
            if (key)
                args = {GFx::Value("key"), GFx::Value(WithoutKeyPrefix(name)),
                        GFx::Value::Boolean(row.flag)};
            else
                args = {GFx::Value("icon"), GFx::Value(name), GFx::Value::Boolean(row.flag)};
        } else {
            args = {GFx::Value("key"), GFx::Value(WithoutKeyPrefix(name)),
                    GFx::Value::Boolean(row.flag)};
        }
        hints.movie.Invoke(row.path->c_str(), args, nullptr);
    }
}

void Navigation::UpdatePageHints() {
    // The bits are those of item kinds 4 and 6 here, and of kinds 5 and 7 for the second pair.
    SendHints(hints1_, 0x100, 0x400, false);
    SendHints(hints2_, 0x200, 0x800, true);
}

void Navigation::Update() {
    Pad::ISystem* pads = Pads();
    // Set before the first key name is asked for below, and put back to -1 at the end, so the
    // choice lasts for one Update.
    if (pads != nullptr && pads->GetGuidePlayer() >= 0) pads->SetNamingPlayer(pads->GetGuidePlayer());
    // Sent on every Update without a test for changes, and also when the bar has no movie of its
    // own.
    UpdatePageHints();
    if (movie_.IsValid()) {
        const int32_t signature = DeviceSignature();
        // Without a hook this is 1, the same as battleFlag_ starts with, so no rebuild follows.
        const int32_t battle =
            battleHook.isFlowState2 != nullptr ? (battleHook.isFlowState2() ? 1 : 0) : 1;
        const int32_t ruleKind = battleHook.getRuleKind != nullptr ? battleHook.getRuleKind() : 0;
        // Rule kind 5 silences only the battle flag; a new device or binding still rebuilds. The
        // flag is stored below in either case, so a flip during rule kind 5 is not made up for
        // later.
        const bool changed = (pads != nullptr && pads->GetBindingsChanged() != 0) ||
                             signature != signature_ || (battle != battleFlag_ && ruleKind != 5);
        battleFlag_ = battle;
        if (changed) {
            // Cleared so that one change of bindings leads to one rebuild, not one per Update.
            if (pads != nullptr) pads->SetBindingsChanged(0);
            signature_ = signature;
            Apply();
            if (hidden_ == 0)
                movie_.Invoke("Signal", GFx::ValueArray{GFx::Value("FADE_IN")}, nullptr);
        }
    }
    Game::AdvanceMovie(&movie_);
    if (pads != nullptr) {
        pads->SetGuidePlayer(-1);
        pads->SetNamingPlayer(-1);
    }
}

void Navigation::Render(uint32_t depth) {
    Game::DrawMovie(&movie_, depth);
}

void Navigation::Advance(float seconds) {
    if (movie_.IsValid()) movie_.Advance(seconds);
}

}  // namespace Prelk::GameEvents
