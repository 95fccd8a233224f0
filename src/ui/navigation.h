// The button guide bar at the bottom of the menu screens: a row of button symbols, each followed
// by a short text, in the guide movie "openavi.gfx". The bar follows the active input device:
// when the player switches between keyboard and pad, or reassigns buttons, it rebuilds its items
// so that the symbols and key names match. It can also fill the L1/R1 and L2/R2 page-switch
// hints that live inside another movie of the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/flash_resource.h"
#include "ui/gfx_file_table.h"
#include "ui/gfx_movie.h"

namespace Prelk::Eva {
class IEmFile;
}

namespace Prelk::GameEvents {

inline constexpr const char* kNavigationArchive = "ui\\common\\openavi\\openavi.emz";
inline constexpr const char* kNavigationTextFolder = "ui\\common\\openavi\\localize";
inline constexpr const char* kNavigationIconArchive = "ui\\common\\openavi\\openavi_icon.emz";
inline constexpr int32_t kNavigationLoaderSlot = 6;
inline constexpr int32_t kNavigationMaxItems = 16;

// The img:// name an icon file of the archive is registered under; "" for a file the table does
// not know.
const std::string& NavigationIconName(const std::string& fileName);

// Registers every picture of an icon archive ("#EMB" with names) in the table under its img://
// name, pointing into the bytes. An archive whose entries or names do not lie inside it is
// refused whole (false, nothing added).
bool RegisterNavigationIcons(GFx::FileTable* table, const uint8_t* data, size_t size);

// The guide movie and the icon archive, shared by every bar; the root scene owns one.
class NavigationResource {
public:
    NavigationResource() = default;
    ~NavigationResource();
    NavigationResource(const NavigationResource&) = delete;
    NavigationResource& operator=(const NavigationResource&) = delete;

    void Load();
    // The movie resource is in and the icon archive has arrived.
    bool IsLoaded();
    // Loaded, or a part failed (bars then show no movie or no icons).
    bool IsSettled();
    void Release();

    void GetFileTable(GFx::FileTableHandle* out) const;
    void GetTranslation(GFx::TranslationHandle* out) const;
    // The icon archive's bytes; bars keep them alive as long as their file tables point into
    // them, even after the resource was released or loaded again.
    std::shared_ptr<const std::vector<uint8_t>> GetIcons() const { return icons_; }
    // Tests hand the bars their own tables and icons.
    void UseTables(const GFx::FileTableHandle& files, const GFx::TranslationHandle& texts,
                   std::shared_ptr<const std::vector<uint8_t>> icons);

    int GetLoadCount() const { return loadCount_; }
    const char* GetLocalizeFolder() const { return kNavigationTextFolder; }
    const char* GetIconPath() const { return kNavigationIconArchive; }
    bool IsMovieLoaded() const { return useTables_ || movie_.IsLoaded(); }

private:
    void PollIcons();

    Game::FlashResource movie_;
    Eva::IEmFile* iconFile_ = nullptr;
    bool iconsFailed_ = false;
    std::shared_ptr<const std::vector<uint8_t>> icons_;
    bool useTables_ = false;
    GFx::FileTableHandle files_;
    GFx::TranslationHandle texts_;
    int loadCount_ = 0;
};

// What the bar asks of the battle: the flow state it watches and the running battle's rule kind.
// The battle installs it while it runs; without it the bar sees flow state 2 and rule kind 0.
struct NavigationBattleHook {
    bool (*isFlowState2)() = nullptr;
    int32_t (*getRuleKind)() = nullptr;
};
void SetNavigationBattleHook(const NavigationBattleHook& hook);
const NavigationBattleHook& GetNavigationBattleHook();

class Navigation {
public:
    // Item kinds: buttons 0-9, 10 left/right, 11 up/down, 12 the free text, 13 decide, 14 cancel.
    static constexpr int32_t kDecide = 13;
    static constexpr int32_t kCancel = 14;

    Navigation();
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    void Load(NavigationResource* resource);
    void Unload();
    void AddIcon(int32_t kind);
    void AddText(const std::string& textId);
    void AddNewLine();
    void Clear();
    void Apply();
    // 0 fades in, 1 fades out; other values do nothing.
    void Fade(int32_t hidden);
    void SetPageHints(GFx::MovieHandle* movie, const std::string& clipPath);
    void SetPageHints2(GFx::MovieHandle* movie, const std::string& clipPath);
    void UpdatePageHints();
    void Update();
    void Render(uint32_t depth);

    // The string Apply sends ("" with no items).
    std::string BuildItems() const;
    int32_t GetCount() const { return count_; }
    int32_t GetKind(int32_t slot) const { return items_[slot].kind; }
    int32_t IsHidden() const { return hidden_; }
    GFx::MovieHandle* GetMovie() { return &movie_; }
    // The bar's icons under their img:// names (they point into bytes the bar keeps).
    const GFx::FileTableHandle& GetIconTable() const { return iconTable_; }

private:
    struct Item {
        int32_t kind = 0;
        std::string text;
    };
    struct Hints {
        GFx::MovieHandle movie;
        std::string first;   // path of the L1 (or L2) hint
        std::string second;  // path of the R1 (or R2) hint
    };
    static int32_t DeviceSignature();
    void Advance(float seconds);
    void SendHints(Hints& hints, uint32_t firstBit, uint32_t secondBit, bool secondPair);

    GFx::MovieHandle movie_;
    GFx::LoadOptionsHandle loadOptions_;
    GFx::FileTableHandle iconTable_;
    std::shared_ptr<const std::vector<uint8_t>> icons_;  // what iconTable_ points into
    Item items_[kNavigationMaxItems];
    int32_t count_ = 0;
    int32_t hidden_ = 1;
    int32_t signature_ = 0;
    int32_t battleFlag_ = 1;
    Hints hints1_;
    Hints hints2_;
};

}  // namespace Prelk::GameEvents
